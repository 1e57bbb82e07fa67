#include "PackageFixture.h"

#include "db/Query.h"
#include "exchange/ZipArchive.h"
#include "exchange/uDBMgr.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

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
    dm.reset();
    folder.Activate();
    dm = std::make_unique<TDatabaseOpt>();
    dm->DataModuleCreate();
    return *dm;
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
    out.sort();
    return out;
}

QList<QPair<QString, QString>> PackageFixture::Unpack(const QString& zipFile)
{
    const QString folder = out.filePath(QString("unpacked-%1").arg(qHash(zipFile)));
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
    TBizExport().exportData(zipFile, QuotedIds("select XMID from tjl_xm"), {});
    dm.reset();
    return zipFile;
}

QString PackageFixture::Crafted(const QString& zipFile, const QString& name, const QString& sql, const QList<QPair<QString, QByteArray>>& documents)
{
    auto files = Unpack(zipFile);
    const QString db = files.last().second;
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
