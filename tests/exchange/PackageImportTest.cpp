/*
 * Checks the receiving side of the package format. Packages are made with TBizExport from one
 * sample folder, loaded into another with TBizImport (LoadZipFile for a zip, LoadDBFile for a bare
 * database) and received by a list of quoted ids. The tests then compare table rows, store files
 * and whole-folder fingerprints. The fixture helpers map a stage code to its main table, key
 * column and record kind, and ReceiveAll receives every record the importer lists for that kind.
 * Broken, hostile or failing packages must throw EPackageError with an expected text and leave the
 * folder's fingerprint, its store and its db folder (with no ".incoming" directories) as they
 * were. A package must be loaded before its records are listed or received, and files on disk are
 * compared only after the open database is closed.
 */
#include "PackageFixture.h"
#include "app/uSysEnv.h"
#include "db/Query.h"
#include "exchange/uDBMgr.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {
// Adds helpers for making packages and comparing folders on top of PackageFixture.
class PackageImportTest : public PackageFixture {
protected:
    // Makes a package of every record of a stage's kind in the sender folder.
    QString MakePackage(ProgramFolder& sender, const QString& stage, const QString& name)
    {
        // Opens the sender, so the exporter below works on the sender's database; the deleted list
        // is always empty.
        Open(sender);
        const QString zip = out.filePath(name);
        TBizExport e(*dm);
        const QString table = MainTable(stage);
        const QStringList all = QuotedIds(QString("select %1 from %2").arg(Key(stage), table));
        // Any stage not named here falls through to exportTgxmData, which the callers use for
        // ktbg.
        if (stage == "lxps")
            e.exportData(zip, all, {});
        else if (stage == "mlps")
            e.exportMlxmData(zip, all, {});
        else if (stage == "dwcj")
            e.exportSbdwData(zip, all, {});
        else if (stage == "cycj")
            e.exportXmcyData(zip, all, {});
        else
            e.exportTgxmData(zip, all, {});
        return zip;
    }
    // As in Key and DataType, an unknown stage falls through to the process-project (ktbg) answer.
    static QString MainTable(const QString& stage)
    {
        if (stage == "lxps")
            return "tjl_xm";
        if (stage == "mlps")
            return "sysgl_zjps_mljbxx";
        if (stage == "dwcj")
            return "sysgl_sbdwxx_sbdwzzdcb";
        if (stage == "cycj")
            return "sysgl_sbdwxx_xmzcy";
        return "sysgl_jhys_tgxmjbxx";
    }
    static QString Key(const QString& stage) { return stage == "lxps" ? "XMID" : "id"; }
    static ERecordKind DataType(const QString& stage)
    {
        if (stage == "lxps")
            return ERecordKind::Projects;
        if (stage == "mlps")
            return ERecordKind::Catalog;
        if (stage == "dwcj")
            return ERecordKind::Units;
        if (stage == "cycj")
            return ERecordKind::Members;
        return ERecordKind::ProcessProjects;
    }
    // Loads a package and receives every record in it.
    int ReceiveAll(const QString& zip, ERecordKind dataType)
    {
        TBizImport imp(*dm);
        imp.LoadZipFile(zip, dataType);
        QStringList all;
        TQuery q = dm->RunSQL(TBizImport::ListOf(dataType).sql);
        const int f = q.FieldIndex(TBizImport::ListOf(dataType).idField);
        for (q.First(); !q.Eof(); q.Next())
            all << QuotedStr(q.Fields(f).AsString());
        q.Close();
        return imp.Receive(all);
    }
    // Opens its own connection to the file and renders each row as its cells joined by '|',
    // ordered by the key. This lets a whole table be compared as a list of strings.
    QStringList Rows(const QString& dbFile, const QString& table, const QString& key)
    {
        SqliteDb db;
        db.Open(dbFile);
        TQuery q(&db, QString("select * from %1 order by %2").arg(table, key));
        q.Open();
        QStringList rows;
        for (const auto& r : q.Rows()) {
            QStringList cells;
            for (const auto& v : r)
                cells << v.toString();
            rows << cells.join('|');
        }
        return rows;
    }
    // Each store line starts with "XX/FILEID.ext". Its first space-separated field is split after
    // '/' and before the first '.' to get the FileID. A line is kept when that FileID is mapped to
    // a row of the given table, keyed by XMID for tjl_xm and by id otherwise.
    QStringList OwnedFiles(ProgramFolder& f, const QString& table)
    {
        QStringList files;
        for (const QString& line : f.StoreFiles()) {
            const QString id = line.section(' ', 0, 0).section('/', 1).section('.', 0, 0);
            if (CountIn(f.DbFile(), QString("select count(*) from tjl_filesMapping m where m.FileID = '%1' and m.ID in (select %2 from %3)")
                                        .arg(id, table == "tjl_xm" ? "XMID" : "id", table)) > 0)
                files << line;
        }
        return files;
    }
};
} // namespace

