// The receipt log: every receive that changes data leaves one row with the
// package's name, size, SHA-256, kind, sender units and counts; the same package
// again is known before anything changes; the log never travels in a package nor
// arrives with one; an undo marks the receipts it takes back.

#include "PackageFixture.h"
#include "db/Snapshots.h"
#include "exchange/uDBMgr.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <pwd.h>
#include <unistd.h>

namespace {

// Extends the package fixture with a hash of a package file, so the digest a receipt stores can be
// checked against the file itself.
class ReceiptLogTest : public PackageFixture {
protected:
    // Reads the whole file at once and returns its SHA-256 as lowercase hex; a file that fails to
    // open fails the current test, yet a hash of whatever was read is still returned.
    static QString Sha256Of(const QString& file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
};

} // namespace

// Receives one package three times into the same office and checks each new receipt row against
// the package and against the rows before it.
TEST_F(ReceiptLogTest, EachReceiveIsLoggedWithItsCountsAndTheSamePackageIsKnownBeforeAnythingChanges)
{
    const QString zip = MakeProjectPackage(91, out.filePath("p.zip"));
    const QString packageDb = PackageDb(zip);
    const int documents = int(CountIn(packageDb, "select count(*) from tjl_files"));
    ASSERT_GT(documents, 0);
    QStringList units = IdsIn(packageDb, "select dwmc from tjl_dw order by rowid");
    QStringList codes = IdsIn(packageDb, "select tyshxydm from tjl_dw where tyshxydm <> '' order by rowid");
    units.sort();
    codes.sort();
    ProgramFolder receiver(Sample("lxps", 92));
    Open(receiver);
    const QStringList ids = Ids("select XMID from tjl_xm order by rowid");

    // The fresh, changed and identical values are the record counts expected in the new receipt;
    // knownBefore says whether loading the package should already find a receipt of it.
    struct Case {
        const char* step;
        const char* before; // SQL run on the receiver first
        int fresh, changed, identical;
        bool knownBefore;
    } cases[] = {
        {"first time", nullptr, 4, 0, 0, false},
        {"the same package again", nullptr, 0, 0, 4, true},
        {"after a local edit", "update tjl_xm set XMMC = XMMC || '（改）' where XMID = (select XMID from tjl_xm order by rowid desc limit 1)", 0, 1,
         3, true},
    };
    // Holds the log after the previous receive, newest first, so first() is the latest receipt of
    // this package.
    QList<TReceipt> earlier;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // The edit changes only the last project, so that receive should report one changed and
        // three identical records.
        if (c.before)
            dm->RunSQLNoSel(c.before);
        {
            // A trial leaves no receipt; what was received before is known on load.
            TBizImport trial(*dm);
            ASSERT_NO_THROW(trial.LoadZipFile(zip, ERecordKind::Projects));
            EXPECT_EQ(trial.PackageSha256(), Sha256Of(zip));
            // A repeat must point at the latest receipt, not the first, and its message quotes
            // that receipt's time to the second.
            const std::optional<TReceipt> known = trial.EarlierReceipt();
            ASSERT_EQ(known.has_value(), c.knownBefore);
            if (known) {
                EXPECT_EQ(known->id, earlier.first().id) << "the last receipt of it";
                EXPECT_EQ(TReceiptLog::AlreadyReceivedText(*known),
                          QString("此上报数据已于 %1 接收过").arg(earlier.first().receivedAt.toString("yyyy-MM-dd HH:mm:ss")));
            }
            // The second argument makes this a dry run, and the log size after the block shows it
            // wrote nothing.
            trial.Receive({"*"}, true);
        }
        EXPECT_EQ(TReceiptLog(dm->UniConn).List().size(), earlier.size()) << "a dry run writes no receipt";

        // Moved back one second so a receipt time without milliseconds still compares at or after
        // start.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        ReceiveWhole(zip);
        const QList<TReceipt> log = TReceiptLog(dm->UniConn).List();
        ASSERT_EQ(log.size(), earlier.size() + 1);
        // Newest first, so the receipt this receive added is at the front.
        const TReceipt& r = log.first();
        EXPECT_GE(r.receivedAt, start);
        EXPECT_LE(r.receivedAt, QDateTime::currentDateTime());
        EXPECT_EQ(r.fileName, QString("p.zip"));
        EXPECT_EQ(r.fileSize, QFileInfo(zip).size());
        EXPECT_EQ(r.sha256, Sha256Of(zip));
        EXPECT_EQ(r.kind, QString("项目"));
        // Both lists are sorted on each side, so only their contents are checked, not the order
        // they are stored in.
        QStringList gotUnits = r.units, gotCodes = r.codes;
        gotUnits.sort();
        gotCodes.sort();
        EXPECT_EQ(gotUnits, units);
        EXPECT_EQ(gotCodes, codes);
        EXPECT_EQ(r.newRecords, c.fresh);
        EXPECT_EQ(r.changedRecords, c.changed);
        EXPECT_EQ(r.identicalRecords, c.identical);
        EXPECT_EQ(r.documentsWritten, documents);
        // A receive of records the office has replaces their documents with the package's.
        EXPECT_EQ(r.documentsReplaced, c.fresh == 4 ? 0 : documents);
        // The recorded user must be the login name of the process's effective uid.
        EXPECT_EQ(r.user, QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));
        EXPECT_FALSE(r.Undone());
        EXPECT_EQ(log.mid(1), earlier) << "earlier receipts stay as they were, newest first";
        earlier = log;
    }
}

