// Receiving hostile and damaged packages: each is refused with a Chinese reason
// and leaves the database and the store exactly as they were, or is received
// with exactly what it may bring.
#include "PackageFixture.h"
#include "app/Progress.h"
#include "app/uSysEnv.h"
#include "db/Query.h"
#include "exchange/uDBMgr.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <optional>
#include <sys/resource.h>

namespace {
// Fixture for the receive tests: it builds sample packages and changed copies of them, and runs
// one whole receive into the open database `dm`, turning a refusal into its message.
class ReceiveSafetyTest : public PackageFixture {
protected:
    // Puts the free-space override back to -1, the value the disk-limit test also restores. A test
    // that fails between setting and clearing the fake disk size therefore does not pass that size
    // on to later tests.
    ~ReceiveSafetyTest() override { SetFreeSpaceForTesting(-1); }

    // A package of every project of a sample sender folder.
    QString MakePackage(unsigned seed, const QString& name) { return MakeProjectPackage(seed, out.filePath(name)); }
    // The package again, its database changed by SQL run with Python's sqlite3
    // (which, unlike the program, allows writing the schema) and its entries by a
    // function of the list.
    QString Variant(const QString& zip, const QString& name, const QString& pythonSql,
                    const std::function<void(QList<QPair<QString, QString>>&)>& entries = {})
    {
        // Each pair is the name inside the archive and the path of its unpacked file. The database
        // path is read from the last pair before the entries function runs, so the SQL and the
        // manifest drop always act on that file.
        auto files = Unpack(zip);
        const QString db = files.last().second;
        // An empty SQL string skips Python altogether. Callers that only change entries pass {}
        // here.
        if (!pythonSql.isEmpty())
            Python("import sqlite3,sys\n"
                   "c=sqlite3.connect(sys.argv[1])\n"
                   "c.executescript(sys.argv[2])\n"
                   "c.commit()\n"
                   "c.close()\n",
                   {db, pythonSql});
        // A default-constructed std::function is empty and tests false, so variants made by SQL
        // alone keep their manifest.
        if (entries) {
            // The function edits the list in place: it renames entries (first), points them at
            // other files (second), or removes them. Whatever it leaves is what WriteZip packs.
            entries(files);
            // Changed documents come as from an installation that writes no
            // integrity manifest (with one, the package would be refused for that).
            Python("import sqlite3,sys\nc=sqlite3.connect(sys.argv[1])\nc.execute('drop table if exists kelvara_manifest')\nc.commit()\n", {db});
        }
        // The variant is written into the same output folder as the original. Tests give each
        // variant its own name so that one package never stands in for another.
        const QString variant = out.filePath(name);
        WriteZip(variant, files);
        return variant;
    }
    // Loads and receives every record; the message of a refusal, else empty.
    QString Receive(const QString& zip, QList<qint64> untick = {})
    {
        // A fresh importer is made for every call and destroyed on return. This happens before any
        // test resets `dm`.
        TBizImport imp(*dm);
        try {
            // The order is load, then drop the unticked review rows, then receive everything left
            // ("*"). With the default empty list nothing is dropped.
            imp.LoadZipFile(zip, ERecordKind::Projects);
            imp.DeleteUnselected(untick);
            imp.Receive({"*"});
        } catch (const EPackageError& e) {
            // A refusal returns its message. Any other exception escapes and fails the test. An
            // empty return therefore means the package was received.
            return e.Message();
        } catch (const EReceivedUnfinished& e) {
            return e.Message();
        }
        // This is set only after a receive succeeds. After a refusal it keeps the value from the
        // last successful call.
        lastDangling = imp.DanglingMappings();
        return {};
    }
    // Count of dangling mappings reported by the last successful Receive, starting at 0.
    int lastDangling = 0;
};

// True for any character below 0x20 except newline. For example, "a\tb" and "a\rb" give true,
// "a\nb" gives false, and an empty string gives false.
bool HasControlCharacters(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\n'))
            return true;
    return false;
}
} // namespace

// Every hostile variant is received in turn into one open receiver. Only after all of them is the
// database compared with its fingerprint, so a single change from any case shows.
TEST_F(ReceiveSafetyTest, HostilePackagesAreRefusedAndChangeNothing)
{
    const QString good = MakePackage(51, "good.zip");
    ProgramFolder receiver(Sample("lxps", 52));
    // A document id the receiver already has, under one of its own projects.
    const QString ownFileId = IdsIn(receiver.DbFile(), "select FileID from tjl_filesMapping limit 1").first();
    // The package document with the smallest id. The collision and two-extension cases change this
    // document.
    const QString packageFileId = IdsIn(PackageDb(good), "select FileID from tjl_files order by FileID").first();

    // Each case has a trace name, SQL run on the package database, an optional entries function,
    // and a UTF-8 fragment that the refusal message must contain.
    const struct {
        const char* name;
        QString sql;
        std::function<void(QList<QPair<QString, QString>>&)> entries;
        const char* message;
    } cases[] = {
        {"trigger that inserts on delete",
         "create trigger sneak after delete on tjl_xm begin insert into tjl_xm (XMID, XMMC) values ('INJECTED', 'x'); end;",
         {},
         "触发器"},
        {"view that multiplies rows",
         "create view many as with recursive c(x) as (select 1 union all select x + 1 from c limit 1000000) select x from c;",
         {},
         "视图"},
        {"trigger that ignores deletes", "create trigger keep before delete on tjl_xm begin select raise(ignore); end;", {}, "触发器"},
        {"table and index disagree",
         "create index byname on tjl_files(fname);"
         "pragma writable_schema=on;"
         "update sqlite_master set sql = 'CREATE INDEX byname ON tjl_files(fext)' where name = 'byname';",
         {},
         "完整性检查未通过"},
        {"document id owned by another local record",
         QString("update tjl_files set FileID = '%1' where FileID = '%2'; update tjl_filesMapping set FileID = '%1' where FileID = '%2';")
             .arg(ownFileId, packageFileId),
         [&](QList<QPair<QString, QString>>& e) {
             // Renames the archive entry to match the forged id: the id's first two characters, a
             // backslash, the id, then the old name from its first dot. For example, "AB\AB77.pdf"
             // with own id "XY12" becomes "XY\XY12.pdf".
             for (auto& entry : e)
                 if (entry.first.contains(packageFileId))
                     entry.first = ownFileId.left(2) + "\\" + ownFileId + entry.first.mid(entry.first.indexOf('.'));
         },
         "已属于本地的其他记录"},
        {"two extensions", QString("update tjl_files set fext = '.tar.gz' where FileID = '%1';").arg(packageFileId), {}, "只能有一个扩展名"},
    };
    // The fingerprint and the store listing are both taken before Open, with the database still
    // closed.
    const QString fingerprint = receiver.Fingerprint();
    const QStringList files = receiver.StoreFiles();
    Open(receiver);
    // n gives each variant its own file name: v0.zip, v1.zip, and so on.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every variant is built from the untouched good package, so the changes of one case never
        // add to another.
        const QString message = Receive(Variant(good, QString("v%1.zip").arg(n++), c.sql, c.entries));
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << message.toStdString();
        // The refusal text must contain no control characters other than newline, NUL included.
        EXPECT_FALSE(HasControlCharacters(message));
        // The store is checked after each case, while the database is checked once at the end
        // after it is closed.
        EXPECT_EQ(receiver.StoreFiles(), files);
    }
    dm.reset();
    EXPECT_EQ(receiver.Fingerprint(), fingerprint);
    // Neither the hidden staging folders (".incoming*") nor the ".receiving" marker may be left in
    // the db folder after the refusals.
    EXPECT_TRUE(QDir(receiver.Path() + "db").entryList({".incoming*", ".receiving"}, QDir::Dirs | QDir::Files | QDir::Hidden).isEmpty());
}

