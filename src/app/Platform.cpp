/*
 * Wraps the operating-system calls that Qt does not offer in the needed form, one body per
 * platform behind Q_OS_WIN. On Unix most file work goes through folders opened once and the *at
 * calls, so each name is resolved relative to an open folder. On Windows the same functions use
 * std::filesystem and Qt with full paths. EachBetween carries LinkFiles and MoveFiles,
 * EmptyFolderAt carries RemoveTree, and ListFolder is ListFolderIds with the ids dropped. A handle
 * from LockFile keeps its lock until UnlockFile closes it or the process ends.
 */
#include "Platform.h"

#include "NativePath.h"
#include "ParallelFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>
#endif

namespace Platform {

void SyncFileSystem(const QString& root, const QStringList& files)
{
#ifdef Q_OS_WIN
    // On Windows root is not used: only the named files are flushed, and a file that cannot be
    // opened is skipped without a report. FlushFileBuffers needs a handle with write access, hence
    // GENERIC_WRITE; OPEN_EXISTING never creates a file.
    Q_UNUSED(root);
    for (const QString& f : files) {
        const HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(f.utf16()), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            FlushFileBuffers(h);
            CloseHandle(h);
        }
    }
#else
    Q_UNUSED(files);
    // On Unix the list is not used; root is opened only to name its file system for syncfs.
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // When root cannot be opened, or syncfs fails, a sync of all file systems is done instead, so
    // a flush is always requested.
    if (fd < 0) {
        ::sync();
        return;
    }
    if (::syncfs(fd) != 0)
        ::sync();
    ::close(fd);
#endif
}

bool ReplaceFile(const QString& from, const QString& to)
{
    std::error_code ec;
    // NativePath keeps names that are not valid in the locale's encoding; the error-code form
    // never throws, and any failure gives false.
    std::filesystem::rename(NativePath(from), NativePath(to), ec);
    return !ec;
}

bool IsTerminal(std::FILE* stream)
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

qint64 ReadAt(const QFile& file, qint64 offset, char* data, qint64 size)
{
    qint64 got = 0;
    // A read may return fewer bytes than asked, so it repeats from offset + got until size bytes
    // are in, the file ends (n == 0) or an error comes.
    while (got < size) {
#ifdef Q_OS_WIN
        OVERLAPPED at{};
        const quint64 where = quint64(offset + got);
        // The 64-bit position is split into 32-bit halves: offset 5 GiB (0x140000000) gives Offset
        // 0x40000000 and OffsetHigh 1.
        at.Offset = DWORD(where & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(where >> 32);
        DWORD n = 0;
        // ReadFile takes a DWORD length, so each request is capped at 1 GiB (1 << 30) and the loop
        // asks again for the rest.
        const DWORD want = DWORD(std::min<qint64>(size - got, 1 << 30));
        // At the end of the file ReadFile fails with ERROR_HANDLE_EOF; the bytes read so far are
        // returned then, and any other failure gives -1.
        if (!::ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())), data + got, want, &n, &at))
            return ::GetLastError() == ERROR_HANDLE_EOF ? got : -1;
#else
        const ssize_t n = ::pread(file.handle(), data + got, size_t(size - got), offset + got);
        // A read interrupted by a signal is tried again at the same position.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
#endif
        if (n == 0)
            break;
        got += qint64(n);
    }
    return got;
}

void RestrictNewFilesToUser()
{
#ifndef Q_OS_WIN
    ::umask(077);
#endif
}

QString UserId()
{
#ifdef Q_OS_WIN
    return {};
#else
    return QString::number(::getuid());
#endif
}

