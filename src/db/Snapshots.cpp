#include "Snapshots.h"

#include "AttachStore.h"
#include "ReceiptLog.h"
#include "ReceiveJournal.h"
#include "SqliteDb.h"
#include "app/BackgroundWork.h"
#include "app/FolderLock.h"
#include "app/NativePath.h"
#include "app/ParallelFor.h"
#include "app/Platform.h"
#include "app/uSysEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sqlite3.h>

namespace fs = std::filesystem;

namespace {

const QString kInfo = QStringLiteral("info.txt");
const QString kComplete = QStringLiteral("complete");
const QString kAfter = QStringLiteral("after.txt");
const QString kRestoring = QStringLiteral("restoring");
const QString kDatabase = QStringLiteral("drovik.db");
const QString kFiles = QStringLiteral("files/");
const QString kUndoMark = QStringLiteral(".kelvara-undo");
const QString kDiscarded = QStringLiteral("-discarded/");

// The restore of the store and of the database runs on two threads: their steps
// are told one at a time.
void Step(const char* step)
{
    static std::mutex one;
    const std::lock_guard<std::mutex> hold(one);
    TReceiveJournal::Step(step);
}

// Writes a small file in one step (a temporary renamed over it).
void WriteSmall(const QString& path, const QByteArray& text)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        throw EStoreError(QStringLiteral("无法写入 %1（%2）").arg(QDir::toNativeSeparators(path), f.errorString()));
}

QByteArray ReadSmall(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
}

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
    if (ec && !CopyToNewFile(from, to))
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

TSnapshots::TSnapshots(SqliteDb& db, const QString& storeRoot, const QString& snapshotRoot, int kept)
    : m_db(db), m_store(storeRoot), m_root(snapshotRoot), m_kept(std::clamp(kept, 1, 20))
{
    if (!m_store.endsWith(QLatin1Char('/')))
        m_store += QLatin1Char('/');
    if (!m_root.endsWith(QLatin1Char('/')))
        m_root += QLatin1Char('/');
}

namespace {
QString SettingsFile() { return GetAppPath() + QStringLiteral("db/settings.ini"); }
} // namespace

TSnapshots TSnapshots::OfProgram(SqliteDb& db)
{
    return TSnapshots(db, GetAttachRootPath(), GetAppPath() + QStringLiteral("db/snapshots/"), KeptSetting());
}

int TSnapshots::KeptSetting()
{
    const QSettings settings(SettingsFile(), QSettings::IniFormat);
    bool ok = false;
    const int kept = settings.value(QStringLiteral("undo/kept")).toInt(&ok);
    return ok ? std::clamp(kept, 1, 20) : kKept;
}

void TSnapshots::SetKeptSetting(int kept)
{
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("undo/kept"), std::clamp(kept, 1, 20));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw EStoreError(QStringLiteral("无法保存设置：%1").arg(QDir::toNativeSeparators(SettingsFile())));
}

// The database's change counter (bytes 24-27 of its header): every commit that
// changes a page moves it on.
QString TSnapshots::DatabaseState() const
{
    QFile f(QString::fromUtf8(sqlite3_db_filename(m_db.Handle(), "main")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = f.read(100);
    return head.size() == 100 ? QString::fromLatin1(head.mid(24, 4).toHex()) : QString();
}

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
        const QString state = DatabaseState();
        // The database is copied on another thread while the store is linked
        // here (the caller does not use the connection meanwhile); a failure of
        // either waits for the other before the folder goes.
        std::future<void> database = std::async(std::launch::async | std::launch::deferred, [this, &s] {
            SqliteDb copy;
            copy.Open(s.folder + kDatabase, true);
            Backup(m_db.Handle(), copy.Handle(), QStringLiteral("无法备份数据库"));
        });
        // Folder by folder: the links of one folder are made relative to it and
        // to its copy, and a file that cannot be linked is copied.
        QMap<QString, QStringList> byFolder;
        for (const QString& f : FilesBelow(m_store)) {
            const qsizetype slash = f.lastIndexOf(QLatin1Char('/'));
            const QString file = f.mid(slash + 1);
            if (!file.contains(QLatin1String(".kelvara-")))
                byFolder[f.left(qMax<qsizetype>(slash, 0))].append(file);
        }
        for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
            const QString from = m_store + it.key(), to = s.folder + kFiles + it.key();
            if (!QDir().mkpath(to))
                throw EStoreError(QStringLiteral("无法建立撤销用的备份目录 %1").arg(to));
            for (const QString& file : Platform::LinkFiles(from, to, it.value()))
                if (!CopyToNewFile(from + QLatin1Char('/') + file, to + QLatin1Char('/') + file))
                    throw EStoreError(QStringLiteral("无法保留附件 %1 的副本（磁盘已满或没有权限）").arg(from + QLatin1Char('/') + file));
            Step("snapshot folder");
        }
        database.get();
        WriteSmall(s.folder + kInfo,
                   (s.what + QLatin1Char('\n') + s.when.toString(Qt::ISODateWithMs) + QLatin1Char('\n') + state + QLatin1Char('\n')).toUtf8());
        // Everything above is on the disk before the marker says it is there.
        Platform::SyncFileSystem(m_root);
        WriteSmall(s.folder + kComplete, QByteArray());
        Step("snapshot complete");
    } catch (...) {
        Remove(s.folder);
        throw;
    }
    Prune();
    return s;
}