TEST_F(PackageImportTest, RoundTripForEveryKind)
{
    // Covers every stage; sender and receiver are separate folders built from different seeds.
    for (const QString stage : {"lxps", "mlps", "ktbg", "dwcj", "cycj"}) {
        SCOPED_TRACE(stage.toStdString());
        ProgramFolder sender(Sample(stage, 21));
        ProgramFolder receiver(Sample(stage, 22));
        const QString zip = MakePackage(sender, stage, stage + ".zip");
        // The sender's database is closed before the receiver is opened in its place.
        dm.reset();
        Open(receiver);
        // The receiver's own row count, taken before the receive, for the growth check below.
        const qint64 before = CountIn(receiver.DbFile(), "select count(*) from " + MainTable(stage));
        EXPECT_EQ(ReceiveAll(zip, DataType(stage)), 0);
        dm.reset();
        const QString table = MainTable(stage);
        // Every sent record arrived unchanged, next to the receiver's own.
        const QStringList sent = Rows(sender.DbFile(), table, Key(stage));
        const QStringList here = Rows(receiver.DbFile(), table, Key(stage));
        for (const QString& row : sent)
            EXPECT_TRUE(here.contains(row)) << row.toStdString();
        if (stage != "mlps") { // both sample folders' catalogs come from the same generator
            // Growth by exactly the sent count means no sent row collided with, or replaced, a
            // local one.
            EXPECT_EQ(here.size(), before + sent.size());
        }
        // Every store file of the sent records is in the receiver's store.
        const QStringList files = receiver.StoreFiles();
        // Only the sender's store files that belong to the main table's records must appear in the
        // receiver.
        for (const QString& f : OwnedFiles(sender, table))
            EXPECT_TRUE(files.contains(f)) << f.toStdString();
    }
}

TEST_F(PackageImportTest, IncomingRecordReplacesTheLocalOneWithItsDocuments)
{
    // The same folder is both sender and receiver, so the package holds the very records that are
    // about to be changed locally.
    ProgramFolder folder(Sample("lxps", 23));
    const QString zip = MakePackage(folder, "lxps", "again.zip");
    // The hierarchy codes as the project workspace keeps them (a receive numbers them).
    dm->UpdateXmmlccdm();
    // The fingerprint and store list are taken after the export and the code update. They are the
    // state the receive must restore.
    const QString fingerprint = folder.Fingerprint();
    const QStringList files = folder.StoreFiles();
    const QString xmid = Ids("select XMID from tjl_xm order by XMID").first();
    // Change the local copy: a new name and an extra document.
    dm->RunSQLNoSel("update tjl_xm set XMMC = '本地改过的名称' where XMID = ?", {xmid});
    // The extra local document is attached with type "0103" from the template next to the db
    // folder.
    const QString extra = dm->AttachFile(xmid, GetExpPath() + "../db/template.doc", "0103");
    ASSERT_FALSE(extra.isEmpty());
    EXPECT_EQ(ReceiveAll(zip, ERecordKind::Projects), 0);
    EXPECT_EQ(dm->GetFieldValue("tjl_xm", "XMID = ?", "XMMC", {xmid}) == "本地改过的名称", false);
    EXPECT_FALSE(dm->hasFile(xmid, "0103")) << "the local extra document went with the local copy";
    // Its store file must be gone too, not only its mapping row.
    EXPECT_FALSE(QFileInfo::exists(GetAttachRootPath() + extra.left(2) + "/" + extra + ".doc"));
    dm.reset();
    EXPECT_EQ(folder.Fingerprint(), fingerprint) << "the package's version is back, whole";
    EXPECT_EQ(folder.StoreFiles(), files) << "documents replaced by themselves are still there";
    // Receiving the same package once more changes nothing.
    Open(folder);
    // A second receive of the same package must be a no-op on disk.
    ReceiveAll(zip, ERecordKind::Projects);
    dm.reset();
    EXPECT_EQ(folder.Fingerprint(), fingerprint);
    EXPECT_EQ(folder.StoreFiles(), files);
}

