/*
 * Exercises the attachment store through the fixture's dm object. Documents are attached from user
 * files into per-id folders under the attach root and exported under a chosen name with their
 * stored extension. They are also deleted by owner and type, listed for packaging, and released
 * from compressed content kept in the nr column. Every test checks both tables, tjl_files (one row
 * per document) and tjl_filesMapping (owner ID and type ftype per document), and the files on disk
 * after each call. Failures are observed as EDatabaseError or EStoreError, and the clerk-facing
 * messages are read through StoreFailure.
 */
#include "db/AttachStore.h"
#include "StoreFixture.h"
#include "app/uSysEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {
// Adds nothing to StoreFixture; it only gives the tests in this file their own suite name.
class AttachStoreTest : public StoreFixture {};

// The message of the store's failure, for the clerk.
QString StoreFailure(const std::function<void()>& run)
{
    // Only EDatabaseError, or a type derived from it, is turned into its message; any other
    // exception leaves the test body. When run finishes normally the fixed text is returned, and
    // it can never equal an expected message, so a call that wrongly succeeds shows up as a
    // mismatch.
    try {
        run();
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return "(no failure)";
}
} // namespace

TEST_F(AttachStoreTest, AttachAndExportKeepTheStoredExtension)
{
    const QString id = dm.AttachFile("P1", UserFile("报告.final.PDF", "pdf bytes"), "01");
    // 36 characters is the length of a hyphenated textual UUID such as the one accepted by
    // IsSafeName at the end of this file (8+1+4+1+4+1+4+1+12).
    ASSERT_EQ(id.size(), 36);
    // Only the last dot splits name from extension: 报告.final.PDF is stored as name 报告.final and
    // extension .PDF, with the extension's case kept.
    EXPECT_EQ(Value("select fname from tjl_files where FileID = ?", {id}), QString("报告.final"));
    EXPECT_EQ(Value("select fext from tjl_files where FileID = ?", {id}), QString(".PDF"));
    EXPECT_EQ(Value("select ftype from tjl_filesMapping where FileID = ? and ID = 'P1'", {id}), QString("01"));
    EXPECT_EQ(ReadAll(StorePath(id, ".PDF")), QByteArray("pdf bytes"));
    EXPECT_TRUE(dm.hasFile("P1", "01"));
    // hasFile matches the type exactly: the document was attached as 01, so the longer code 0101
    // finds nothing.
    EXPECT_FALSE(dm.hasFile("P1", "0101"));

    // The wished name ends in .tmp; the export swaps that suffix for the stored extension .PDF and
    // keeps the rest, brackets and full-width colon included.
    const QString wished = GetExpPath() + "课题-立项报告2026-12-12[10：00].tmp";
    const QString copy = dm.ExportFils("P1", "01", wished);
    EXPECT_EQ(copy, GetExpPath() + "课题-立项报告2026-12-12[10：00].PDF");
    EXPECT_EQ(ReadAll(copy), QByteArray("pdf bytes"));
    // A second export to the same name overwrites the first copy.
    QFile store(StorePath(id, ".PDF"));
    // Rewriting the store file between two exports proves that the second export copies again
    // instead of keeping the earlier copy.
    ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.write("newer");
    store.close();
    EXPECT_EQ(dm.ExportFils("P1", "01", wished), copy);
    EXPECT_EQ(ReadAll(copy), QByteArray("newer"));

    // P1 has no mapping of type 0102, so the export fails before anything is copied.
    EXPECT_EQ(StoreFailure([&] { dm.ExportFils("P1", "0102", wished); }), QString("没有该类型的附件，无法导出")) << "no document of that type";
    // With the store file gone but its rows kept, the export fails with the missing file's path in
    // native separators, and no again.PDF may be created.
    QFile::remove(StorePath(id, ".PDF"));
    EXPECT_EQ(StoreFailure([&] { dm.ExportFils("P1", "01", GetExpPath() + "again.tmp"); }),
              "附件目录中没有该文件，无法导出：" + QDir::toNativeSeparators(StorePath(id, ".PDF")))
        << "store file missing";
    EXPECT_FALSE(QFileInfo::exists(GetExpPath() + "again.PDF"));
}

