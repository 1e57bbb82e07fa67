/*
 * Drives package tests across program folders through a single data module held in dm. Open
 * destroys any previous module before it activates a folder, and the exporting helpers reset dm
 * once the package is written. Entries, Unpack, WriteZip and Crafted read and rebuild archives
 * with Python's zipfile and sqlite3 rather than the program's own code. MakeUnitSwap prepares two
 * folders and their packages, and ExpectUnitSwapReceived checks a folder's database after it has
 * received the other side's package.
 */
#include "PackageFixture.h"

#include "db/Query.h"
#include "db/Snapshots.h"
#include "exchange/ZipArchive.h"
#include "exchange/uDBMgr.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

// dm is declared before out, so out's temporary folder would be removed first. Resetting dm here
// closes the module before that happens.
PackageFixture::~PackageFixture() { dm.reset(); }

SampleOptions PackageFixture::Sample(const QString& stage, unsigned seed)
{
    SampleOptions o = ProgramFolder::Small(stage);
    o.seed = seed;
    o.organisations = 3;
    o.attachments = -1;
    return o;
}

TDatabaseOpt& PackageFixture::Open(ProgramFolder& folder)
{
    // The old module goes before the paths switch, so it never runs against the newly activated
    // folder.
    dm.reset();
    folder.Activate();
    dm = std::make_unique<TDatabaseOpt>();
    dm->DataModuleCreate();
    return *dm;
}

void PackageFixture::ReceiveWhole(const QString& zipFile)
{
    // The snapshot is taken before the import and sealed after it, as an undo point for the
    // receive.
    TSnapshots snapshots = TSnapshots::OfProgram(dm->UniConn);
    const TSnapshotInfo taken = snapshots.Take("接收上报数据");
    TBizImport imp(*dm);
    // On a throw, ASSERT_NO_THROW returns from this void helper, so Receive and Seal are skipped.
    ASSERT_NO_THROW(imp.LoadZipFile(zipFile, ERecordKind::Projects));
    imp.Receive({"*"});
    snapshots.Seal(taken);
}

QStringList PackageFixture::Ids(const QString& sql)
{
    TQuery q(&dm->UniConn, sql);
    q.Open();
    QStringList ids;
    for (; !q.Eof(); q.Next())
        ids << q.Fields(0).AsString();
    return ids;
}

QStringList PackageFixture::QuotedIds(const QString& sql)
{
    QStringList quoted;
    for (const QString& id : Ids(sql))
        quoted << QuotedStr(id);
    return quoted;
}

int PackageFixture::Python(const QString& script, const QStringList& args, QString* out)
{
    QProcess p;
    p.start("/usr/bin/python3", QStringList{"-c", script} + args);
    // The wait is capped at 120 seconds. A nonzero exit records a failure with the script's
    // stderr, but the test goes on and the exit code is returned.
    p.waitForFinished(120000);
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitCode() != 0)
        ADD_FAILURE() << p.readAllStandardError().toStdString();
    return p.exitCode();
}

QList<ZipEntry> PackageFixture::Entries(const QString& zipFile)
{
    QString json;
    // The script prints one JSON array of [filename, flag_bits, compress_type] per entry, in
    // archive order. If it fails, the JSON is empty, the parsed array is empty and no entries are
    // returned.
    Python("import zipfile,sys,json\n"
           "z=zipfile.ZipFile(sys.argv[1])\n"
           "print(json.dumps([[i.filename,i.flag_bits,i.compress_type] for i in z.infolist()]))\n",
           {zipFile}, &json);
    QList<ZipEntry> entries;
    for (const auto& v : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonArray a = v.toArray();
        entries.append({a.at(0).toString(), a.at(1).toInt(), a.at(2).toInt()});
    }
    return entries;
}

QString PackageFixture::PackageDb(const QString& zipFile)
{
    TZipReader zip;
    zip.Open(zipFile);
    // The name is derived from a hash of the zip path, so different packages extract to different
    // files. A stale copy is removed first.
    const QString target = out.filePath(QString("pkg-%1.db").arg(qHash(zipFile)));
    QFile::remove(target);
    const qint64 db = zip.Locate("expData.db");
    zip.Extract(db, target, zip.EntrySize(db));
    return target;
}