TEST_F(PackageImportTest, UnitWithMoreLocalCertificatesEndsWithThePackagesOnes)
{
    ProgramFolder folder(Sample("dwcj", 24));
    Open(folder);
    const QString unit = Ids("select id from sysgl_sbdwxx_sbdwzzdcb order by id").first();
    // The package carries the unit's licences and secrecy certificates only.
    dm->RunSQLNoSel("delete from sysgl_sbdwxx_zltxrzzs where sbdwzzdcbId = ?", {unit});
    dm->RunSQLNoSel("delete from sysgl_sbdwxx_cwsjbb where sbdwzzdcbId = ?", {unit});
    const QString zip = out.filePath("unit.zip");
    TBizExport(*dm).exportSbdwData(zip, {QuotedStr(unit)}, {});
    // Locally the unit has a third certificate with a scan.
    dm->RunSQLNoSel("insert into sysgl_sbdwxx_zltxrzzs (id, zsmc, sbdwzzdcbId) values ('LOCALCERT', '本地证书', ?)", {unit});
    // The scan belongs to the certificate and uses the certificate id as its document type.
    const QString scan = dm->AttachFile("LOCALCERT", folder.Path() + "db/template.doc", "LOCALCERT");
    auto certs = [&] {
        return CountIn(folder.DbFile(), "select (select count(*) from sysgl_sbdwxx_yyzz where sbdwzzdcbId = '" + unit +
                                            "') + (select count(*) from sysgl_sbdwxx_bmzzzs where sbdwzzdcbId = '" + unit +
                                            "') + (select count(*) from sysgl_sbdwxx_zltxrzzs where sbdwzzdcbId = '" + unit +
                                            "') + (select count(*) from sysgl_sbdwxx_cwsjbb where sbdwzzdcbId = '" + unit + "')");
    };
    // The certificate total as it stood at export time, which excludes the local certificate just
    // added.
    const qint64 sent = certs() - 1;
    // Makes sure the package carries at least two certificates, so an empty result cannot pass.
    ASSERT_GE(sent, 2);
    ReceiveAll(zip, ERecordKind::Units);
    EXPECT_EQ(certs(), sent);
    // The local certificate's scan leaves the store along with its row and its mapping.
    EXPECT_FALSE(QFileInfo::exists(GetAttachRootPath() + scan.left(2) + "/" + scan + ".doc"));
    EXPECT_FALSE(dm->hasFile("LOCALCERT", "LOCALCERT"));
}

