// Receiving a submission package: loading and checking the incoming database,
// pruning it to the ticked records, cleaning local duplicates and merging, with the
// documents put in place around the commit by the receive journal.

#include "uDBMgr.h"

#include "PackageSql.h"
#include "SealedPackage.h"
#include "app/FolderLock.h"
#include "app/Progress.h"
#include "app/VisibleText.h"
#include "app/uSysEnv.h"
#include "db/AttachStore.h"
#include "db/DatabaseErrorText.h"
#include "db/DocumentNames.h"
#include "db/IdentifierFindings.h"
#include "db/ProgramColumns.h"
#include "db/ReceiveJournal.h"
#include "db/RecordKinds.h"
#include "db/SearchIndex.h"
#include "db/dbOpt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <optional>
#include <vector>

using namespace PackageSql;

namespace {
constexpr qint64 kMaxDocument = qint64(200) << 20; // the attachment limit of the editors
constexpr qint64 kDiskMargin = qint64(64) << 20;   // kept free beside what a receive writes
const QString kFailed = QStringLiteral("接收上报数据失败，本地数据未作任何改动：");

quint32 BigEndian32(const QByteArray& b, int at)
{
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) | (quint32(uchar(b[at + 2])) << 8) | quint32(uchar(b[at + 3]));
}

// The size a database file's header says it has, 0 when the header does not say;
// -1 when the bytes are no database header at all.
qint64 HeaderSize(const QByteArray& head)
{
    if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return -1;
    qint64 pageSize = (quint32(uchar(head[16])) << 8) | quint32(uchar(head[17]));
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = BigEndian32(head, 28);
    // The page count is valid only when the change counter matches "version valid for".
    if (pages == 0 || BigEndian32(head, 24) != BigEndian32(head, 92))
        return 0;
    return pageSize * pages;
}

void Exec(SqliteDb& db, const QString& sql, const QVariantList& params = {}) { db.Exec(sql, params); }

qint64 CountOf(SqliteDb& db, const QString& sql)
{
    TQuery q(&db, sql);
    q.Open();
    return q.Fields(0).AsInteger();
}