qintptr LockFile(const QString& path, bool& busy, QString& error)
{
    // busy is cleared first, so a failure that is not contention never leaves a true from the
    // caller's variable.
    busy = false;
#ifdef Q_OS_WIN
    const HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = QString::number(GetLastError());
        return -1;
    }
    OVERLAPPED at{};
    // The lock covers one byte at offset 0, taken exclusively and failing at once instead of
    // waiting; only ERROR_LOCK_VIOLATION counts as busy, and the handle is closed on any failure.
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        busy = GetLastError() == ERROR_LOCK_VIOLATION;
        error = QString::number(GetLastError());
        CloseHandle(h);
        return -1;
    }
    // The handle itself is returned; closing it in UnlockFile drops the lock.
    return reinterpret_cast<qintptr>(h);
#else
    // flock, not fcntl: a lock of this open file only, so closing another handle
    // of the same file elsewhere in the process does not drop it.
    int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock file that exists but is not writable by this user (EACCES) is opened read-only, which
    // flock still accepts.
    if (fd < 0 && errno == EACCES)
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    // flock is retried when a signal interrupts it; EWOULDBLOCK means another open file holds the
    // lock.
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        busy = errno == EWOULDBLOCK;
        error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return -1;
    }
    // The descriptor is the handle; closing it, in UnlockFile or at process end, releases the
    // lock.
    return fd;
#endif
}

void UnlockFile(qintptr handle)
{
    // A negative handle, as a failed LockFile returns, is ignored, so that result may be passed
    // here unchecked.
    if (handle < 0)
        return;
#ifdef Q_OS_WIN
    CloseHandle(reinterpret_cast<HANDLE>(handle));
#else
    ::close(int(handle));
#endif
}

bool ListFolder(const QString& folder, const std::function<void(const QString& name, TEntryKind kind)>& found, QString& error)
{
    // noFollow is false and the ids and device are discarded, so a folder reached through a link
    // is read.
    quint64 device = 0;
    return ListFolderIds(
        folder, false, [&](const QString& name, TEntryKind kind, quint64) { found(name, kind); }, device, error);
}

bool ListFolderIds(const QString& folder, bool noFollow, const std::function<void(const QString& name, TEntryKind kind, quint64 id)>& found,
                   quint64& device, QString& error)
{
    // device is zeroed first, so a failure, or a system without device numbers, reports 0.
    device = 0;
#ifdef Q_OS_WIN
    namespace fs = std::filesystem;
    std::error_code ec;
    // With noFollow, a folder that is itself a link is refused with the error text "link" before
    // any listing; ids are always 0 here.
    if (noFollow && fs::is_symlink(NativePath(folder), ec)) {
        error = QStringLiteral("link");
        return false;
    }
    fs::directory_iterator it(NativePath(folder), ec), end;
    // Iteration errors land in ec and end the loop; an error while asking one entry's kind only
    // makes that entry Other.
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // A link to a file counts as the file; a link to a folder is not followed.
        const TEntryKind k = it->is_regular_file(kind)                         ? TEntryKind::File
                             : it->is_directory(kind) && !it->is_symlink(kind) ? TEntryKind::Folder
                                                                               : TEntryKind::Other;
        found(FromNativePath(it->path().filename()), k, 0);
    }
    if (ec)
        error = QString::fromLocal8Bit(ec.message());
    return !ec;
