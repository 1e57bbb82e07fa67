#include "TempFolder.h"

#include "Platform.h"
#include "SystemError.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdlib>
#include <memory>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// A lock file held while the object lives; on Unix it counts only while the name
// still leads to the locked file (another process may remove a lock file it found
// free between our open and our lock).
class THeld {
public:
    THeld() = default;
    ~THeld() { Platform::UnlockFile(m_handle); }
    THeld(const THeld&) = delete;
    THeld& operator=(const THeld&) = delete;
    bool TryLock(const QString& path)
    {
        bool busy = false;
        QString error;
        m_handle = Platform::LockFile(path, busy, error);
#ifndef Q_OS_WIN
        struct stat held {
        }, named{};
        if (m_handle >= 0 && (::fstat(int(m_handle), &held) != 0 || ::lstat(QFile::encodeName(path).constData(), &named) != 0 ||
                              held.st_ino != named.st_ino || held.st_dev != named.st_dev)) {
            Platform::UnlockFile(m_handle);
            m_handle = -1;
        }
#endif
        return m_handle >= 0;
    }

private:
    qintptr m_handle = -1;
};

struct TRun {
    QString folder;
    QString lockFile;
    THeld lock;
};

std::unique_ptr<TRun>& ThisRun()
{
    static std::unique_ptr<TRun> run;
    return run;
}

QString LockOf(const QString& folder) { return folder + QStringLiteral(".lock"); }

// The user's folder, checked to be a folder of this user that no one else can read.
bool PrepareRoot(const QString& root, QString& error)
{
#ifdef Q_OS_WIN
    if (!QDir().mkpath(root)) {
        error = QStringLiteral("无法建立临时文件夹 %1").arg(QDir::toNativeSeparators(root));
        return false;
    }
    return true;
#else
    const QByteArray name = QFile::encodeName(root);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        error = QStringLiteral("无法建立临时文件夹 %1：%2").arg(root, SystemErrorText(errno));
        return false;
    }
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        error = QStringLiteral("无法使用临时文件夹 %1：%2").arg(root, SystemErrorText(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        error = QStringLiteral("临时文件夹 %1 不属于当前用户，已拒绝使用").arg(root);
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) {
        error = QStringLiteral("无法保护临时文件夹 %1：%2").arg(root, SystemErrorText(errno));
        return false;
    }
    return true;
#endif
}

void AtExit()
{
    if (std::unique_ptr<TRun>& run = ThisRun()) {
        QDir(run->folder).removeRecursively();
        QFile::remove(run->lockFile);
        run.reset();
    }
    TempFolder::RemoveEnded();
}

} // namespace

QString TempFolder::Root()
{
    // Empty when the system's temporary folder (TMPDIR) does not exist.
    const QString system = QDir::tempPath();
    if (system.isEmpty())
        return {};
    const QString uid = Platform::UserId();
    return system + QStringLiteral("/kelvara") + (uid.isEmpty() ? QString() : QLatin1Char('-') + uid) + QLatin1Char('/');
}

QString TempFolder::OfThisRun(QString* error)
{
    if (const std::unique_ptr<TRun>& run = ThisRun(); run && QFileInfo(run->folder).isDir())
        return run->folder;
    QString why;
    const QString root = Root();
    if (root.isEmpty())
        why = QStringLiteral("系统的临时文件夹不存在（%1）").arg(qEnvironmentVariable("TMPDIR"));
    else if (PrepareRoot(root, why)) {
        for (int attempt = 0; attempt < 5 && !ThisRun(); ++attempt) {
            auto run = std::make_unique<TRun>();
            run->folder = root + QStringLiteral("run-%1/").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
            run->lockFile = LockOf(run->folder.chopped(1));
            // The lock first: a folder is never without its living owner's lock.
            if (!run->lock.TryLock(run->lockFile))
                continue;
            QDir(run->folder).removeRecursively();
            if (!QDir().mkdir(run->folder)) {
                why = QStringLiteral("无法建立临时文件夹 %1").arg(QDir::toNativeSeparators(run->folder));
                QFile::remove(run->lockFile);
                break;
            }
            ThisRun() = std::move(run);
            if (QCoreApplication::instance())
                qAddPostRoutine(AtExit);
            else
                std::atexit(AtExit);
        }
        if (!ThisRun() && why.isEmpty())
            why = QStringLiteral("无法在 %1 中建立临时文件夹").arg(QDir::toNativeSeparators(root));
    }
    if (error)
        *error = ChineseSystemError(why);
    return ThisRun() ? ThisRun()->folder : QString();
}

void TempFolder::RemoveEnded()
{
    const QString root = Root();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return;
    const QDir dir(root);
    const QString mine = ThisRun() ? ThisRun()->folder.chopped(1) : QString();
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("run-*")}, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (f.isDir() && !f.isSymLink()) {
            // A folder whose lock file is gone has no owner (the lock file is made first).
            if (f.filePath() != mine && !QFileInfo::exists(LockOf(f.filePath())))
                QDir(f.filePath()).removeRecursively();
            continue;
        }
        if (!f.fileName().endsWith(QLatin1String(".lock")))
            continue;
        const QString folder = f.filePath().chopped(5);
        if (folder == mine)
            continue;
        THeld lock;
        if (!lock.TryLock(f.filePath()))
            continue; // a run that is alive
        QDir(folder).removeRecursively();
        QFile::remove(f.filePath());
    }
}
