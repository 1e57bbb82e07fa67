#include "LockedFolder.h"

#include "Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

QString LockOf(const QString& folder) { return folder + QStringLiteral(".lock"); }

// Takes the lock file at path; on Unix the lock counts only while the name still
// leads to the locked file (another process may remove a lock file it found free
// between our open and our lock). -1 when the lock is held elsewhere.
qintptr TryLock(const QString& path)
{
    bool busy = false;
    QString error;
    qintptr handle = Platform::LockFile(path, busy, error);
#ifndef Q_OS_WIN
    struct stat held {
    }, named{};
    if (handle >= 0 && (::fstat(int(handle), &held) != 0 || ::lstat(QFile::encodeName(path).constData(), &named) != 0 ||
                        held.st_ino != named.st_ino || held.st_dev != named.st_dev)) {
        Platform::UnlockFile(handle);
        handle = -1;
    }
#endif
    return handle;
}

} // namespace

std::unique_ptr<TLockedFolder> TLockedFolder::Make(const QString& prefix, QString* error)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString folder = prefix + QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        // The lock first: a folder is never without its living owner's lock.
        const qintptr lock = TryLock(LockOf(folder));
        if (lock < 0)
            continue;
        std::unique_ptr<TLockedFolder> made(new TLockedFolder);
        made->m_folder = folder;
        made->m_lock = lock;
        QDir(folder).removeRecursively(); // a leftover of an owner that ended under the same name
        if (QDir().mkdir(folder))
            return made;
        if (error)
            *error = QStringLiteral("无法建立临时文件夹 %1").arg(QDir::toNativeSeparators(folder));
        return nullptr; // the destructor lets the lock go and removes its file
    }
    if (error)
        *error = QStringLiteral("无法在 %1 中建立临时文件夹").arg(QDir::toNativeSeparators(QFileInfo(prefix).absolutePath()));
    return nullptr;
}

TLockedFolder::~TLockedFolder()
{
    QDir(m_folder).removeRecursively();
    const QString lockFile = LockOf(m_folder);
    // Removed while still held, so no sweep can take the name in between.
    QFile::remove(lockFile);
    Platform::UnlockFile(m_lock);
}

void TLockedFolder::RemoveEnded(const QString& dir, const QString& pattern, const QString& except)
{
    const QString kept = except.isEmpty() ? QString() : QDir::cleanPath(except);
    for (const QFileInfo& f : QDir(dir).entryInfoList({pattern}, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (f.isDir() && !f.isSymLink()) {
            if (QDir::cleanPath(f.filePath()) != kept && !QFileInfo::exists(LockOf(f.filePath())))
                QDir(f.filePath()).removeRecursively();
            continue;
        }
        if (!f.fileName().endsWith(QLatin1String(".lock")))
            continue;
        const QString folder = f.filePath().chopped(5);
        if (QDir::cleanPath(folder) == kept)
            continue;
        const qintptr lock = TryLock(f.filePath());
        if (lock < 0)
            continue; // an owner that is alive
        QDir(folder).removeRecursively();
        QFile::remove(f.filePath());
        Platform::UnlockFile(lock);
    }
}