TEST_F(AttachStoreTest, FileWithoutExtension)
{
    // A name with no dot stores an empty fext and a store file with no suffix; exporting it then
    // drops .tmp and adds nothing.
    const QString id = dm.AttachFile("P1", UserFile("readme"), "0103");
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(Value("select fext from tjl_files where FileID = ?", {id}), QString());
    EXPECT_TRUE(QFileInfo(StorePath(id, "")).isFile());
    EXPECT_EQ(dm.ExportFils("P1", "0103", GetExpPath() + "view.tmp"), GetExpPath() + "view");
}

TEST_F(AttachStoreTest, FailedAttachLeavesNothingBehind)
{
    // A source path that does not exist is refused before any row is written, so tjl_files stays
    // empty.
    EXPECT_EQ(StoreFailure([&] { dm.AttachFile("P1", user.path() + "/does-not-exist.pdf", "01"); }),
              "文件不存在，无法添加为附件：" + QDir::toNativeSeparators(user.path() + "/does-not-exist.pdf"));
    EXPECT_EQ(Count("select count(*) from tjl_files"), 0);

    // The mapping cannot be written: no row and no store file may stay.
    dm.RunSQLNoSel("alter table tjl_filesMapping rename to tjl_filesMapping_away");
    // With the mapping table renamed, the attach cannot complete; the count and the walk below
    // require that neither the tjl_files row nor the copied store file remains.
    EXPECT_EQ(StoreFailure([&] { dm.AttachFile("P1", UserFile("a.pdf"), "01"); }), QString("数据库中缺少表（no such table: tjl_filesMapping）"));
    EXPECT_EQ(Count("select count(*) from tjl_files"), 0);
    QDir store(GetAttachRootPath());
    int files = 0;
    // Store files live one folder below the root, so counting files in each direct sub-folder
    // covers every copy AttachFile could have left.
    for (const QString& sub : store.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        files += int(QDir(store.filePath(sub)).entryList(QDir::Files).size());
    EXPECT_EQ(files, 0);
    // Restores the table so the next case fails for a different reason.
    dm.RunSQLNoSel("alter table tjl_filesMapping_away rename to tjl_filesMapping");

    // The store cannot take the copy (its folder is a plain file here).
    ASSERT_TRUE(QDir(GetAttachRootPath()).removeRecursively());
    // The root path ends in a separator, so chopped(1) names the root itself; a plain file there
    // makes creating any store sub-folder impossible.
    QFile blocker(GetAttachRootPath().chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString refused = StoreFailure([&] { dm.AttachFile("P1", UserFile("b.pdf"), "01"); });
    // Only the start of the message is fixed; the rest depends on the sub-folder path.
    EXPECT_TRUE(refused.startsWith("无法创建附件目录 " + GetAttachRootPath())) << refused.toStdString();
    EXPECT_EQ(Count("select count(*) from tjl_files"), 0);
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping"), 0);
}

TEST_F(AttachStoreTest, DeletingByTypeLeavesOtherTypes)
{
    const QString a = dm.AttachFile("P1", UserFile("a.pdf"), "01");
    const QString b = dm.AttachFile("P1", UserFile("b.doc"), "0102");
    const QString c = dm.AttachFile("P2", UserFile("c.pdf"), "01");
    // Only P1's documents of type 01 go: b has another type and c another owner, so both keep
    // their files and rows.
    dm.DeleteProjFilesBy("P1", "01");
    EXPECT_FALSE(QFileInfo::exists(StorePath(a, ".pdf")));
    EXPECT_TRUE(QFileInfo::exists(StorePath(b, ".doc")));
    EXPECT_TRUE(QFileInfo::exists(StorePath(c, ".pdf")));
    EXPECT_EQ(Count("select count(*) from tjl_files"), 2);
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID = 'P1'"), 1);

    // DeleteUnitFilesBy removes every remaining document of P1 whatever its type, and leaves P2's.
    dm.DeleteUnitFilesBy("P1");
    EXPECT_FALSE(QFileInfo::exists(StorePath(b, ".doc")));
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID = 'P1'"), 0);
    EXPECT_EQ(Count("select count(*) from tjl_files"), 1);
    EXPECT_TRUE(dm.hasFile("P2", "01"));

    // A delete the database refuses leaves the document, its file and its rows.
    dm.RunSQLNoSel("create trigger refuse before delete on tjl_files begin select raise(abort, 'attempt to write a readonly database'); end");
    EXPECT_THROW(dm.DeleteProjFilesBy("P2", "01"), EDatabaseError);
    EXPECT_THROW(dm.DeleteUnitFilesBy("P2"), EDatabaseError);
    EXPECT_TRUE(QFileInfo::exists(StorePath(c, ".pdf")));
    EXPECT_TRUE(dm.hasFile("P2", "01"));
}

TEST_F(AttachStoreTest, FileSizesAreSixtyFourBit)
{
    QFile big(user.path() + "/big.bin");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(3) << 30)); // sparse: 3 GiB without using the disk
    big.close();
    // 3 << 30 is 3221225472 bytes, above the 32-bit int range, so the result must come back as a
    // 64-bit value.
    EXPECT_EQ(TDatabaseOpt::GetFileSize(big.fileName()), qint64(3) << 30);
    EXPECT_EQ(TDatabaseOpt::GetFileSize(UserFile(".hidden", "12345")), 5);
    // -1 is returned both for a path that does not exist and for a folder.
    EXPECT_EQ(TDatabaseOpt::GetFileSize(user.path() + "/none"), -1);
    EXPECT_EQ(TDatabaseOpt::GetFileSize(user.path()), -1);
}

