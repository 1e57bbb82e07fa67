#include "Maintenance.h"

#include "AttachStore.h"
#include "IdentifierFindings.h"
#include "ProgramColumns.h"
#include "ReceiveJournal.h"
#include "SharedSets.h"
#include "app/FolderLock.h"
#include "app/Platform.h"
#include "app/Progress.h"
#include "app/SystemError.h"
#include "app/VisibleText.h"
#include "app/uSysEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <system_error>

namespace {

// The two paths in their order, whichever was found first.
QString SameNameError(const TFoundFile& a, const TFoundFile& b)
{
    QString first = a.Path();
    QString second = b.Path();
    if (second < first)
        first.swap(second);
    return QStringLiteral("附件目录中有两个同名文件（仅扩展名不同），请先处理：\n%1\n%2").arg(first, second);
}

// Name without extension → file; a second file with the same name is an error.
void AddByName(TFilesByName& map, const QString& key, const TFoundFile& file)
{
    const auto it = map.constFind(key);
    if (it != map.cend())
        throw EStoreError(SameNameError(*it, file));
    map.insert(key, file);
}

qsizetype KeyLength(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name.size() : dot;
}

QString WithoutExt(const QString& name) { return name.left(KeyLength(name)); }

// The files below a folder whose names pass a test, by name without extension.
TFilesByName FilesByName(const QString& root, const std::function<bool(const QString&)>& take = {})
{
    TFilesByName map;
    AttachStore::ForFilesBelow(root, [&](const QString& dir, const QString& name) {
        if (!take || take(name))
            AddByName(map, WithoutExt(name), {dir, name});
    });
    return map;
}

size_t (*g_keyHashForTesting)(QStringView) = nullptr;

// The hash a store file and a document id are matched on: that of the name
// without extension, and of the id.
size_t KeyHash(QStringView key) { return g_keyHashForTesting ? g_keyHashForTesting(key) : qHash(key, size_t(0)); }

TStoreFile Hashed(const QString& dir, const QString& name)
{
    const qsizetype length = KeyLength(name);
    return {KeyHash(QStringView(name).first(length)), length, {dir, name}};
}

bool ByHash(const TStoreFile& a, const TStoreFile& b) { return a.hash < b.hash; }

// The store's files in the order of their hashes (the check runs it on a thread
// of its own, beside the reading of the rows). No table of names: a list in hash
// order is matched against the document ids, also in hash order, in one pass,
// which at hundreds of thousands of files costs a fraction of the allocations
// and cache misses of a hash table of names. Two files of one name without
// extension, in one folder or in two, are an error.
TStoreFiles StoreFiles(const QString& root)
{
    TStoreFiles all;
    AttachStore::ForFilesBelow(root, [&](const QString& dir, const QString& name) { all.push_back(Hashed(dir, name)); });
    std::sort(all.begin(), all.end(), ByHash);
    for (auto run = all.cbegin(); run != all.cend();) {
        const auto end = std::find_if(run, all.cend(), [&](const TStoreFile& f) { return f.hash != run->hash; });
        for (auto a = run; a != end; ++a)
            for (auto b = a + 1; b != end; ++b)
                if (a->Key() == b->Key())
                    throw EStoreError(SameNameError(a->file, b->file));
        run = end;
    }
    return all;
}

// For the length of a check: a page cache that holds the tables its rules read
// several times (the project table of a large year alone is larger than the
// connection's usual cache, so each pass over it would read every page from the
// file again), and the usual size again after, so its pages are given back.
class TCheckPageCache {
public:
    explicit TCheckPageCache(SqliteDb& db) : m_db(db)
    {
        Statement q(m_db, QStringLiteral("pragma cache_size"));
        if (q.Step())
            m_usual = q.Int64(0);
        m_db.Exec(QStringLiteral("pragma cache_size = -65536"));
    }
    ~TCheckPageCache()
    {
        try {
            m_db.Exec(QStringLiteral("pragma cache_size = %1").arg(m_usual));
        } catch (const std::exception&) {
            // The larger cache then stays for this connection: memory, not data.
        }
    }
    TCheckPageCache(const TCheckPageCache&) = delete;
    TCheckPageCache& operator=(const TCheckPageCache&) = delete;

private:
    SqliteDb& m_db;
    qint64 m_usual = -2000;
};

// Whether some owner has two documents of one type. The owner index is read
// once in its order, in which such rows lie next to each other; two rows are of
// one group as GROUP BY sees them: the same storage class and the same bytes,
// NULL with NULL. A number (the text columns hold none) answers yes, so that the
// grouping query decides then.
bool AnyOwnerWithTwoOfAType(SqliteDb& db)
{
    Statement q(db, QStringLiteral("SELECT ID, ftype FROM tjl_filesMapping ORDER BY ID, ftype"));
    Statement::TStorage storage[2] = {};
    QByteArray bytes[2];
    bool first = true;
    while (q.Step()) {
        bool same = !first;
        for (int c = 0; c < 2; ++c) {
            const Statement::TStorage now = q.Storage(c);
            if (now == Statement::TStorage::Integer || now == Statement::TStorage::Float)
                return true;
            const QByteArrayView value = now == Statement::TStorage::Text   ? q.Utf8(c)
                                         : now == Statement::TStorage::Blob ? q.Blob(c)
                                                                            : QByteArrayView();
            same = same && storage[c] == now && QByteArrayView(bytes[c]) == value;
            storage[c] = now;
            bytes[c].resize(value.size());
            if (!value.isEmpty())
                std::memcpy(bytes[c].data(), value.data(), size_t(value.size()));
        }
        if (same)
            return true;
        first = false;
    }
    return false;
}

} // namespace