#else
    // With noFollow, O_NOFOLLOW makes the open fail when the last part of the path is a link.
    const int opened = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    // fdopendir takes the descriptor over, so closedir closes it later; only when fdopendir fails
    // is it closed here.
    DIR* dir = opened < 0 ? nullptr : ::fdopendir(opened);
    if (!dir) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        if (opened >= 0)
            ::close(opened);
        return false;
    }
    const int fd = ::dirfd(dir);
    struct stat self {};
    // If fstat fails, device stays 0.
    if (::fstat(fd, &self) == 0)
        device = quint64(self.st_dev);
    // readdir returns null both at the end and on an error, setting errno only for an error, so
    // errno is cleared before the first read and again after each callback, which may change it.
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        struct stat st {};
        if (type == DT_UNKNOWN) // some file systems do not say
            type = ::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0 ? DT_UNKNOWN
                   : S_ISDIR(st.st_mode)                           ? DT_DIR
                   : S_ISREG(st.st_mode)                           ? DT_REG
                   : S_ISLNK(st.st_mode)                           ? DT_LNK
                                                                   : DT_UNKNOWN;
        // A link to a file counts as the file; a link to a folder is not followed.
        if (type == DT_LNK)
            type = ::fstatat(fd, n, &st, 0) == 0 && S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        // The id is the entry's inode number as the folder lists it, read without a stat call; for
        // a link it is the link's own number.
        found(QFile::decodeName(n), type == DT_DIR ? TEntryKind::Folder : type == DT_REG ? TEntryKind::File : TEntryKind::Other, quint64(e->d_ino));
        errno = 0;
    }
    // errno is saved before closedir, which may overwrite it.
    const int failure = errno;
    ::closedir(dir);
    if (failure != 0) {
        error = QString::fromLocal8Bit(std::strerror(failure));
        return false;
    }
    return true;
#endif
}

