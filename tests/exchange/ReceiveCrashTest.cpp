// A receive killed (SIGKILL) at every step of its file work, in a process of its
// own: the next start turns the folder into exactly "before" or exactly "after",
// with every document row's file in the store and nothing else there.
#include "CliRun.h"
#include "PackageFixture.h"
#include "app/uSysEnv.h"
#include "db/Query.h"
#include "db/ReceiveJournal.h"
#include "db/Snapshots.h"
#include "exchange/uDBMgr.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {
class ReceiveCrashTest : public PackageFixture {
protected:
    // Runs the child on a folder; its exit code, its output in out.
    int RunChild(const ProgramFolder& folder, const QString& zip, int killAt, QString* output = nullptr, const QStringList& options = {})
    {
        QProcess p;
        p.start(KELVARA_RECEIVE_CHILD, QStringList{folder.Path(), zip, QString::number(killAt)} + options);
        EXPECT_TRUE(p.waitForFinished(60000));
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode();
    }
    // What the next start makes of a folder: its data and store after recovery.
    QString AfterStart(ProgramFolder& folder)
    {
        Open(folder);
        dm.reset();
        return folder.Fingerprint() + "\n--store--\n" + folder.StoreFiles().join('\n') + "\n--receipts--\n" + folder.Receipts();
    }
    // What a whole receive of the package makes of a copy of the folder, as the
    // next start finds it.
    QString ReceivedInACopy(const ProgramFolder& base, const QString& zip)
    {
        ProgramFolder reference{ProgramFolder::CopyOf{base}};
        EXPECT_EQ(RunChild(reference, zip, 0), 0);
        return AfterStart(reference);
    }
    // Every document row has its store file, the store holds nothing else, and
    // no marker or staged name is left.
    void ExpectStoreMatchesRows(const ProgramFolder& folder)
    {
        SqliteDb d;
        d.Open(folder.DbFile());
        TQuery rows(&d, "select FileID, fext from tjl_files");
        rows.Open();
        QStringList expected;
        for (; !rows.Eof(); rows.Next())
            expected << rows.Fields(0).AsString().left(2) + "/" + rows.Fields(0).AsString() + rows.Fields(1).AsString();
        expected.sort();
        QStringList stored;
        for (const QString& line : folder.StoreFiles())
            stored << line.section(' ', 0, 0);
        EXPECT_EQ(stored, expected);
        EXPECT_FALSE(QFile::exists(folder.Path() + "db/.receiving"));
    }
    // The office already has the package's projects in another state: the receive
    // replaces documents by themselves, removes a local extra document and brings
    // back a project the office had deleted. Returns the package.
    QString PrepareOffice(ProgramFolder& base)
    {
        Open(base);
        const QString zip = out.filePath("p.zip");
        TBizExport(*dm).exportData(zip, QuotedIds("select XMID from tjl_xm"), {});
        const QStringList ids = Ids("select XMID from tjl_xm order by XMID");
        dm->RunSQLNoSel("update tjl_xm set XMMC = '本地改过' where XMID = ?", {ids[0]});
        EXPECT_FALSE(dm->AttachFile(ids[1], base.Path() + "db/template.doc", "0103").isEmpty());
        dm->DeleteRecords(RecordKindOf(ERecordKind::Projects), {ids[2]});
        dm.reset();
        return zip;
    }
    // The office after a receive of the package, with the receive's undo point.
    void ReceiveWithUndoPoint(ProgramFolder& base, const QString& zip)
    {
        Open(base);
        ReceiveWhole(zip);
        dm.reset();
    }
    static SampleOptions Office()
    {
        SampleOptions o = Sample("lxps", 71);
        o.projects = 8;
        return o;
    }
    // The data, the store and the list of undo points after the next start.
    QString State(ProgramFolder& folder)
    {
        Open(folder);
        QStringList titles;
        for (const TSnapshotInfo& s : TSnapshots::OfProgram(dm->UniConn).List())
            titles << s.Title();
        dm.reset();
        return folder.Fingerprint() + "\n--store--\n" + folder.StoreFiles().join('\n') + "\n--undo--\n" + titles.join('\n') + "\n--receipts--\n" +
               folder.Receipts();
    }
    static int StagedFiles(const ProgramFolder& folder)
    {
        int n = 0;
        for (const QString& line : folder.StoreFiles())
            n += line.contains(".kelvara-incoming-") ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F(ReceiveCrashTest, AKillAtAnyStepLeavesExactlyBeforeOrAfter)
{
    ProgramFolder base(Office());
    const QString zip = PrepareOffice(base);

    ProgramFolder first{ProgramFolder::CopyOf{base}};
    const QString before = AfterStart(first);
    QString output;
    ASSERT_EQ(RunChild(first, zip, 0, &output), 0);
    const int steps = output.toInt();
    ASSERT_GE(steps, 30) << "enough points to kill at, the moves among them";
    const QString after = AfterStart(first);
    ASSERT_NE(before, after);
    ExpectStoreMatchesRows(first);

    int sawBefore = 0, sawAfter = 0;
    for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE(k);
        ProgramFolder copy{ProgramFolder::CopyOf{base}};
        EXPECT_EQ(RunChild(copy, zip, k), -1) << "killed";
        const QString state = AfterStart(copy);
        const bool isBefore = state == before, isAfter = state == after;
        EXPECT_TRUE(isBefore || isAfter);
        sawBefore += isBefore;
        sawAfter += isAfter;
        ExpectStoreMatchesRows(copy);
        EXPECT_TRUE(QDir(copy.Path() + "db").entryList({".incoming*"}, QDir::Dirs | QDir::Hidden).isEmpty());
    }
    EXPECT_GT(sawBefore, 0);
    EXPECT_GT(sawAfter, 0);
}

TEST_F(ReceiveCrashTest, ASecondProcessDuringAReceiveChangesNothingAndIsToldWhy)
{
    ProgramFolder base(Office());
    const QString zip = PrepareOffice(base);
    const QString after = ReceivedInACopy(base, zip);

    // The receive stops with every document staged just before its commit, and
    // while its documents are unpacked and checked against the package's manifest
    // (its workers finish the unpacking meanwhile).
    int all = 0;
    for (const char* pauseAt : {"sync", "staged#10"}) {
        SCOPED_TRACE(pauseAt);
        ProgramFolder folder{ProgramFolder::CopyOf{base}};
        QProcess receiver;
        receiver.start(KELVARA_RECEIVE_CHILD, {folder.Path(), zip, "0", "--pause-at", pauseAt});
        ASSERT_TRUE(receiver.waitForStarted());
        while (!receiver.canReadLine())
            ASSERT_TRUE(receiver.waitForReadyRead(60000)) << receiver.readAllStandardError().toStdString();
        ASSERT_EQ(receiver.readLine().trimmed(), QByteArray("paused"));
        if (all == 0)
            all = StagedFiles(folder);
        QElapsedTimer waited;
        waited.start();
        while (StagedFiles(folder) < all && waited.elapsed() < 30000)
            QThread::msleep(20);
        const int staged = StagedFiles(folder);
        ASSERT_GT(staged, 0);
        ASSERT_EQ(staged, all);

        // The program starting meanwhile leaves the receive's work alone.
        Open(folder);
        dm.reset();
        EXPECT_EQ(StagedFiles(folder), staged);
        EXPECT_TRUE(QFile::exists(folder.Path() + "db/.receiving"));
        // The companion: commands that change the folder refuse and say why; a dry
        // run only reads and works.
        for (const QStringList& changing : {QStringList{"verify"}, QStringList{"receive", zip}, QStringList{"undo"}}) {
            const CliRun run = RunCli(QStringList{"--folder", folder.Path()} + changing);
            EXPECT_EQ(run.status, 3) << changing.join(' ').toStdString();
            EXPECT_TRUE(run.err.contains("数据正被另一个程序使用（接收/撤销进行中），请稍后再试")) << run.err.toStdString();
        }
        const CliRun dry = RunCli({"--folder", folder.Path(), "receive", "--dry-run", zip});
        EXPECT_EQ(dry.status, 0) << dry.out.toStdString() << dry.err.toStdString();
        EXPECT_EQ(StagedFiles(folder), staged);

        receiver.write("go\n");
        receiver.closeWriteChannel();
        ASSERT_TRUE(receiver.waitForFinished(60000));
        EXPECT_EQ(receiver.exitCode(), 0) << receiver.readAllStandardError().toStdString();
        EXPECT_EQ(AfterStart(folder), after) << "nothing of the receive was lost";
        ExpectStoreMatchesRows(folder);
    }
}

TEST_F(ReceiveCrashTest, AStartWhileAPackageIsUnderReviewLeavesItsUnpackedCopyAndTheEndedOnesGo)
{
    ProgramFolder base(Office());
    const QString zip = PrepareOffice(base);
    const QString after = ReceivedInACopy(base, zip);

    ProgramFolder folder{ProgramFolder::CopyOf{base}};
    const QDir db(folder.Path() + "db");
    // Left by reviews that ended by a kill: a folder whose lock is free, one without a lock.
    for (const QString name : {".incoming-0badf00d", ".incoming-abc123"}) {
        ASSERT_TRUE(db.mkpath(name + "/files"));
        QFile f(db.filePath(name + "/expData.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile endedLock(db.filePath(".incoming-0badf00d.lock"));
    ASSERT_TRUE(endedLock.open(QIODevice::WriteOnly));
    endedLock.close();

    Open(folder);
    const QStringList ended = db.entryList({".incoming-*"}, QDir::Dirs | QDir::Files | QDir::Hidden);
    EXPECT_TRUE(ended.isEmpty()) << ended.join(' ').toStdString();
    {
        TBizImport imp(*dm);
        ASSERT_NO_THROW(imp.LoadZipFile(zip, ERecordKind::Projects));
        const QStringList unpacked = db.entryList({".incoming-*"}, QDir::Dirs | QDir::Hidden);
        ASSERT_EQ(unpacked.size(), 1);
        // Another copy of the program starts while the package is open for review
        // (and the folder is free): its start-up recovery must not take the copy.
        const CliRun run = RunCli({"--folder", folder.Path(), "verify"});
        EXPECT_NE(run.status, 3) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty() || !run.err.contains("数据正被另一个程序使用")) << run.err.toStdString();
        EXPECT_EQ(db.entryList({".incoming-*"}, QDir::Dirs | QDir::Hidden), unpacked);
        EXPECT_TRUE(QFile::exists(db.filePath(unpacked.first() + "/expData.db")));
        imp.Receive({"*"});
    }
    dm.reset();
    EXPECT_TRUE(db.entryList({".incoming-*"}, QDir::Dirs | QDir::Files | QDir::Hidden).isEmpty()) << "the review's copy goes with it";
    EXPECT_EQ(AfterStart(folder), after);
    ExpectStoreMatchesRows(folder);
}

TEST_F(ReceiveCrashTest, AnUndoKilledAtAnyStepEndsExactlyBeforeOrAfterAndARetryLosesNothing)
{
    ProgramFolder base(Office());
    const QString zip = PrepareOffice(base);
    const QString office = State(base);
    ReceiveWithUndoPoint(base, zip);
    const QString before = State(base);
    ASSERT_NE(before, office);

    ProgramFolder reference{ProgramFolder::CopyOf{base}};
    QString output;
    ASSERT_EQ(RunChild(reference, "--undo", 0, &output), 0);
    const int steps = output.toInt();
    ASSERT_GE(steps, 6) << "enough points to kill at, the file moves among them";
    const QString after = State(reference);
    // The receipt of the receive outlives the undo, marked undone.
    const QString receipt = base.Receipts();
    ASSERT_TRUE(receipt.endsWith("|0")) << receipt.toStdString();
    EXPECT_EQ(after, office + receipt.chopped(1) + "1") << "the office as before the receive, nothing left to undo";

    int sawBefore = 0, sawAfter = 0;
    for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE(k);
        ProgramFolder copy{ProgramFolder::CopyOf{base}};
        EXPECT_EQ(RunChild(copy, "--undo", k), -1) << "killed";
        const QString state = State(copy);
        const bool isBefore = state == before, isAfter = state == after;
        EXPECT_TRUE(isBefore || isAfter);
        sawBefore += isBefore;
        sawAfter += isAfter;
        if (isBefore) { // the clerk tries again
            Open(copy);
            TSnapshots::OfProgram(dm->UniConn).RestoreLast();
            dm.reset();
            EXPECT_EQ(State(copy), after);
        }
        EXPECT_FALSE(QFileInfo::exists(copy.Path() + "db/snapshots")) << "nothing of the used snapshot is left";
    }
    EXPECT_GT(sawBefore, 0);
    EXPECT_GT(sawAfter, 0);
}

TEST_F(ReceiveCrashTest, WhatAnUndoTookOutOfTheStoreGoesAfterItWithTheFolderStillLocked)
{
    ProgramFolder base(Office());
    const QString zip = PrepareOffice(base);
    ReceiveWithUndoPoint(base, zip);
    ProgramFolder reference{ProgramFolder::CopyOf{base}};
    ASSERT_EQ(RunChild(reference, "--undo", 0), 0);
    const QStringList undone = reference.StoreFiles();
    ASSERT_LT(undone.size(), base.StoreFiles().size()) << "the undo takes documents out of the store";

    // The undo stops where what it took out waits to be removed.
    ProgramFolder folder{ProgramFolder::CopyOf{base}};
    QProcess undo;
    undo.start(KELVARA_RECEIVE_CHILD, {folder.Path(), "--undo", "0", "--pause-at", "undo discard"});
    ASSERT_TRUE(undo.waitForStarted());
    while (!undo.canReadLine())
        ASSERT_TRUE(undo.waitForReadyRead(60000)) << undo.readAllStandardError().toStdString();
    ASSERT_EQ(undo.readLine().trimmed(), QByteArray("paused"));
    EXPECT_EQ(folder.StoreFiles(), undone) << "the undo is done; the store is as before the receive";
    const QDir snapshots(folder.Path() + "db/snapshots");
    const QStringList aside = snapshots.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    QDirIterator waiting(snapshots.filePath(aside.first()), QDir::Files, QDirIterator::Subdirectories);
    EXPECT_TRUE(waiting.hasNext()) << "the documents the undo took out wait there";
    // Until they are gone, no other process changes the folder.
    const CliRun run = RunCli({"--folder", folder.Path(), "receive", zip});
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(run.err.contains("数据正被另一个程序使用（接收/撤销进行中），请稍后再试")) << run.err.toStdString();

    undo.write("go\n");
    undo.closeWriteChannel();
    ASSERT_TRUE(undo.waitForFinished(60000));
    EXPECT_EQ(undo.exitCode(), 0) << undo.readAllStandardError().toStdString();
    EXPECT_FALSE(snapshots.exists()) << "nothing is left of the snapshot or of what the undo took out";
    EXPECT_EQ(folder.StoreFiles(), undone);
}

TEST_F(ReceiveCrashTest, ASnapshotKilledWhileTakenLeavesNothingBehind)
{
    ProgramFolder base(Office());
    PrepareOffice(base);
    const QString office = State(base);
    ProgramFolder reference{ProgramFolder::CopyOf{base}};
    QString output;
    ASSERT_EQ(RunChild(reference, "--snapshot", 0, &output), 0);
    const int steps = output.toInt();
    ASSERT_GE(steps, 10);
    EXPECT_NE(State(reference), office) << "a complete snapshot is an undo point";
    // Killed at any step before its marker: no undo point, and no folder left.
    for (int k = 1; k < steps; ++k) {
        SCOPED_TRACE(k);
        ProgramFolder copy{ProgramFolder::CopyOf{base}};
        EXPECT_EQ(RunChild(copy, "--snapshot", k), -1) << "killed";
        EXPECT_EQ(State(copy), office);
        EXPECT_FALSE(QFileInfo::exists(copy.Path() + "db/snapshots"));
    }
    // Room for the small files but not for the copy of the database: the
    // snapshot fails at once, says so, and leaves nothing, not even until the
    // next start.
    ProgramFolder full{ProgramFolder::CopyOf{base}};
    EXPECT_EQ(RunChild(full, "--snapshot", 0, nullptr, {"--size-limit", "4096"}), 4);
    EXPECT_FALSE(QFileInfo::exists(full.Path() + "db/snapshots"));
    EXPECT_EQ(State(full), office);
}

TEST_F(ReceiveCrashTest, AFullDiskAfterTheCommitIsReportedAsReceivedAndKeepsTheUndoPoint)
{
    ProgramFolder base(Office());
    const QString zip = PrepareOffice(base);
    const QString office = AfterStart(base);
    const QString after = ReceivedInACopy(base, zip);

    // The companion's receive, with the disk full from its commit on.
    ProgramFolder folder{ProgramFolder::CopyOf{base}};
    QString output;
    EXPECT_EQ(RunChild(folder, zip, 0, &output, {"--companion", "--full-after-commit"}), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("p.zip：已接收；")) << output.toStdString();
    EXPECT_TRUE(output.contains("将在下次启动时完成")) << output.toStdString();
    EXPECT_FALSE(output.contains("：未接收")) << output.toStdString();

    // The next start finishes the receive; its undo point is there and works.
    EXPECT_EQ(AfterStart(folder), after);
    ExpectStoreMatchesRows(folder);
    Open(folder);
    TSnapshots snapshots = TSnapshots::OfProgram(dm->UniConn);
    ASSERT_EQ(snapshots.List().size(), 1);
    EXPECT_TRUE(snapshots.List().first().what.startsWith("接收上报数据"));
    snapshots.RestoreLast();
    dm.reset();
    // As before the receive, its receipt marked undone.
    const QString receipt = after.section("\n--receipts--\n", 1);
    ASSERT_TRUE(receipt.endsWith("|0")) << receipt.toStdString();
    EXPECT_EQ(AfterStart(folder), office + receipt.chopped(1) + "1");
}

TEST_F(ReceiveCrashTest, OneSyncComesAfterTheLastStagedDocumentAndBeforeTheCommit)
{
    const QString zip = MakeProjectPackage(79, out.filePath("p.zip"));
    ProgramFolder receiver(Sample("lxps", 80));
    Open(receiver);
    QStringList steps;
    struct TProbe {
        explicit TProbe(QStringList& seen)
        {
            TReceiveJournal::Probe = [&seen](const char* step) { seen << QString::fromLatin1(step); };
        }
        ~TProbe() { TReceiveJournal::Probe = nullptr; }
    } probe(steps);
    TBizImport imp(*dm);
    ASSERT_NO_THROW(imp.LoadZipFile(zip, ERecordKind::Projects));
    EXPECT_EQ(imp.Receive({"*"}), 0);
    const qsizetype lastStaged = steps.lastIndexOf("staged");
    const qsizetype commit = steps.indexOf("before commit");
    ASSERT_GE(lastStaged, 0) << steps.join(' ').toStdString();
    ASSERT_GT(commit, lastStaged) << steps.join(' ').toStdString();
    EXPECT_EQ(steps.mid(lastStaged + 1, commit - lastStaged - 1), QStringList{"sync"}) << steps.join(' ').toStdString();
}
