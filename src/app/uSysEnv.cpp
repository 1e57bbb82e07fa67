/*
 * Derives the program's fixed paths from one folder: an override set by SetProgramFolder,
 * otherwise the executable's folder. It also supplies the clock, free space, temporary files,
 * copying and file-name washing used elsewhere. The clock, the free space and the folder each read
 * a function-local static that tests or the command line may set; an invalid time, a negative byte
 * count or an empty folder means the real value. IsProgramDataPath resolves links on both sides
 * before comparing, so a path that reaches the program folder by another route is still caught.
 */
#include "uSysEnv.h"

#include "SystemError.h"
#include "TempFolder.h"
#include "VisibleText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QStorageInfo>
#include <QTemporaryFile>

namespace {
QString& AppPathOverride()
{
    static QString path;
    return path;
}

// Appends '/' only when it is missing, so joining or prefix comparison never doubles it.
QString WithSlash(const QString& folder) { return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'); }
} // namespace

namespace {
QDateTime& FixedNow()
{
    static QDateTime when;
    return when;
}
} // namespace

QDateTime CurrentDateTime() { return FixedNow().isValid() ? FixedNow() : QDateTime::currentDateTime(); }

void SetCurrentDateTimeForTesting(const QDateTime& when) { FixedNow() = when; }

QString NameTimeStamp(const QDateTime& when) { return when.toString(QStringLiteral("yyyy-MM-dd[hh：mm]")); }

namespace {
qint64& FixedFreeSpace()
{
    static qint64 bytes = -1;
    return bytes;
}
} // namespace

void SetFreeSpaceForTesting(qint64 bytes) { FixedFreeSpace() = bytes; }

qint64 FreeSpace(const QString& path)
{
    if (FixedFreeSpace() >= 0)
        return FixedFreeSpace();
    // bytesAvailable counts what the current user may use, which can be less than the disk's total
    // free bytes.
    return QStorageInfo(path).bytesAvailable();
}

void RemoveStaleTempFiles()
{
    TempFolder::RemoveEnded();
    // Loose files of versions that wrote into the shared folder itself.
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    // QDir::Hidden makes dot-files that match the pattern count too; files changed within the last
    // day stay, and links are never removed, so nothing is reached through one.
    QDirIterator it(QDir::tempPath(), {QStringLiteral("kelvara-*.tmp")}, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QFileInfo f(it.nextFileInfo());
        if (f.lastModified() < dayAgo && f.isFile() && !f.isSymLink())
            QFile::remove(f.filePath());
    }
}

bool CopyToNewFile(const QString& from, const QString& to, QString* error)
{
    QFile in(from), out(to);
    // Every failure path closes and deletes the partial output, so a failed copy leaves nothing at
    // to; the input is never touched.
    const auto fail = [&](const QString& why) {
        if (out.isOpen()) {
            out.close();
            out.remove();
        }
        if (error)
            *error = why;
        return false;
    };
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(from), ChineseSystemError(in.errorString())));
    // NewOnly makes the open fail when to already exists, so an existing file is never
    // overwritten.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(QStringLiteral("无法建立文件 %1：%2").arg(QDir::toNativeSeparators(to), ChineseSystemError(out.errorString())));
    // Copies in 1 MiB blocks, so memory use stays the same for any file size.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return fail(QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(from), ChineseSystemError(in.errorString())));
        if (n == 0)
            break;
        // A short write, such as on a full disk, is treated as a failure and not retried.
        if (out.write(buffer.constData(), n) != n)
            return fail(QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(to), ChineseSystemError(out.errorString())));
    }
    // Flushing before close surfaces a write error still held in Qt's buffer, so it too removes
    // the partial file.
    if (!out.flush())
        return fail(QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(to), ChineseSystemError(out.errorString())));
    out.close();
    return true;
}

namespace {
// The path with every part that exists resolved (links followed), the rest kept.
QString ResolvedPath(const QString& path)
{
    // Walks up from the full path until an ancestor exists, collecting the missing names in rest.
    // For example, /data/prog/export/new/a.zip with only /data/prog/export present gives
    // canonical(/data/prog/export) + "/new/a.zip".
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo f(existing);
        const QString parent = f.absolutePath();
        // Reaching the filesystem root with nothing existing returns the cleaned input unresolved.
        if (parent == existing)
            return QDir::cleanPath(path);
        rest.prepend(QLatin1Char('/') + f.fileName());
        existing = parent;
    }
    return QFileInfo(existing).canonicalFilePath() + rest;
}