// One case refuses a package whose entries are each small but need more space together. The other
// receives an entry so compressible that a compression-ratio limit would refuse it.
TEST_F(ReceiveSafetyTest, DiskLimitsCountTheWholePackageAndBigWhiteScansPass)
{
    const QString good = MakePackage(53, "good.zip");
    ProgramFolder receiver(Sample("lxps", 54));
    const QString fingerprint = receiver.Fingerprint();
    Open(receiver);
    // Every entry is small, together they need more than the disk has.
    SetFreeSpaceForTesting((qint64(64) << 20) + 4096);
    const QString message = Receive(good);
    EXPECT_TRUE(message.contains("磁盘空间不足")) << message.toStdString();
    // Lifted straight after the refused receive, so the big-scan half of the test sees the real
    // disk.
    SetFreeSpaceForTesting(-1);
    dm.reset();
    EXPECT_EQ(receiver.Fingerprint(), fingerprint);

    // A 96 MiB scan that is almost all white compresses far beyond any ratio rule.
    const QString scan = out.filePath("white.bin");
    {
        QFile f(scan);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(qint64(96) << 20);
        f.seek(12345);
        f.write("a real scan has a few black dots");
    }
    QString scanEntry;
    // The first entry keeps its archive name but now carries the scan. Because an entries function
    // is given, Variant drops the manifest, so the size change is not refused.
    const QString big = Variant(good, "big.zip", {}, [&](QList<QPair<QString, QString>>& e) {
        scanEntry = e.first().first;
        e.first().second = scan;
    });
    Open(receiver);
    // An empty message means the 96 MiB entry was received, not refused by any ratio limit.
    EXPECT_EQ(Receive(big), QString());
    // The stored path is the attachment root plus the entry name with backslashes turned into
    // slashes. The copy leaves scanEntry itself unchanged.
    const QString stored = GetAttachRootPath() + QString(scanEntry).replace('\\', '/');
    EXPECT_EQ(QFileInfo(stored).size(), qint64(96) << 20);
}