TEST_F(PackageImportTest, BareDatabaseWithFilesFolderBeside)
{
    ProgramFolder sender(Sample("mlps", 25));
    ProgramFolder receiver(Sample("mlps", 26));
    // The receiver is activated and its database created directly, instead of through Open.
    receiver.Activate();
    dm = std::make_unique<TDatabaseOpt>();
    dm->DataModuleCreate();
    std::optional<TBizImport> importer(std::in_place, *dm);
    TBizImport& imp = *importer;
    // Loads the sender's database file itself rather than a zip; its documents come from the files
    // folder beside it.
    ASSERT_NO_THROW(imp.LoadDBFile(sender.DbFile(), ERecordKind::Catalog));
    QStringList all;
    // The loaded database is read through the schema name cling on the open connection.
    for (const QString& id : Ids("select id from cling.sysgl_zjps_mljbxx"))
        all << QuotedStr(id);
    EXPECT_EQ(imp.Receive(all), 0);
    importer.reset(); // it lets go of the database before the database closes
    dm.reset();
    for (const QString& f : OwnedFiles(sender, "sysgl_zjps_mljbxx"))
        EXPECT_TRUE(receiver.StoreFiles().contains(f)) << f.toStdString();
    const QStringList here = Rows(receiver.DbFile(), "sysgl_zjps_mljbxx", "id");
    for (const QString& row : Rows(sender.DbFile(), "sysgl_zjps_mljbxx", "id"))
        EXPECT_TRUE(here.contains(row)) << row.toStdString();
}

TEST_F(PackageImportTest, HostileAndBrokenPackagesChangeNothing)
{
    ProgramFolder sender(Sample("lxps", 27));
    ProgramFolder units(Sample("dwcj", 28));
    const QString good = MakePackage(sender, "lxps", "good.zip");
    const QString unitPackage = MakePackage(units, "dwcj", "units.zip");
    dm.reset();
    const QString db = PackageDb(good);
    // Copies the good package's database, applies one change to the copy and returns the copy's
    // path, leaving the original intact for the other variants.
    auto variant = [&](const QString& name, const std::function<void(SqliteDb&)>& change) {
        const QString file = out.filePath(name + ".db");
        QFile::remove(file);
        QFile::copy(db, file);
        SqliteDb d;
        d.Open(file);
        change(d);
        d.Close();
        return file;
    };
    // The first entry of the good zip is a document name, reused as an entry with no database
    // beside it.
    const QString attachment = Entries(good).first().name;
    QFile junk(out.filePath("junk.bin"));
    junk.open(QIODevice::WriteOnly);
    junk.write(QByteArray(5000, 'j'));
    junk.close();
    auto zipOf = [&](const QString& name, const QList<QPair<QString, QString>>& entries) {
        const QString zip = out.filePath(name + ".zip");
        WriteZip(zip, entries);
        return zip;
    };
    const QString evilDb = variant("evil", [](SqliteDb& d) {
        // Gives the first document a FileID that climbs three folders up. The second statement
        // points the mapping rows, left without a document row by the first, at that FileID.
        d.Exec("update tjl_files set FileID = '../../../evil' where rowid = (select min(rowid) from tjl_files)");
        d.Exec("update tjl_filesMapping set FileID = '../../../evil' where FileID not in (select FileID from tjl_files)");
    });
    const QString lackingDb = variant("lacking", [](SqliteDb& d) { d.Exec("alter table tjl_xm drop column BZ"); });
    QFile zeros(out.filePath("zeros.bin"));
    zeros.open(QIODevice::WriteOnly);
    // A 300 MiB file of zeros: it deflates to a small entry that expands far beyond its packed
    // size.
    zeros.resize(qint64(300) << 20);
    zeros.close();

    // For each case: the file to load, the kind asked for, text the error must contain, and
    // whether the refusal must come at load time rather than during the receive.
    const struct {
        QString name;
        QString file;
        ERecordKind dataType;
        QString message;
        bool atLoad;
    } cases[] = {
        {"not a zip", out.filePath("junk.bin"), ERecordKind::Projects, "zip", true},
        {"no database", zipOf("nodb", {{attachment, out.filePath("junk.bin")}}), ERecordKind::Projects, "expData.db", true},
        {"database is junk", zipOf("junkdb", {{"expData.db", out.filePath("junk.bin")}}), ERecordKind::Projects, "不是有效的数据库", true},
        {"other kind", unitPackage, ERecordKind::Projects, "此上报数据为申报单位数据，当前阶段接收项目数据", true},
        {"zip bomb", zipOf("bomb", {{"expData.db", zeros.fileName()}}), ERecordKind::Projects, "不是有效的数据库", true},
        {"traversal", zipOf("evil", {{"..\\..\\..\\evil", out.filePath("junk.bin")}, {"expData.db", evilDb}}), ERecordKind::Projects, "不合法",
         false},
        {"missing column", zipOf("lacking", {{"expData.db", lackingDb}}), ERecordKind::Projects, "BZ", false},
    };
    ProgramFolder receiver(Sample("lxps", 29));
    const QString fingerprint = receiver.Fingerprint();
    const QStringList files = receiver.StoreFiles();
    Open(receiver);
    // The inner catch records a refusal at load time; the outer one records a refusal from
    // Receive.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString message;
        try {
            if (c.file.endsWith(".zip") || c.file.endsWith(".bin")) {
                TBizImport imp(*dm);
                bool loaded = false;
                try {
                    imp.LoadZipFile(c.file, c.dataType);
                    loaded = true;
                } catch (const EPackageError& e) {
                    message = e.Message();
                }
                if (loaded) {
                    // A case expected to fail at load time must not get past LoadZipFile.
                    EXPECT_FALSE(c.atLoad) << "should have been refused when loading";
                    QStringList all;
                    // Receives every project the loaded package offers, read through the cling
                    // schema.
                    for (const QString& id : Ids("select xmid from cling.tjl_xm"))
                        all << QuotedStr(id);
                    imp.Receive(all);
                }
            }
        } catch (const EPackageError& e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        // After every case the receiver's store must be unchanged, not only at the end.
        EXPECT_EQ(receiver.StoreFiles(), files);
    }
    dm.reset();
    EXPECT_EQ(receiver.Fingerprint(), fingerprint);
    // "../../../evil.pdf" from a store sub-folder would land beside the program folder.
    for (const char* up : {"db/", "", "../", "../../"})
        for (const char* name : {"evil", "evil.pdf"})
            EXPECT_FALSE(QFileInfo::exists(receiver.Path() + up + name)) << up << name;
    // No temporary directory whose name starts with ".incoming" may be left in the db folder.
    EXPECT_TRUE(QDir(receiver.Path() + "db").entryList({".incoming*"}, QDir::Dirs | QDir::Hidden).isEmpty());
}