TEST_F(AttachStoreTest, PackageListsNameEachDocumentOnce)
{
    // P1 and P2 both belong to unit U1, so listing those projects also brings in U1's documents.
    dm.RunSQLNoSel("insert into tjl_xmMapping (XMID, DWID) values ('P1', 'U1'), ('P2', 'U1')");
    const QString p1 = dm.AttachFile("P1", UserFile("p1.pdf"), "01");
    const QString p2 = dm.AttachFile("P2", UserFile("p2.pdf"), "01");
    const QString u1 = dm.AttachFile("U1", UserFile("u1.pdf"), "02");
    const QString gone = dm.AttachFile("P2", UserFile("gone.pdf"), "0101");
    // gone keeps its rows but loses its store file, and must be left out of the list; P3 belongs
    // to nothing listed.
    QFile::remove(StorePath(gone, ".pdf"));
    dm.AttachFile("P3", UserFile("p3.pdf"), "01");

    QStringList list;
    // Ids are passed already quoted as SQL literals. Each entry reads sub\FileID.ext=full store
    // path, where sub is the id's first two characters.
    dm.GetAllFilesBy({"'P1'", "'P2'"}, list);
    QStringList expected = {p1.left(2) + "\\" + p1 + ".pdf=" + StorePath(p1, ".pdf"), p2.left(2) + "\\" + p2 + ".pdf=" + StorePath(p2, ".pdf"),
                            u1.left(2) + "\\" + u1 + ".pdf=" + StorePath(u1, ".pdf")};
    QStringList sorted = list;
    // Both sides are sorted because the order of rows is not fixed.
    sorted.sort();
    expected.sort();
    EXPECT_EQ(sorted, expected);
    // GetAllFilesBy appends to list; calling it again for P1 keeps the size at 3 because entries
    // already present are skipped.
    dm.GetAllFilesBy({"'P1'"}, list);
    EXPECT_EQ(list.size(), 3) << "names already listed are not added again";

    dm.RunSQLNoSel("update sysgl_gcgl_jdcjgl set psjd = (select id from tbm_psjd where dictkey = 'mlps')");
    // Pointing the current stage at the tbm_psjd row with key mlps and reloading with GetSysInfo
    // drops U1's document from the list, leaving the two project documents.
    dm.GetSysInfo();
    ASSERT_EQ(dm.g_jdKey(), "mlps");
    QStringList other;
    dm.GetAllFilesBy({"'P1'", "'P2'"}, other);
    EXPECT_EQ(other.size(), 2) << "unit documents only in the project application stage";

    QStringList byOwner;
    // GetAllFilesByDw takes a SQL query yielding owner ids; U1 and P3 have one document each,
    // giving two entries.
    dm.GetAllFilesByDw("select 'U1' union select 'P3'", byOwner);
    EXPECT_EQ(byOwner.size(), 2);
}

