#include "uDBMgr.h"

#include "PackageSql.h"
#include "app/Progress.h"
#include "app/uSysEnv.h"
#include "db/AttachStore.h"
#include "db/RecordKinds.h"
#include "db/dbOpt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

using namespace PackageSql;

// ---------------------------------------------------------------- TBizDB

TBizDB::TBizDB() = default;

TBizDB::~TBizDB()
{
    UnAttachDB();
    if (!FCopyFile.isEmpty())
        QFile::remove(FCopyFile);
}

TDatabaseOpt& TBizDB::Db() const
{
    if (!DatabaseOpt)
        throw EPackageError(QStringLiteral("数据模块未创建"));
    return *DatabaseOpt;
}

QString TBizDB::GetDBFile() const { return GetDBFullName(); }

QString TBizDB::AttachDBFile(const QString& aDBFile)
{
    UnAttachDB();
    if (!FCopyFile.isEmpty())
        QFile::remove(FCopyFile);
    FCopyFile = GetARandomFile();
    if (FCopyFile.isEmpty())
        return {};
    QFile::remove(FCopyFile);
    if (!QFile::copy(aDBFile, FCopyFile) || !Db().RunSQLNoSel(QStringLiteral("attach ? AS cling"), {FCopyFile})) {
        QFile::remove(FCopyFile);
        FCopyFile.clear();
        FAttDB.clear();
        return {};
    }
    QFile::setPermissions(FCopyFile, QFile::ReadOwner | QFile::WriteOwner);
    FAttDB = QStringLiteral("cling");
    return FCopyFile;
}

void TBizDB::UnAttachDB()
{
    if (FAttDB.isEmpty() || !DatabaseOpt)
        return;
    DatabaseOpt->RunSQLNoSel(QStringLiteral("detach cling"));
    FAttDB.clear();
}

QString TBizDB::GetBizFieldsName(const QString& aTbl_Name) const
{
    TQuery q = Db().RunSQL(QStringLiteral("select * from %1 where 1>2").arg(aTbl_Name));
    QStringList names;
    for (const auto& d : q.FieldDefs())
        names << d.name;
    q.Close();
    return names.join(QLatin1Char(','));
}

// ---------------------------------------------------------------- TBizExport

void TBizExport::Compress()
{
    if (!FAttDB.isEmpty())
        Db().CompressDB(FAttDB);
}

void TBizExport::DropTablesLike(const QString& pattern)
{
    TQuery q = Db().RunSQL(QStringLiteral("select name from cling.sqlite_master where type = 'table' and name like ?"), {pattern});
    if (!q.Active())
        throw EPackageError(QStringLiteral("无法读取数据库副本的表清单"));
    QStringList script;
    for (const QString& name : Column(q))
        script << QStringLiteral("drop table cling.%1;").arg(QuotedIdent(name));
    q.Close();
    Db().RunSQLs(script);
}

void TBizExport::DelDicTbm() { DropTablesLike(QStringLiteral("tbm_%")); }
void TBizExport::DelDwDicSbdwxx() { DropTablesLike(QStringLiteral("sbdwxx_%")); }