qint64 PackageFixture::CountIn(const QString& dbFile, const QString& sql)
{
    SqliteDb db;
    db.Open(dbFile);
    TQuery q(&db, sql);
    q.Open();
    return q.Fields(0).AsInteger();
}

QStringList PackageFixture::IdsIn(const QString& dbFile, const QString& sql)
{
    SqliteDb db;
    db.Open(dbFile);
    TQuery q(&db, sql);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.Fields(0).AsString();
    // Sorting makes comparisons independent of the order the query returns rows in.
    out.sort();
    return out;
}

QList<QPair<QString, QString>> PackageFixture::Unpack(const QString& zipFile)
{
    const QString folder = out.filePath(QString("unpacked-%1").arg(qHash(zipFile)));
    // Any earlier unpack of the same package is wiped, and entries are written as e0, e1, … in
    // archive order.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QList<QPair<QString, QString>> entries;
    int i = 0;
    for (const ZipEntry& e : Entries(zipFile))
        entries.append({e.name, QString("%1/e%2").arg(folder).arg(i++)});
    QStringList args{zipFile};
    for (const auto& [name, file] : entries)
        args << name << file;
    Python("import zipfile,sys\n"
           "z=zipfile.ZipFile(sys.argv[1])\n"
           "a=sys.argv[2:]\n"
           "for i in range(0,len(a),2): open(a[i+1],'wb').write(z.read(a[i]))\n",
           args);
    return entries;
}

void PackageFixture::WriteZip(const QString& zipFile, const QList<QPair<QString, QString>>& entries)
{
    QStringList args{zipFile};
    for (const auto& [name, file] : entries)
        args << name << file;
    // Entries are written deflated and in list order, each under its entry name.
    Python("import zipfile,sys\n"
           "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
           "a=sys.argv[2:]\n"
           "for i in range(0,len(a),2): z.write(a[i+1],a[i])\n"
           "z.close()\n",
           args);
}

QString PackageFixture::MakeProjectPackage(unsigned seed, const QString& zipFile)
{
    ProgramFolder sender(Sample("lxps", seed));
    Open(sender);
    TBizExport(*dm).exportData(zipFile, QuotedIds("select XMID from tjl_xm"), {});
    // dm is closed here, before sender is destroyed at the end of the function.
    dm.reset();
    return zipFile;
}

PackageFixture::TUnitSwap PackageFixture::MakeUnitSwap(unsigned seed)
{
    TUnitSwap s;
    s.shared = std::make_unique<ProgramFolder>(Sample("lxps", seed));
    Open(*s.shared);
    const QStringList linked = Ids("select XMID from tjl_xmMapping where DWID in (select DWID from tjl_dw) order by XMID");
    EXPECT_GE(linked.size(), 2);
    // With fewer than two linked projects, the expectation has already failed and a partly filled
    // swap is returned.
    if (linked.size() < 2)
        return s;
    s.a = linked[0];
    s.b = linked[1];
    s.u = dm->GetFieldValue("tjl_xmMapping", "XMID = ?", "DWID", {s.a});
    // B is relinked to A's unit U, so A and B share it.
    EXPECT_NO_THROW(dm->RunSQLNoSel("update tjl_xmMapping set DWID = ? where XMID = ?", {s.u, s.b}));
    const QString licence = out.filePath("unit-u.pdf");
    {
        QFile f(licence);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 the quality certificate of the shared unit");
    }
    EXPECT_FALSE(dm->AttachFile(s.u, licence, "0201").isEmpty());
    s.uDocs = Ids(QString("select FileID from tjl_filesMapping where ID = %1 order by FileID").arg(QuotedStr(s.u)));
    EXPECT_FALSE(s.uDocs.isEmpty());
    s.fromShared = out.filePath("from-shared.zip");
    TBizExport(*dm).exportData(s.fromShared, {QuotedStr(s.a)}, {});
    // The module closes before the copy, so moved copies a database that is no longer open.
    dm.reset();

    s.moved = std::make_unique<ProgramFolder>(ProgramFolder::CopyOf{*s.shared});
    Open(*s.moved);
    s.v = "UNIT-OF-A-ALONE";
    // V: a copy of U under another id, linked by A alone.
    EXPECT_NO_THROW(dm->RunSQLNoSel("create temp table unit_v as select * from tjl_dw where DWID = ?", {s.u}));
    EXPECT_NO_THROW(dm->RunSQLNoSel("update temp.unit_v set DWID = ?, dwmc = dwmc || '（新址）'", {s.v}));
    EXPECT_NO_THROW(dm->RunSQLNoSel("insert into tjl_dw select * from temp.unit_v"));
    EXPECT_NO_THROW(dm->RunSQLNoSel("update tjl_xmMapping set DWID = ? where XMID = ?", {s.v, s.a}));
    const QString file = out.filePath("unit-v.pdf");
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 the licence of the unit on its own");
    }
    const QString vDoc = dm->AttachFile(s.v, file, "0201");
    EXPECT_FALSE(vDoc.isEmpty());
    // The store keeps a file at db/files/<first two characters>/<FileID>.pdf. For example, FileID
    // "ab9…" lands in db/files/ab/.
    s.vDocFile = s.moved->Path() + "db/files/" + vDoc.left(2) + "/" + vDoc + ".pdf";
    EXPECT_TRUE(QFile::exists(s.vDocFile));
    s.fromMoved = out.filePath("from-moved.zip");
    TBizExport(*dm).exportData(s.fromMoved, {QuotedStr(s.a)}, {});
    dm.reset();
    return s;
}

