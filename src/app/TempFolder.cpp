/*
 * Makes and tracks this process's private temporary folder under a per-user root in the system
 * temporary folder. Root names that root and PrepareRoot creates or checks it. OfThisRun makes a
 * locked "run-" folder and caches it in a process-wide static that later calls reuse. RemoveEnded
 * has TLockedFolder clear sibling run folders, sparing the cached one. At exit the cached folder
 * is released before that sweep, so the sweep no longer spares it.
 */
#include "TempFolder.h"

#include "LockedFolder.h"
#include "Platform.h"
#include "SystemError.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <cstdlib>
#include <memory>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

std::unique_ptr<TLockedFolder>& ThisRun()
{
    static std::unique_ptr<TLockedFolder> run;
    return run;
}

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
    // EEXIST is accepted because the root may be left from an earlier run; the checks below then
    // decide whether it may be used.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        error = QStringLiteral("无法建立临时文件夹 %1：%2").arg(root, SystemErrorText(errno));
        return false;
    }
    struct stat st {};
    // lstat rather than stat, so a symbolic link at the root path is seen as a link and refused by
    // the S_ISDIR test below.
    if (::lstat(name.constData(), &st) != 0) {
        error = QStringLiteral("无法使用临时文件夹 %1：%2").arg(root, SystemErrorText(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        error = QStringLiteral("临时文件夹 %1 不属于当前用户，已拒绝使用").arg(root);
        return false;
    }
    // Any group or other bits (for example mode 0755) are cut back to 0700; a root already at 0700
    // is not touched.
    if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) {
        error = QStringLiteral("无法保护临时文件夹 %1：%2").arg(root, SystemErrorText(errno));
        return false;
    }
    return true;
#endif
}

void AtExit()
{
    // Releasing this run's folder first means RemoveEnded is given an empty path to spare.
    ThisRun().reset();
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
    // The cached folder is reused only while it still exists on disk; when it has vanished, a new
    // one is made below and replaces it.
    if (const std::unique_ptr<TLockedFolder>& run = ThisRun(); run && QFileInfo(run->Path()).isDir())
        return run->Path() + QLatin1Char('/');
    QString why;
    const QString root = Root();
    if (root.isEmpty())
        why = QStringLiteral("系统的临时文件夹不存在（%1）").arg(qEnvironmentVariable("TMPDIR"));
    else if (PrepareRoot(root, why)) {
        ThisRun() = TLockedFolder::Make(root + QStringLiteral("run-"), &why);
        if (ThisRun()) {
            // qAddPostRoutine runs while QCoreApplication is destroyed; without an application
            // object the C runtime's atexit is used instead.
            if (QCoreApplication::instance())
                qAddPostRoutine(AtExit);
            else
                std::atexit(AtExit);
        }
    }
    if (error)
        *error = ChineseSystemError(why);
    return ThisRun() ? ThisRun()->Path() + QLatin1Char('/') : QString();
}

void TempFolder::RemoveEnded()
{
    const QString root = Root();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return;
    TLockedFolder::RemoveEnded(root, QStringLiteral("run-*"), ThisRun() ? ThisRun()->Path() : QString());
}
