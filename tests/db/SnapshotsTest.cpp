// Undo of the operations that change many records at once: the database and the
// store exactly as before (every row, every file's bytes), the last five kept.

#include "db/Snapshots.h"
#include "PackageFixture.h"
#include "StoreFixture.h"
#include "app/BackgroundWork.h"
#include "app/uSysEnv.h"
#include "exchange/uDBMgr.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <sys/stat.h>

namespace {
// SnapshotsTest drives whole program folders through PackageFixture (Sample, Open, and a dm
// pointer that is reset to close the database); SnapshotsStoreTest works on StoreFixture's already
// open dm and its folder.
class SnapshotsTest : public PackageFixture {};
class SnapshotsStoreTest : public StoreFixture {};

// The store's sub-folders, empty ones too.
QStringList StoreFolders(const ProgramFolder& folder)
{
    QStringList folders;
    // Each path is cut to be relative to the program folder, and the list is sorted because
    // QDirIterator gives no fixed order while the lists are compared for equality.
    QDirIterator it(folder.Path() + "db/files", QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << it.next().mid(folder.Path().size());
    folders.sort();
    return folders;
}
} // namespace

TEST_F(SnapshotsTest, UndoAfterAReceiveThatReplacedRecordsRestoresDatabaseAndStore)
{
    ProgramFolder receiver(Sample("lxps", 91));
    // The sender is the same office's data changed: a field and a document of one
    // project, so the receive replaces local rows and store files.
    ProgramFolder sender(ProgramFolder::CopyOf{receiver});
    Open(sender);
    // The first project that has document rows is chosen so that ReplaceProjFile has one of its
    // documents to replace; min(ftype) picks one of that project's document types.
    const QString project = Ids("select ID from tjl_filesMapping where ID in (select XMID from tjl_xm) order by ID").first();
    const QString ftype = dm->GetFieldValue("tjl_filesMapping", "ID = ?", "min(ftype)", {project});
    QFile newer(out.filePath("newer.pdf"));
    ASSERT_TRUE(newer.open(QIODevice::WriteOnly));
    newer.write("%PDF-1.4 a newer version");
    newer.close();
    ASSERT_FALSE(dm->ReplaceProjFile(project, newer.fileName(), ftype).isEmpty());
    dm->RunSQLNoSel("update tjl_xm set XMMC = XMMC || '（改）' where XMID = ?", {project});
    const QString zip = out.filePath("p.zip");
    TBizExport(*dm).exportData(zip, QuotedIds("select XMID from tjl_xm"), {});
    dm.reset();

    // These baselines are read before Open(receiver), while no connection is open on the
    // receiver's database.
    const QString fingerprint = receiver.Fingerprint();
    const QStringList store = receiver.StoreFiles();
    const QStringList folders = StoreFolders(receiver);
    Open(receiver);
    TSnapshots snapshots = TSnapshots::OfProgram(dm->UniConn);
    // The snapshot must be taken before the receive starts; its info is kept so the title can be
    // checked now and its folder checked as gone after the restore.
    const TSnapshotInfo taken = snapshots.Take("接收上报数据");
    {
        TBizImport imp(*dm);
        ASSERT_NO_THROW(imp.LoadZipFile(zip, ERecordKind::Projects));
        imp.Receive({"*"});
    }
    // If the store had not changed, the restore checks below would pass even if nothing were put
    // back.
    ASSERT_NE(receiver.StoreFiles(), store) << "the receive replaced a document";
    ASSERT_EQ(snapshots.List().size(), 1);
    EXPECT_EQ(snapshots.List().first().Title(), taken.Title());

    // The open data sets are closed before the restore, and the connection is dropped before the
    // folder is compared with its baselines.
    dm->CloseDataSet();
    EXPECT_EQ(snapshots.RestoreLast().what, QString("接收上报数据"));
    dm.reset();
    EXPECT_EQ(receiver.Fingerprint(), fingerprint);
    EXPECT_EQ(receiver.StoreFiles(), store);
    EXPECT_EQ(StoreFolders(receiver), folders) << "no folder the receive made is left empty";
    EXPECT_FALSE(QFileInfo::exists(taken.folder)) << "a snapshot is used once";
    Open(receiver);
    EXPECT_TRUE(TSnapshots::OfProgram(dm->UniConn).List().isEmpty());
    // With no snapshot left, RestoreLast throws EKelvaraError instead of restoring anything.
    EXPECT_THROW(TSnapshots::OfProgram(dm->UniConn).RestoreLast(), EKelvaraError);
}

TEST_F(SnapshotsStoreTest, UndoAfterReleaseBringsBackTheStoreAndTheStoredContent)
{
    const QString imported = dm.AttachFile("P1", UserFile("kept.pdf", "imported"), "01");
    // The nr column holds the document's bytes in its row; AB-1's store file lies in a folder
    // named by the FileID's first two characters, hence the mkpath of AB.
    dm.RunSQLNoSel("insert into tjl_files (FileID, fname, fext, nr) values ('AB-1', 'stored', '.txt', ?)", {StoredContent("stored text")});
    dm.RunSQLNoSel("insert into tjl_filesMapping (FileID, ID, ftype) values ('AB-1','P1','0101')");
    // A store file the release overwrites with the stored content.
    QDir().mkpath(GetAttachRootPath() + "AB");
    QFile old(StorePath("AB-1", ".txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("what the store had before");
    old.close();
    const QString before = folder.Fingerprint();
    const QStringList store = folder.StoreFiles();

    TSnapshots snapshots = TSnapshots::OfProgram(dm.UniConn);
    snapshots.Take("释放附件");
    dm.RelesaeAllFiles();
    ASSERT_EQ(ReadAll(StorePath("AB-1", ".txt")), QByteArray("stored text"));
    // A file the operation added goes again.
    QFile added(GetAttachRootPath() + "CD/added.pdf");
    QDir().mkpath(GetAttachRootPath() + "CD");
    ASSERT_TRUE(added.open(QIODevice::WriteOnly));
    added.close();

    snapshots.RestoreLast();
    EXPECT_EQ(ReadAll(StorePath("AB-1", ".txt")), QByteArray("what the store had before"));
    EXPECT_FALSE(QFileInfo::exists(added.fileName()));
    // The added file was moved aside and is removed on a thread of its own; when
    // that is done, nothing is left of the snapshot or of it.
    BackgroundWork::WaitAll();
    // Because every background task has finished, the check that the snapshots folder is gone does
    // not depend on thread timing.
    EXPECT_FALSE(QFileInfo::exists(GetAppPath() + "db/snapshots"));
    // A document that the release did not touch keeps its bytes through the restore.
    EXPECT_EQ(ReadAll(StorePath(imported, ".pdf")), QByteArray("imported"));
    EXPECT_EQ(folder.StoreFiles(), store);
    EXPECT_EQ(folder.Fingerprint(), before) << "the stored content is back in its row";
}

TEST_F(SnapshotsStoreTest, UndoTellsAFileReplacedUnderTheSameNameAndSizeFromTheOneItKept)
{
    const QString untouched = dm.AttachFile("P1", UserFile("a.pdf", "left alone"), "01");
    const QString replaced = dm.AttachFile("P1", UserFile("b.pdf", "12345678"), "02");
    const QStringList store = folder.StoreFiles();
    // Returns the file's inode number from stat, or 0 when stat fails, so the assertion below also
    // proves that the file exists.
    const auto fileNumber = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
    };
    const quint64 untouchedNumber = fileNumber(StorePath(untouched, ".pdf"));
    ASSERT_NE(untouchedNumber, 0u);

    TSnapshots snapshots = TSnapshots::OfProgram(dm.UniConn);
    snapshots.Take("释放附件");
    // The operation saves another file of the same name and size in its place: a
    // new file renamed over it, as every store write does.
    const QString target = StorePath(replaced, ".pdf");
    // Writing a .new file and renaming it over the target gives the target a new inode, while its
    // name and its 8-byte size stay the same; only the content tells it from the kept copy.
    QFile other(target + ".new");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("87654321");
    other.close();
    std::filesystem::rename(QFile::encodeName(other.fileName()).toStdString(), QFile::encodeName(target).toStdString());
    ASSERT_EQ(QFileInfo(target).size(), 8);

    snapshots.RestoreLast();
    EXPECT_EQ(ReadAll(target), QByteArray("12345678"));
    EXPECT_EQ(folder.StoreFiles(), store);
    // An unchanged inode shows the restore neither rewrote nor replaced the file the operation
    // left alone.
    EXPECT_EQ(fileNumber(StorePath(untouched, ".pdf")), untouchedNumber) << "a file the operation left alone is not put back again";
}

TEST_F(SnapshotsStoreTest, OnlyTheLastFiveAreKeptNewestFirst)
{
    dm.AttachFile("P1", UserFile("a.pdf", "a"), "01");
    TSnapshots snapshots = TSnapshots::OfProgram(dm.UniConn);
    // Seven takes with five kept: snapshots 1 and 2 are dropped, List gives 7, 6, 5, 4, 3, and
    // each kept snapshot has its own folder.
    for (int i = 1; i <= 7; ++i)
        snapshots.Take(QString("操作%1").arg(i));
    const QList<TSnapshotInfo> list = snapshots.List();
    ASSERT_EQ(list.size(), TSnapshots::kKept);
    QStringList whats;
    for (const TSnapshotInfo& s : list)
        whats << s.what;
    EXPECT_EQ(whats, (QStringList{"操作7", "操作6", "操作5", "操作4", "操作3"}));
    EXPECT_EQ(QDir(GetAppPath() + "db/snapshots").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), TSnapshots::kKept);
    // Discarding the newest one (操作7) leaves 操作6 at the front.
    snapshots.Discard(list.first());
    EXPECT_EQ(snapshots.List().first().what, QString("操作6"));
}

TEST_F(SnapshotsStoreTest, ADiscardedSnapshotLeavesNoFolderBehind)
{
    dm.AttachFile("P1", UserFile("a.pdf", "a"), "01");
    TSnapshots snapshots = TSnapshots::OfProgram(dm.UniConn);
    const TSnapshotInfo taken = snapshots.Take("删除选中记录");
    ASSERT_TRUE(QFileInfo::exists(GetAppPath() + "db/snapshots"));
    // Discarding the only snapshot removes the snapshots folder itself, not just the snapshot's
    // entry.
    snapshots.Discard(taken);
    EXPECT_TRUE(snapshots.List().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(GetAppPath() + "db/snapshots")) << "no empty folder stays";
}

TEST_F(SnapshotsStoreTest, AnOperationThatChangedNothingKeepsNoUndoPoint)
{
    dm.AttachFile("P1", UserFile("a.pdf", "a"), "01");
    TSnapshots snapshots = TSnapshots::OfProgram(dm.UniConn);
    // SealIfChanged drops a snapshot whose data did not change, so no undo slot is used.
    snapshots.SealIfChanged(snapshots.Take("接收上报数据"));
    EXPECT_TRUE(snapshots.List().isEmpty()) << "nothing changed, no undo slot taken";

    const TSnapshotInfo taken = snapshots.Take("删除选中记录");
    dm.RunSQLNoSel("delete from tjl_filesMapping");
    snapshots.SealIfChanged(taken);
    ASSERT_EQ(snapshots.List().size(), 1);
    // ChangedSince is false right after sealing, although the delete came after Take, so it
    // measures change from the seal; the insert below makes it true.
    EXPECT_FALSE(snapshots.ChangedSince(taken));
    dm.RunSQLNoSel("insert into tjl_filesMapping (FileID, ID, ftype) values ('X', 'P2', '01')");
    EXPECT_TRUE(snapshots.ChangedSince(taken)) << "later work is seen";
}