// Four projects are used: [0] gives the document whose lower-case twin is added, [1] gets the NUL
// key, [2] gets the dangling mapping, and [3] stays as it is.
TEST_F(ReceiveSafetyTest, UntickedAndDanglingRowsBringNothingAndKeysMayHoldAnything)
{
    const QString good = MakePackage(55, "good.zip");
    const QString db = PackageDb(good);
    const QStringList projects = IdsIn(db, "select XMID from tjl_xm order by XMID");
    ASSERT_EQ(projects.size(), 4);
    // One project's key holds a NUL, one mapping names a document the package lacks,
    // two document ids differ only in letter case and share one entry.
    const QString nulProject = projects[1];
    // The smallest document id mapped to projects[0]. The SQL adds a second tjl_files row under
    // lower() of this id, with no archive entry of its own.
    const QString lowerId = IdsIn(db, QString("select FileID from tjl_filesMapping where ID = '%1' order by FileID").arg(projects[0])).first();
    // A NUL and "x" are appended to the project key in all three tables that hold it, so its rows
    // still belong together. No entries function is given, so the manifest stays.
    const QString zip = Variant(good, "odd.zip",
                                QString("update tjl_xmMapping set XMID = XMID || char(0) || 'x' where XMID = '%1';"
                                        "update tjl_filesMapping set ID = ID || char(0) || 'x' where ID = '%1';"
                                        "update tjl_xm set XMID = XMID || char(0) || 'x' where XMID = '%1';"
                                        "insert into tjl_filesMapping (ID, FileID, ftype) values ('%2', 'NO-SUCH-FILE', '0103');"
                                        "insert into tjl_files (FileID, fname, fext) select lower(FileID), fname, fext from tjl_files "
                                        "where FileID = '%3';"
                                        "insert into tjl_filesMapping (ID, FileID, ftype) values ('%2', lower('%3'), '0104');")
                                    .arg(nulProject, projects[2], lowerId));
    ProgramFolder receiver(Sample("lxps", 56));
    Open(receiver);
    // Held in an optional so the importer can be destroyed before `dm` is reset further down.
    std::optional<TBizImport> importer(std::in_place, *dm);
    TBizImport& imp = *importer;
    ASSERT_NO_THROW(imp.LoadZipFile(zip, ERecordKind::Projects));
    // The review list: untick the NUL project by its row.
    TQuery list = dm->RunSQL(TBizImport::ListOf(ERecordKind::Projects).sql);
    ASSERT_TRUE(list.Active());
    QList<qint64> untick;
    // The match uses startsWith because the key is nulProject followed by NUL and "x". Exactly one
    // review row must match.
    for (list.First(); !list.Eof(); list.Next())
        if (list.FieldByName("XMID").AsString().startsWith(nulProject))
            untick << list.FieldByName("kelvara_rowid").AsInteger();
    ASSERT_EQ(untick.size(), 1);
    imp.DeleteUnselected(untick);
    // Receive returns a count here. As in the link test, the count is compared with the documents
    // that have no file of their own to bring.
    EXPECT_EQ(imp.Receive({"*"}), 1) << "the lower-case twin has no entry of its own";
    // Exactly one dangling mapping: the inserted one to NO-SUCH-FILE.
    EXPECT_EQ(imp.DanglingMappings(), 1);
    const QString live = receiver.DbFile();
    // No row of the unticked NUL project may arrive in any of its three tables. The LIKE prefix
    // also catches the key with its NUL tail.
    EXPECT_EQ(CountIn(live, QString("select count(*) from tjl_xm where XMID like '%1%'").arg(nulProject)), 0);
    EXPECT_EQ(CountIn(live, QString("select count(*) from tjl_xmMapping where XMID like '%1%'").arg(nulProject)), 0);
    EXPECT_EQ(CountIn(live, QString("select count(*) from tjl_filesMapping where ID like '%1%'").arg(nulProject)), 0);
    EXPECT_EQ(CountIn(live, "select count(*) from tjl_filesMapping where FileID = 'NO-SUCH-FILE'"), 0);
    // The lower-case twin row is not received, while the original id arrives exactly once.
    EXPECT_EQ(CountIn(live, QString("select count(*) from tjl_files where FileID = lower('%1')").arg(lowerId)), 0);
    EXPECT_EQ(CountIn(live, QString("select count(*) from tjl_files where FileID = '%1'").arg(lowerId)), 1);
    // Every row has its file, and the store holds nothing else.
    importer.reset(); // it lets go of the database before the database closes
    dm.reset();
    // Each expected store path is built from the live rows as the id's first two characters, a
    // slash, the id, and the extension. For example, FileID "AB77" with fext ".pdf" gives
    // "AB/AB77.pdf".
    QStringList expected;
    SqliteDb d;
    d.Open(live);
    TQuery rows(&d, "select FileID, fext from tjl_files");
    rows.Open();
    for (; !rows.Eof(); rows.Next())
        expected << rows.Fields(0).AsString().left(2) + "/" + rows.Fields(0).AsString() + rows.Fields(1).AsString();
    expected.sort();
    QStringList stored;
    // The first space-separated field of each store line is its relative path. The rest of the
    // line is ignored here.
    for (const QString& line : receiver.StoreFiles())
        stored << line.section(' ', 0, 0);
    stored.sort();
    // Both lists are sorted and compared for equality, so a missing file and an extra file each
    // fail.
    EXPECT_EQ(stored, expected);
}

// One of three exported projects is ticked, and every table of the receiver must then hold exactly
// the rows the sender has for that project and its unit. This is checked for a plain package and
// for one seeded with NULL keys.
TEST_F(ReceiveSafetyTest, OneOfThreeTickedBringsOnlyItsOwnRowsInEveryTable)
{
    ProgramFolder sender(Sample("lxps", 57));
    Open(sender);
    // Three projects, each with its own unit.
    const QStringList three =
        Ids("select XMID from tjl_xm where XMID in (select min(XMID) from tjl_xmMapping group by DWID) order by XMID").mid(0, 3);
    ASSERT_EQ(three.size(), 3);
    const QString zip = out.filePath("three.zip");
    TBizExport(*dm).exportData(zip, {QuotedStr(three[0]), QuotedStr(three[1]), QuotedStr(three[2])}, {});
    // The ticked project's unit, read while the sender is still open. Documents owned by the unit
    // may come too.
    const QString unit = dm->GetFieldValue("tjl_xmMapping", "XMID = ?", "DWID", {three[1]});
    dm.reset();
    // The same package with NULL keys where a NOT IN list would meet them: an
    // unticked project's documents without an owner, a ticked project's mapping
    // without a document, an unticked project's link without a unit.
    const QString nullKeys = Variant(zip, "null-keys.zip",
                                     QString("insert into tjl_filesMapping (ID, FileID, ftype) select NULL, FileID, '0199' from tjl_filesMapping "
                                             "where ID = '%1';"
                                             "insert into tjl_filesMapping (ID, FileID, ftype) values ('%2', NULL, '0198');"
                                             "update tjl_xmMapping set DWID = NULL where XMID = '%3';")
                                         .arg(three[0], three[1], three[2]));

    // Each package is received into its own new empty folder, so the two runs cannot see each
    // other's rows.
    for (const QString& package : {zip, nullKeys}) {
        SCOPED_TRACE(package.toStdString());
        ProgramFolder empty("lxps", false);
        Open(empty);
        {
            TBizImport imp(*dm);
            ASSERT_NO_THROW(imp.LoadZipFile(package, ERecordKind::Projects));
            TQuery list = dm->RunSQL(TBizImport::ListOf(ERecordKind::Projects).sql);
            QList<qint64> untick;
            for (list.First(); !list.Eof(); list.Next())
                if (list.FieldByName("XMID").AsString() != three[1])
                    untick << list.FieldByName("kelvara_rowid").AsInteger();
            ASSERT_EQ(untick.size(), 2);
            imp.DeleteUnselected(untick);
            // Only the ticked project is received, and the call is expected to return 0.
            EXPECT_EQ(imp.Receive({QuotedStr(three[1])}), 0);
        }
        dm.reset();

        const QString sent = sender.DbFile(), here = empty.DbFile();
        // Owners are the project and its unit. A document mapping may name either as its ID.
        const QString owners = QString("'%1','%2'").arg(three[1], unit);
        // For each table: an expression that names a row, and a filter on the sender's database
        // selecting the rows the ticked project may bring.
        const struct {
            const char* table;
            const char* row; // what names a row
            QString where;   // the rows the ticked project may bring
        } tables[] = {
            {"tjl_xm", "XMID", QString("XMID = '%1'").arg(three[1])},
            {"tjl_xmMapping", "XMID || '/' || DWID", QString("XMID = '%1'").arg(three[1])},
            {"tjl_dw", "DWID", QString("DWID = '%1'").arg(unit)},
            {"tjl_filesMapping", "ID || '/' || FileID", QString("ID in (%1)").arg(owners)},
            {"tjl_files", "FileID", QString("FileID in (select FileID from tjl_filesMapping where ID in (%1))").arg(owners)},
        };
        for (const auto& t : tables) {
            SCOPED_TRACE(t.table);
            const QString all = QString("select %1 from %2").arg(t.row, t.table);
            // The comparison is against the sender's own database, not the changed package. Rows
            // added only in the NULL-keys variant are therefore never expected to arrive.
            EXPECT_EQ(IdsIn(here, all), IdsIn(sent, all + " where " + t.where));
            // In SQLite, || with any NULL part yields NULL. This one check therefore finds a NULL
            // in either half of a two-key row name.
            EXPECT_EQ(CountIn(here, QString("select count(*) from %1 where %2 is null").arg(t.table, t.row)), 0) << "no row without a key";
        }
        QStringList stored;
        for (const QString& line : empty.StoreFiles())
            stored << line.section(' ', 0, 0).section('/', 1).section('.', 0, 0);
        stored.sort();
        EXPECT_EQ(stored, IdsIn(here, "select FileID from tjl_files"));
    }
}

