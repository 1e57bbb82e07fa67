#include "uDBMgr.h"

#include "app/uSysEnv.h"
#include "db/AttachStore.h"
#include "db/RecordKinds.h"
#include "db/dbOpt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

namespace {
QString Joined(const QStringList& ids) { return ids.join(QLatin1Char(',')); }

QString QuotedIdent(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QStringList Column(TQuery& q)
{
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << q.Fields(0).AsString();
    return out;
}

QStringList TableColumns(SqliteDb& db, const QString& schema, const QString& table)
{
    TQuery q(&db);
    q.SetSQL(QStringLiteral("select name from pragma_table_info(?, ?)"), {table, schema});
    q.Open();
    return Column(q);
}

bool HasTable(SqliteDb& db, const QString& table)
{
    TQuery q(&db);
    q.SetSQL(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ? collate nocase"), {table});
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

} // namespace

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
    if (!QFile::copy(aDBFile, FCopyFile) ||
        !Db().RunSQLNoSel(QStringLiteral("attach ? AS cling"), {FCopyFile})) {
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
    TQuery q = Db().RunSQL(
        QStringLiteral("select name from cling.sqlite_master where type = 'table' and name like ?"), {pattern});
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
        TZipWriter zip(part);
        for (const QString& line : files) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            zip.AddFile(line.left(eq), line.mid(eq + 1));
        }
        zip.AddFile(QStringLiteral("expData.db"), copy);
        zip.Close();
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

// ---------------------------------------------------------------- TBizImport

TBizImport::TBizImport() = default;

TBizImport::~TBizImport() { FZip.Close(); }

bool TBizImport::Fail(const QString& message)
{
    m_lastError = message;
    FAttDBFile.clear();
    UnAttachDB();
    return false;
}

TBizImport::ListSpec TBizImport::ListOf(const QString& aDataType)
{
    const TRecordKind& k = RecordKindOf(aDataType);
    return {k.listSql, k.listIdField, k.field1, k.title1, k.field2, k.title2};
}

void TBizImport::GetBizTables(const QString& aDataType)
{
    FBizTables = RecordKindOf(aDataType).mergeTables;
    FBizTables << "tjl_files" << "tjl_filesMapping";
}

bool TBizImport::LoadZipFile(const QString& aZipFile, const QString& aDataType)
{
    m_lastError.clear();
    if (!QFileInfo(aZipFile).isFile())
        return Fail(QStringLiteral("文件不存在：%1").arg(aZipFile));
    QString dbPath;
    try {
        FZip.Open(aZipFile);
        const qint64 idx = FZip.Locate(QStringLiteral("expData.db"));
        if (idx < 0) {
            FZip.Close();
            return Fail(QStringLiteral("所选文件中没有 expData.db，不是有效的上报数据：%1").arg(aZipFile));
        }
        m_unpacked = std::make_unique<QTemporaryDir>();
        if (!m_unpacked->isValid())
            return Fail(QStringLiteral("无法创建临时目录"));
        dbPath = m_unpacked->filePath(QStringLiteral("expData.db"));
        if (QStorageInfo(m_unpacked->path()).bytesAvailable() < FZip.EntrySize(idx))
            return Fail(QStringLiteral("磁盘空间不足，无法解开上报数据"));
        FZip.Extract(idx, dbPath);
    } catch (const EZipError& e) {
        FZip.Close();
        return Fail(e.Message());
    }
    FzipFlag = true;
    if (!QFileInfo::exists(dbPath))
        return Fail(QStringLiteral("无法解开上报数据"));
    m_dataType = aDataType;
    const QString mainTable = RecordKindOf(aDataType).mainTable;
    try {
        SqliteDb probe;
        probe.Open(dbPath, false, true);
        for (const QString& t : {mainTable, QStringLiteral("tjl_files"), QStringLiteral("tjl_filesMapping")})
            if (!HasTable(probe, t))
                return Fail(QStringLiteral("上报数据中没有表 %1，与当前阶段的数据不符").arg(t));
    } catch (const EDatabaseError&) {
        return Fail(QStringLiteral("上报数据中的 expData.db 不是有效的数据库文件"));
    }
    if (AttachDBFile(dbPath).isEmpty())
        return Fail(QStringLiteral("无法打开上报数据库"));
    FAttDBFile = dbPath;
    GetBizTables(aDataType);
    return true;
}

bool TBizImport::LoadDBFile(const QString& aDBFile, const QString& aDataType)
{
    m_lastError.clear();
    if (!QFileInfo(aDBFile).isFile())
        return Fail(QStringLiteral("文件不存在：%1").arg(aDBFile));
    FZip.Close();
    FzipFlag = false;
    m_dataType = aDataType;
    try {
        SqliteDb probe;
        probe.Open(aDBFile, false, true);
        for (const QString& t : {RecordKindOf(aDataType).mainTable, QStringLiteral("tjl_files"), QStringLiteral("tjl_filesMapping")})
            if (!HasTable(probe, t))
                return Fail(QStringLiteral("所选数据库中没有表 %1，与当前阶段的数据不符").arg(t));
    } catch (const EDatabaseError&) {
        return Fail(QStringLiteral("所选文件不是有效的数据库文件：%1").arg(aDBFile));
    }
    if (AttachDBFile(aDBFile).isEmpty())
        return Fail(QStringLiteral("无法打开所选数据库"));
    FAttDBFile = aDBFile;
    GetBizTables(aDataType);
    return true;
}

void TBizImport::DeleteUnselected(const QStringList& unselected)
{
    if (unselected.isEmpty() || !Loaded())
        return;
    const TRecordKind& kind = RecordKindOf(m_dataType);
    const QString ids = Joined(unselected);
    Db().RunSQLNoSel(QStringLiteral("delete from cling.%1 where %2 in ( %3 ) ").arg(kind.mainTable, kind.keyField, ids));
    for (const QString& t : kind.childTables)
        Db().RunSQLNoSel(QStringLiteral("delete from cling.%1 where sbdwzzdcbId in ( %2 ) ").arg(t, ids));
    for (const QString& s : kind.pruneShared)
        Db().RunSQLNoSel(s);
}

void TBizImport::CheckIncoming()
{
    if (!Loaded())
        throw EPackageError(QStringLiteral("没有打开上报数据"));
    SqliteDb& conn = Db().UniConn;
    for (const QString& table : std::as_const(FBizTables)) {
        const QStringList live = TableColumns(conn, QStringLiteral("main"), table);
        if (live.isEmpty())
            continue; // the local database has no such table: nothing to merge into
        const QStringList incoming = TableColumns(conn, QStringLiteral("cling"), table);
        if (incoming.isEmpty())
            throw EPackageError(QStringLiteral("上报数据缺少表 %1，无法导入").arg(table));
        for (const QString& c : live)
            if (!incoming.contains(c, Qt::CaseInsensitive))
                throw EPackageError(QStringLiteral("上报数据的表 %1 缺少字段 %2，无法导入").arg(table, c));
    }
    TQuery q(&conn, QStringLiteral("select FileID, fext from cling.tjl_files"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString id = q.Fields(0).AsString(), ext = q.Fields(1).AsString();
        if (!AttachStore::IsSafeName(id, ext))
            throw EPackageError(QStringLiteral("上报数据中的附件编号或扩展名不合法（%1%2），已拒绝导入").arg(id.left(80), ext.left(20)));
    }
}

void TBizImport::DeleteOwnerDocuments(const QString& ownerId)
{
    SqliteDb& conn = Db().UniConn;
    TQuery q(&conn);
    q.SetSQL(QStringLiteral("select FileID, fext from tjl_files where FileID in (select FileID from tjl_filesMapping where ID = ?)"), {ownerId});
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString path = AttachStore::FilePathOrEmpty(GetAttachRootPath(), q.Fields(0).AsString(), q.Fields(1).AsString());
        if (!path.isEmpty())
            m_deferredDeletes << path;
    }
    conn.Exec(QStringLiteral("delete from tjl_files where FileID in (select FileID from tjl_filesMapping where ID = ?)"), {ownerId});
    conn.Exec(QStringLiteral("delete from tjl_filesMapping where ID = ?"), {ownerId});
}

void TBizImport::PruneIncomingFiles(const QString& ownerSet)
{
    SqliteDb& conn = Db().UniConn;
    conn.Exec(QStringLiteral("delete from cling.tjl_files where fileid not in(select fileid from cling.tjl_filesMapping where id in(%1));").arg(ownerSet));
    conn.Exec(QStringLiteral("delete from cling.tjl_filesMapping where id not in(%1);").arg(ownerSet));
}

void TBizImport::CleanSimple(const QString& table, const QStringList& selected)
{
    SqliteDb& conn = Db().UniConn;
    const QString ids = Joined(selected);
    TQuery q(&conn, QStringLiteral("select ID from %1 where id in ( %2 )").arg(table, ids));
    q.Open();
    QStringList dup;
    for (const QString& id : Column(q)) {
        dup << QuotedStr(id);
        DeleteOwnerDocuments(id);
    }
    if (!dup.isEmpty())
        conn.Exec(QStringLiteral("delete from %1 where id in ( %2 )").arg(table, Joined(dup)));
    PruneIncomingFiles(ids);
}

void TBizImport::CleanDuplicatedDataToML(const QStringList& selected) { CleanSimple(QStringLiteral("sysgl_zjps_mljbxx"), selected); }
void TBizImport::CleanDuplicatedDataToTGXM(const QStringList& selected) { CleanSimple(QStringLiteral("sysgl_jhys_tgxmjbxx"), selected); }
void TBizImport::CleanDuplicatedDataToMLCY(const QStringList& selected) { CleanSimple(QStringLiteral("sysgl_sbdwxx_xmzcy"), selected); }

void TBizImport::CleanDuplicatedDataToSBDW(const QStringList& selected)
{
    SqliteDb& conn = Db().UniConn;
    const QString ids = Joined(selected);
    const QStringList tables = {"sysgl_sbdwxx_sbdwzzdcb", "sysgl_sbdwxx_yyzz", "sysgl_sbdwxx_bmzzzs",
                                "sysgl_sbdwxx_zltxrzzs", "sysgl_sbdwxx_cwsjbb"};
    QStringList dup;
    for (const QString& t : tables) {
        const QString key = t == tables.first() ? QStringLiteral("id") : QStringLiteral("sbdwzzdcbId");
        TQuery q(&conn, QStringLiteral("select ID from %1 where %2 in ( %3 )").arg(t, key, ids));
        q.Open();
        for (const QString& id : Column(q)) {
            dup << QuotedStr(id);
            DeleteOwnerDocuments(id);
        }
    }
    PruneIncomingFiles(RecordKindOf(QStringLiteral("dtSBDW")).DocOwnersOf(ids, QStringLiteral("cling.")));
    if (!dup.isEmpty())
        for (const QString& t : tables)
            conn.Exec(QStringLiteral("delete from %1 where id in ( %2 )").arg(t, Joined(dup)));
}

void TBizImport::CleanDuplicatedData(const QStringList& selected)
{
    SqliteDb& conn = Db().UniConn;
    const QString ids = Joined(selected);
    TQuery q(&conn, QStringLiteral("select XMID from tjl_xm where xmid in ( %1 )").arg(ids));
    q.Open();
    QStringList dup;
    for (const QString& id : Column(q)) {
        dup << QuotedStr(id);
        DeleteOwnerDocuments(id);
    }
    if (dup.isEmpty())
        return;
    TQuery units(&conn, QStringLiteral("Select dwid from tjl_xmMapping where xmid in ( %1 )").arg(Joined(dup)));
    units.Open();
    QStringList unitIds;
    for (const QString& id : Column(units)) {
        unitIds << QuotedStr(id);
        DeleteOwnerDocuments(id);
    }
    conn.Exec(QStringLiteral("delete from tjl_xm where xmid in ( %1 )").arg(Joined(dup)));
    PruneIncomingFiles(QStringLiteral("select xmid from cling.tjl_xm where xmid in(%1) union select dwid from cling.tjl_dw "
                                      "where dwid in (select dwid from cling.tjl_xmMapping where xmid in(%1))")
                           .arg(ids));
    if (!unitIds.isEmpty())
        conn.Exec(QStringLiteral("delete from tjl_dw where dwid in ( %1 )").arg(Joined(unitIds)));
}

void TBizImport::CleanByType(const QStringList& selected)
{
    const TRecordKind& kind = RecordKindOf(m_dataType);
    switch (kind.duplicates) {
    case TDuplicateCleaning::Projects:
        CleanDuplicatedData(selected);
        break;
    case TDuplicateCleaning::Units:
        CleanDuplicatedDataToSBDW(selected);
        break;
    case TDuplicateCleaning::Simple:
        CleanSimple(kind.mainTable, selected);
        break;
    }
}

int TBizImport::StageAttachments(const QString& stagingDir, QStringList& placed)
{
    SqliteDb& conn = Db().UniConn;
    TQuery q(&conn, QStringLiteral("select FileID, fext from cling.tjl_files"));
    q.Open();
    const QString filesFolder = QFileInfo(FAttDBFile).absolutePath() + QStringLiteral("/files/");
    QStringList missing;
    struct Source {
        QString id, fext;
        qint64 entry;
        QString file;
    };
    QVector<Source> sources;
    qint64 needed = 0;
    for (; !q.Eof(); q.Next()) {
        const QString id = q.Fields(0).AsString(), fext = q.Fields(1).AsString();
        if (FzipFlag) {
            const qint64 entry = FZip.Locate(AttachStore::EntryName(id, fext));
            if (entry < 0) {
                missing << QuotedStr(id);
                continue;
            }
            sources.append({id, fext, entry, QString()});
            needed += FZip.EntrySize(entry);
        } else {
            const QString file = AttachStore::FilePath(filesFolder, id, fext);
            if (!QFileInfo(file).isFile()) {
                missing << QuotedStr(id);
                continue;
            }
            sources.append({id, fext, -1, file});
            needed += QFileInfo(file).size();
        }
    }
    if (QStorageInfo(stagingDir).bytesAvailable() < needed)
        throw EPackageError(QStringLiteral("磁盘空间不足：附件共需 %1 MB").arg(needed >> 20));
    for (const Source& s : sources) {
        const QString staged = AttachStore::FilePath(stagingDir, s.id, s.fext);
        QDir().mkpath(QFileInfo(staged).path());
        if (FzipFlag)
            FZip.Extract(s.entry, staged);
        else if (!QFile::copy(s.file, staged))
            throw EPackageError(QStringLiteral("无法复制附件 %1").arg(s.file));
        placed << staged + QLatin1Char('\n') + AttachStore::FilePath(GetAttachRootPath(), s.id, s.fext);
    }
    // Documents the package names but does not carry are left out, mappings included.
    if (!missing.isEmpty()) {
        conn.Exec(QStringLiteral("delete from cling.tjl_files where FileID in (%1)").arg(Joined(missing)));
        conn.Exec(QStringLiteral("delete from cling.tjl_filesMapping where FileID in (%1)").arg(Joined(missing)));
    }
    return int(missing.size());
}

void TBizImport::MergeTables()
{
    SqliteDb& conn = Db().UniConn;
    for (const QString& table : std::as_const(FBizTables)) {
        QStringList cols = TableColumns(conn, QStringLiteral("main"), table);
        if (cols.isEmpty())
            continue;
        for (QString& c : cols)
            c = QuotedIdent(c);
        if (table == QLatin1String("tjl_files")) {
            // The stored content column keeps the live value (empty in a new row).
            QStringList data;
            for (const QString& c : cols)
                if (c.compare(QStringLiteral("\"nr\""), Qt::CaseInsensitive) != 0)
                    data << c;
            const QString list = data.join(QLatin1Char(','));
            conn.Exec(QStringLiteral("update main.tjl_files set (%1) = (select %1 from cling.tjl_files i where i.FileID = "
                                     "tjl_files.FileID) where FileID in (select FileID from cling.tjl_files)")
                          .arg(list));
            conn.Exec(QStringLiteral("insert into main.tjl_files (%1) select %1 from cling.tjl_files where FileID not in "
                                     "(select FileID from main.tjl_files)")
                          .arg(list));
            continue;
        }
        const QString list = cols.join(QLatin1Char(','));
        conn.Exec(QStringLiteral("replace into main.%1 (%2) select %2 from cling.%1").arg(table, list));
    }
}

int TBizImport::Receive(const QStringList& selected)
{
    if (selected.isEmpty())
        return 0;
    CheckIncoming();
    // Incoming documents wait beside the store (same disk) until the data is in.
    QTemporaryDir staging(GetAppPath() + QStringLiteral("db/.incoming-XXXXXX"));
    if (!staging.isValid())
        throw EPackageError(QStringLiteral("无法创建临时目录：%1").arg(staging.errorString()));
    m_deferredDeletes.clear();
    QStringList placed;
    int missing = 0;
    try {
        Transaction tr(Db().UniConn);
        CleanByType(selected);
        missing = StageAttachments(staging.path(), placed);
        MergeTables();
        tr.Commit();
    } catch (const EDatabaseError& e) {
        m_deferredDeletes.clear();
        throw EPackageError(QStringLiteral("接收上报数据失败，本地数据未作任何改动：%1").arg(e.Message()));
    } catch (const EZipError& e) {
        m_deferredDeletes.clear();
        throw EPackageError(QStringLiteral("接收上报数据失败，本地数据未作任何改动：%1").arg(e.Message()));
    } catch (const EPackageError& e) {
        m_deferredDeletes.clear();
        throw EPackageError(QStringLiteral("接收上报数据失败，本地数据未作任何改动：%1").arg(e.Message()));
    }
    // The data is in: put the documents in place, then remove the replaced ones.
    QSet<QString> targets;
    QStringList failed;
    for (const QString& p : std::as_const(placed)) {
        const QString staged = p.section(QLatin1Char('\n'), 0, 0);
        const QString target = p.section(QLatin1Char('\n'), 1, 1);
        targets.insert(target);
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        if (!QFile::rename(staged, target) && !QFile::copy(staged, target))
            failed << target;
    }
    for (const QString& old : std::as_const(m_deferredDeletes))
        if (!targets.contains(old))
            QFile::remove(old);
    m_deferredDeletes.clear();
    if (!failed.isEmpty())
        throw EPackageError(QStringLiteral("数据已导入，但以下附件无法放入附件目录：\n%1").arg(failed.join(QLatin1Char('\n'))));
    return missing;
}

int TBizImport::mergeAllData()
{
    // Everything the review did is already in the incoming copy: the whole of it goes in.
    TQuery q = Db().RunSQL(ListOf(m_dataType).sql);
    QStringList all;
    const int f = q.FieldIndex(ListOf(m_dataType).idField);
    for (q.First(); f >= 0 && !q.Eof(); q.Next())
        all << QuotedStr(q.Fields(f).AsString());
    q.Close();
    return Receive(all);
}