TEST_F(AttachStoreTest, ReleaseWritesStoredContentAndKeepsImportedDocuments)
{
    const QString imported = dm.AttachFile("P1", UserFile("kept.pdf", "imported"), "01");
    const QByteArray text = QByteArray("stored document ").repeated(1000);
    dm.RunSQLNoSel("insert into tjl_files (FileID, fname, fext, nr) values ('AB-1', 'stored', '.txt', ?)", {StoredContent(text)});
    dm.RunSQLNoSel("insert into tjl_files (FileID, fname, fext, nr) values ('AB-0', 'empty', '.txt', ?)", {StoredContent("")});
    // AB-0 holds stored content of an empty document; CD-9 has neither nr nor a store file.
    dm.RunSQLNoSel("insert into tjl_files (FileID, fname, fext) values ('CD-9', 'lost', '.pdf')");
    dm.RunSQLNoSel("insert into tjl_filesMapping (FileID, ID, ftype) values ('AB-1','P1','0101'), ('AB-0','P1','0102'), ('CD-9','P1','0103')");

    // The release writes each nr to its store path and clears nr; a row still without a file
    // afterwards is deleted together with its mapping.
    dm.RelesaeAllFiles();
    EXPECT_EQ(ReadAll(StorePath("AB-1", ".txt")), text);
    EXPECT_TRUE(QFileInfo(StorePath("AB-0", ".txt")).isFile());
    // Empty content still yields a store file, of size zero.
    EXPECT_EQ(QFileInfo(StorePath("AB-0", ".txt")).size(), 0);
    EXPECT_EQ(Count("select count(*) from tjl_files where nr is not null"), 0);
    // The imported document keeps its row, mapping and file.
    EXPECT_EQ(Count("select count(*) from tjl_files where FileID = ?", {imported}), 1);
    EXPECT_TRUE(dm.hasFile("P1", "01"));
    EXPECT_EQ(ReadAll(StorePath(imported, ".pdf")), QByteArray("imported"));
    // A row that ends without any file goes with its mapping.
    EXPECT_EQ(Count("select count(*) from tjl_files where FileID = 'CD-9'"), 0);
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where FileID = 'CD-9'"), 0);
}

