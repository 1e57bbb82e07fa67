// "全库查找" on a real sample database: a table of queries with the records each
// must find, the same through the companion; the index in step after an edit, a
// delete and a receive (a new record and a changed one), and equal to a rebuild.
#include "db/SearchIndex.h"
#include "CliRun.h"
#include "PackageFixture.h"
#include "SearchCases.h"
#include "db/RecordKinds.h"
#include "exchange/uDBMgr.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class SearchIndexTest : public PackageFixture {
protected:
    QStringList Found(const QString& text)
    {
        QStringList records;
        for (const TSearchHit& h : dm->Search().Find(text))
            records << SearchGroupName(h.group) + ":" + h.recordId;
        records.removeDuplicates();
        records.sort();
        return records;
    }
    // The companion's answer: a heading per kind, then a line per record that
    // starts with its id.
    static QStringList FoundByCompanion(const QString& folder, const QString& text)
    {
        const CliRun run = RunCli({"--folder", folder, "find", "--", text});
        QStringList records;
        QString group;
        for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith("  "))
                records << group + ":" + line.mid(2).section("  ", 0, 0);
            else if (line.contains("（"))
                group = line.section("（", 0, 0);
        }
        EXPECT_EQ(run.status, records.isEmpty() ? 1 : 0) << run.out.toStdString() << run.err.toStdString();
        records.removeDuplicates();
        records.sort();
        return records;
    }

    // The index's own answer, before any row is read again: how many of its rows
    // hold every trigram of the text (a row left behind counts here).
    qint64 InIndex(const QString& text)
    {
        QStringList grams;
        for (qsizetype i = 0; i + 3 <= text.size(); ++i)
            grams << "\"" + QString(text.mid(i, 3)).replace("\"", "\"\"") + "\"";
        if (grams.isEmpty())
            return -1; // one or two characters: never asked of the index
        TQuery q(&dm->UniConn);
        q.SetSQL("select count(*) from kelvara_search where kelvara_search match ?", {grams.join(" AND ")});
        q.Open();
        return q.Fields(0).AsInteger();
    }

    TSearchCases cases;
};

} // namespace

TEST_F(SearchIndexTest, EveryQueryFindsItsRecordsInTheProgramAndTheCompanion)
{
    ProgramFolder folder(Sample("cycj", 61));
    Open(folder);
    EXPECT_FALSE(dm->Search().Exists()) << "a plain open writes nothing";
    cases.Plant(*dm);
    for (const TSearchCases::Query& q : cases.Table()) {
        EXPECT_EQ(Found(q.text), q.found) << q.text.toStdString();
        EXPECT_EQ(FoundByCompanion(folder.Path(), q.text), q.found) << q.text.toStdString();
    }
    // The field that holds the text, and where.
    const QVector<TSearchHit> hits = dm->Search().Find("graphene");
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].group, ESearchGroup::Projects);
    EXPECT_EQ(hits[0].field, "项目名称");
    EXPECT_EQ(hits[0].title, "Graphene 薄膜传感");
    EXPECT_EQ(hits[0].value.mid(hits[0].matchStart, hits[0].matchLength), "Graphene");
    EXPECT_EQ(hits[1].value.mid(hits[1].matchStart, hits[1].matchLength), "GRAPHENE");
    const CliRun run = RunCli({"--folder", folder.Path(), "find", "graphene"});
    EXPECT_TRUE(run.out.contains("项目名称：【Graphene】 薄膜传感")) << run.out.toStdString();
    EXPECT_TRUE(run.out.startsWith("项目（1 条）\n")) << run.out.toStdString();
}

TEST_F(SearchIndexTest, TheIndexStaysRightAfterAnEditADeleteAndAReceive)
{
    ProgramFolder folder(Sample("cycj", 62));
    Open(folder);
    cases.Plant(*dm);
    const QString project = cases.project, entry = cases.entry, member = cases.member, other = cases.other, idNumber = cases.idNumber;
    ASSERT_EQ(Found("graphene"), (QStringList{"科研目录:" + entry, "项目:" + project}));
    ASSERT_TRUE(dm->Search().Exists()) << "made by the first search";
    // An edit: the old text goes, the new one is found.
    dm->RunSQLNoSel("update tjl_xm set XMMC = 'Quasar 薄膜' where XMID = ?", {project});
    EXPECT_EQ(Found("graphene"), QStringList{"科研目录:" + entry});
    EXPECT_EQ(Found("QUASAR"), QStringList{"项目:" + project});
    EXPECT_EQ(InIndex("graphene"), 1) << "the project's old name is out of the index";
    // A delete with the record's documents.
    dm->DeleteRecords(RecordKindOf(ERecordKind::Members), {member});
    EXPECT_EQ(Found("学位证书"), QStringList{});
    EXPECT_EQ(Found("夔罡"), QStringList{});

    // A receive of a new member and of a changed one: the package carries no
    // index, the receiving side finds both, the changed one once.
    ProgramFolder sender(ProgramFolder::CopyOf{folder});
    dm.reset();
    Open(sender);
    dm->RunSQLNoSel("update sysgl_sbdwxx_xmzcy set name = 'Zephyrine' where id = ?", {other});
    const QString fresh = TDatabaseOpt::GenGUID();
    dm->RunSQLNoSel("insert into sysgl_sbdwxx_xmzcy (id, name, sfzh) values (?, 'Zephyrine 新', '110101199001011237')", {fresh});
    const QString zip = cases.files.filePath("members.zip");
    TBizExport(*dm).exportData(zip, {QuotedStr(other), QuotedStr(fresh)}, {});
    EXPECT_EQ(CountIn(PackageDb(zip), "select count(*) from sqlite_master where name like 'kelvara\\_search%' escape '\\'"), 0);
    dm.reset();
    Open(folder);
    {
        TBizImport imp(*dm);
        ASSERT_NO_THROW(imp.LoadZipFile(zip, ERecordKind::Members));
        imp.Receive({"*"});
    }
    // The receive brought the index up in its own commit: the first search
    // afterwards writes nothing (an undo would take it for work done since).
    const auto changeCounter = [&] {
        QFile f(dm->UniConn.FileName());
        return f.open(QIODevice::ReadOnly) ? f.read(28).mid(24) : QByteArray();
    };
    const QByteArray afterReceive = changeCounter();
    QStringList both{"成员:" + fresh, "成员:" + other};
    both.sort();
    EXPECT_EQ(Found("zephyrine"), both);
    EXPECT_EQ(dm->Search().Find(idNumber).size(), 1) << "the changed member once";
    EXPECT_EQ(Found("110101199001011237"), QStringList{"成员:" + fresh});
    EXPECT_EQ(changeCounter(), afterReceive);

    // Everything the index answers now, a rebuilt index answers alike.
    const QStringList texts = {"zephyrine", idNumber, "QUASAR", "graphene", "MA2Y7QXK", "l_100%", "\"乙丙", "学位证书", "薄膜"};
    QVector<QStringList> before;
    QVector<qint64> indexed;
    for (const QString& t : texts) {
        before << Found(t);
        indexed << InIndex(t);
    }
    dm->Search().Rebuild();
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(Found(texts[i]), before[i]) << texts[i].toStdString();
        EXPECT_EQ(InIndex(texts[i]), indexed[i]) << texts[i].toStdString() << ": no row left behind in the index";
    }
}
