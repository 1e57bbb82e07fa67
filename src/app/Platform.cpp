#include "Platform.h"

#include "NativePath.h"

#include <QFile>
#include <filesystem>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Platform {

void SyncFileSystem(const QString& root, const QStringList& files)
{
#ifdef Q_OS_WIN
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
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

} // namespace Platform