TEST_F(PackageImportTest, ExtraColumnsAndMissingAttachmentsAreReceived)
{
    ProgramFolder sender(Sample("lxps", 30));
    const QString good = MakePackage(sender, "lxps", "good.zip");
    dm.reset();
    const QString db = out.filePath("extra.db");
    QFile::copy(PackageDb(good), db);
    {
        SqliteDb d;
        d.Open(db);
        // NEWCOL is a column that the receiver's tjl_xm lacks.
        d.Exec("alter table tjl_xm add column NEWCOL VARCHAR(10)");
        d.Exec("drop table kelvara_manifest"); // an installation that writes none
    }
    auto entries = Entries(good);
    QList<QPair<QString, QString>> files;
    const QString dropped = entries.first().name;
    // Starts at 1 and stops before the last entry, so the first document and the original database
    // are left out. Each remaining entry is extracted with Python's zipfile.
    for (int i = 1; i + 1 < entries.size(); ++i) {
        const QString file = out.filePath(QString("e%1").arg(i));
        Python("import zipfile,sys\nopen(sys.argv[3],'wb').write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))\n", {good, entries[i].name, file});
        files.append({entries[i].name, file});
    }
    files.append({"expData.db", db});
    const QString zip = out.filePath("partial.zip");
    WriteZip(zip, files);

    ProgramFolder receiver(Sample("lxps", 31));
    Open(receiver);
    EXPECT_EQ(ReceiveAll(zip, ERecordKind::Projects), 1);
    // The FileID of the left-out document, taken from its entry name after the backslash and
    // before the first dot.
    const QString missingId = dropped.section('\\', 1).section('.', 0, 0);
    // A document whose content is missing arrives with neither its tjl_files row nor its mapping.
    EXPECT_EQ(dm->GetFieldValue("tjl_files", "FileID = ?", "count(*)", {missingId}), QString("0"));
    EXPECT_EQ(dm->GetFieldValue("tjl_filesMapping", "FileID = ?", "count(*)", {missingId}), QString("0"));
    // Eight projects after the receive means the records came in despite the unknown NEWCOL.
    EXPECT_EQ(dm->GetFieldValue("tjl_xm", "", "count(*)"), QString("8"));
}

