/*
 * A mutex-guarded map counts the locks this process holds on each lock file. The first TFolderLock
 * on a file takes the operating-system lock, and later ones only raise its depth. The destructor
 * releases the system lock when the last one ends. The count is per process, not per thread.
 * Require turns a failed take into EFolderBusy.
 */
#include "FolderLock.h"

#include "Platform.h"
#include "uSysEnv.h"

#include <QDir>
#include <QHash>
#include <mutex>

const QString TFolderLock::kBusy = QStringLiteral("数据正被另一个程序使用（接收/撤销进行中），请稍后再试");

namespace {
struct THeldLock {
    qintptr handle = -1;
    int depth = 0;
};

// The locks this process holds, by lock file; a nested take counts up.
std::mutex& HeldMutex()
{
    static std::mutex m;
    return m;
}
QHash<QString, THeldLock>& HeldLocks()
{
    static QHash<QString, THeldLock> held;
    return held;
}
} // namespace

// Cleaning the path and making it absolute lets different spellings of one folder share a single
// entry.
TFolderLock::TFolderLock(const QString& dbFolder) : m_file(QDir::cleanPath(QDir(dbFolder).absoluteFilePath(QStringLiteral("kelvara.lock"))))
{
    const std::lock_guard guard(HeldMutex());
    THeldLock& held = HeldLocks()[m_file];
    if (held.depth == 0) {
        bool busy = false;
        QString error;
        held.handle = Platform::LockFile(m_file, busy, error);
        if (held.handle < 0) {
            // Drops the entry that operator[] just made, so a later attempt tries the system lock
            // again.
            HeldLocks().remove(m_file);
            m_refusal = busy ? kBusy : QStringLiteral("无法锁定数据目录（%1：%2）").arg(QDir::toNativeSeparators(m_file), error);
            return;
        }
    }
    ++held.depth;
    m_held = true;
}

TFolderLock::TFolderLock() : TFolderLock(GetAppPath() + QStringLiteral("db")) {}

TFolderLock::~TFolderLock()
{
    if (!m_held)
        return;
    const std::lock_guard guard(HeldMutex());
    const auto it = HeldLocks().find(m_file);
    if (it == HeldLocks().end() || --it->depth > 0)
        return;
    Platform::UnlockFile(it->handle);
    HeldLocks().erase(it);
}

void TFolderLock::Require() const
{
    if (!m_held)
        throw EFolderBusy(m_refusal);
}