TEST_F(ReceiveSafetyTest, AMissingIncomingDocumentKeepsTheLocalOne)
{
    ProgramFolder folder(Sample("lxps", 58));
    Open(folder);
    const QString zip = out.filePath("all.zip");
    // The folder exports all its own projects, and the package is then received back into the same
    // folder.
    TBizExport(*dm).exportData(zip, QuotedIds("select XMID from tjl_xm"), {});
    dm.reset();
    const QString xmid = IdsIn(folder.DbFile(), "select XMID from tjl_xm").first();
    const QString fileId = IdsIn(folder.DbFile(), QString("select FileID from tjl_filesMapping where ID = '%1'").arg(xmid)).first();
    // The package lacks that document's file.
    const QString partial = Variant(zip, "partial.zip", {}, [&](QList<QPair<QString, QString>>& e) {
        // Removes every archive entry whose name contains the document id. Because an entries
        // function is given, Variant drops the manifest, so the missing entry is not refused.
        e.erase(std::remove_if(e.begin(), e.end(), [&](const auto& entry) { return entry.first.contains(fileId); }), e.end());
    });
    // Store snapshot taken before Open. It must be identical after the receive.
    const QStringList files = folder.StoreFiles();
    Open(folder);
    EXPECT_EQ(Receive(partial), QString());
    dm.reset();
    // The local mapping to the document whose file was missing stays in place.
    EXPECT_EQ(CountIn(folder.DbFile(), QString("select count(*) from tjl_filesMapping where FileID = '%1' and ID = '%2'").arg(fileId, xmid)), 1);
    EXPECT_EQ(folder.StoreFiles(), files) << "the office's copy of the document is still there";
}

// The documents of a bare database are all replaced by symbolic links to one outside file. None of
// them may be brought in, and each must count as missing.
TEST_F(ReceiveSafetyTest, ABareDatabaseNeverFollowsLinksInItsFilesFolder)
{
    ProgramFolder sender(Sample("mlps", 59));
    ProgramFolder receiver(Sample("mlps", 60));
    // Every document of the sender is a link to a file elsewhere on this machine.
    const QString secret = out.filePath("secret.txt");
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not for the package");
    }
    int links = 0;
    // All paths are collected first and only then replaced, so the iterator never walks files the
    // loop has changed.
    QDirIterator it(sender.Path() + "db/files", QDir::Files, QDirIterator::Subdirectories);
    QStringList stored;
    while (it.hasNext())
        stored << it.next();
    for (const QString& f : std::as_const(stored)) {
        QFile::remove(f);
        // Only links that were actually made are counted. QFile::link returns false on failure.
        links += QFile::link(secret, f) ? 1 : 0;
    }
    ASSERT_GT(links, 0);
    Open(receiver);
    std::optional<TBizImport> importer(std::in_place, *dm);
    TBizImport& imp = *importer;
    // A bare database file is loaded directly, not a zip, as a catalog receive.
    ASSERT_NO_THROW(imp.LoadDBFile(sender.DbFile(), ERecordKind::Catalog));
    EXPECT_EQ(imp.Receive({"*"}), links) << "every linked document counts as missing";
    importer.reset(); // it lets go of the database before the database closes
    dm.reset();
    for (const QString& line : receiver.StoreFiles())
        EXPECT_FALSE(line.endsWith(QCryptographicHash::hash("not for the package", QCryptographicHash::Md5).toHex())) << line.toStdString();
}

