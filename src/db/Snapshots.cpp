#include "Snapshots.h"

#include "AttachStore.h"
#include "SqliteDb.h"
#include "app/FolderLock.h"
#include "app/NativePath.h"
#include "app/Platform.h"
#include "app/uSysEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <filesystem>
#include <sqlite3.h>

namespace fs = std::filesystem;

namespace {

const QString kInfo = QStringLiteral("info.txt");
const QString kDatabase = QStringLiteral("drovik.db");
const QString kFiles = QStringLiteral("files/");
const QString kUndoMark = QStringLiteral(".kelvara-undo");

// Relative paths of every file below a folder ("AB/ABC.pdf"); none when it is missing.
QStringList FilesBelow(const QString& root)
{
    QStringList files;
    if (!QFileInfo(root).isDir())
        return files;
    const qsizetype prefix = root.size() + (root.endsWith(QLatin1Char('/')) ? 0 : 1);
    AttachStore::ForFilesBelow(root, [&](const QString& dir, const QString& name) { files << (dir + name).mid(prefix); });
    return files;
}

// A second name for a file's content: a hard link, else a copy.
void Keep(const QString& from, const QString& to)
{
    thread_local QSet<QString> made;
    const QString folder = QFileInfo(to).path();
    if (!made.contains(folder) || !QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        made.insert(folder);
    }
    std::error_code ec;
    fs::create_hard_link(NativePath(from), NativePath(to), ec);
    if (ec && !QFile::copy(from, to))
        throw EStoreError(QStringLiteral("无法保留附件 %1 的副本（磁盘已满或没有权限）").arg(from));
}

bool SameFile(const QString& a, const QString& b)
{
    std::error_code ec;
    if (fs::equivalent(NativePath(a), NativePath(b), ec))
        return true;
    // A copy (no links on this disk): same when the bytes are the same.
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    return true;
}

// Copies one database into another through SQLite's online backup.
void Backup(sqlite3* from, sqlite3* to, const QString& what)
{
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b)
        throw EDatabaseError(QStringLiteral("%1：%2").arg(what, QString::fromUtf8(sqlite3_errmsg(to))));
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        throw EDatabaseError(QStringLiteral("%1：%2").arg(what, QString::fromUtf8(sqlite3_errstr(rc))));
}

} // namespace

QString TSnapshotInfo::Title() const { return QStringLiteral("%1（%2）").arg(what, when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))); }

TSnapshots::TSnapshots(SqliteDb& db, const QString& storeRoot, const QString& snapshotRoot) : m_db(db), m_store(storeRoot), m_root(snapshotRoot)
{
    if (!m_store.endsWith(QLatin1Char('/')))
        m_store += QLatin1Char('/');
    if (!m_root.endsWith(QLatin1Char('/')))
        m_root += QLatin1Char('/');
}

TSnapshots TSnapshots::OfProgram(SqliteDb& db) { return TSnapshots(db, GetAttachRootPath(), GetAppPath() + QStringLiteral("db/snapshots/")); }

TSnapshotInfo TSnapshots::Take(const QString& what)
{
    const TFolderLock lock;
    lock.Require();
    TSnapshotInfo s;
    s.what = what;
    s.when = QDateTime::currentDateTime();
    QString name = s.when.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    while (QFileInfo::exists(m_root + name))
        name += QLatin1Char('x');
    s.folder = m_root + name + QLatin1Char('/');
    if (!QDir().mkpath(s.folder + kFiles))
        throw EStoreError(QStringLiteral("无法建立撤销用的备份目录 %1").arg(s.folder));
    try {
        SqliteDb copy;
        copy.Open(s.folder + kDatabase, true);
        Backup(m_db.Handle(), copy.Handle(), QStringLiteral("无法备份数据库"));
        copy.Close();
        for (const QString& f : FilesBelow(m_store))
            if (!f.contains(QLatin1String(".kelvara-")))
                Keep(m_store + f, s.folder + kFiles + f);
        QSaveFile info(s.folder + kInfo);
        const QByteArray text = (s.what + QLatin1Char('\n') + s.when.toString(Qt::ISODateWithMs) + QLatin1Char('\n')).toUtf8();
        if (!info.open(QIODevice::WriteOnly) || info.write(text) != text.size() || !info.commit())
            throw EStoreError(QStringLiteral("无法写入 %1").arg(info.fileName()));
    } catch (...) {
        QDir(s.folder).removeRecursively();
        throw;
    }
    Prune();
    return s;
}

void TSnapshots::Discard(const TSnapshotInfo& snapshot)
{
    if (!snapshot.folder.isEmpty() && snapshot.folder.startsWith(m_root))
        QDir(snapshot.folder).removeRecursively();
}

QList<TSnapshotInfo> TSnapshots::List() const
{
    QList<TSnapshotInfo> list;
    QDir root(m_root);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
        QFile info(root.filePath(name) + QLatin1Char('/') + kInfo);
        if (!info.open(QIODevice::ReadOnly))
            continue; // not finished: not a snapshot
        const QStringList lines = QString::fromUtf8(info.readAll()).split(QLatin1Char('\n'));
        if (lines.size() < 2)
            continue;
        list.append({root.filePath(name) + QLatin1Char('/'), lines.at(0), QDateTime::fromString(lines.at(1), Qt::ISODateWithMs)});
    }
    return list;
}

void TSnapshots::Prune()
{
    const QList<TSnapshotInfo> all = List();
    for (qsizetype i = kKept; i < all.size(); ++i)
        QDir(all.at(i).folder).removeRecursively();
}

TSnapshotInfo TSnapshots::RestoreLast()
{
    const TFolderLock lock;
    lock.Require();
    const QList<TSnapshotInfo> all = List();
    if (all.isEmpty())
        throw EStoreError(QStringLiteral("没有可以撤销的操作。"));
    const TSnapshotInfo s = all.first();
    const QString kept = s.folder + kFiles;
    const QStringList before = FilesBelow(kept);
    const QSet<QString> wanted(before.cbegin(), before.cend());

    // 1. Every file that is missing or different now is linked back beside its
    //    place; nothing live has changed yet.
    QList<QPair<QString, QString>> moves;
    try {
        for (const QString& f : before) {
            const QString target = m_store + f;
            if (QFileInfo::exists(target) && SameFile(kept + f, target))
                continue;
            const QString staged = target + kUndoMark;
            QFile::remove(staged);
            Keep(kept + f, staged);
            moves.append({staged, target});
        }
        // 2. The database, in one step.
        SqliteDb copy;
        copy.Open(s.folder + kDatabase, false, true);
        Backup(copy.Handle(), m_db.Handle(), QStringLiteral("无法恢复数据库"));
    } catch (...) {
        for (const auto& m : std::as_const(moves))
            QFile::remove(m.first);
        throw;
    }
    // 3. The store follows: files back in place, files the operation added go.
    QStringList failed;
    for (const auto& m : std::as_const(moves)) {
        if (!Platform::ReplaceFile(m.first, m.second))
            failed << m.second;
    }
    for (const QString& f : FilesBelow(m_store))
        if (!wanted.contains(f) && !QFile::remove(m_store + f))
            failed << m_store + f;
    if (!failed.isEmpty())
        throw EStoreError(QStringLiteral("数据库已恢复，但以下附件未能恢复：\n%1").arg(failed.join(QLatin1Char('\n'))));
    QDir(s.folder).removeRecursively();
    return s;
}