#ifndef Q_OS_WIN
namespace {
// Removes what a folder (open as fd) holds, names relative to it: one call a
// file, no path looked up again from the root. Links are removed, not followed.
// With spread, the sub-folders of the first folder that has several are emptied
// on a few threads (each of them one after the other below): a removal mostly
// waits for the disk, and the waits then overlap.
bool EmptyFolderAt(int fd, bool spread)
{
    // From here dir owns fd; when fdopendir fails the descriptor is closed, so the caller never
    // has to.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    // Sub-folders are collected and emptied only after the read, so they can be spread over
    // threads; every other entry, links included, is unlinked during the read.
    std::vector<QByteArray> folders;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        // A DT_UNKNOWN type is settled by fstatat without following links, so a link to a folder
        // is unlinked as a file and never entered.
        bool folder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            folder = ::fstatat(::dirfd(dir), n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        // In the unlink line the call comes before && ok, so every file is tried even after one
        // failed.
        if (folder)
            folders.emplace_back(n);
        else
            ok = ::unlinkat(::dirfd(dir), n, 0) == 0 && ok;
    }
    // Atomic because removeFolder may run on several threads at once.
    std::atomic<bool> subOk{true};
    const auto removeFolder = [&](qsizetype i) {
        const char* n = folders[size_t(i)].constData();
        // O_NOFOLLOW refuses a name that became a link since the read; that folder then counts as
        // a failure.
        const int sub = ::openat(::dirfd(dir), n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // spread goes on only into a folder's single sub-folder: when root holds only "a", and "a"
        // holds "b" and "c", "a" is emptied with spread, and "b" and "c" on separate threads with
        // spread off, so no thread starts more threads.
        const bool emptied = sub >= 0 && EmptyFolderAt(sub, spread && folders.size() == 1);
        // The folder is removed even when emptying it failed; either failure clears subOk.
        if (!(::unlinkat(::dirfd(dir), n, AT_REMOVEDIR) == 0 && emptied))
            subOk = false;
    };
    // ParallelFor returns only after every call has finished, so dir and folders stay valid for
    // all threads until closedir.
    if (spread && folders.size() > 1)
        ParallelFor(qsizetype(folders.size()), removeFolder);
    else
        for (qsizetype i = 0; i < qsizetype(folders.size()); ++i)
            removeFolder(i);
    ::closedir(dir);
    // True only when every file and every sub-folder was removed.
    return ok && subOk;
}
} // namespace
#endif

namespace {
// Does act for each named file of one folder and the same name in another;
// returns the names it failed for (all of them when a folder cannot be opened).
#ifdef Q_OS_WIN
using TActBetween = std::function<void(const std::filesystem::path&, const std::filesystem::path&, std::error_code&)>;
QStringList EachBetween(const QString& fromFolder, const QString& toFolder, const QStringList& names, const TActBetween& act)
{
    QStringList failed;
    for (const QString& name : names) {
        std::error_code ec;
        // Each name is joined to both folders in full; a set error code marks that name failed.
        act(NativePath(fromFolder + QLatin1Char('/') + name), NativePath(toFolder + QLatin1Char('/') + name), ec);
        if (ec)
            failed << name;
    }
    return failed;
}
#else
using TActBetween = std::function<int(int from, const char* fromName, int to, const char* toName)>;
QStringList EachBetween(const QString& fromFolder, const QString& toFolder, const QStringList& names, const TActBetween& act)
{
    // Both folders are opened once for all names; when either fails, every name is reported
    // failed. act returns 0 on success, as the *at calls do.
    const int from = ::open(QFile::encodeName(fromFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int to = ::open(QFile::encodeName(toFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QStringList failed;
    for (const QString& name : names) {
        const QByteArray n = QFile::encodeName(name);
        if (from < 0 || to < 0 || act(from, n.constData(), to, n.constData()) != 0)
            failed << name;
    }
    if (from >= 0)
        ::close(from);
    if (to >= 0)
        ::close(to);
    return failed;
}
#endif
} // namespace

QStringList LinkFiles(const QString& fromFolder, const QString& toFolder, const QStringList& names)
{
#ifdef Q_OS_WIN
    // Windows makes each second name with create_hard_link; Unix uses linkat with no flags,
    // relative to the two open folders.
    return EachBetween(fromFolder, toFolder, names,
                       [](const auto& from, const auto& to, std::error_code& ec) { std::filesystem::create_hard_link(from, to, ec); });
#else
    return EachBetween(fromFolder, toFolder, names,
                       [](int from, const char* fromName, int to, const char* toName) { return ::linkat(from, fromName, to, toName, 0); });
#endif
}

QStringList MoveFiles(const QString& fromFolder, const QString& toFolder, const QStringList& names)
{
#ifdef Q_OS_WIN
    return EachBetween(fromFolder, toFolder, names,
                       [](const auto& from, const auto& to, std::error_code& ec) { std::filesystem::rename(from, to, ec); });
#else
    // renameat replaces a file of the same name in the target folder.
    return EachBetween(fromFolder, toFolder, names,
                       [](int from, const char* fromName, int to, const char* toName) { return ::renameat(from, fromName, to, toName); });
#endif
}

QStringList RemoveFiles(const QString& folder, const QStringList& names)
{
#ifdef Q_OS_WIN
    // A failed remove counts only when the file still exists afterwards, so a name already gone is
    // not a failure.
    QStringList failed;
    for (const QString& name : names)
        if (!QFile::remove(folder + QLatin1Char('/') + name) && QFileInfo::exists(folder + QLatin1Char('/') + name))
            failed << name;
    return failed;
#else
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // When the folder cannot be opened, every name is returned as still there.
    if (fd < 0)
        return names;
    QStringList failed;
    // ENOENT means the name is already gone and is not reported.
    for (const QString& name : names)
        if (::unlinkat(fd, QFile::encodeName(name).constData(), 0) != 0 && errno != ENOENT)
            failed << name;
    ::close(fd);
    return failed;
#endif
}

bool RemoveTree(const QString& folder)
{
#ifdef Q_OS_WIN
    return QDir(folder).removeRecursively();
#else
    const QByteArray path = QFile::encodeName(folder);
    // O_NOFOLLOW makes a folder that is itself a link fail to open, so nothing below a link is
    // touched.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A folder that does not exist counts as removed; any other open failure, a link included,
    // gives false.
    if (fd < 0)
        return errno == ENOENT;
    // The tree is emptied before the rmdir by path; true needs both the emptying and the rmdir to
    // succeed.
    const bool emptied = EmptyFolderAt(fd, true);
    return ::rmdir(path.constData()) == 0 && emptied;
#endif
}

} // namespace Platform