// Leftovers of a killed receive are planted, along with a user file and two temporary files. A
// start and stop with no receive must then remove exactly the leftovers and the old temporary
// file.
TEST_F(ReceiveSafetyTest, LeftoversOfInterruptedRunsGoAtTheNextStart)
{
    ProgramFolder folder(Sample("lxps", 61));
    const QString db = folder.Path() + "db/";
    // A receive killed before its commit: the marker, a staged document, a staging folder.
    QDir().mkpath(db + "files/AB");
    QDir().mkpath(db + ".incoming-abc123");
    for (const QString& f : {db + ".receiving", db + "files/AB/AB12.pdf.kelvara-incoming-0123456789ab", db + ".incoming-abc123/expData.db"}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The user's own file beside the database, and temporary files of ours.
    QFile mine(db + "我的笔记.txt");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();
    // Two temporary files with the program's prefix. Only their age separates them.
    const QString oldTmp = QDir::tempPath() + "/kelvara-old123.tmp", newTmp = QDir::tempPath() + "/kelvara-new123.tmp";
    for (const QString& f : {oldTmp, newTmp}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        QFile old(oldTmp);
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        // Back-dated three days, past the one-day age that the assertion message names.
        ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    }
    // Taken with the leftovers already in place, and it must match again after the start.
    const QString fingerprint = folder.Fingerprint();
    // Just opening and closing the database is what must do the cleanup.
    Open(folder);
    dm.reset();
    EXPECT_FALSE(QFile::exists(db + ".receiving"));
    EXPECT_FALSE(QFile::exists(db + "files/AB/AB12.pdf.kelvara-incoming-0123456789ab"));
    EXPECT_FALSE(QFile::exists(db + ".incoming-abc123"));
    EXPECT_TRUE(QFile::exists(db + "我的笔记.txt"));
    EXPECT_FALSE(QFile::exists(oldTmp)) << "a day old: left by an earlier run";
    EXPECT_TRUE(QFile::exists(newTmp)) << "may belong to a copy running now";
    // The recent temporary file is left alone by design, so the test removes it itself.
    QFile::remove(newTmp);
    EXPECT_EQ(folder.Fingerprint(), fingerprint);
}

// Each document's manifest line must match what an independent reader computes. A one-byte change
// or a missing entry must then be refused while a manifest is present, but not when it is absent.
TEST_F(ReceiveSafetyTest, TheManifestListsEveryDocumentAndAChangedByteIsRefused)
{
    const QString good = MakePackage(71, "good.zip");
    // The manifest: every document entry with its size and SHA-256, as another reader sees the entries.
    QStringList expected;
    auto files = Unpack(good);
    // The manifest covers documents only, so the package database entry is skipped.
    for (const auto& [entry, file] : std::as_const(files)) {
        if (entry == "expData.db")
            continue;
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        // The line format is name, byte count and lower-case SHA-256 hex, separated by single
        // spaces. This matches the query on the manifest table.
        expected << entry + " " + QString::number(content.size()) + " " + QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
    }
    expected.sort();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(IdsIn(PackageDb(good), "select entry || ' ' || size || ' ' || sha256 from kelvara_manifest order by entry"), expected);

    // One byte changed in one document, the manifest kept: refused, nothing changed.
    ProgramFolder receiver(Sample("lxps", 72));
    const QString fingerprint = receiver.Fingerprint();
    // The entry named in the refusal must be this first one, the one that gets changed.
    const QString changedEntry = files.first().first;
    {
        QFile f(files.first().second);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Flips the lowest bit of the middle byte. The size stays the same, so only the hash can
        // tell, for example 0x41 becoming 0x40 at offset 5 of a 10-byte file.
        f.seek(f.size() / 2);
        char c = 0;
        f.getChar(&c);
        f.seek(f.size() / 2);
        f.putChar(char(c ^ 0x01));
    }
    const QString tampered = out.filePath("tampered.zip");
    // Packed straight from the changed list, not through Variant, so the manifest stays in the
    // package.
    WriteZip(tampered, files);
    Open(receiver);
    const QString message = Receive(tampered);
    EXPECT_TRUE(message.contains("清单不符") && message.contains(changedEntry)) << message.toStdString();
    dm.reset();
    EXPECT_EQ(receiver.Fingerprint(), fingerprint);

    // The same entry gone from the archive while the manifest lists it: refused too.
    const QString shorter = Variant(good, "shorter.zip", {}, [](QList<QPair<QString, QString>>& e) { e.removeFirst(); });
    // The same entry removed with the manifest kept. This package must be refused.
    auto kept = Unpack(good);
    kept.removeFirst();
    const QString withoutEntry = out.filePath("without-entry.zip");
    WriteZip(withoutEntry, kept);
    Open(receiver);
    const QString missing = Receive(withoutEntry);
    EXPECT_TRUE(missing.contains("清单不符")) << missing.toStdString();
    // Without a manifest (another installation), a missing document is received as before.
    EXPECT_EQ(Receive(shorter), QString());
}

TEST_F(ReceiveSafetyTest, ADocumentNamedInAnotherLetterCaseIsFoundInTheArchiveAndInTheManifest)
{
    // The rows name a document in lower case while the archive and its manifest
    // name it in upper case: one document, found in both by its name in any case,
    // checked against the manifest and received.
    const QString good = MakePackage(79, "good.zip");
    const QString db = PackageDb(good);
    // Picks a document whose id has at least one upper-case letter, so lower-casing it really
    // changes it.
    const QString fileId = IdsIn(db, "select FileID from tjl_files where FileID <> lower(FileID) order by FileID limit 1").first();
    const QString fext = IdsIn(db, QString("select fext from tjl_files where FileID = '%1'").arg(fileId)).first();
    const QString lower = fileId.toLower();
    // Only the rows are renamed. The archive entries and the manifest keep the upper-case name,
    // because Variant runs only SQL here.
    const QString zip = Variant(good, "lower.zip",
                                QString("update tjl_files set FileID = '%2' where FileID = '%1';"
                                        "update tjl_filesMapping set FileID = '%2' where FileID = '%1';")
                                    .arg(fileId, lower));
    // The manifest name is built the way the archive names entries: two characters, a backslash,
    // the id, and the extension.
    ASSERT_EQ(CountIn(PackageDb(zip), QString("select count(*) from kelvara_manifest where entry = '%1'").arg(fileId.left(2) + "\\" + fileId + fext)),
              1)
        << "the manifest names it as the archive does";
    ProgramFolder empty("lxps", false);
    Open(empty);
    EXPECT_EQ(Receive(zip), QString());
    dm.reset();
    EXPECT_EQ(CountIn(empty.DbFile(), QString("select count(*) from tjl_files where FileID = '%1'").arg(lower)), 1);
    QStringList stored;
    for (const QString& line : empty.StoreFiles())
        stored << line.section(' ', 0, 0);
    // The document must be stored under the lower-case name the rows use.
    EXPECT_TRUE(stored.contains(lower.left(2) + "/" + lower + fext)) << stored.join(' ').left(400).toStdString();
}

namespace {
// Asks to stop after a number of documents, as a click on the cancel button does.
class TCancelAfter : public TProgress {
public:
    // Number of finished documents after which a cancel is requested.
    explicit TCancelAfter(int documents) : m_documents(documents) {}
    // Only the done count is kept. The labels and the total are ignored.
    void Update(const QString&, const QString&, qint64 done, qint64) override { m_done = done; }
    void SetCancellable(bool cancellable) override { m_cancellable = cancellable; }
    // Cancels only once the receive has marked itself cancellable and at least m_documents are
    // done. With 2, done counts 0 and 1 answer false and 2 answers true, and a receive that never
    // sets cancellable is never cancelled.
    bool CancelRequested() const override { return m_cancellable && m_done >= m_documents; }

private:
    int m_documents;
    qint64 m_done = 0;
    bool m_cancellable = false;
};
} // namespace

TEST_F(ReceiveSafetyTest, ACancelledReceiveChangesNothing)
{
    const QString good = MakePackage(73, "good.zip");
    ProgramFolder receiver(Sample("lxps", 74));
    const QString fingerprint = receiver.Fingerprint();
    Open(receiver);
    {
        // Declared before the scope, so the scope is destroyed first and never outlives the
        // progress object it was given.
        TCancelAfter cancel(2);
        TProgressScope scope(&cancel);
        // The exact cancellation message is expected, not just a fragment.
        EXPECT_EQ(Receive(good), QString("已取消接收，本地数据未作任何改动。"));
    }
    dm.reset();
    EXPECT_EQ(receiver.Fingerprint(), fingerprint);
    Open(receiver);
    // The same open database receives the same package when nothing cancels. A cancel therefore
    // leaves nothing that blocks a later receive.
    EXPECT_EQ(Receive(good), QString()) << "received when not cancelled";
}

TEST_F(ReceiveSafetyTest, AMoveThatFailsAfterTheCommitWaitsForTheNextStartAndTheChecksKeepItsDocument)
{
    const QString good = MakePackage(75, "good.zip");
    ProgramFolder receiver(Sample("lxps", 76));
    const QString fileId = IdsIn(PackageDb(good), "select FileID from tjl_files").first();
    const QString name = IdsIn(PackageDb(good), QString("select FileID || fext from tjl_files where FileID = '%1'").arg(fileId)).first();
    // A folder holds the document's final path, so its move fails after the commit.
    const QString target = receiver.Path() + "db/files/" + fileId.left(2) + "/" + name;
    // A folder made at that path, with a file inside so it is not empty, makes the move after the
    // commit fail.
    ASSERT_TRUE(QDir().mkpath(target));
    {
        QFile inside(target + "/kept.txt");
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    }
    // The pending-move journal is detected by its table existing in sqlite_master.
    const QString journal = "select count(*) from sqlite_master where name = 'kelvara_pending_files'";
    Open(receiver);
    const QString message = Receive(good);
    // The message must say the receive is done with one attachment still waiting, and name the
    // blocked path.
    EXPECT_TRUE(message.startsWith("已接收；有 1 个附件尚未就位，将在下次启动时完成") && message.contains(target)) << message.toStdString();
    EXPECT_EQ(CountIn(receiver.DbFile(), journal), 1) << "the failed move stays in the journal";
    // The staged copy waits beside the blocked path under the staging suffix. Hidden files are
    // included in the search.
    QStringList staged = QDir(receiver.Path() + "db/files/" + fileId.left(2)).entryList({name + ".kelvara-incoming-*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(staged.size(), 1);

    // "数据校验" and the check before a package in the same session keep the
    // waiting document and its rows, and say that a receive is still being finished.
    const QString report = dm->VerifyDB();
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << report.toStdString();
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains("[接收上报数据尚未完成]：1 个附件还未放入附件目录"));
    // The waiting document gives exactly one finding, and neither check may delete its staged file
    // or its rows.
    const QStringList findings = dm->CheckFiles();
    EXPECT_EQ(findings.size(), 1);
    EXPECT_TRUE(QFile::exists(receiver.Path() + "db/files/" + fileId.left(2) + "/" + staged.first()));
    EXPECT_EQ(CountIn(receiver.DbFile(), QString("select count(*) from tjl_files where FileID = '%1'").arg(fileId)), 1);
    EXPECT_EQ(CountIn(receiver.DbFile(), QString("select count(*) from tjl_filesMapping where FileID = '%1'").arg(fileId)), 1);

    // The folder gone, the next start finishes the receive.
    dm.reset();
    // With the folder gone, the next Open has to finish the move and clear the journal.
    ASSERT_TRUE(QDir(target).removeRecursively());
    Open(receiver);
    EXPECT_TRUE(QFileInfo(target).isFile());
    EXPECT_EQ(CountIn(receiver.DbFile(), journal), 0);
    EXPECT_TRUE(dm->CheckFiles().isEmpty());
    // Checked again after CheckFiles, so that check must not remove the document that was just
    // finished.
    EXPECT_TRUE(QFileInfo(target).isFile());
}

TEST_F(ReceiveSafetyTest, CertificatesOfUntickedUnitsNeverArrive)
{
    ProgramFolder sender(Sample("dwcj", 77));
    Open(sender);
    // Units that have at least one yyzz certificate. Three are needed: one ticked, one locally
    // changed, one locally deleted.
    const QStringList units = Ids("select Id from sysgl_sbdwxx_sbdwzzdcb where Id in (select sbdwzzdcbId from sysgl_sbdwxx_yyzz) order by Id");
    ASSERT_GE(units.size(), 3);
    const QString zip = out.filePath("units.zip");
    TBizExport(*dm).exportSbdwData(zip, QuotedIds("select Id from sysgl_sbdwxx_sbdwzzdcb"), {});
    dm.reset();
    // The office has the same units; of two it does not take it has changed one
    // certificate and deleted another.
    ProgramFolder receiver{ProgramFolder::CopyOf{sender}};
    const QString changed = IdsIn(receiver.DbFile(), QString("select id from sysgl_sbdwxx_yyzz where sbdwzzdcbId = '%1'").arg(units[1])).first();
    const QString deleted = IdsIn(receiver.DbFile(), QString("select id from sysgl_sbdwxx_yyzz where sbdwzzdcbId = '%1'").arg(units[2])).first();
    receiver.Exec("update sysgl_sbdwxx_yyzz set zczj = '本地改过' where id = ?", {changed});
    receiver.Exec("delete from sysgl_sbdwxx_yyzz where id = ?", {deleted});
    // A template with %1 for the table and %2 for the unit to exclude. It lists id/unit for every
    // certificate not owned by the ticked unit.
    const QString certificates = QString("select id || '/' || sbdwzzdcbId from %1 where sbdwzzdcbId <> '%2'");
    const QStringList tables = {"sysgl_sbdwxx_yyzz", "sysgl_sbdwxx_bmzzzs", "sysgl_sbdwxx_zltxrzzs", "sysgl_sbdwxx_cwsjbb"};
    QStringList before;
    for (const QString& t : tables)
        before << IdsIn(receiver.DbFile(), certificates.arg(t, units[0]));

    Open(receiver);
    std::optional<TBizImport> importer(std::in_place, *dm);
    TBizImport& imp = *importer;
    ASSERT_NO_THROW(imp.LoadZipFile(zip, ERecordKind::Units));
    TQuery list = dm->RunSQL(TBizImport::ListOf(ERecordKind::Units).sql);
    QList<qint64> untick;
    for (list.First(); !list.Eof(); list.Next())
        if (list.FieldByName("id").AsString() != units[0])
            untick << list.FieldByName("kelvara_rowid").AsInteger();
    // Every review row except the ticked unit is unticked, which is one fewer than the row count.
    ASSERT_EQ(untick.size(), list.RecordCount() - 1);
    imp.DeleteUnselected(untick);
    // The return count is not checked. Only the rows that result are.
    imp.Receive({QuotedStr(units[0])});
    importer.reset(); // it lets go of the database before the database closes
    dm.reset();

    QStringList after;
    for (const QString& t : tables)
        after << IdsIn(receiver.DbFile(), certificates.arg(t, units[0]));
    // The certificates of the unticked units, with the local change and the local deletion, stay
    // exactly as they were across all four tables.
    EXPECT_EQ(after, before) << "no certificate of an unticked unit arrived";
    EXPECT_EQ(IdsIn(receiver.DbFile(), QString("select zczj from sysgl_sbdwxx_yyzz where id = '%1'").arg(changed)), QStringList{"本地改过"});
    EXPECT_EQ(CountIn(receiver.DbFile(), QString("select count(*) from sysgl_sbdwxx_yyzz where id = '%1'").arg(deleted)), 0);
    // The ticked unit's certificate ids must match the sender's.
    EXPECT_EQ(IdsIn(receiver.DbFile(), QString("select id from sysgl_sbdwxx_yyzz where sbdwzzdcbId = '%1'").arg(units[0])),
              IdsIn(sender.DbFile(), QString("select id from sysgl_sbdwxx_yyzz where sbdwzzdcbId = '%1'").arg(units[0])));
}

TEST_F(ReceiveSafetyTest, AWrongCrcInASmallEntryIsRefusedAndLeavesNoFile)
{
    // A package from an installation without the integrity manifest: only the CRC
    // tells a changed entry.
    const QString plain = Variant(MakePackage(78, "good.zip"), "plain.zip", "drop table if exists kelvara_manifest;");
    const QString document = Entries(plain).first().name;
    ProgramFolder receiver(Sample("lxps", 79));
    const QString fingerprint = receiver.Fingerprint();
    const QStringList files = receiver.StoreFiles();
    // Both a document and the package database get the wrong CRC, each in its own copy.
    for (const QString& entry : {document, QString("expData.db")}) {
        SCOPED_TRACE(entry.toStdString());
        // The same wrong CRC in the local header and in the central directory.
        const QString zip = out.filePath(entry == document ? "crc-document.zip" : "crc-db.zip");
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(zip);
        ASSERT_TRUE(QFile::copy(plain, zip));
        // Flips the first CRC byte in the local header (offset 14) and in the matching central
        // directory record (offset 16). It walks the records by their signature, using the name,
        // extra and comment lengths at offsets 28 to 34.
        Python("import zipfile,sys,struct\n"
               "p,name=sys.argv[1],sys.argv[2]\n"
               "z=zipfile.ZipFile(p); i=z.getinfo(name); cd=z.start_dir; z.close()\n"
               "b=bytearray(open(p,'rb').read())\n"
               "b[i.header_offset+14]^=0xff\n"
               "while b[cd:cd+4]==b'PK\\x01\\x02':\n"
               "  n,e,c=struct.unpack('<HHH',b[cd+28:cd+34])\n"
               "  if b[cd+46:cd+46+n]==name.encode(): b[cd+16]^=0xff\n"
               "  cd+=46+n+e+c\n"
               "open(p,'wb').write(b)\n",
               {zip, entry});
        Open(receiver);
        const QString message = Receive(zip);
        EXPECT_TRUE(message.contains("CRC 校验失败")) << message.toStdString();
        dm.reset();
        // The store and the staging places are checked after each entry, and the database
        // fingerprint once after both.
        EXPECT_EQ(receiver.StoreFiles(), files);
        EXPECT_TRUE(QDir(receiver.Path() + "db").entryList({".incoming*", ".receiving"}, QDir::Dirs | QDir::Files | QDir::Hidden).isEmpty());
    }
    EXPECT_EQ(receiver.Fingerprint(), fingerprint);
}

TEST_F(ReceiveSafetyTest, RowTwinsAndCaseTwinsArriveWithTheirFilesAndRefusalsLeaveNoFolders)
{
    const QString good = MakePackage(75, "good.zip");
    const QString db = PackageDb(good);
    const QString project = IdsIn(db, "select XMID from tjl_xm order by XMID").first();
    const QString fileId = IdsIn(db, QString("select FileID from tjl_filesMapping where ID = '%1' order by FileID").arg(project)).first();
    // The opposite case of the id, so the twin is a different string that differs only in letter
    // case.
    const QString twin = fileId.toLower() != fileId ? fileId.toLower() : fileId.toUpper();
    ASSERT_NE(twin, fileId);
    const QString fext = IdsIn(db, QString("select fext from tjl_files where FileID = '%1'").arg(fileId)).first();
    // A second document whose id differs from another's only in letter case, with
    // its own entry and its own line in the manifest; and a document row twice.
    const QByteArray content = "the twin is another document";
    const QString twinFile = out.filePath("twin.bin");
    {
        QFile f(twinFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QString twinEntry = twin.left(2) + "\\" + twin + fext;
    auto files = Unpack(good);
    // Adds the twin row, its mapping and its manifest line. It then rebuilds tjl_files with CREATE
    // TABLE AS, which carries no key constraints, so a second copy of the original row can be
    // inserted.
    Python("import sqlite3,sys\nc=sqlite3.connect(sys.argv[1])\nc.executescript(sys.argv[2])\nc.commit()\n",
           {files.last().second, QString("insert into tjl_files (FileID, fname, fext) values ('%1', 'twin', '%2');"
                                         "insert into tjl_filesMapping (ID, FileID, ftype) values ('%3', '%1', '0104');"
                                         "insert into kelvara_manifest (entry, size, sha256) values ('%4', %5, '%6');"
                                         "create table f2 as select * from tjl_files; drop table tjl_files; alter table f2 rename to tjl_files;"
                                         "insert into tjl_files select * from tjl_files where FileID = '%7';")
                                     .arg(twin, fext, project, twinEntry)
                                     .arg(content.size())
                                     .arg(QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()), fileId)});
    // The twin's entry goes first, so the package database stays the last pair.
    files.prepend({twinEntry, twinFile});
    const QString twins = out.filePath("twins.zip");
    WriteZip(twins, files);

    ProgramFolder empty("lxps", false);
    Open(empty);
    EXPECT_EQ(Receive(twins), QString());
    dm.reset();
    // The twin and the original arrive as two rows, and the duplicated row does not arrive as a
    // third.
    EXPECT_EQ(CountIn(empty.DbFile(), QString("select count(*) from tjl_files where FileID in ('%1', '%2')").arg(fileId, twin)), 2);
    QStringList expected, stored;
    for (const QString& id : IdsIn(empty.DbFile(), "select FileID || fext from tjl_files"))
        expected << id.left(2) + "/" + id;
    for (const QString& line : empty.StoreFiles())
        stored << line.section(' ', 0, 0);
    stored.sort();
    // Every row has its file and every file its row, even though the original's row came twice.
    EXPECT_EQ(stored, expected) << "every row has its file and every file its row";
    EXPECT_TRUE(stored.contains(twin.left(2) + "/" + twin + fext));

    // A refusal after the documents were staged leaves no folder it made behind.
    ProgramFolder fresh("lxps", false);
    // Subfolders of the store before the refused receive. The refusal may add none.
    const QStringList foldersBefore = QDir(fresh.Path() + "db/files").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    auto tamperedFiles = Unpack(good);
    {
        QFile f(tamperedFiles.first().second);
        // Appending a byte changes the size, so the kept manifest no longer matches.
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("x");
    }
    const QString tampered = out.filePath("tampered.zip");
    WriteZip(tampered, tamperedFiles);
    Open(fresh);
    EXPECT_TRUE(Receive(tampered).contains("清单不符"));
    dm.reset();
    EXPECT_EQ(QDir(fresh.Path() + "db/files").entryList(QDir::Dirs | QDir::NoDotAndDotDot), foldersBefore);
}

TEST_F(ReceiveSafetyTest, SystemErrorsReachTheClerkInChineseWithoutStagingNames)
{
    const QString good = MakePackage(76, "good.zip");
    ProgramFolder receiver(Sample("lxps", 77));
    const QString fingerprint = receiver.Fingerprint();
    const QStringList files = receiver.StoreFiles();
    Open(receiver);
    // The database cannot be written.
    dm->UniConn.Exec("pragma query_only = 1");
    const QString readOnly = Receive(good);
    EXPECT_TRUE(readOnly.contains("数据库文件是只读的，无法写入（attempt to write a readonly database）")) << readOnly.toStdString();
    // Writes are allowed again before the next half of the test uses the same connection.
    dm->UniConn.Exec("pragma query_only = 0");

    // A document larger than the files this process may write.
    const QString big = out.filePath("big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A 4 MiB document, twice the file-size limit set below. Through Variant it also loses the
        // manifest.
        f.write(QByteArray(4 << 20, 'k'));
    }
    const QString withBig = Variant(good, "with-big.zip", {}, [&](QList<QPair<QString, QString>>& e) { e.first().second = big; });
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // SIGXFSZ is ignored, so passing the limit makes the write fail with EFBIG instead of killing
    // the process.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    // The limit is 2 MiB, and only the soft limit is lowered.
    limited.rlim_cur = rlim_t(2) << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString tooLarge = Receive(withBig);
    // The limit and the old signal handler are restored before any assertion, so later writes are
    // not limited.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(tooLarge.contains("：文件过大（File too large）")) << tooLarge.toStdString();
    // The error must not show the staging file's name with its suffix.
    EXPECT_FALSE(tooLarge.contains("kelvara-incoming")) << tooLarge.toStdString();
    dm.reset();
    EXPECT_EQ(receiver.Fingerprint(), fingerprint);
    EXPECT_EQ(receiver.StoreFiles(), files);
}