// The office exports a package and receives one whose database carries a receipts table, to check
// receipts neither leave with a package nor arrive with one.
TEST_F(ReceiptLogTest, TheLogNeverTravelsInAPackageAndAnotherOfficesLogNeverArrives)
{
    const QString zip = MakeProjectPackage(93, out.filePath("p.zip"));
    ProgramFolder office(Sample("lxps", 94));
    Open(office);
    ReceiveWhole(zip);
    ASSERT_EQ(TReceiptLog(dm->UniConn).List().size(), 1);

    // A package the office makes carries no receipts.
    const QString made = out.filePath("made.zip");
    TBizExport(*dm).exportData(made, QuotedIds("select XMID from tjl_xm"), {});
    // Looks for the receipts table in the schema of the exported package's database.
    EXPECT_EQ(CountIn(PackageDb(made), "select count(*) from sqlite_master where name like 'kelvara_receipts'"), 0);

    // A package that brings a log of its own: only the office's own receipt is added.
    const QString foreign =
        Crafted(made, "foreign.zip",
                "create table kelvara_receipts (id integer primary key, received_at text not null, file_name text, "
                "file_size integer, sha256 text, kind text, units text, codes text, new_records integer, changed_records "
                "integer, identical_records integer, documents_written integer, documents_replaced integer, os_user text, "
                "undone_at text); insert into kelvara_receipts (id, received_at, file_name, undone_at) values "
                "(1, '2026-01-01 00:00:00', 'theirs.zip', null), (7, '2026-01-02 00:00:00', 'theirs2.zip', '2026-01-03 00:00:00');");
    ReceiveWhole(foreign);
    const QList<TReceipt> log = TReceiptLog(dm->UniConn).List();
    // Two rows: the office's own receipt of foreign.zip and the earlier one of p.zip. The crafted
    // rows, including the one marked undone, are not added and do not change the office's rows.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].fileName, QString("foreign.zip"));
    EXPECT_EQ(log[1].fileName, QString("p.zip"));
    EXPECT_FALSE(log[1].Undone());
}

TEST_F(ReceiptLogTest, AnUndoMarksTheReceiptsItTakesBackAndTheRestStand)
{
    const QString first = MakeProjectPackage(95, out.filePath("a.zip"));
    const QString second = MakeProjectPackage(96, out.filePath("b.zip"));
    ProgramFolder office(Sample("lxps", 97));
    Open(office);
    ReceiveWhole(first);
    ReceiveWhole(second);
    // Receiving two packages gives two undo points; each RestoreLast takes back the newest one
    // still there.
    TSnapshots snapshots = TSnapshots::OfProgram(dm->UniConn);

    // Each undo marks what it takes back; an earlier mark stays as it was.
    const struct {
        bool secondUndone, firstUndone;
    } after[] = {{true, false}, {true, true}};
    QDateTime secondMark;
    for (const auto& expected : after) {
        snapshots.RestoreLast();
        const QList<TReceipt> log = TReceiptLog(dm->UniConn).List();
        ASSERT_EQ(log.size(), 2) << "the undo takes the data back, not the receipts";
        EXPECT_EQ(log[0].fileName, QString("b.zip"));
        EXPECT_EQ(log[0].Undone(), expected.secondUndone);
        EXPECT_EQ(log[1].Undone(), expected.firstUndone);
        // Only true on the second pass: b.zip's undo time must keep the value the first undo gave
        // it.
        if (secondMark.isValid()) {
            EXPECT_EQ(log[0].undoneAt, secondMark);
        }
        secondMark = log[0].undoneAt;
        // An undone receive no longer counts as received.
        TBizImport imp(*dm);
        ASSERT_NO_THROW(imp.LoadZipFile(second, ERecordKind::Projects));
        // Loading b.zip again after its receive was undone finds no earlier receipt.
        EXPECT_FALSE(imp.EarlierReceipt().has_value());
    }
}