void PackageFixture::ExpectUnitSwapReceived(const TUnitSwap& s, bool intoShared)
{
    // intoShared means shared received moved's package, so A should link V. Otherwise moved
    // received shared's package, and A should link U.
    const ProgramFolder& here = intoShared ? *s.shared : *s.moved;
    const QString db = here.DbFile();
    const QString unitOfA = intoShared ? s.v : s.u;
    EXPECT_EQ(IdsIn(db, QString("select XMID || '>' || DWID from tjl_xmMapping where XMID in ('%1', '%2')").arg(s.a, s.b)),
              QStringList({s.a + ">" + unitOfA, s.b + ">" + s.u}));
    EXPECT_EQ(CountIn(db, QString("select count(*) from tjl_dw where DWID = '%1'").arg(s.u)), 1) << "B still links U";
    EXPECT_EQ(IdsIn(db, QString("select FileID from tjl_filesMapping where ID = '%1'").arg(s.u)), s.uDocs);
    // FileID || fext gives each document's file name, which is then looked for under its
    // two-character folder.
    for (const QString& name : IdsIn(db, QString("select FileID || fext from tjl_files where FileID in (select FileID from tjl_filesMapping "
                                                 "where ID = '%1')")
                                             .arg(s.u)))
        EXPECT_TRUE(QFile::exists(here.Path() + "db/files/" + name.left(2) + "/" + name)) << name.toStdString();
    EXPECT_EQ(CountIn(db, QString("select count(*) from tjl_dw where DWID = '%1'").arg(s.v)), intoShared ? 1 : 0);
    EXPECT_EQ(CountIn(db, QString("select count(*) from tjl_filesMapping where ID = '%1'").arg(s.v)), intoShared ? 1 : 0);
    if (!intoShared) {
        EXPECT_FALSE(QFile::exists(s.vDocFile)) << "V had no other project: it went with its document";
    }
}

QString PackageFixture::Crafted(const QString& zipFile, const QString& name, const QString& sql, const QList<QPair<QString, QByteArray>>& documents)
{
    auto files = Unpack(zipFile);
    // The package database is taken to be the last entry. Documents are inserted before it below,
    // so it stays last.
    const QString db = files.last().second;
    // The caller's SQL runs first, and then the manifest table is dropped.
    EXPECT_EQ(Python("import sqlite3,sys\n"
                     "c=sqlite3.connect(sys.argv[1])\n"
                     "c.executescript(sys.argv[2])\n"
                     "c.execute('drop table if exists kelvara_manifest')\n"
                     "c.commit()\n"
                     "c.close()\n",
                     {db, sql}),
              0);
    int n = 0;
    for (const auto& [entry, content] : documents) {
        // Document files are named "<name>-document-1", "-2", and so on.
        const QString file = out.filePath(QString("%1-document-%2").arg(name).arg(++n));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        files.insert(files.size() - 1, {entry, file});
    }
    const QString crafted = out.filePath(name);
    WriteZip(crafted, files);
    return crafted;
}