TEST_F(PackageImportTest, AFailedMergeRollsEverythingBack)
{
    ProgramFolder folder(Sample("lxps", 32));
    const QString zip = MakePackage(folder, "lxps", "p.zip");
    // The package's unit has no name; the local table insists on one.
    const QString dbFile = out.filePath("noname.db");
    QFile::copy(PackageDb(zip), dbFile);
    {
        SqliteDb d;
        d.Open(dbFile);
        // Every unit in the package database loses its name.
        d.Exec("update tjl_dw set dwmc = NULL");
    }
    QList<QPair<QString, QString>> files;
    const auto entries = Entries(zip);
    // Copies every document entry unchanged, so only the edited database differs from the good
    // package.
    for (int i = 0; i + 1 < entries.size(); ++i) {
        const QString file = out.filePath(QString("f%1").arg(i));
        Python("import zipfile,sys\nopen(sys.argv[3],'wb').write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))\n", {zip, entries[i].name, file});
        files.append({entries[i].name, file});
    }
    files.append({"expData.db", dbFile});
    const QString broken = out.filePath("broken.zip");
    WriteZip(broken, files);
    // SQLite cannot add NOT NULL to an existing column, so the local tjl_dw is rebuilt with dwmc
    // NOT NULL and its rows are copied back.
    dm->RunSQLs({"create table tjl_dw2 as select * from tjl_dw;", "drop table tjl_dw;",
                 "create table tjl_dw (DWID VARCHAR(36) PRIMARY KEY, CWDM VARCHAR(36), dwmc VARCHAR(100) NOT NULL, dwjb VARCHAR(20), "
                 "dwlx VARCHAR(20), dwls VARCHAR(20), gydw VARCHAR(20), dwdz VARCHAR(200), dwld VARCHAR(50), lxr VARCHAR(50), "
                 "lxdh VARCHAR(50), tyshxydm VARCHAR(18), bz VARCHAR(500));",
                 "insert into tjl_dw select * from tjl_dw2;", "drop table tjl_dw2;"});
    // Local documents exist for the records the package would replace.
    dm->AttachFile(Ids("select XMID from tjl_xm limit 1").first(), folder.Path() + "db/template.doc", "0103");
    dm.reset();
    // Captured after the local document is attached, so a rollback must also keep that document.
    const QString fingerprint = folder.Fingerprint();
    const QStringList store = folder.StoreFiles();
    Open(folder);
    try {
        ReceiveAll(broken, ERecordKind::Projects);
        // Reached only if the receive returns instead of throwing.
        ADD_FAILURE() << "received";
    } catch (const EPackageError& e) {
        // A Chinese reason first, SQLite's own words after it in brackets.
        EXPECT_TRUE(e.Message().startsWith("接收上报数据失败，本地数据未作任何改动：上报数据中有必填的字段为空（")) << e.Message().toStdString();
        // SQLite's own constraint text must follow the fixed prefix.
        EXPECT_TRUE(e.Message().contains("NOT NULL constraint failed"));
    }
    dm.reset();
    EXPECT_EQ(folder.Fingerprint(), fingerprint);
    EXPECT_EQ(folder.StoreFiles(), store);
    // The rollback must also remove the temporary ".incoming" working folders.
    EXPECT_TRUE(QDir(folder.Path() + "db").entryList({".incoming*"}, QDir::Dirs | QDir::Hidden).isEmpty());
}
