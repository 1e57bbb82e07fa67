/*
 * Tests TDatabaseOpt on a fresh lxps ProgramFolder. The fixture builds the folder first, since it
 * is declared before dm, and then calls DataModuleCreate, so each test starts with the shared data
 * sets open on the sample data. The tests cover the stage values and which sets are open, the
 * messages that RunSQL, RunSQLNoSel and RunSQLs throw, and RunSQLs' all-or-nothing commit. They
 * also cover the GUID form, GetFieldValue, filtering and ordering of the project set, the computed
 * yearly total, dictionary lists and unit links, and text full of quotes and SQL symbols passing
 * unchanged through every path.
 */
#include "db/dbOpt.h"
#include "ProgramFolder.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {
class DbOptTest : public ::testing::Test {
protected:
    DbOptTest() : folder(QStringLiteral("lxps"), true) { dm.DataModuleCreate(); }
    // Returns the first column as an integer, or -1 when the query is not active, so a failed
    // count never looks like a real one.
    qint64 Count(const QString& sql, const QVariantList& params = {})
    {
        TQuery q = dm.RunSQL(sql, params);
        return q.Active() ? q.Fields(0).AsInteger() : -1;
    }
    ProgramFolder folder;
    TDatabaseOpt dm;
};
} // namespace

TEST_F(DbOptTest, CreationOpensSharedSetsAndReadsStage)
{
    EXPECT_EQ(dm.g_jdKey(), QString("lxps"));
    EXPECT_EQ(dm.g_Gznd(), QString("2026"));
    EXPECT_EQ(dm.g_jdname(), QString("立项评审阶段"));
    EXPECT_EQ(dm.g_dtFormat().ShortDateFormat, QString("yyyy-mm-dd"));
    EXPECT_TRUE(dm.Sets.MemTblEh_projs.Active());
    EXPECT_EQ(dm.Sets.MemTblEh_projs.RecordCount(), 4);
    EXPECT_TRUE(dm.Sets.MemTblEh_catalog.IsTree());
    EXPECT_TRUE(dm.Lookups.Qry_zy.Active());
    EXPECT_FALSE(dm.Sets.MemTblEh_dwls.Active()) << "the affiliation tree is opened by the unit editor";
    // The current catalog row's detail is loaded with its dictionary names.
    ASSERT_TRUE(dm.Sets.UniQuery_xmml.Active());
    EXPECT_EQ(dm.Sets.UniQuery_xmml.FieldByName("mlmc").AsString(), dm.Sets.MemTblEh_catalog.FieldByName("mc").AsString());
    dm.Sets.MemTblEh_catalog.Last();
    EXPECT_EQ(dm.Sets.UniQuery_xmml.FieldByName("id").AsString(), dm.Sets.MemTblEh_catalog.FieldByName("dm").AsString());
    EXPECT_FALSE(dm.Sets.UniQuery_xmml.FieldByName("yjlymc").AsString().isEmpty());

    // CloseDataSet closes the project set but leaves MemTblEh_ML open; OpenDataSet opens the
    // project set again.
    dm.CloseDataSet();
    EXPECT_FALSE(dm.Sets.MemTblEh_projs.Active());
    EXPECT_TRUE(dm.Sets.MemTblEh_ML.Active());
    dm.OpenDataSet();
    EXPECT_TRUE(dm.Sets.MemTblEh_projs.Active());
}