void TSnapshots::Seal(const TSnapshotInfo& snapshot)
{
    if (!snapshot.folder.startsWith(m_root) || !QFileInfo::exists(snapshot.folder + kComplete))
        return;
    try {
        WriteSmall(snapshot.folder + kAfter, DatabaseState().toLatin1());
    } catch (const EKelvaraError&) {
        // Not known: a later undo warns of work done since, which is the safe side.
    }
}

void TSnapshots::SealIfChanged(const TSnapshotInfo& snapshot)
{
    if (DatabaseUnchanged(snapshot))
        Discard(snapshot);
    else
        Seal(snapshot);
}

bool TSnapshots::ChangedSince(const TSnapshotInfo& snapshot) const
{
    const QByteArray after = ReadSmall(snapshot.folder + kAfter);
    return after.isEmpty() || QString::fromLatin1(after) != DatabaseState();
}

bool TSnapshots::DatabaseUnchanged(const TSnapshotInfo& snapshot) const
{
    const QStringList lines = QString::fromUtf8(ReadSmall(snapshot.folder + kInfo)).split(QLatin1Char('\n'));
    return lines.size() >= 3 && !lines.at(2).isEmpty() && lines.at(2) == DatabaseState();
}

void TSnapshots::Remove(const QString& folder) const
{
    if (folder.isEmpty() || !folder.startsWith(m_root))
        return;
    // The marker first: a kill during the removal leaves a folder that no longer
    // counts as a snapshot, and the next start removes the rest.
    QFile::remove(folder + kComplete);
    Platform::RemoveTree(folder);
    QDir().rmdir(m_root); // only when nothing is left in it
}

void TSnapshots::Discard(const TSnapshotInfo& snapshot)
{
    const TFolderLock lock;
    lock.Require();
    Remove(snapshot.folder);
}

QList<TSnapshotInfo> TSnapshots::List() const
{
    QList<TSnapshotInfo> list;
    QDir root(m_root);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
        const QString folder = root.filePath(name) + QLatin1Char('/');
        if (!QFileInfo::exists(folder + kComplete))
            continue; // not finished, or being used or removed: not a snapshot
        const QStringList lines = QString::fromUtf8(ReadSmall(folder + kInfo)).split(QLatin1Char('\n'));
        if (lines.size() < 2)
            continue;
        list.append({folder, lines.at(0), QDateTime::fromString(lines.at(1), Qt::ISODateWithMs)});
    }
    return list;
}

void TSnapshots::Prune()
{
    // A removal this process still runs on another thread ends first: the
    // folders below are then this thread's alone to sweep.
    BackgroundWork::WaitAll();
    const QList<TSnapshotInfo> all = List();
    for (qsizetype i = m_kept; i < all.size(); ++i)
        Remove(all.at(i).folder);
    // What interrupted snapshots left (no marker), and what a kill left of the
    // files a restore moved aside, unless a restore still needs it.
    const QString restoring = RestoringRecord();
    QDir root(m_root);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = root.filePath(name) + QLatin1Char('/');
        if (folder != restoring && !QFileInfo::exists(folder + kComplete))
            Remove(folder);
    }
}