void SetStoreKeyHashForTesting(size_t (*hash)(QStringView key)) { g_keyHashForTesting = hash; }

QString TMaintenance::VerifyDB(TVerifyCounts* counts)
{
    // The check removes store files without rows and rows without files: no other
    // process may be half-way through putting files in place meanwhile.
    const TFolderLock lock;
    lock.Require();
    const TCheckPageCache cache(m_db);
    QStringList findings;
    // The store is walked on another core while the rules run: they read only
    // the records and the mapping, never the document rows the check may remove.
    std::future<TStoreFiles> walk = WalkStore();
    // Owners with more than one document of a type, found once (the owner index
    // gives the groups in order) for the rule and for the list of duplicates;
    // when there are none, neither has anything to say.
    const bool duplicates = AnyOwnerWithTwoOfAType(m_db);
    if (duplicates) {
        m_sql.RunSQLNoSel(QStringLiteral("drop table if exists temp.kelvara_dup_types"));
        m_sql.RunSQLNoSel(QStringLiteral("create temp table kelvara_dup_types as SELECT ID, ftype FROM tjl_filesMapping GROUP BY ID, ftype "
                                         "HAVING count(*) > 1 ORDER BY ID, ftype"));
    }
    const struct {
        const char* sql;
        const char* line;
        const char* field1;
        const char* field2;
        bool ofDuplicates = false;
    } rules[] = {
        {"select dwmc from tjl_dw Group by dwmc having count(dwmc) > 1", "[存在相同的单位名称]：%1", "dwmc", nullptr},
        {"Select xmmc from tjl_xm where (ZYCDDW = '') or (ZYCDDW is null)", "[承研单位为空]，项目名称：%1", "xmmc", nullptr},
        {"SELECT xmid, xmmc FROM tjl_xm WHERE xmid NOT in (SELECT ID FROM tjl_filesMapping)", "[无附件]，项目名称：%1", "xmmc", nullptr},
        {"SELECT XMMC, ZYCDDW FROM tjl_xm WHERE XMID IN (SELECT ID FROM tjl_filesMapping where ftype IN (select wdid "
         "from sysgl_gcgl_jdwdzjb) GROUP BY ID HAVING count(ID) < 3)",
         "[附件数量不足]，项目名称：%1；第一承研单位：%2", "XMMC", "ZYCDDW"},
        {"SELECT XMMC FROM tjl_xm WHERE XMID not IN (SELECT XMID FROM tjl_xmMapping)", "[主要承研单位设置错误]，项目名称：%1；", "XMMC", nullptr},
        {"SELECT XMMC, ZYCDDW FROM tjl_xm WHERE xmid IN (SELECT ID FROM temp.kelvara_dup_types)", "[需重新导入附件]，项目名称：%1；第一承研单位：%2",
         "XMMC", "ZYCDDW", true},
    };
    const qint64 steps = qint64(std::size(rules)) + 3;
    qint64 step = 0;
    for (const auto& rule : rules) {
        TProgress::Report(QStringLiteral("数据校验"), ++step, steps, QStringLiteral("项"));
        if (rule.ofDuplicates && !duplicates)
            continue;
        TQuery q = m_sql.RunSQL(QString::fromUtf8(rule.sql));
        for (q.First(); !q.Eof(); q.Next()) {
            // One substitution at a time would let a "%1" inside a name be replaced again.
            // A value's control characters are written visibly: a line break in a
            // name must not split a finding or forge one.
            const QString v1 = EscapeControls(q.FieldByName(QString::fromUtf8(rule.field1)).AsString());
            const QString line = rule.field2
                                     ? QString::fromUtf8(rule.line).arg(v1, EscapeControls(q.FieldByName(QString::fromUtf8(rule.field2)).AsString()))
                                     : QString::fromUtf8(rule.line).arg(v1);
            findings << line;
        }
        q.Close();
    }
    TProgress::Report(QStringLiteral("数据校验"), ++step, steps, QStringLiteral("项"));
    std::future<void> freeing;
    findings << CheckFiles(walk, &freeing);
    TProgress::Report(QStringLiteral("数据校验"), ++step, steps, QStringLiteral("项"));
    if (duplicates) {
        FindDupFtypeFiles(findings, QStringLiteral("temp.kelvara_dup_types"));
        m_sql.RunSQLNoSel(QStringLiteral("drop table if exists temp.kelvara_dup_types"));
    }
    TProgress::Report(QStringLiteral("数据校验"), ++step, steps, QStringLiteral("项"));
    const QStringList warnings = TIdentifierFindings(m_sql).Warnings();
    if (counts)
        *counts = {int(findings.size()), int(warnings.size())};
    return WriteProblemReport(findings + warnings);
}