void TBizExport::Export(const QString& dataType, const QString& aFileName, const QStringList& expProjs)
{
    if (expProjs.isEmpty())
        return;
    const TRecordKind& kind = RecordKindOf(dataType);
    const QString copy = AttachDBFile(GetDBFile());
    if (copy.isEmpty())
        return;
    TDatabaseOpt& db = Db();
    DelDicTbm();
    if (kind.dropUnitDictionaries)
        DelDwDicSbdwxx();
    QStringList script;
    for (const QString& t : kind.dropTables)
        script << QStringLiteral("drop table if exists cling.%1;").arg(QuotedIdent(t));
    script << QStringLiteral("drop table if exists cling.kelvara_pending_files;");
    // The copy keeps exactly the chosen records: what the user did not tick, or
    // could not see, stays home.
    const QString ids = Joined(expProjs);
    script << QStringLiteral("delete from cling.%1 where %2 not in (%3);").arg(kind.mainTable, kind.keyField, ids);
    for (const QString& t : kind.childTables)
        script << QStringLiteral("delete from cling.%1 where sbdwzzdcbId not in (%2);").arg(t, ids);
    for (const QString& s : kind.pruneShared)
        script << s + QLatin1Char(';');
    const QString owners = kind.DocOwnersOf(ids, QStringLiteral("cling."));
    script << QStringLiteral("delete from cling.tjl_filesMapping where id not in(%1);").arg(owners)
           << QStringLiteral("delete from cling.tjl_files where fileid not in(select fileid from cling.tjl_filesMapping);");
    db.RunSQLs(script);
    // The package carries the store files of exactly the document rows it keeps.
    QStringList files;
    {
        TQuery q = db.RunSQL(QStringLiteral("select FileID, fext from cling.tjl_files"));
        if (!q.Active())
            throw EPackageError(QStringLiteral("无法读取数据库副本的附件清单"));
        QSet<QString> entries;
        for (q.First(); !q.Eof(); q.Next()) {
            const QString id = q.Fields(0).AsString(), fext = q.Fields(1).AsString();
            const QString path = AttachStore::FilePathOrEmpty(GetAttachRootPath(), id, fext);
            const QString entry = AttachStore::EntryName(id, fext);
            if (!path.isEmpty() && QFileInfo(path).isFile() && !entries.contains(entry.toLower())) {
                entries.insert(entry.toLower());
                files << entry + QLatin1Char('=') + path;
            }
        }
    }
    Compress();
    UnAttachDB();

    // Written beside the target first, so that a failure never leaves half a
    // package under the chosen name and an earlier package is replaced whole.
    const QString part = aFileName + QStringLiteral(".part");
    try {
        // The user may stop until the package is renamed into place; nothing stays then.
        const TCancellable cancellable;
        TZipWriter zip(part);
        QStringList entries;
        for (const QString& line : files) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            entries << line.left(eq);
            zip.AddFile(entries.last(), line.mid(eq + 1));
        }
        zip.WriteQueued([](int done, int total) {
            TProgress::Report(QStringLiteral("制作上报数据"), done, total);
            TProgress::ThrowIfCancelled();
        });
        // The documents' hashes were taken while they were compressed; the
        // database that lists them goes last.
        WriteManifest(copy, zip, entries);
        zip.AddFile(QStringLiteral("expData.db"), copy);
        zip.Close();
        TProgress::ThrowIfCancelled();
    } catch (const EOperationCancelled&) {
        QFile::remove(part);
        QFile::remove(copy);
        FCopyFile.clear();
        throw EPackageCancelled(QStringLiteral("已取消制作上报数据，没有写出任何文件。"));
    } catch (const EDatabaseError& e) {
        QFile::remove(part);
        QFile::remove(copy);
        FCopyFile.clear();
        throw EPackageError(e.Message());
    } catch (const EZipError& e) {
        QFile::remove(part);
        QFile::remove(copy);
        FCopyFile.clear();
        throw EPackageError(e.Message());
    }
    QFile::remove(copy);
    FCopyFile.clear();
    if (QFileInfo::exists(aFileName) && !QFile::remove(aFileName)) {
        QFile::remove(part);
        throw EPackageError(QStringLiteral("无法替换文件 %1（文件可能正在使用）").arg(aFileName));
    }
    if (!QFile::rename(part, aFileName)) {
        QFile::remove(part);
        throw EPackageError(QStringLiteral("无法写入文件 %1").arg(aFileName));
    }
}

void TBizExport::WriteManifest(const QString& dbFile, const TZipWriter& zip, const QStringList& entries)
{
    SqliteDb db;
    db.Open(dbFile);
    Transaction tr(db);
    db.Exec(QStringLiteral("create table %1 (entry text primary key, size integer not null, sha256 text not null)").arg(PackageSql::kManifestTable));
    Statement add(db, QStringLiteral("insert into %1 (entry, size, sha256) values (?, ?, ?)").arg(PackageSql::kManifestTable));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        add.Bind({entries.at(i), zip.WrittenSize(i), QString::fromLatin1(zip.Sha256(i).toHex())});
        add.Step();
        add.Reset();
    }
    tr.Commit();
}

void TBizExport::exportData(const QString& aFileName, const QStringList& expProjs, const QStringList&)
{
    Export(QStringLiteral("dtLXXM"), aFileName, expProjs);
}

void TBizExport::exportMlxmData(const QString& aFileName, const QStringList& expProjs, const QStringList&)
{
    Export(QStringLiteral("dtML"), aFileName, expProjs);
}

void TBizExport::exportTgxmData(const QString& aFileName, const QStringList& expProjs, const QStringList&)
{
    Export(QStringLiteral("dtTGXM"), aFileName, expProjs);
}

void TBizExport::exportSbdwData(const QString& aFileName, const QStringList& expProjs, const QStringList&)
{
    Export(QStringLiteral("dtSBDW"), aFileName, expProjs);
}

void TBizExport::exportXmcyData(const QString& aFileName, const QStringList& expProjs, const QStringList&)
{
    Export(QStringLiteral("dtMLCY"), aFileName, expProjs);
}