QString TSnapshots::RestoringRecord() const
{
    const QString name = QString::fromUtf8(ReadSmall(m_root + kRestoring)).trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')))
        return {};
    return m_root + name + QLatin1Char('/');
}

TSnapshotInfo TSnapshots::RestoreLast()
{
    const TFolderLock lock;
    lock.Require();
    const QList<TSnapshotInfo> all = List();
    if (all.isEmpty())
        throw EStoreError(QStringLiteral("没有可以撤销的操作。"));
    const TSnapshotInfo s = all.first();
    Step("undo chosen");
    // The restore is recorded before anything changes; from here on it is done,
    // now or at the next start.
    WriteSmall(m_root + kRestoring, QDir(s.folder).dirName().toUtf8());
    Platform::SyncFileSystem(m_root);
    Step("undo recorded");
    QFile::remove(s.folder + kComplete);
    Step("undo unlisted");
    try {
        FinishRestore(s.folder);
    } catch (const std::exception& e) {
        throw EStoreError(QStringLiteral("撤销未能全部完成，程序下次启动时会继续完成：%1").arg(ErrorMessage(e)));
    }
    return s;
}

namespace {

// The files of one folder by name, with their numbers on the device it is on.
struct TFolderFiles {
    quint64 device = 0;
    QHash<QString, quint64> files;
};
// Every folder of a tree by its path below the root ("" for the root itself,
// "AB" below it): one read per folder, no call per file. Links to folders are
// not followed.
using TFolderTree = QMap<QString, TFolderFiles>;

TFolderTree TreeBelow(const QString& root)
{
    TFolderTree tree;
    const std::function<void(const QString&)> walk = [&](const QString& relative) {
        TFolderFiles here;
        QStringList below;
        QString error;
        const QString path = relative.isEmpty() ? root : root + relative;
        const bool read = Platform::ListFolderIds(
            path, !relative.isEmpty(),
            [&](const QString& name, Platform::TEntryKind kind, quint64 id) {
                if (kind == Platform::TEntryKind::Folder)
                    below << (relative.isEmpty() ? name : relative + QLatin1Char('/') + name);
                else if (kind == Platform::TEntryKind::File)
                    here.files.insert(name, id);
            },
            here.device, error);
        if (!read)
            throw EStoreError(QStringLiteral("无法读取目录 %1：%2").arg(path, error));
        tree.insert(relative, here);
        for (const QString& sub : std::as_const(below))
            walk(sub);
    };
    walk(QString());
    return tree;
}

// Whether a store file is still the very file a snapshot keeps a link to: the
// same number on the same device, read from the two folders. Where that is not
// known (a copy where the disk could not link, a system without numbers), the
// bytes decide.
bool Unchanged(const TFolderFiles& kept, const TFolderFiles& now, const QString& name, const QString& keptPath, const QString& path)
{
    const auto there = now.files.constFind(name);
    if (there == now.files.cend())
        return false;
    const quint64 id = kept.files.value(name);
    if (id != 0 && kept.device != 0 && kept.device == now.device && id == there.value())
        return true;
    return SameFile(keptPath, path);
}

} // namespace