// Whether the table has an index whose first column is the column.
bool HasIndexOn(SqliteDb& db, const QString& schema, const QString& table, const QString& column)
{
    QStringList indexes;
    {
        Statement list(db, QStringLiteral("pragma %1.index_list(%2)").arg(schema, QuotedIdent(table)));
        while (list.Step())
            indexes << list.Text(1);
    }
    for (const QString& index : std::as_const(indexes)) {
        Statement info(db, QStringLiteral("pragma %1.index_info(%2)").arg(schema, QuotedIdent(index)));
        while (info.Step())
            if (info.Value(0).toInt() == 0 && info.Text(2).compare(column, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// Looks documents up in the package's integrity manifest where it lies, in the
// incoming copy, so that none of its rows is held in memory (a package may list
// hundreds of thousands): the exact name, else the one listed name that differs
// only in letter case (two that differ only so are two documents, each found by
// its own name). Lives only while no transaction on the copy ends.
class TManifestLookup {
public:
    explicit TManifestLookup(SqliteDb& db)
        : m_db(db), m_exact(db, QStringLiteral("select size, sha256 from cling.%1 where entry = ?").arg(PackageSql::kManifestTable))
    {
    }

    // The listed size and SHA-256 (hex) of the entry.
    std::optional<QPair<qint64, QString>> Find(const QString& entry)
    {
        if (auto listed = Exact(entry))
            return listed;
        if (!m_alike) {
            IndexLowerCase();
            m_alike.emplace(m_db, QStringLiteral("select entry from temp.kelvara_manifest_lower where lower = ? limit 2"));
        }
        QStringList alike;
        m_alike->Bind({entry.toLower()});
        while (m_alike->Step())
            alike << m_alike->Text(0);
        m_alike->Reset();
        return alike.size() == 1 ? Exact(alike.first()) : std::nullopt;
    }

private:
    std::optional<QPair<qint64, QString>> Exact(const QString& entry)
    {
        std::optional<QPair<qint64, QString>> listed;
        m_exact.Bind({entry});
        while (m_exact.Step()) // a name listed twice counts as its last row
            listed = qMakePair(m_exact.Value(0).toLongLong(), m_exact.Text(1));
        m_exact.Reset();
        return listed;
    }

    // The listed names by their lower case, in a table of this connection's own,
    // written only when a name was not found as it is.
    void IndexLowerCase()
    {
        m_db.Exec(QStringLiteral("savepoint kelvara_manifest_lower"));
        try {
            m_db.Exec(QStringLiteral("drop table if exists temp.kelvara_manifest_lower"));
            m_db.Exec(QStringLiteral("create temp table kelvara_manifest_lower (lower text, entry text)"));
            Statement all(m_db, QStringLiteral("select entry from cling.%1").arg(PackageSql::kManifestTable));
            Statement add(m_db, QStringLiteral("insert into temp.kelvara_manifest_lower (lower, entry) values (?, ?)"));
            while (all.Step()) {
                const QString name = all.Text(0);
                add.Bind({name.toLower(), name});
                add.Step();
                add.Reset();
            }
            m_db.Exec(QStringLiteral("create index temp.kelvara_manifest_lower_i on kelvara_manifest_lower (lower)"));
        } catch (...) {
            m_db.Exec(QStringLiteral("rollback to kelvara_manifest_lower"));
            m_db.Exec(QStringLiteral("release kelvara_manifest_lower"));
            throw;
        }
        m_db.Exec(QStringLiteral("release kelvara_manifest_lower"));
    }

    SqliteDb& m_db;
    Statement m_exact;
    std::optional<Statement> m_alike;
};

// The local undertaking units that a receive of the local projects in `dups` (a
// sub-select) removes with their documents: those the package brings again (the
// incoming unit replaces the local one whole), and those of the replaced projects
// that no local project links once the incoming links are in. A unit that a
// project outside the package still links stays, documents and all.
QString ReplacedUnits(const QString& dups)
{
    return QStringLiteral(
               "select DWID from main.tjl_dw where DWID in (select DWID from cling.tjl_dw) union "
               "select m.DWID from main.tjl_xmMapping m where m.DWID is not null and m.XMID in (%1) and "
               "not exists (select 1 from main.tjl_xmMapping o where o.DWID = m.DWID and exists (select 1 from main.tjl_xm p where p.XMID = o.XMID) "
               "and (o.XMID not in (%1) or not exists (select 1 from cling.tjl_xmMapping n where n.XMID = o.XMID)))")
        .arg(dups);
}
} // namespace

TBizImport::TBizImport(TDatabaseOpt& db) : TBizDB(db) {}

TBizImport::~TBizImport()
{
    if (FStopHash)
        *FStopHash = true;
    FZip.Close();
    if (!FOpenedZip.isEmpty())
        QFile::remove(FOpenedZip);
}

void TBizImport::Fail(const QString& message)
{
    FAttDBFile.clear();
    if (FStopHash)
        *FStopHash = true;
    try {
        UnAttachDB();
    } catch (const EDatabaseError&) {
        // The first failure is the one to tell; a copy still attached is detached
        // by the next load, or with the connection.
    }
    throw EPackageError(Explain(message));
}

QString TBizImport::Explain(const QString& technical)
{
    // What a constraint failure means here: the incoming rows do not fit.
    static const TErrorMeaning own[] = {
        {"NOT NULL constraint failed", "上报数据中有必填的字段为空"},
        {"UNIQUE constraint failed", "上报数据中有重复的记录编号"},
        {"constraint failed", "上报数据不符合本地数据库的约束"},
    };
    QString text = technical;
    // The names documents have while they are staged are the program's own
    // business: the clerk sees the name the document gets.
    static const QRegularExpression staged(QRegularExpression::escape(TReceiveJournal::kStagedMark) + QStringLiteral("[0-9A-Za-z]+"));
    text.remove(staged);
    return ExplainDatabaseError(text, own);
}

TBizImport::ListSpec TBizImport::ListOf(ERecordKind aDataType)
{
    const TRecordKind& k = RecordKindOf(aDataType);
    // Unticked rows are removed by rowid, never by a key typed again.
    QString sql = k.listSql;
    sql.replace(QStringLiteral("select * from"), QStringLiteral("select rowid as kelvara_rowid, * from"));
    // A row without a key names no record: it is neither offered nor received.
    const qsizetype order = sql.indexOf(QStringLiteral(" Order by"), 0, Qt::CaseInsensitive);
    sql.insert(order < 0 ? sql.size() : order, QStringLiteral(" where %1 is not null").arg(QuotedIdent(k.keyField)));
    return {sql, k.listIdField, k.field1, k.title1, k.field2, k.title2};
}

void TBizImport::GetBizTables(ERecordKind aDataType)
{
    FBizTables = RecordKindOf(aDataType).mergeTables;
    FBizTables << "tjl_files"
               << "tjl_filesMapping";
}

std::optional<ERecordKind> TBizImport::HeldKind(SqliteDb& probe) const
{
    // The kinds whose records the database holds; the catalog counts only when
    // nothing else is there, as every database carries it.
    QVector<ERecordKind> held;
    for (const TRecordKind& k : AllRecordKinds()) {
        if (!HasTable(probe, k.mainTable))
            continue;
        TQuery any(&probe, QStringLiteral("select exists (select 1 from %1)").arg(QuotedIdent(k.mainTable)));
        any.Open();
        if (any.Fields(0).AsInteger() > 0)
            held << k.kind;
    }
    if (held.isEmpty())
        return std::nullopt;
    return held.contains(FDataType) ? FDataType : held.first();
}

QString TBizImport::CheckIncomingDb(const QString& dbFile) const
{
    try {
        SqliteDb probe;
        probe.Open(dbFile, false, true);
        // The full check: a quick one does not compare indexes with their tables,
        // and a key the index cannot find is a row that no delete removes.
        TQuery check(&probe, QStringLiteral("pragma integrity_check(20)"));
        check.Open();
        const QString verdict = check.IsEmpty() ? QString() : check.Fields(0).AsString();
        if (verdict != QLatin1String("ok"))
            return QStringLiteral("上报数据库已损坏（完整性检查未通过：%1），已拒绝导入").arg(verdict.left(120));
        // An incoming database is data: code in its schema would run on our deletes.
        TQuery code(&probe, QStringLiteral("select type || ' ' || name from sqlite_master where type in ('trigger', 'view')"));
        code.Open();
        if (!code.IsEmpty())
            return QStringLiteral("上报数据库中含有触发器或视图（%1），不是本程序制作的上报数据，已拒绝导入")
                .arg(Column(code).join(QStringLiteral("，")).left(200));
        // A package of another kind of records changes nothing here.
        const std::optional<ERecordKind> held = HeldKind(probe);
        if (held && *held != FDataType)
            return QStringLiteral("此上报数据为%1数据，当前阶段接收%2数据").arg(RecordKindOf(*held).kindName, RecordKindOf(FDataType).kindName);
        for (const QString& t : {RecordKindOf(FDataType).mainTable, QStringLiteral("tjl_files"), QStringLiteral("tjl_filesMapping")})
            if (!HasTable(probe, t))
                return QStringLiteral("上报数据中没有表 %1，与当前阶段的数据不符").arg(t);
    } catch (const EDatabaseError& e) {
        return QStringLiteral("上报数据中的 expData.db 不是有效的数据库文件（%1）").arg(e.Message());
    }
    return {};
}

void TBizImport::LoadZipFile(const QString& aZipFile, ERecordKind aDataType)
{
    FDataType = aDataType;
    if (!QFileInfo(aZipFile).isFile())
        return Fail(QStringLiteral("文件不存在：%1").arg(aZipFile));
    FSenderKey.clear();
    const bool sealed = SealedPackage::IsSealed(aZipFile);
    NotePackage(aZipFile, !sealed);
    QString zipFile = aZipFile;
    if (sealed) {
        FZip.Close();
        try {
            OpenSealed();
        } catch (const EKelvaraError& e) {
            return Fail(e.Message());
        }
        zipFile = FOpenedZip;
    }
    QString dbPath;
    try {
        FZip.Open(zipFile);
        const qint64 idx = FZip.Locate(QStringLiteral("expData.db"));
        if (idx < 0) {
            FZip.Close();
            return Fail(QStringLiteral("所选文件中没有 expData.db，不是有效的上报数据：%1").arg(aZipFile));
        }
        // Looked at before a byte is written: a database header, and the size it
        // states is the size the entry declares.
        const qint64 declared = FZip.EntrySize(idx);
        const qint64 stated = HeaderSize(FZip.ReadHead(idx, 100));
        if (stated < 0)
            return Fail(QStringLiteral("上报数据中的 expData.db 不是有效的数据库文件"));
        if (stated > 0 && stated != declared)
            return Fail(QStringLiteral("上报数据中的 expData.db 大小与其文件头不符，可能已损坏或被改动，已拒绝导入"));
        QString why;
        FUnpacked = TLockedFolder::Make(GetAppPath() + QStringLiteral("db/.incoming-"), &why);
        if (!FUnpacked)
            return Fail(QStringLiteral("无法创建临时目录：%1").arg(why));
        dbPath = FUnpacked->FilePath(QStringLiteral("expData.db"));
        if (FreeSpace(FUnpacked->Path()) < declared + kDiskMargin)
            return Fail(QStringLiteral("磁盘空间不足，无法解开上报数据（需要 %1 MB）").arg((declared + kDiskMargin) >> 20));
        FZip.Extract(idx, dbPath, declared);
    } catch (const EZipError& e) {
        FZip.Close();
        return Fail(e.Message());
    }
    FzipFlag = true;
    if (const QString refused = CheckIncomingDb(dbPath); !refused.isEmpty())
        return Fail(refused);
    try {
        AttachDBFile(dbPath);
    } catch (const EKelvaraError& e) {
        return Fail(QStringLiteral("无法打开上报数据库：") + e.Message());
    }
    FAttDBFile = dbPath;
    FLacksManifest = !HasTable(Db().UniConn, QStringLiteral("cling"), PackageSql::kManifestTable);
    GetBizTables(aDataType);
}

QList<TSenderUnit> TBizImport::SenderUnits() const
{
    QList<TSenderUnit> units;
    if (!Loaded())
        return units;
    TQuery q = Db().RunSQL(RecordKindOf(FDataType).senderSql);
    for (q.First(); !q.Eof(); q.Next()) {
        const TSenderUnit unit{q.Fields(0).AsString().trimmed(), q.Fields(1).AsString().trimmed()};
        if (!unit.Identity().isEmpty())
            units << unit;
    }
    return units;
}

TKnownSenders::EState TBizImport::SenderState() const { return TKnownSenders().StateOf(SenderUnits(), FSenderKey); }

void TBizImport::RememberSender() const
{
    if (Sealed())
        TKnownSenders().Remember(SenderUnits(), FSenderKey);
}

void TBizImport::LoadDBFile(const QString& aDBFile, ERecordKind aDataType)
{
    FDataType = aDataType;
    FSenderKey.clear();
    if (!QFileInfo(aDBFile).isFile())
        return Fail(QStringLiteral("文件不存在：%1").arg(aDBFile));
    FZip.Close();
    FzipFlag = false;
    NotePackage(aDBFile);
    if (const QString refused = CheckIncomingDb(aDBFile); !refused.isEmpty())
        return Fail(refused);
    try {
        AttachDBFile(aDBFile);
    } catch (const EKelvaraError& e) {
        return Fail(QStringLiteral("无法打开所选数据库：") + e.Message());
    }
    FAttDBFile = aDBFile;
    FLacksManifest = false; // a database folder's documents are taken as they are
    GetBizTables(aDataType);
}

void TBizImport::DeleteUnselected(const QList<qint64>& rowids)
{
    if (rowids.isEmpty() || !Loaded())
        return;
    const TRecordKind& kind = RecordKindOf(FDataType);
    SqliteDb& conn = Db().UniConn;
    try {
        Transaction tr(conn);
        Statement del(conn, QStringLiteral("delete from cling.%1 where rowid = ?").arg(kind.mainTable));
        Statement left(conn, QStringLiteral("select count(*) from cling.%1 where rowid = ?").arg(kind.mainTable));
        for (const qint64 rowid : rowids) {
            del.Bind({rowid});
            del.Step();
            del.Reset();
            left.Bind({rowid});
            left.Step();
            const bool stays = left.Value(0).toLongLong() > 0;
            left.Reset();
            if (stays)
                throw EPackageError(QStringLiteral("未勾选的记录无法从上报数据中移除（上报数据库异常）"));
        }
        tr.Commit();
    } catch (const EKelvaraError& e) {
        throw EPackageError(kFailed + Explain(e.Message()));
    }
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
            if (!incoming.contains(c, Qt::CaseInsensitive) && !ProgramColumns::IsOne(table, c))
                throw EPackageError(QStringLiteral("上报数据的表 %1 缺少字段 %2，无法导入").arg(table, c));
    }
    Statement q(conn, QStringLiteral("select FileID, fext from cling.tjl_files"));
    while (q.Step()) {
        const QString id = q.Text(0), ext = q.Text(1);
        if (!AttachStore::IsSafeName(id, ext))
            throw EPackageError(QStringLiteral("上报数据中的附件编号或扩展名不合法（%1%2），已拒绝导入").arg(id.left(80), ext.left(20)));
        // The store names a file FileID + fext and finds it again by cutting the
        // last extension: a name that would not come back (".tar.gz") is refused
        // here rather than received and later removed by the data check.
        if (!AttachStore::NameRoundTrips(id, ext))
            throw EPackageError(QStringLiteral("上报数据中的附件扩展名不合法（%1%2：只能有一个扩展名），已拒绝导入").arg(id.left(80), ext.left(20)));
    }
}

QString TBizImport::IncomingOwners() const
{
    const TRecordKind& kind = RecordKindOf(FDataType);
    return kind.DocOwnersOf(QStringLiteral("select %1 from cling.%2").arg(kind.keyField, kind.mainTable), QStringLiteral("cling."));
}

void TBizImport::DropRowsWithoutKeys()
{
    // A row with a NULL key or link names nothing and nothing names it; left in,
    // one NULL in a list would make a test of "not in the list" keep every row.
    SqliteDb& conn = Db().UniConn;
    QStringList tables = FBizTables;
    tables << RecordKindOf(FDataType).childTables;
    tables.removeDuplicates();
    for (const QString& table : std::as_const(tables)) {
        const QStringList keys = KeyColumnsOf(table);
        const QStringList incoming = TableColumns(conn, QStringLiteral("cling"), table);
        QStringList nulls;
        for (const QString& k : keys)
            if (incoming.contains(k, Qt::CaseInsensitive))
                nulls << QuotedIdent(k) + QStringLiteral(" is null");
        if (!nulls.isEmpty())
            Exec(Db().UniConn, QStringLiteral("delete from cling.%1 where %2").arg(QuotedIdent(table), nulls.join(QStringLiteral(" or "))));
    }
}

QString TBizImport::WithIncomingOwners() const { return QStringLiteral("with owner(id) as (%1) ").arg(IncomingOwners()); }

void TBizImport::PruneIncoming()
{
    // What arrives is the records left in the copy and exactly the rows they name.
    // Every test is NOT EXISTS over rows with keys: NULL-safe by construction.
    const TRecordKind& kind = RecordKindOf(FDataType);
    DropRowsWithoutKeys();
    for (const QString& t : kind.childTables)
        Exec(Db().UniConn,
             QStringLiteral("delete from cling.%1 where not exists (select 1 from cling.%2 r where r.id = %1.sbdwzzdcbId)").arg(t, kind.mainTable));
    for (const QString& s : kind.pruneShared)
        Exec(Db().UniConn, s);
    Exec(Db().UniConn,
         WithIncomingOwners() + QStringLiteral("delete from cling.tjl_filesMapping where not exists (select 1 from owner where owner.id = "
                                               "tjl_filesMapping.ID)"));
    const QString noFile =
        QStringLiteral("from cling.tjl_filesMapping where not exists (select 1 from cling.tjl_files f where f.FileID = tjl_filesMapping.FileID)");
    FDangling = int(CountOf(Db().UniConn, QStringLiteral("select count(*) ") + noFile));
    Exec(Db().UniConn, QStringLiteral("delete ") + noFile);
    Exec(Db().UniConn,
         QStringLiteral("delete from cling.tjl_files where not exists (select 1 from cling.tjl_filesMapping m where m.FileID = tjl_files.FileID)"));
    // One row per document: a second row of the same id would stage the file twice
    // and, dropped later as missing, take the first one's row with it.
    if (CountOf(Db().UniConn, QStringLiteral("select count(*) - count(distinct FileID collate binary) from cling.tjl_files")) > 0)
        Exec(
            Db().UniConn,
            QStringLiteral("delete from cling.tjl_files where rowid not in (select min(rowid) from cling.tjl_files group by FileID collate binary)"));
}

void TBizImport::ReduceDocumentNames()
{
    // Fields that name a document hold a file name: a folder, a drive or a parent
    // reference that came with one is dropped here, so no later save or view can
    // take the value for a file on this machine.
    SqliteDb& conn = Db().UniConn;
    QList<QPair<QString, QString>> columns{{QStringLiteral("tjl_files"), QStringLiteral("fname")}};
    for (const QString& table : std::as_const(FBizTables)) {
        const QStringList incoming = TableColumns(conn, QStringLiteral("cling"), table);
        for (const QString& c : incoming)
            if (DocumentNames::NameColumns().contains(c, Qt::CaseInsensitive))
                columns.append({table, c});
    }
    for (const auto& [table, column] : std::as_const(columns)) {
        QList<QPair<qint64, QString>> changes;
        {
            Statement q(conn, QStringLiteral("select rowid, %1 from cling.%2 where %1 like '%/%' or %1 like '%\\%' or %1 like '%:%' "
                                             "or %1 in ('.', '..')")
                                  .arg(QuotedIdent(column), table));
            while (q.Step()) {
                const QString value = q.Text(1);
                if (DocumentNames::IsPlainName(value))
                    continue;
                changes.append({q.Value(0).toLongLong(), DocumentNames::LastComponent(value)});
                if (FReducedExample.isEmpty())
                    FReducedExample = value.left(80);
            }
        }
        Statement update(conn, QStringLiteral("update cling.%1 set %2 = ? where rowid = ?").arg(table, QuotedIdent(column)));
        for (const auto& [rowid, name] : std::as_const(changes)) {
            update.Bind({name, rowid});
            update.Step();
            update.Reset();
        }
        FReducedNames += int(changes.size());
    }
}

void TBizImport::CheckForeignDocuments()
{
    // A document id the office already has belongs to a record the package brings
    // (and replaces), or the package would overwrite someone else's document.
    TQuery q(&Db().UniConn, WithIncomingOwners() + QStringLiteral("select m.FileID, m.ID from main.tjl_filesMapping m where m.FileID in "
                                                                  "(select FileID from cling.tjl_files) and not exists (select 1 from "
                                                                  "owner where owner.id = m.ID) limit 3"));
    q.Open();
    if (q.IsEmpty())
        return;
    QStringList named;
    for (; !q.Eof(); q.Next())
        named << QStringLiteral("%1（本地记录 %2）").arg(q.Fields(0).AsString().left(40), q.Fields(1).AsString().left(40));
    throw EPackageError(QStringLiteral("上报数据中的附件编号已属于本地的其他记录：%1，已拒绝导入").arg(named.join(QStringLiteral("，"))));
}

QVector<TBizImport::Source> TBizImport::FindSources(int& missing)
{
    SqliteDb& conn = Db().UniConn;
    const QString filesFolder = QFileInfo(FAttDBFile).absolutePath() + QStringLiteral("/files/");
    QVector<Source> sources;
    QStringList absent;
    std::vector<bool> usedEntries(FzipFlag ? size_t(Zip().EntryCount()) : 0);
    std::optional<TManifestLookup> manifest;
    if (FHasManifest)
        manifest.emplace(conn);
    // Stepped through, not read whole.
    std::optional<Statement> q(std::in_place, conn, QStringLiteral("select FileID, fext from cling.tjl_files order by FileID"));
    while (q->Step()) {
        const QString id = q->Text(0), fext = q->Text(1);
        Source s(id, fext);
        if (FzipFlag) {
            const QString entry = AttachStore::EntryName(id, fext);
            s.entry = Zip().Locate(entry);
            // One entry fills one document: ids that differ only in case do not share it.
            if (s.entry < 0 || usedEntries[size_t(s.entry)]) {
                if (s.entry < 0 && manifest && manifest->Find(entry))
                    FManifestFailures << entry; // listed, yet not in the archive
                absent << id;
                continue;
            }
            usedEntries[size_t(s.entry)] = true;
            s.size = Zip().EntrySize(s.entry);
            if (s.size > kMaxDocument)
                throw EPackageError(QStringLiteral("上报数据中的附件 %1 声明的大小（%2 MB）超过附件上限 200 MB").arg(entry).arg(s.size >> 20));
        } else {
            const QString file = AttachStore::FilePathOrEmpty(filesFolder, id, fext);
            const QFileInfo info(file);
            // A link could point anywhere on this machine: only plain files are taken.
            const bool linked = info.isSymLink() || QFileInfo(info.path()).isSymLink() || QFileInfo(filesFolder.chopped(1)).isSymLink();
            if (file.isEmpty() || linked || !info.isFile()) {
                absent << id;
                continue;
            }
            s.size = info.size();
        }
        sources.append(std::move(s));
    }
    q.reset();
    manifest.reset();
    // Documents the package names but does not carry are left out; the office's
    // own document of that kind is kept for a record it already has.
    Exec(Db().UniConn, QStringLiteral("drop table if exists temp.kelvara_missing"));
    Exec(Db().UniConn, QStringLiteral("create temp table kelvara_missing (FileID text, ID text, ftype text)"));
    // Exactly that id: a table declared to ignore case must not take its twin along.
    Statement add(conn, QStringLiteral("insert into temp.kelvara_missing select FileID, ID, ftype from cling.tjl_filesMapping where FileID = ? "
                                       "collate binary"));
    Statement dropFile(conn, QStringLiteral("delete from cling.tjl_files where FileID = ? collate binary"));
    Statement dropMap(conn, QStringLiteral("delete from cling.tjl_filesMapping where FileID = ? collate binary"));
    for (const QString& id : std::as_const(absent)) {
        for (Statement* st : {&add, &dropFile, &dropMap}) {
            st->Bind({id});
            st->Step();
            st->Reset();
        }
    }
    missing = int(absent.size());
    return sources;
}

void TBizImport::CleanDuplicates()
{
    const TRecordKind& kind = RecordKindOf(FDataType);
    SqliteDb& conn = Db().UniConn;
    // The local copies of the incoming records, and every owner of their documents.
    Exec(Db().UniConn, QStringLiteral("drop table if exists temp.kelvara_dup"));
    Exec(Db().UniConn, QStringLiteral("drop table if exists temp.kelvara_owner"));
    Exec(Db().UniConn, QStringLiteral("create temp table kelvara_dup as select %1 as id from main.%2 where %1 in (select %1 from cling.%2)")
                           .arg(kind.keyField, kind.mainTable));
    Exec(Db().UniConn, QStringLiteral("create temp table kelvara_owner as select id from temp.kelvara_dup"));
    for (const QString& t : kind.childTables)
        Exec(Db().UniConn,
             QStringLiteral("insert into temp.kelvara_owner select id from main.%1 where sbdwzzdcbId in (select id from temp.kelvara_dup)").arg(t));
    Exec(Db().UniConn, QStringLiteral("drop table if exists temp.kelvara_dup_units"));
    Exec(Db().UniConn, QStringLiteral("create temp table kelvara_dup_units (id text)"));
    if (kind.duplicatesTakeLinkedUnits)
        Exec(Db().UniConn,
             QStringLiteral("insert into temp.kelvara_dup_units %1").arg(ReplacedUnits(QStringLiteral("select id from temp.kelvara_dup"))));
    Exec(Db().UniConn, QStringLiteral("insert into temp.kelvara_owner select id from temp.kelvara_dup_units"));
    const QString replaced =
        QStringLiteral("select FileID from main.tjl_filesMapping m where m.ID in (select id from temp.kelvara_owner) and not exists "
                       "(select 1 from temp.kelvara_missing k where k.ID = m.ID and k.ftype = m.ftype)");
    TQuery q(&conn, QStringLiteral("select FileID, fext from main.tjl_files where FileID in (%1)").arg(replaced));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString path = AttachStore::FilePathOrEmpty(GetAttachRootPath(), q.Fields(0).AsString(), q.Fields(1).AsString());
        if (!path.isEmpty())
            FDeferredDeletes << path;
    }
    Exec(Db().UniConn, QStringLiteral("delete from main.tjl_files where FileID in (%1)").arg(replaced));
    Exec(Db().UniConn,
         QStringLiteral("delete from main.tjl_filesMapping where ID in (select id from temp.kelvara_owner) and not exists "
                        "(select 1 from temp.kelvara_missing k where k.ID = tjl_filesMapping.ID and k.ftype = tjl_filesMapping.ftype)"));
    if (kind.duplicatesTakeLinkedUnits)
        Exec(Db().UniConn, QStringLiteral("delete from main.tjl_dw where DWID in (select id from temp.kelvara_dup_units)"));
    for (const QString& t : kind.childTables)
        Exec(Db().UniConn, QStringLiteral("delete from main.%1 where sbdwzzdcbId in (select id from temp.kelvara_dup)").arg(t));
    Exec(Db().UniConn, QStringLiteral("delete from main.%1 where %2 in (select id from temp.kelvara_dup)").arg(kind.mainTable, kind.keyField));
}

void TBizImport::MergeTables()
{
    SqliteDb& conn = Db().UniConn;
    const bool numbers = RecordKindOf(FDataType).numbersCatalogCodes;
    bool filled = false;
    for (const QString& table : std::as_const(FBizTables)) {
        QStringList cols = TableColumns(conn, QStringLiteral("main"), table);
        if (cols.isEmpty())
            continue;
        // A column the program adds and fills itself may be missing from a package
        // made elsewhere: it arrives empty and is filled by its rule below.
        const QStringList incoming = TableColumns(conn, QStringLiteral("cling"), table);
        QStringList values;
        for (QString& c : cols) {
            const bool own = ProgramColumns::IsOne(table, c);
            const bool lacking = own && !incoming.contains(c, Qt::CaseInsensitive);
            filled = filled || lacking || (own && numbers);
            c = QuotedIdent(c);
            values << (lacking ? QStringLiteral("null") : c);
        }
        if (values != cols) {
            conn.Exec(QStringLiteral("replace into main.%1 (%2) select %3 from cling.%1")
                          .arg(table, cols.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
            continue;
        }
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
    // The codes follow the whole local catalog tree: numbered again as the project
    // workspace does when it opens.
    if (filled)
        ProgramColumns::Fill(conn);
}

int TBizImport::Receive(const QStringList& selected, bool dryRun)
{
    if (selected.isEmpty())
        return 0;
    // A receive changes the folder under its lock; a trial only reads.
    std::optional<TFolderLock> lock;
    if (!dryRun) {
        lock.emplace();
        if (!lock->Held())
            throw EPackageError(lock->Refusal());
    }
    // A trial extracts the documents into a folder of its own (swept at start like
    // any unpacked package) and merges in a transaction it rolls back.
    std::unique_ptr<TLockedFolder> trial;
    if (dryRun) {
        QString why;
        trial = TLockedFolder::Make(GetAppPath() + QStringLiteral("db/.incoming-"), &why);
        if (!trial)
            throw EPackageError(QStringLiteral("无法创建临时目录：%1").arg(why));
    }
    FDeferredDeletes.clear();
    FDangling = 0;
    FReducedNames = 0;
    FReducedExample.clear();
    FManifestFailures.clear();
    SqliteDb& conn = Db().UniConn;
    TReceiveJournal journal(conn, GetAttachRootPath(), GetAppPath() + QStringLiteral("db"));
    TCancellable cancellable; // until the commit, stopping leaves nothing changed
    // Per document only its compact source is held; where it is staged and where it
    // goes follow from it whenever they are needed.
    QVector<Source> sources;
    const QString storeRoot = GetAttachRootPath();
    const auto targetAt = [&](qsizetype i) { return AttachStore::FilePath(storeRoot, sources.at(i).Id(), sources.at(i).Fext()); };
    const auto stagedAt = [&](qsizetype i) { return dryRun ? trial->FilePath(QString::number(i)) : journal.StagedName(targetAt(i)); };
    qsizetype staged = 0;       // the first documents that may have a staged file
    QStringList createdFolders; // store folders this receive made: removed again when empty
    int missing = 0;
    try {
        {
            // The checks and the pruning of the copy are undone with it on failure.
            Transaction prepare(conn);
            CheckIncoming();
            LoadManifest();
            PruneIncoming();
            ReduceDocumentNames();
            CheckForeignDocuments();
            sources = FindSources(missing);
            prepare.Commit();
        }
        qint64 needed = 0;
        for (const Source& s : std::as_const(sources))
            needed += s.size;
        if (!FManifestFailures.isEmpty())
            throw EPackageError(ManifestRefusal());
        QDir().mkpath(GetAttachRootPath());
        if (FreeSpace(GetAttachRootPath()) < needed + kDiskMargin)
            throw EPackageError(QStringLiteral("磁盘空间不足：附件共需 %1 MB").arg((needed + kDiskMargin) >> 20));

        // 1. The documents go into the store under names no row points at.
        if (!dryRun)
            journal.Begin();
        QSet<QString> folders;
        const QString filesFolder = QFileInfo(FAttDBFile).absolutePath() + QStringLiteral("/files/");
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const Source& s = sources.at(i);
            const QString folder = QFileInfo(targetAt(i)).path();
            if (!dryRun && !folders.contains(folder)) {
                if (!QFileInfo(folder).isDir())
                    createdFolders << folder;
                if (!QDir().mkpath(folder))
                    throw EPackageError(QStringLiteral("无法创建附件目录 %1").arg(folder));
                folders.insert(folder);
            }
            staged = i + 1;
            if (FzipFlag)
                continue;
            const QString file = AttachStore::FilePathOrEmpty(filesFolder, s.Id(), s.Fext());
            if (dryRun) {
                QFile readable(file);
                if (!readable.open(QIODevice::ReadOnly))
                    throw EPackageError(QStringLiteral("无法读取附件 %1（%2）").arg(file, readable.errorString()));
                continue;
            }
            if (!CopyToNewFile(file, stagedAt(i)))
                throw EPackageError(QStringLiteral("无法复制附件 %1").arg(file));
            TReceiveJournal::Step("staged");
        }
        // Written plainly on every core; the one sync below makes them durable.
        // Every document the package lists must arrive as it was sent: each is
        // checked against the manifest as it is written.
        if (FzipFlag && !sources.isEmpty()) {
            // One read transaction for all the lookups: a statement outside one
            // takes and drops the file locks and checks the journal and the
            // change counter again, about ten system calls per document.
            Transaction lookups(conn);
            std::optional<TManifestLookup> manifest;
            if (FHasManifest)
                manifest.emplace(conn);
            QList<qsizetype> failed;
            qint64 done = 0;
            const qint64 total = sources.size();
            Zip().ExtractAll(
                sources.size(),
                [&](qsizetype i) {
                    return TZipReader::TExtractJob{sources.at(i).entry, stagedAt(i), sources.at(i).size, manifest.has_value(), {}};
                },
                [&](qsizetype i, const TZipReader::TExtractJob& job) {
                    TReceiveJournal::Step("staged");
                    if (manifest) {
                        const auto listed = manifest->Find(AttachStore::EntryName(sources.at(i).Id(), sources.at(i).Fext()));
                        if (!listed || listed->first != sources.at(i).size ||
                            listed->second.compare(QString::fromLatin1(job.sha256.toHex()), Qt::CaseInsensitive) != 0)
                            failed << i;
                    }
                    TProgress::Report(QStringLiteral("接收上报数据"), ++done, total);
                    TProgress::ThrowIfCancelled();
                });
            // Named in the order of the documents, whichever worker finished first.
            std::sort(failed.begin(), failed.end());
            for (const qsizetype i : std::as_const(failed))
                FManifestFailures << AttachStore::EntryName(sources.at(i).Id(), sources.at(i).Fext());
            if (!FManifestFailures.isEmpty())
                throw EPackageError(ManifestRefusal());
            manifest.reset();
            lookups.Commit();
        }
        TProgress::ThrowIfCancelled();
        if (dryRun) {
            // The rows as the receive would write them, every constraint checked; undone.
            Transaction trialMerge(conn);
            CleanDuplicates();
            MergeTables();
            FDeferredDeletes.clear();
            return missing;
        }
        DropOpenedZip();
        TReceiveJournal::SyncFileSystem(storeRoot, staged, stagedAt);

        // 2. The rows, the journal of the file work and the receipt commit together.
        Transaction tr(conn);
        const TReceipt receipt = ReceiptOf(int(sources.size()));
        CleanDuplicates();
        MergeTables();
        // The search index takes the merged rows in the same commit: a search
        // afterwards writes nothing, so an undo does not see work done since.
        TSearchIndex(conn).CatchUp();
        // A replaced local file that an incoming document takes the place of is
        // replaced by its move, not deleted.
        QSet<QString> overwritten;
        {
            const QSet<QString> replaced(FDeferredDeletes.cbegin(), FDeferredDeletes.cend());
            for (qsizetype i = 0; i < sources.size() && !replaced.isEmpty(); ++i)
                if (const QString target = targetAt(i); replaced.contains(target))
                    overwritten.insert(target);
        }
        QStringList deletes;
        for (const QString& old : std::as_const(FDeferredDeletes))
            if (!overwritten.contains(old))
                deletes << old;
        journal.Record(
            sources.size(), [&](qsizetype i) { return qMakePair(stagedAt(i), targetAt(i)); }, deletes);
        TReceiptLog(conn).Add(receipt);
        TReceiveJournal::Step("before commit");
        tr.Commit();
        TReceiveJournal::Step("committed");
    } catch (const EOperationCancelled&) {
        if (!dryRun)
            journal.Abandon(staged, stagedAt);
        RemoveEmptyFolders(createdFolders);
        FDeferredDeletes.clear();
        throw EPackageCancelled(QStringLiteral("已取消接收，本地数据未作任何改动。"));
    } catch (const std::exception& e) {
        if (!dryRun)
            journal.Abandon(staged, stagedAt);
        RemoveEmptyFolders(createdFolders);
        FDeferredDeletes.clear();
        throw EPackageError(kFailed + Explain(ErrorMessage(e)));
    }
    // 3. After the commit: the files into place, the replaced ones away. The
    //    receive has happened whatever fails here; the journal stays and the next
    //    start finishes it.
    try {
        journal.Finish();
    } catch (const std::exception& e) {
        FDeferredDeletes.clear();
        int pending = 0;
        for (qsizetype i = 0; i < sources.size(); ++i)
            pending += QFileInfo::exists(stagedAt(i)) ? 1 : 0;
        const QString reason = Explain(ErrorMessage(e));
        throw EReceivedUnfinished(pending > 0 ? QStringLiteral("已接收；有 %1 个附件尚未就位，将在下次启动时完成（%2）").arg(pending).arg(reason)
                                              : QStringLiteral("已接收；收尾工作未能完成，将在下次启动时完成（%1）").arg(reason));
    }
    FDeferredDeletes.clear();
    return missing;
}

QList<TBizImport::TIncomingState> TBizImport::Preview(int& replacedDocuments, int* replacedUnits) const
{
    replacedDocuments = 0;
    if (replacedUnits)
        *replacedUnits = 0;
    QList<TIncomingState> states;
    if (!Loaded())
        return states;
    const TRecordKind& kind = RecordKindOf(FDataType);
    SqliteDb& conn = Db().UniConn;
    const QStringList local = TableColumns(conn, QStringLiteral("main"), kind.mainTable);
    QStringList cols;
    for (const QString& c : TableColumns(conn, QStringLiteral("cling"), kind.mainTable))
        if (local.contains(c, Qt::CaseInsensitive))
            cols << QuotedIdent(c);
    if (cols.isEmpty())
        return states;
    const QString key = QuotedIdent(kind.keyField);
    // A project's undertaking unit as one text: which unit, its fields and its
    // documents (a project that now names another unit has changed).
    QStringList unitCols;
    if (kind.duplicatesTakeLinkedUnits) {
        const QStringList localUnit = TableColumns(conn, QStringLiteral("main"), QStringLiteral("tjl_dw"));
        for (const QString& c : TableColumns(conn, QStringLiteral("cling"), QStringLiteral("tjl_dw")))
            if (localUnit.contains(c, Qt::CaseInsensitive))
                unitCols << QStringLiteral("d.") + QuotedIdent(c);
    }
    const auto readUnits = [&](const QString& schema, const QString& where) {
        QHash<QString, QString> units;
        if (unitCols.isEmpty())
            return units;
        const QString projects = QStringLiteral("select %1 from %2.%3 %4").arg(key, schema, kind.mainTable, where);
        Statement q(conn, QStringLiteral("select m.XMID, m.DWID, %1 from %2.tjl_xmMapping m left join %2.tjl_dw d on d.DWID = m.DWID "
                                         "where m.XMID in (%3)")
                              .arg(unitCols.join(QLatin1Char(',')), schema, projects));
        while (q.Step()) {
            QString text;
            for (int i = 1; i < q.ColumnCount(); ++i)
                text += q.Value(i).toString() + QChar(0x1f);
            units.insert(q.Text(0), text);
        }
        Statement docs(conn, QStringLiteral("select m.XMID, f.ftype || '/' || f.FileID from %1.tjl_xmMapping m join %1.tjl_filesMapping f on "
                                            "f.ID = m.DWID where m.XMID in (%2) order by 1, 2")
                                 .arg(schema, projects));
        while (docs.Step())
            units[docs.Text(0)] += docs.Text(1) + QLatin1Char(';');
        return units;
    };
    // A record's fields as text (NULL and empty alike, as the user sees them),
    // the sorted list of its own documents and, for a project, its unit.
    const auto read = [&](const QString& schema, const QString& where) {
        QHash<QString, QStringList> rows;
        Statement q(conn, QStringLiteral("select %1, %2 from %3.%4 %5").arg(key, cols.join(QLatin1Char(',')), schema, kind.mainTable, where));
        while (q.Step()) {
            QStringList values;
            for (int i = 1; i < q.ColumnCount(); ++i)
                values << q.Value(i).toString();
            rows.insert(q.Text(0), values);
        }
        Statement docs(conn, QStringLiteral("select ID, ftype || '/' || FileID from %1.tjl_filesMapping where ID in (select %2 from %1.%3 %4) "
                                            "order by ID, 2")
                                 .arg(schema, key, kind.mainTable, where));
        QHash<QString, QString> lists;
        while (docs.Step())
            lists[docs.Text(0)] += docs.Text(1) + QLatin1Char(';');
        const QHash<QString, QString> units = readUnits(schema, where);
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            it->append(lists.value(it.key()));
            if (!unitCols.isEmpty())
                it->append(units.value(it.key()));
        }
        return rows;
    };
    const QString incomingKeys = QStringLiteral("select %1 from cling.%2").arg(key, kind.mainTable);
    // Only the records the office has already are compared: the rows of the new
    // ones are never held (a package of new records costs no memory per record).
    const QHash<QString, QStringList> incoming =
        read(QStringLiteral("cling"), QStringLiteral("where %1 in (select %1 from main.%2)").arg(key, kind.mainTable));
    const QHash<QString, QStringList> here = read(QStringLiteral("main"), QStringLiteral("where %1 in (%2)").arg(key, incomingKeys));
    // The local documents each record replaces (owner, type and id: one line each).
    // The documents and units a receive would remove, by the rules CleanDuplicates follows.
    const QString dups = QStringLiteral("select %1 from main.%2 where %1 in (%3)").arg(key, kind.mainTable, incomingKeys);
    // A project replaces the local units of its own (here or in the package) that
    // the receive removes; any other kind replaces the owners it always takes along.
    QSet<QString> removedUnits;
    if (kind.duplicatesTakeLinkedUnits) {
        Statement q(conn, ReplacedUnits(dups));
        while (q.Step())
            removedUnits.insert(q.Text(0));
    }
    Statement docs(conn, QStringLiteral("select ID || '/' || ftype || '/' || FileID from main.tjl_filesMapping where ID in (%1)")
                             .arg(kind.duplicatesTakeLinkedUnits ? QStringLiteral("?1") : kind.DocOwnersOf(QStringLiteral("?1"), QString())));
    // (Only a project package carries the project–unit links.)
    std::optional<Statement> unitsOf;
    if (kind.duplicatesTakeLinkedUnits)
        unitsOf.emplace(conn, QStringLiteral("select DWID from main.tjl_xmMapping where XMID = ?1 and DWID is not null union "
                                             "select DWID from cling.tjl_xmMapping where XMID = ?1 and DWID is not null"));
    const auto addDocuments = [&docs](const QString& owner, QStringList& list) {
        docs.Bind({owner});
        while (docs.Step())
            list << docs.Text(0);
        docs.Reset();
    };
    Statement order(conn, QStringLiteral("select %1 from cling.%2 where %1 is not null order by rowid").arg(key, kind.mainTable));
    while (order.Step()) {
        TIncomingState st;
        st.id = order.Text(0);
        const auto mine = here.constFind(st.id);
        if (mine != here.cend()) {
            addDocuments(st.id, st.replacedDocuments);
            if (kind.duplicatesTakeLinkedUnits) {
                unitsOf->Bind({st.id});
                while (unitsOf->Step())
                    if (removedUnits.contains(unitsOf->Text(0)))
                        st.replacedUnits << unitsOf->Text(0);
                unitsOf->Reset();
                for (const QString& unit : std::as_const(st.replacedUnits))
                    addDocuments(unit, st.replacedDocuments);
            }
            const QStringList& theirs = incoming.value(st.id);
            for (qsizetype i = 0; i < theirs.size() && i < mine->size(); ++i)
                st.differences += theirs.at(i) != mine->at(i) ? 1 : 0;
            st.kind = st.differences ? TIncomingState::Changed : TIncomingState::Identical;
        }
        states << st;
    }
    const QString owners =
        kind.duplicatesTakeLinkedUnits ? dups + QStringLiteral(" union ") + ReplacedUnits(dups) : kind.DocOwnersOf(dups, QString());
    TQuery replaced(&conn, QStringLiteral("select count(*) from main.tjl_filesMapping where ID in (%1)").arg(owners));
    replaced.Open();
    replacedDocuments = int(replaced.Fields(0).AsInteger());
    if (replacedUnits && kind.duplicatesTakeLinkedUnits) {
        TQuery units(&conn, QStringLiteral("select count(*) from (%1)").arg(ReplacedUnits(dups)));
        units.Open();
        *replacedUnits = int(units.Fields(0).AsInteger());
    }
    return states;
}

QHash<QString, QStringList> TBizImport::IdentifierFindings() const
{
    QHash<QString, QStringList> findings;
    if (!Loaded())
        return findings;
    const TRecordKind& kind = RecordKindOf(FDataType);
    SqliteDb& conn = Db().UniConn;
    const QString incoming = QStringLiteral("cling");
    for (const TIdentifierColumn& c : IdentifierColumns()) {
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        QString sql;
        if (table.compare(kind.mainTable, Qt::CaseInsensitive) == 0)
            sql = QStringLiteral("select %1, %2 from cling.%3 where %1 is not null order by rowid")
                      .arg(QuotedIdent(kind.keyField), QuotedIdent(column), QuotedIdent(table));
        else if (kind.duplicatesTakeLinkedUnits && table == QLatin1String("tjl_dw") && HasTable(conn, incoming, QStringLiteral("tjl_xmMapping")))
            sql = QStringLiteral("select m.XMID, d.%1 from cling.tjl_xmMapping m join cling.tjl_dw d on d.DWID = m.DWID "
                                 "where m.XMID is not null order by m.rowid")
                      .arg(QuotedIdent(column));
        if (sql.isEmpty() || !TableColumns(conn, incoming, table).contains(column, Qt::CaseInsensitive))
            continue; // not this kind's, or a package from before the column
        Statement q(conn, sql);
        while (q.Step()) {
            const QString value = q.Text(1);
            if (value.isEmpty())
                continue;
            const TIdentifierVerdict v = TIdentifierCheck::Check(c.kind, value);
            if (!v.IsValid())
                findings[q.Text(0)] << EscapeControls(TIdentifierCheck::Finding(c.kind, v));
        }
    }
    return findings;
}

QString TBizImport::StateText(const TIncomingState& state)
{
    switch (state.kind) {
    case TIncomingState::New:
        return QStringLiteral("新增");
    case TIncomingState::Changed:
        return QStringLiteral("有变化（%1 项）").arg(state.differences);
    case TIncomingState::Identical:
        break;
    }
    return QStringLiteral("相同");
}

void TBizImport::OpenSealed()
{
    if (!FOpenedZip.isEmpty())
        QFile::remove(FOpenedZip);
    FOpenedDropped = false;
    QString why;
    FOpenedZip = GetARandomFile(&why);
    if (FOpenedZip.isEmpty())
        throw EPackageError(QStringLiteral("无法创建临时文件：%1").arg(why));
    const qint64 plain = SealedPackage::PlainSize(FPackageFile);
    if (FreeSpace(FOpenedZip) < plain + kDiskMargin) {
        FOpenedZip.clear();
        throw EPackageError(QStringLiteral("临时文件夹所在的磁盘空间不足，无法解密上报数据（需要 %1 MB）").arg((plain + kDiskMargin) >> 20));
    }
    try {
        const SealedPackage::TOpened opened = SealedPackage::Open(FPackageFile, FOpenedZip, TKeyStore(), FPassphrase);
        FSenderKey = opened.senderKey;
        std::promise<TPackageHash> hash;
        hash.set_value({QString::fromLatin1(opened.fileSha256.toHex()), opened.fileSize});
        FPackageHash = hash.get_future().share();
    } catch (...) {
        QFile::remove(FOpenedZip);
        FOpenedZip.clear();
        throw;
    }
}

TZipReader& TBizImport::Zip()
{
    if (FOpenedDropped) {
        OpenSealed();
        try {
            FZip.Open(FOpenedZip);
        } catch (const EZipError& e) {
            throw EPackageError(e.Message());
        }
    }
    return FZip;
}

void TBizImport::DropOpenedZip()
{
    if (FOpenedZip.isEmpty())
        return;
    FZip.Close();
    QFile::remove(FOpenedZip);
    FOpenedZip.clear();
    FOpenedDropped = true;
}

void TBizImport::NotePackage(const QString& file, bool hashNow)
{
    FPackageFile = file;
    FOpenedDropped = false;
    if (FStopHash)
        *FStopHash = true;
    FStopHash.reset();
    FPackageHash = {};
    if (!hashNow)
        return;
    FStopHash = std::make_shared<std::atomic_bool>(false);
    FPackageHash = std::async(std::launch::async, [file, stop = FStopHash] {
                       TPackageHash h;
                       h.sha256 = TReceiptLog::FileSha256(file, &h.size, stop.get());
                       return h;
                   }).share();
}

std::optional<TReceipt> TBizImport::EarlierReceipt() const
{
    if (!Loaded())
        return std::nullopt;
    return TReceiptLog(Db().UniConn).LastOf(PackageSha256());
}

TReceipt TBizImport::ReceiptOf(int documentsWritten) const
{
    TReceipt r;
    r.receivedAt = CurrentDateTime(); // the program's clock, which tests fix
    r.fileName = QFileInfo(FPackageFile).fileName();
    const TPackageHash hash = PackageHash();
    r.fileSize = hash.size;
    r.sha256 = hash.sha256;
    r.kind = RecordKindOf(FDataType).kindName;
    for (const TSenderUnit& unit : SenderUnits()) {
        const QString name = EscapeControls(unit.name.left(200)), code = EscapeControls(unit.code.left(200));
        if (!name.isEmpty() && !r.units.contains(name))
            r.units << name;
        if (!code.isEmpty() && !r.codes.contains(code))
            r.codes << code;
    }
    int replaced = 0;
    for (const TIncomingState& st : Preview(replaced))
        ++(st.kind == TIncomingState::New ? r.newRecords : st.kind == TIncomingState::Changed ? r.changedRecords : r.identicalRecords);
    r.documentsWritten = documentsWritten;
    r.documentsReplaced = replaced;
    r.user = TReceiptLog::UserName();
    return r;
}

void TBizImport::LoadManifest()
{
    FHasManifest = false;
    if (!FzipFlag)
        return;
    TQuery has(&Db().UniConn, QStringLiteral("select count(*) from cling.sqlite_master where type = 'table' and name = ? collate nocase"));
    has.SetSQL(has.SQL(), {PackageSql::kManifestTable});
    has.Open();
    if (has.Fields(0).AsInteger() == 0)
        return; // a package without one is received as before
    // An empty list still asks for a check (and finds no document listed).
    FHasManifest = true;
    // Every document is looked up by name: a list that came without an index on
    // its names gets one in the copy.
    if (!HasIndexOn(Db().UniConn, QStringLiteral("cling"), PackageSql::kManifestTable, QStringLiteral("entry")))
        Exec(Db().UniConn, QStringLiteral("create index cling.kelvara_manifest_entry on %1 (entry)").arg(PackageSql::kManifestTable));
}

QString TBizImport::ManifestRefusal() const
{
    QStringList names = FManifestFailures;
    const qsizetype more = names.size() - 5;
    names = names.mid(0, 5);
    return QStringLiteral("上报数据中的附件与其清单不符（内容被改动或已损坏）：%1%2，已拒绝导入")
        .arg(names.join(QStringLiteral("，")), more > 0 ? QStringLiteral(" 等 %1 个").arg(names.size() + more) : QString());
}

void TBizImport::RemoveEmptyFolders(const QStringList& folders)
{
    // A refused receive leaves the store as it found it: no empty folders either.
    for (auto it = folders.crbegin(); it != folders.crend(); ++it)
        QDir().rmdir(*it);
}

int TBizImport::mergeAllData()
{
    // Everything the review did is already in the incoming copy: the whole of it goes in.
    const TRecordKind& kind = RecordKindOf(FDataType);
    const bool any = CountOf(Db().UniConn, QStringLiteral("select count(*) from cling.%1").arg(kind.mainTable)) > 0;
    return any ? Receive({QStringLiteral("*")}) : 0;
}

QString TBizImport::ReducedNamesNote() const
{
    if (FReducedNames == 0)
        return {};
    return QStringLiteral("上报数据中有 %1 个文件名带有文件夹、盘符或上级目录（如“%2”），已只保留其文件名，不会读取本机上的同名文件。")
        .arg(FReducedNames)
        .arg(FReducedExample);
}