TEST_F(AttachStoreTest, BrokenStoredContentStopsTheReleaseWithoutAPartialFile)
{
    const QByteArray good = StoredContent("fine");
    // Each nr is malformed in a different way: filler bytes then plain text, a negative or huge
    // stated length, a stated length that disagrees with the stream, a cut stream, or only three
    // bytes.
    const struct {
        const char* id;
        QByteArray nr;
    } bad[] = {
        {"EF-garbage", QByteArray(8, '\x05') + QByteArray("this is not zlib at all")},
        {"EF-negative", StoredContent("data", -5)},
        {"EF-absurd", StoredContent("data", qint64(1) << 40)},
        {"EF-short", StoredContent(QByteArray(5000, 'x'), 10)},
        {"EF-long", StoredContent("data", 40)}, // a complete stream shorter than stated
        {"EF-truncated", StoredContent(QByteArray(5000, 'x')).left(20)},
        {"EF-tiny", QByteArray("abc")},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.id);
        // Each round starts from an empty table with one good row inserted before the broken one.
        dm.RunSQLNoSel("delete from tjl_files");
        dm.RunSQLNoSel("insert into tjl_files (FileID, fname, fext, nr) values ('00-first', 'first', '.txt', ?)", {good});
        dm.RunSQLNoSel("insert into tjl_files (FileID, fname, fext, nr) values (?, 'broken', '.txt', ?)", {QString(b.id), b.nr});
        try {
            dm.RelesaeAllFiles();
            ADD_FAILURE() << "the release must stop";
        } catch (const EDatabaseError& e) {
            // The message must name the broken row through its name 'broken'.
            EXPECT_TRUE(e.Message().contains("broken")) << e.Message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(StorePath(b.id, ".txt")));
        // EF is the store folder for every bad id; it must hold no file, hidden ones included, so
        // no partly written temporary remains.
        EXPECT_EQ(QDir(GetAttachRootPath() + "EF").entryList(QDir::Files | QDir::Hidden).size(), 0) << "no temporary left";
        EXPECT_EQ(ReadAll(StorePath("00-first", ".txt")), QByteArray("fine")) << "released before the error";
        // The good row's nr was cleared and the broken row's kept, leaving exactly one.
        EXPECT_EQ(Count("select count(*) from tjl_files where nr is not null"), 1) << "the broken row keeps its content";
    }
}

TEST_F(AttachStoreTest, PathsFromDataNeverLeaveTheStore)
{
    // The victim file lies in the fixture folder outside the attach root, where a path built from
    // these ids or extensions would land.
    const QString victim = folder.Path() + "victim.txt";
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep me");
    v.close();
    const struct {
        const char* id;
        const char* ext;
    } hostile[] = {{"../../victim", ".txt"},
                   {"..", "/../../victim.txt"},
                   {"ab", "/../../../victim.txt"},
                   {"/etc", "/passwd"},
                   {"x\\..\\..", ".txt"},
                   {"nul\x01", ".txt"},
                   {".", ".txt"},
                   {"..", ".txt"}}; // ids made only of dots name no store sub-folder
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.id);
        // Each pair is rejected by IsSafeName, and FilePath throws EStoreError instead of building
        // a path.
        EXPECT_FALSE(AttachStore::IsSafeName(h.id, h.ext));
        EXPECT_THROW(AttachStore::FilePath(GetAttachRootPath(), h.id, h.ext), EStoreError);
        dm.RunSQLNoSel("delete from tjl_files");
        dm.RunSQLNoSel("delete from tjl_filesMapping");
        // The same pair is placed in rows so that every operation building a path from data is
        // tried in turn: export, package list, release and delete.
        dm.RunSQLNoSel("insert into tjl_files (FileID, fname, fext, nr) values (?, 'evil', ?, ?)",
                       {QString(h.id), QString(h.ext), StoredContent("overwritten")});
        dm.RunSQLNoSel("insert into tjl_filesMapping (FileID, ID, ftype) values (?, 'P9', '01')", {QString(h.id)});
        EXPECT_EQ(StoreFailure([&] { dm.ExportFils("P9", "01", GetExpPath() + "x.tmp"); }), QString("附件编号或扩展名不合法，无法导出"));
        QStringList list;
        dm.GetAllFilesBy({"'P9'"}, list);
        EXPECT_TRUE(list.isEmpty());
        // Release stops with EStoreError here, not EDatabaseError.
        EXPECT_THROW(dm.RelesaeAllFiles(), EStoreError);
        dm.DeleteProjFilesBy("P9");
        // After all four calls the victim still holds its original bytes.
        EXPECT_EQ(ReadAll(victim), QByteArray("keep me"));
    }
    // A hyphenated id with .pdf is accepted. Dots inside an id are accepted when it is not made
    // only of dots, and an empty extension is accepted too.
    EXPECT_TRUE(AttachStore::IsSafeName("3F2504E0-4F89-11D3-9A0C-0305E82C3301", ".pdf"));
    EXPECT_TRUE(AttachStore::IsSafeName("A..B", ""));
}