QString TMaintenance::VerifyIdentifiers(TVerifyCounts* counts)
{
    const QStringList warnings = TIdentifierFindings(m_sql).Warnings();
    if (counts)
        *counts = {0, int(warnings.size())};
    return WriteProblemReport(warnings);
}

QString TMaintenance::WriteProblemReport(const QStringList& findings)
{
    if (findings.isEmpty())
        return {};
    const QString path = GetExpPath() + QStringLiteral("数据问题%1.txt").arg(NameTimeStamp(CurrentDateTime()));
    // Written under a second name and renamed over its own in one step, so that
    // no half report is ever seen under it. It is not waited onto the disk: a
    // listing the check writes again at any time, not data (under other writes
    // that wait alone took longer than the check).
    const QString part = path + QStringLiteral(".part");
    QFile f(part);
    const auto failed = [&](const QString& why) {
        f.close();
        QFile::remove(part);
        return EDatabaseError(QStringLiteral("无法写入数据问题报告 %1：%2").arg(QDir::toNativeSeparators(path), ChineseSystemError(why)));
    };
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw failed(f.errorString());
    const QByteArray text = (findings.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    if (f.write(text) != text.size() || !f.flush())
        throw failed(f.errorString());
    f.close();
    if (!Platform::ReplaceFile(part, path))
        throw failed(QStringLiteral("无法以报告的名称保存"));
    return path;
}

std::future<TStoreFiles> TMaintenance::WalkStore()
{
    const QString root = GetAttachRootPath();
    if (!QFileInfo(root).isDir())
        throw EStoreError(QStringLiteral("附件目录不存在：%1").arg(root));
    return std::async(std::launch::async, StoreFiles, root);
}

QStringList TMaintenance::CheckFiles()
{
    const TFolderLock lock;
    lock.Require();
    std::future<TStoreFiles> walk = WalkStore();
    return CheckFiles(walk);
}

QStringList TMaintenance::CheckFiles(std::future<TStoreFiles>& walk, std::future<void>* freeing)
{
    // The document ids are read while the walk still runs, each with its hash
    // (and its place in the list), in the order of the hashes.
    QStringList ids;
    std::vector<std::pair<size_t, qsizetype>> idHashes;
    {
        Statement q(m_db, QStringLiteral("Select FileID from tjl_files"));
        while (q.Step()) {
            ids << q.Text(0);
            idHashes.emplace_back(KeyHash(ids.constLast()), ids.size() - 1);
        }
        std::sort(idHashes.begin(), idHashes.end());
    }
    // A receive whose moves failed after its commit: its documents wait under
    // their staged names until the next start finishes the journal. Those files
    // are no strays (staged names belong to the receive's recovery alone), and
    // the rows of the documents they become are not without a file.
    QStringList findings;
    QSet<QString> waiting;
    const QStringList pending = TReceiveJournal::PendingTargets(m_db);
    for (const QString& target : pending)
        waiting.insert(WithoutExt(QFileInfo(target).fileName()));
    if (!pending.isEmpty())
        findings << QStringLiteral("[接收上报数据尚未完成]：%1 个附件还未放入附件目录，程序下次启动时会完成接收；在此之前制作的上报数据缺少这些附件")
                        .arg(pending.size());
    TStoreFiles files = walk.get();
    std::vector<bool> hasRow(files.size());
    // What the check held is freed on another thread while the caller goes on
    // (hundreds of thousands of names): the caller's future waits for it.
    const auto release = [&] {
        if (!freeing)
            return;
        try {
            *freeing = std::async(std::launch::async, [f = std::move(files), i = std::move(ids), h = std::move(idHashes)]() mutable {
                TStoreFiles().swap(f);
                QStringList().swap(i);
                decltype(h)().swap(h);
            });
        } catch (const std::system_error&) {
            // No thread to be had: freed here.
        }
    };
    if (files.empty()) {
        release();
        return findings; // an empty store deletes nothing, not even rows
    }

    // Both lists are in hash order: one pass pairs each row with its file.
    QStringList missing;
    auto file = files.cbegin();
    for (const auto& [hash, index] : idHashes) {
        while (file != files.cend() && file->hash < hash)
            ++file;
        const QString& id = ids.at(index);
        bool found = false;
        for (auto same = file; same != files.cend() && same->hash == hash && !found; ++same)
            if (same->Key() == id)
                found = hasRow[size_t(same - files.cbegin())] = true;
        if (!found && !waiting.contains(id))
            missing << id;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const TFoundFile& stray = files[i].file;
        if (hasRow[i] || stray.name.contains(TReceiveJournal::kStagedMark))
            continue;
        QFile f(stray.Path());
        if (!f.remove())
            throw EStoreError(QStringLiteral("无法删除附件目录中的多余文件 %1：%2").arg(stray.Path(), f.errorString()));
    }
    if (!missing.isEmpty())
        m_sql.RunForIds(QStringLiteral("delete from tjl_files where FileID in "), missing);
    release();
    return findings;
}

void TMaintenance::FindDupFtypeFiles(QStringList& aList) { FindDupFtypeFiles(aList, QString()); }

void TMaintenance::FindDupFtypeFiles(QStringList& aList, const QString& dupTable)
{
    TQuery q = m_sql.RunSQL(dupTable.isEmpty() ? QStringLiteral("SELECT ID, ftype FROM tjl_filesMapping WHERE ftype like '01%' GROUP BY ID, "
                                                                "ftype HAVING count(*) > 1 ORDER BY ID, ftype")
                                               : QStringLiteral("SELECT ID, ftype FROM %1 WHERE ftype like '01%' ORDER BY ID, ftype").arg(dupTable));
    QList<QPair<QString, QString>> pairs;
    for (q.First(); !q.Eof(); q.Next())
        pairs.append({q.Fields(0).AsString(), q.Fields(1).AsString()});
    q.Close();

    const QString root = GetAttachRootPath();
    for (const auto& [id, ftype] : pairs) {
        aList << QString(48, QLatin1Char('>'));
        TQuery d = m_sql.RunSQL(QStringLiteral("SELECT c.XMMC, c.ZYCDDW, a.FileID, d.fext, b.mc as ftypemc FROM "
                                               "tjl_filesMapping a, tbm_ftype b, tjl_xm c, tjl_files d WHERE (a.ID = ?) and "
                                               "(a.ftype = ?) and (a.ID = c.XMID) and (a.ftype = b.dm) and (a.FileID = "
                                               "d.FileID)"),
                                {id, ftype});
        if (!d.IsEmpty()) {
            aList << QStringLiteral("项目名称：%1").arg(EscapeControls(d.FieldByName(QStringLiteral("XMMC")).AsString()));
            aList << QStringLiteral("文档类型：%1").arg(EscapeControls(d.FieldByName(QStringLiteral("ftypemc")).AsString()));
        }
        QStringList lines;
        for (d.First(); !d.Eof(); d.Next()) {
            const QString fileId = d.FieldByName(QStringLiteral("FileID")).AsString();
            const QString path = AttachStore::FilePath(root, fileId, d.FieldByName(QStringLiteral("fext")).AsString());
            const QFileInfo fi(path);
            if (!fi.isFile())
                throw EStoreError(QStringLiteral("找不到文件 %1").arg(path));
            lines << QStringLiteral("  SQL语句：%1")
                         .arg(EscapeControls(QStringLiteral("delete from tjl_files where FileID = %1;").arg(QuotedStr(fileId))));
            lines << QStringLiteral("  文档路径：%1").arg(EscapeControls(QDir::toNativeSeparators(path)));
            lines << QStringLiteral("  最后修改时间：%1").arg(NameTimeStamp(fi.lastModified()));
            lines << QStringLiteral("  *****************");
        }
        d.Close();
        aList << lines;
        aList << QString(49, QLatin1Char('<'));
    }
}

void TMaintenance::CleanAloneData()
{
    m_sql.RunSQLNoSel(QStringLiteral("delete from tjl_xmMapping where XMID not in (select XMID from tjl_xm)"));
    // A unit no project has chosen yet stays: clerks enter units first. Packages
    // carry only the units of the projects they carry.
    m_sql.RunSQLNoSel(QStringLiteral("DELETE from tjl_filesMapping WHERE ID not in (select XMID from tjl_xm UNION select DWID from tjl_dw)"));
    m_sql.RunSQLNoSel(QStringLiteral("delete from tjl_filesMapping where FileID not in (select FileID from tjl_files)"));
    m_sql.RunSQLNoSel(QStringLiteral("delete from tjl_files where FileID not in (select FileID from tjl_filesMapping)"));
}

void TMaintenance::CompressDB(const QString& aDBName)
{
    static const QRegularExpression schemaName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (aDBName.isEmpty() || !schemaName.match(aDBName).hasMatch())
        return;
    m_sql.RunSQLNoSel(QStringLiteral("VACUUM ") + aDBName);
}

void TMaintenance::AddXmmlccdm()
{
    // A database that cannot be changed (read-only) is used as it is.
    if (m_db.IsReadOnly())
        return;
    // The shared project table takes up the new column when it was open without it.
    if (ProgramColumns::AddMissing(m_db).contains(QStringLiteral("tjl_xm")))
        m_sets.ReopenProjs();
}

void TMaintenance::UpdateXmmlccdm()
{
    // One transaction: the codes change together, and thousands of updates stay fast.
    Transaction tr(m_db);
    ProgramColumns::Fill(m_db);
    tr.Commit();
}

QString TMaintenance::DecCopyRefusal(const QString& copyId, const QString& originalId, const QString& ext, const QString& target)
{
    // A copy the de-watermarking step left has no row. One that has a row is a
    // document of a record (it may have come in a package): it replaces only the
    // document of the same record and type, in that document's own store file.
    if (m_sql.GetFieldValue(QStringLiteral("tjl_files"), QStringLiteral("FileID=?"), QStringLiteral("count(*)"), {copyId}).toInt() == 0)
        return {};
    const QString own = AttachStore::FilePathOrEmpty(GetAttachRootPath(), originalId, ext);
    if (own.isEmpty() || QDir::cleanPath(own) != QDir::cleanPath(target) ||
        m_sql.GetFieldValue(QStringLiteral("tjl_files"), QStringLiteral("FileID=? and fext=?"), QStringLiteral("count(*)"), {originalId, ext})
                .toInt() == 0)
        return QStringLiteral("没有与之对应的原附件");
    const auto owners = [this](const QString& id) {
        TQuery q = m_sql.RunSQL(QStringLiteral("select ID || '/' || ftype from tjl_filesMapping where FileID=? order by 1"), {id});
        QStringList list;
        for (q.First(); !q.Eof(); q.Next())
            list << q.Fields(0).AsString();
        q.Close();
        return list;
    };
    const QStringList copyOwners = owners(copyId);
    if (copyOwners.isEmpty() || copyOwners != owners(originalId))
        return QStringLiteral("与原附件不属于同一记录的同一文档类型");
    return {};
}

QStringList TMaintenance::RepaireDEC_files(const QString& aPath)
{
    const TFolderLock lock;
    lock.Require();
    const TFilesByName map = FilesByName(aPath, [](const QString& name) { return name.startsWith(QLatin1String("DEC_")); });
    static const QRegularExpression prefix(QStringLiteral("^DEC_*"));
    QStringList refused;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QFileInfo copy(it->Path());
        const QString name = copy.fileName();
        const QString newName = QString(name).remove(prefix);
        // A name that would not change, or would become a folder reference, stays as it is.
        if (newName == name || newName.isEmpty() || newName == QLatin1String(".") || newName == QLatin1String(".."))
            continue;
        const QString target = copy.path() + QLatin1Char('/') + newName;
        const QString ext = name.mid(WithoutExt(name).size());
        const QString why = DecCopyRefusal(it.key(), WithoutExt(newName), ext, target);
        if (!why.isEmpty()) {
            refused << QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(copy.filePath()), why);
            continue;
        }
        if (QFileInfo::exists(target) && !QFile::remove(target))
            throw EStoreError(QStringLiteral("无法替换附件 %1").arg(target));
        if (!QFile::rename(copy.filePath(), target))
            throw EStoreError(QStringLiteral("无法移动 %1 到 %2").arg(copy.filePath(), target));
    }
    return refused;
}
