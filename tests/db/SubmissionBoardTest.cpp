// "上报情况" on a real database: units expected but silent, units whose records are
// complete, units whose records lack a required document (two copies of one type
// do not stand in for another), identifiers that fail their check, the last
// standing receipt that named a unit, and the receipts per day.

#include "db/SubmissionBoard.h"
#include "StoreFixture.h"
#include "app/IdentifierCheck.h"
#include "db/ReceiptLog.h"

namespace {

// Appends the check character computed from the first 17 characters. With right false it appends a
// different character instead ('2' where the check is '1', otherwise '1'), so the code always
// fails its check.
QString Code(const QString& first17, bool right = true)
{
    const QChar check = TIdentifierCheck::CreditCodeCheckCharacter(first17);
    return first17 + (right ? check : (check == QLatin1Char('1') ? QLatin1Char('2') : QLatin1Char('1')));
}

class SubmissionBoardTest : public StoreFixture {
protected:
    void Unit(const QString& dwid, const QString& name, const QString& code)
    {
        dm.RunSQLNoSel("insert into tjl_dw (DWID, dwmc, tyshxydm) values (?, ?, ?)", {dwid, name, code});
    }
    // Adds a project linked to the unit, with one document per listed type. The running number
    // keeps file names apart when a type repeats: P3 gets P3011.pdf and P3012.pdf.
    void Project(const QString& id, const QString& dwid, const QStringList& types)
    {
        dm.RunSQLNoSel("insert into tjl_xm (XMID, XMMC, SSML) values (?, ?, 'none')", {id, "项目" + id});
        dm.RunSQLNoSel("insert into tjl_xmMapping (XMID, DWID) values (?, ?)", {id, dwid});
        int n = 0;
        for (const QString& t : types)
            dm.AttachFile(id, UserFile(id + t + QString::number(++n) + ".pdf"), t);
    }
    void Receipt(const QDateTime& at, const QStringList& units, const QStringList& codes, bool undone = false)
    {
        TReceipt r;
        r.receivedAt = at;
        r.fileName = "p.zip";
        r.kind = "项目";
        r.units = units;
        r.codes = codes;
        TReceiptLog(dm.UniConn).Add(r);
        // An undone receipt is the newest row, max(id), with undone_at set to its receipt time.
        if (undone)
            dm.RunSQLNoSel("update kelvara_receipts set undone_at = received_at where id = (select max(id) from kelvara_receipts)");
    }
};

} // namespace

TEST_F(SubmissionBoardTest, EachUnitShowsItsRecordsDocumentsWarningsLastReceiptAndStatus)
{
    const QString silent = Code("91110108000000001"), complete = Code("91110108000000002"), wrong = Code("91110108000000003", false);
    // The first unit is known only from the expected-units table, with no unit row and no records,
    // so it shows as 未上报.
    dm.RunSQLNoSel("insert into sysgl_sbdwxx_sbdwzzdcb (id, dwmc, tyshxydm) values ('o1', '甲研究所', ?)", {silent});
    Unit("U2", "乙研究院", complete);
    Unit("U3", "丙大学", wrong);
    Project("P1", "U2", {"01", "0101", "0102", "ZZ1"});
    Project("P2", "U2", {"01", "0101", "0102"});
    // Three documents of required types, yet 0102 is missing: a second copy of
    // one type is no document of another.
    Project("P3", "U3", {"01", "01", "0101"});
    // Every type there, one of them twice: the record checks find it incomplete.
    Unit("U4", "丁中心", Code("91110108000000004"));
    Project("P4", "U4", {"01", "0101", "0102", "0102"});
    // P4's missing count stays 0, yet this check fails for it, which puts it among the units with
    // gaps.
    EXPECT_TRUE(dm.Store().StageDocumentsComplete("P2"));
    EXPECT_FALSE(dm.Store().StageDocumentsComplete("P4"));

    const QDateTime day1(QDate(2026, 12, 1), QTime(9, 0)), day3(QDate(2026, 12, 3), QTime(16, 30));
    // Receipts name a unit by its name or by its code. 乙研究院's last receipt is day3, matched by
    // code alone. The undone receipt a minute later is ignored, so 丙大学 has no last receipt.
    Receipt(day1, {"乙研究院"}, {complete});
    Receipt(day3, {}, {complete});
    Receipt(day3.addSecs(60), {"丙大学"}, {}, true); // taken back by an undo

    const TSubmissionBoard board = TSubmissionBoard::Load(dm.UniConn, RecordKindOf(ERecordKind::Projects));
    // The board lists units in this order, each with its records, documents, missing types,
    // identifier warnings, last receipt and status; for 乙研究院 the documents are 4 for P1 plus 3 for
    // P2, which is 7.
    struct Expected {
        const char* name;
        int records, documents, missing, warnings;
        QDateTime last;
        const char* status;
    } expected[] = {
        {"甲研究所", 0, 0, 0, 0, {}, "未上报"},
        {"丁中心", 1, 4, 0, 0, {}, "已上报但有缺项"},
        {"丙大学", 1, 3, 1, 1, {}, "已上报但有缺项"},
        {"乙研究院", 2, 7, 0, 0, day3, "已上报"},
    };
    ASSERT_EQ(board.units.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        const TBoardUnit& u = board.units.at(qsizetype(i));
        SCOPED_TRACE(e.name);
        EXPECT_EQ(u.ShownName(), QString(e.name));
        EXPECT_EQ(u.records, e.records);
        EXPECT_EQ(u.documents, e.documents);
        EXPECT_EQ(u.missing, e.missing);
        EXPECT_EQ(u.warnings, e.warnings);
        EXPECT_EQ(u.lastReceipt, e.last);
        EXPECT_EQ(u.StatusText(), QString(e.status));
    }
    EXPECT_EQ(board.Count(TBoardUnit::EStatus::Silent), 1);
    // The days run from the first to the last counted receipt, so 2 December appears with a count
    // of 0. Day3 counts 1 because the undone receipt is left out.
    const QVector<TDayCount> days = {{day1.date(), 1}, {day1.date().addDays(1), 0}, {day3.date(), 1}};
    EXPECT_EQ(board.receiptsPerDay, days) << "undone receipts do not count; quiet days do";
}

TEST_F(SubmissionBoardTest, RecordsThatNameAnUnknownUnitOrNoneStillHaveTheirLine)
{
    // Neither project has a unit mapping, so the lines are grouped by the ZYCDDW text, with an
    // empty one shown as （未填写单位）. With no documents, each line has 3 missing.
    dm.RunSQLNoSel("insert into tjl_xm (XMID, XMMC, ZYCDDW, SSML) values ('P9', '无链接项目', '丁所', 'none')");
    dm.RunSQLNoSel("insert into tjl_xm (XMID, XMMC, ZYCDDW, SSML) values ('P8', '无单位项目', '', 'none')");
    const TSubmissionBoard board = TSubmissionBoard::Load(dm.UniConn, RecordKindOf(ERecordKind::Projects));
    QStringList names;
    for (const TBoardUnit& u : board.units)
        names << u.ShownName() + ":" + QString::number(u.records) + ":" + QString::number(u.missing);
    names.sort();
    EXPECT_EQ(names, QStringList({"丁所:1:3", "（未填写单位）:1:3"}));
    EXPECT_TRUE(board.receiptsPerDay.isEmpty());
}