// The message a statement's failure throws, for the clerk.
static QString FailureOf(const std::function<void()>& run)
{
    // Only EDatabaseError is caught and any other exception passes through; a run that throws
    // nothing yields the text (no failure).
    try {
        run();
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return "(no failure)";
}

TEST_F(DbOptTest, RunSQLErrorStyle)
{
    // Every failure throws, in Chinese, naming what is missing.
    EXPECT_EQ(FailureOf([&] { dm.RunSQL("select * from no_such_table"); }), QString("数据库中缺少表（no such table: no_such_table）"));
    // Each message is a category followed by SQLite's own text in full-width parentheses: a
    // missing table or column, 读取数据失败 for a bad query through RunSQL, and 保存数据失败 for a failed
    // change.
    EXPECT_EQ(FailureOf([&] { dm.RunSQLNoSel("delete from no_such_table"); }), QString("数据库中缺少表（no such table: no_such_table）"));
    EXPECT_EQ(FailureOf([&] { dm.RunSQL("select no_such_column from tjl_xm"); }), QString("数据库中缺少字段（no such column: no_such_column）"));
    EXPECT_EQ(FailureOf([&] { dm.RunSQL("select 1 +"); }), QString("读取数据失败（incomplete input）"));
    // Deleting a key that is not there succeeds, both times.
    EXPECT_NO_THROW(dm.RunSQLNoSel("delete from tjl_xm where XMID = ?", {"none"}));
    EXPECT_NO_THROW(dm.RunSQLNoSel("delete from tjl_xm where XMID = ?", {"none"}));

    // A walk keeps its own rows while a nested call runs another statement.
    TQuery outer = dm.RunSQL("select XMID from tjl_xm order by XMID");
    ASSERT_TRUE(outer.Active());
    QStringList walked;
    for (outer.First(); !outer.Eof(); outer.Next()) {
        // The inner RunSQL runs while the outer query is being walked; the outer query still
        // visits RecordCount rows and keeps its SQL text.
        TQuery inner = dm.RunSQL("select count(*) from tjl_dw");
        ASSERT_TRUE(inner.Active());
        walked << outer.Fields(0).AsString();
    }
    EXPECT_EQ(walked.size(), outer.RecordCount());
    EXPECT_EQ(outer.SQL(), QString("select XMID from tjl_xm order by XMID"));

    EXPECT_NO_THROW(dm.RunSQLNoSel("ALTER TABLE tjl_xm ADD kelvara_extra VARCHAR(50)"));
    EXPECT_EQ(FailureOf([&] { dm.RunSQLNoSel("ALTER TABLE tjl_xm ADD kelvara_extra VARCHAR(50)"); }),
              QString("保存数据失败（duplicate column name: kelvara_extra）"))
        << "an existing column is a failure too";
}

TEST_F(DbOptTest, RunSQLsFailingMidwayCommitsNothing)
{
    const qint64 before = Count("select count(*) from tjl_dw");
    // RunSQLs runs the list in one transaction. The third statement fails, so X1 and X2 are rolled
    // back, the count is unchanged and no transaction stays open.
    EXPECT_THROW(dm.RunSQLs({"insert into tjl_dw (DWID, dwmc) values ('X1', 'one');", "insert into tjl_dw (DWID, dwmc) values ('X2', 'two');",
                             "insert into no_such_table values (1);", "insert into tjl_dw (DWID, dwmc) values ('X3', 'three');"}),
                 EDatabaseError);
    EXPECT_EQ(Count("select count(*) from tjl_dw"), before);
    EXPECT_FALSE(dm.UniConn.InTransaction());
    // The connection goes on working, each statement committing on its own again.
    EXPECT_NO_THROW(dm.RunSQLNoSel("insert into tjl_dw (DWID, dwmc) values ('Y1', 'after')"));
    dm.RunSQLs({"insert into tjl_dw (DWID, dwmc) values ('Y2', 'a');", "insert into tjl_dw (DWID, dwmc) values ('Y3', 'b');"});
    // Y1 on its own, plus Y2 and Y3 from RunSQLs, make three new rows; the empty list after this
    // must not throw.
    EXPECT_EQ(Count("select count(*) from tjl_dw"), before + 3);
    dm.RunSQLs({});
}

TEST_F(DbOptTest, GenGUIDForm)
{
    // Upper-case hex in 8-4-4-4-12 groups, 36 characters in all; 200 calls must give 200 distinct
    // values.
    static const QRegularExpression form("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = dm.GenGUID();
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST_F(DbOptTest, GetFieldValue)
{
    // An empty where clause reads from the whole table, and the field may be an expression such as
    // count(*). A where clause that matches no row gives an empty string.
    EXPECT_EQ(dm.GetFieldValue("sysgl_gcgl_jdcjgl", "", "gznd"), QString("2026"));
    EXPECT_EQ(dm.GetFieldValue("tbm_zy", "dm = ?", "mc", {"01"}), QString("机械工程"));
    EXPECT_EQ(dm.GetFieldValue("tbm_zy", "dm = ?", "mc", {"none"}), QString());
    EXPECT_EQ(dm.GetFieldValue("tbm_zy", "", "count(*)"), QString("8"));
    EXPECT_THROW(dm.GetFieldValue("no_such_table", "", "x"), EDatabaseError);
}

TEST_F(DbOptTest, FilterProjsBySQL)
{
    const QString ssml = dm.Sets.MemTblEh_projs.FieldByName("SSML").AsString();
    // The filter keeps the project set to the current row's SSML and survives RefreshDataSet; an
    // empty filter brings back all 4 sample rows.
    dm.FilterProjsBySQL("SSML = ?", {ssml});
    EXPECT_EQ(dm.Sets.MemTblEh_projs.RecordCount(), Count("select count(*) from tjl_xm where SSML = ?", {ssml}));
    dm.RefreshDataSet();
    EXPECT_EQ(dm.Sets.MemTblEh_projs.RecordCount(), Count("select count(*) from tjl_xm where SSML = ?", {ssml})) << "a refresh keeps the filter";
    dm.FilterProjsBySQL("");
    ASSERT_EQ(dm.Sets.MemTblEh_projs.RecordCount(), 4);
    // The rows are expected in SSML then ZYCDDW order: each row is joined with | and the list is
    // compared with a copy sorted by UTF-8 bytes.
    QStringList order;
    for (int r = 0; r < 4; ++r)
        order << dm.Sets.MemTblEh_projs.Value(r, "SSML").toString() + "|" + dm.Sets.MemTblEh_projs.Value(r, "ZYCDDW").toString();
    QStringList sorted = order;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.toUtf8() < b.toUtf8(); // SQLite's binary order
    });
    EXPECT_EQ(order, sorted);
}

TEST_F(DbOptTest, ProjectTotalIsTheSumOfYearlyAmounts)
{
    TMemTable& p = dm.Sets.MemTblEh_projs;
    // Append gives the new row a 36-character XMID, checked below.
    p.Append();
    const QString id = p.FieldByName("XMID").AsString();
    EXPECT_EQ(id.size(), 36);
    p.SetFieldValue("XMMC", "必填项");
    p.SetFieldValue("JFAP_1ND", 1);
    p.SetFieldValue("JFAP_2ND", 2);
    p.SetFieldValue("JFAP_3ND", QVariant());
    p.SetFieldValue("JFAP_4ND", 4);
    p.SetFieldValue("JFAP_5ND", 5);
    // JFAP_ZGSCalc adds the five yearly amounts and leaves out the NULL one: 1 + 2 + 4 + 5 = 12,
    // which Post stores as JFAP_ZGS. Changing year 5 to 0.5 then gives 7.5.
    EXPECT_DOUBLE_EQ(p.FieldByName("JFAP_ZGSCalc").AsFloat(), 12.0);
    p.Post();
    EXPECT_EQ(dm.GetFieldValue("tjl_xm", "XMID = ?", "JFAP_ZGS", {id}), QString("12"));
    p.Edit();
    p.SetFieldValue("JFAP_5ND", 0.5);
    p.Post();
    EXPECT_DOUBLE_EQ(dm.RunSQL("select JFAP_ZGS from tjl_xm where XMID = ?", {id}).Fields(0).AsFloat(), 7.5);

    // Appending a unit also generates a 36-character DWID, and Cancel discards the row without
    // posting it.
    dm.Sets.MemTblEh_jwdw.Append();
    EXPECT_EQ(dm.Sets.MemTblEh_jwdw.FieldByName("DWID").AsString().size(), 36);
    dm.Sets.MemTblEh_jwdw.Cancel();
}

TEST_F(DbOptTest, DictionaryListsAndUnitLinks)
{
    TDictList list;
    dm.FillDictData("select * from Sbdwxx_zzdj", list);
    // Sbdwxx_zzdj yields 3 items. SetDictDm selects an item by its code, putting 02 at index 1,
    // and sets -1 when no item has the code.
    ASSERT_EQ(list.Items.size(), 3);
    EXPECT_EQ(list.Items.at(1).text, QString("二级"));
    TDatabaseOpt::SetDictDm(list, "02");
    EXPECT_EQ(list.ItemIndex, 1);
    TDatabaseOpt::SetDictDm(list, "99");
    EXPECT_EQ(list.ItemIndex, -1);
    list.AddWithoutCode("无代码");
    TDatabaseOpt::SetDictDm(list, "");
    EXPECT_EQ(list.ItemIndex, -1) << "items without a code are skipped";
    EXPECT_THROW(dm.FillDictData("select * from no_such_dict", list), EDatabaseError);

    // hasUnit follows whether tjl_dw has rows. GetDwidBy gives the unit mapped to a project, or an
    // empty string for an unknown id that has a quote in it.
    EXPECT_TRUE(dm.hasUnit());
    const QString xmid = dm.Sets.MemTblEh_projs.FieldByName("XMID").AsString();
    const QString dwid = dm.GetDwidBy(xmid);
    EXPECT_EQ(dwid.size(), 36);
    EXPECT_EQ(dm.GetDwidBy("it's-not-there"), QString());
    dm.RunSQLNoSel("delete from tjl_dw");
    EXPECT_FALSE(dm.hasUnit());
}

TEST_F(DbOptTest, QuotesAndSymbolsRoundTrip)
{
    // The text holds a quote, a semicolon, a comment marker, a double quote, percent, a backslash
    // and an underscore. It is written through data sets, bound parameters and QuotedStr literals.
    const QString hostile = QStringLiteral("课题'); drop table tjl_xm; --\"100%\\_");
    TMemTable& p = dm.Sets.MemTblEh_projs;
    p.Append();
    const QString xmid = p.FieldByName("XMID").AsString();
    p.SetFieldValue("XMMC", hostile);
    p.SetFieldValue("ZYCDDW", hostile);
    p.Post();
    TMemTable& u = dm.Sets.MemTblEh_jwdw;
    u.Append();
    const QString dwid = u.FieldByName("DWID").AsString();
    u.SetFieldValue("dwmc", hostile);
    u.Post();
    ASSERT_NO_THROW(dm.RunSQLNoSel("insert into tbm_zy (dm, mc) values (?, ?)", {"99", hostile}));
    ASSERT_NO_THROW(dm.RunSQLNoSel(QStringLiteral("insert into tjl_xmMapping (XMID, DWID) values (%1, %2)").arg(QuotedStr(xmid), QuotedStr(dwid))));

    dm.RefreshDataSet();
    ASSERT_TRUE(dm.Sets.MemTblEh_projs.Locate("XMID", xmid));
    EXPECT_EQ(dm.Sets.MemTblEh_projs.FieldByName("XMMC").AsString(), hostile);
    ASSERT_TRUE(dm.Sets.MemTblEh_jwdw.Locate("DWID", dwid));
    EXPECT_EQ(dm.Sets.MemTblEh_jwdw.FieldByName("dwmc").AsString(), hostile);
    EXPECT_EQ(dm.GetFieldValue("tjl_dw", "dwmc = ?", "DWID", {hostile}), dwid);
    EXPECT_EQ(dm.GetFieldValue("tjl_xm", "XMMC = " + QuotedStr(hostile), "XMID"), xmid);
    EXPECT_EQ(dm.GetDwidBy(xmid), dwid);

    TDictList list;
    dm.FillDictData("select * from tbm_zy", list);
    TDatabaseOpt::SetDictDm(list, "99");
    ASSERT_GE(list.ItemIndex, 0);
    EXPECT_EQ(list.Items.at(list.ItemIndex).text, hostile);

    dm.FilterProjsBySQL("XMMC = ?", {hostile});
    ASSERT_EQ(dm.Sets.MemTblEh_projs.RecordCount(), 1);
    EXPECT_EQ(dm.Sets.MemTblEh_projs.FieldByName("ZYCDDW").AsString(), hostile);
    // The four sample projects plus the one appended here make 5.
    EXPECT_EQ(Count("select count(*) from tjl_xm"), 5) << "the table is still there";
}