bool IsUnder(const QString& path, const QString& folder)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    // The trailing slashes keep /prog-old from counting as under /prog; case is ignored only on
    // Windows.
    return WithSlash(path).startsWith(WithSlash(folder), cs);
}
} // namespace

bool IsProgramDataPath(const QString& file)
{
    const QString target = ResolvedPath(file);
    const QString program = ResolvedPath(GetAppPath());
    // The export folder is carved out: a file there is not program data, even though it lies under
    // the program folder.
    return IsUnder(target, program) && !IsUnder(target, ResolvedPath(GetAppPath() + QStringLiteral("export")));
}

QString ProgramDataRefusal(const QString& file)
{
    return QStringLiteral("不能写到程序的数据目录中（%1）：请选择其他位置，例如程序目录下的 export 文件夹。").arg(QDir::toNativeSeparators(file));
}

// The override is stored absolute with a trailing slash, so every derived path has the same form
// as one built from the executable's folder.
void SetProgramFolder(const QString& folder) { AppPathOverride() = folder.isEmpty() ? QString() : WithSlash(QDir(folder).absolutePath()); }

QString GetAppPath()
{
    if (!AppPathOverride().isEmpty())
        return AppPathOverride();
    return WithSlash(QCoreApplication::applicationDirPath());
}

QString GetDBFullName() { return GetAppPath() + QStringLiteral("db/drovik.db"); }

QString GetAttachRootPath() { return GetAppPath() + QStringLiteral("db/files/"); }

QString GetExpPath()
{
    const QString path = GetAppPath() + QStringLiteral("export/");
    QDir().mkpath(path); // a failure shows later, when a caller writes there
    return path;
}

QString GetARandomFile(QString* error)
{
    const QString folder = TempFolder::OfThisRun(error);
    if (folder.isEmpty())
        return {};
    // QTemporaryFile replaces XXXXXX with a unique part and creates the file; with autoRemove off,
    // the file outlives f and the caller must remove it.
    QTemporaryFile f(folder + QStringLiteral("XXXXXX.tmp"));
    f.setAutoRemove(false);
    if (!f.open()) {
        if (error)
            *error = QStringLiteral("无法在临时文件夹 %1 中建立文件：%2").arg(QDir::toNativeSeparators(folder), ChineseSystemError(f.errorString()));
        return {};
    }
    return f.fileName();
}

QString WashFileName(const QString& aFileName)
{
    // Outer blanks and control characters (everything up to the space) go.
    const auto trimmed = [](const QString& text) {
        // Trims every code unit up to U+0020, controls included, from both ends, rather than only
        // whitespace.
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && text.at(begin).unicode() <= 0x20)
            ++begin;
        while (end > begin && text.at(end - 1).unicode() <= 0x20)
            --end;
        return text.mid(begin, end - begin);
    };
    QString result = trimmed(aFileName);
    // Inner line breaks become a full-width comma and other control characters go
    // (C1, DEL and the marks that reorder text on screen too), so that a
    // multi-line name still gives a one-line file name that reads as it is.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("，"));
    // \r\n pairs were already replaced, so a Windows line break becomes one comma, not two.
    result.replace(QLatin1Char('\n'), QStringLiteral("，"));
    result.replace(QLatin1Char('\r'), QStringLiteral("，"));
    result = trimmed(StripControls(result));
    // Each of the nine characters Windows forbids in names becomes '-'; for example "a/b:c" gives
    // "a-b-c".
    static const QString forbidden = QStringLiteral("\\|/:*?\"<>");
    for (QChar& c : result)
        if (forbidden.contains(c))
            c = QLatin1Char('-');
    // A name never starts with "-": a command given it would take it for an option.
    if (result.startsWith(QLatin1Char('-')))
        result[0] = QLatin1Char('_');
    // For example, "/x" becomes "-x" in the loop and then "_x".
    return result;
}