QStringList TSnapshots::RestoreStore(const QString& kept, const QString& discarded) const
{
    const TFolderTree before = TreeBelow(kept);
    const TFolderTree now = QFileInfo(m_store).isDir() ? TreeBelow(m_store) : TFolderTree();
    const TFolderFiles none;
    const auto relativePath = [](const QString& relative, const QString& name) {
        return relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
    };
    // Every file that is missing or different now comes back under a second name
    // beside its place and is renamed over it in one step.
    QStringList failed;
    for (auto dir = before.cbegin(); dir != before.cend(); ++dir) {
        const auto there = now.constFind(dir.key());
        const TFolderFiles& current = there == now.cend() ? none : there.value();
        for (auto file = dir->files.cbegin(); file != dir->files.cend(); ++file) {
            const QString f = relativePath(dir.key(), file.key());
            const QString target = m_store + f;
            if (Unchanged(dir.value(), current, file.key(), kept + f, target))
                continue;
            const QString staged = target + kUndoMark;
            QFile::remove(staged);
            Keep(kept + f, staged);
            Step("undo staged");
            if (!Platform::ReplaceFile(staged, target)) {
                failed << target;
                QFile::remove(staged);
            }
            Step("undo move");
        }
    }
    // Files the operation added are moved aside, folder by folder, and the
    // folders they alone filled go; a file that cannot be moved is removed
    // here. A name the first pass put in place is no such file.
    QList<QPair<QString, QStringList>> added;
    for (auto dir = now.cbegin(); dir != now.cend(); ++dir) {
        const auto there = before.constFind(dir.key());
        QStringList names;
        for (auto file = dir->files.cbegin(); file != dir->files.cend(); ++file)
            if (there == before.cend() || !there->files.contains(file.key()))
                names << file.key();
        if (!names.isEmpty())
            added.append({dir.key(), names});
    }
    std::mutex done;
    ParallelFor(added.size(), [&](qsizetype i) {
        const auto& [relative, names] = added.at(i);
        const QString aside = discarded + relative;
        const QStringList unmoved = QDir().mkpath(aside) ? Platform::MoveFiles(m_store + relative, aside, names) : names;
        const QStringList left = Platform::RemoveFiles(m_store + relative, unmoved);
        if (!relative.isEmpty())
            QDir(m_store).rmdir(relative); // only when nothing is left in it
        const std::lock_guard<std::mutex> hold(done);
        for (const QString& name : left)
            failed << m_store + relativePath(relative, name);
        Step("undo remove");
    });
    return failed;
}

void TSnapshots::FinishRestore(const QString& folder)
{
    const QString kept = folder + kFiles;
    // A snapshot always has its files folder, even for an empty store: without
    // it, nothing tells which store files to keep, so nothing is removed.
    if (!QFileInfo(kept).isDir())
        throw EStoreError(QStringLiteral("撤销用的备份不完整，缺少 %1").arg(QDir::toNativeSeparators(kept)));
    // The store and the database are put back at the same time, on two threads:
    // every step of either can run again, and the record of the restore stays
    // until both are done, so a kill anywhere in them is finished the same way.
    const QString discarded = m_root + QDir(folder).dirName() + kDiscarded;
    std::future<QStringList> store = std::async(std::launch::async, [&] { return RestoreStore(kept, discarded); });
    // The receipt log as it stands now goes into the copy (what the undo takes
    // back marked so), then the database, in one step.
    TReceiptLog(m_db).CarryInto(folder + kDatabase);
    Step("undo receipts");
    {
        SqliteDb copy;
        copy.Open(folder + kDatabase, false, true);
        Backup(copy.Handle(), m_db.Handle(), QStringLiteral("无法恢复数据库"));
    }
    Step("undo database");
    const QStringList failed = store.get();
    if (!failed.isEmpty())
        throw EStoreError(QStringLiteral("以下附件未能恢复：\n%1").arg(failed.join(QLatin1Char('\n'))));
    Platform::SyncFileSystem(m_store);
    // Done: the record goes first, then the snapshot it used.
    QFile::remove(m_root + kRestoring);
    Platform::SyncFileSystem(m_root);
    Step("undo done");
    Remove(folder);
    RemoveAside(discarded);
}

void TSnapshots::RemoveAside(const QString& folder) const
{
    if (!QFileInfo(folder).isDir())
        return;
    // The folder lock, nested in the caller's, stays held until the removal is
    // done: no other process sweeps the folder meanwhile.
    const auto lock = std::make_shared<const TFolderLock>();
    BackgroundWork::Run([lock, folder, root = m_root] {
        Step("undo discard");
        Platform::RemoveTree(folder);
        QDir().rmdir(root); // only when nothing is left in it
    });
}

void TSnapshots::Recover()
{
    const TFolderLock lock;
    if (!lock.Held())
        return;
    const QString restoring = RestoringRecord();
    if (!restoring.isEmpty() && QFileInfo::exists(restoring + kDatabase)) {
        try {
            FinishRestore(restoring);
        } catch (const std::exception&) {
            return; // the record stays: the next start tries again
        }
    } else if (QFileInfo::exists(m_root + kRestoring)) {
        QFile::remove(m_root + kRestoring);
    }
    Prune();
    QDir().rmdir(m_root);
}
