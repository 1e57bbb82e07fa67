#include "uSysEnv.h"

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
    return QStorageInfo(path).bytesAvailable();
}

void RemoveStaleTempFiles()
{
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    QDirIterator it(QDir::tempPath(), {QStringLiteral("kelvara-*.tmp")}, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QFileInfo f(it.nextFileInfo());
        if (f.lastModified() < dayAgo && f.isFile() && !f.isSymLink())
            QFile::remove(f.filePath());
    }
}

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

QString GetARandomFile()
{
    QTemporaryFile f(QDir::tempPath() + QStringLiteral("/kelvara-XXXXXX.tmp"));
    f.setAutoRemove(false);
    if (!f.open())
        return {};
    return f.fileName();
}

QString WashFileName(const QString& aFileName)
{
    qsizetype begin = 0;
    qsizetype end = aFileName.size();
    while (begin < end && aFileName.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && aFileName.at(end - 1).unicode() <= 0x20)
        --end;
    QString result = aFileName.mid(begin, end - begin);
    // Inner line breaks become a full-width comma and other control characters go,
    // so that a multi-line name still gives a one-line file name.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("，"));
    result.replace(QLatin1Char('\n'), QStringLiteral("，"));
    result.replace(QLatin1Char('\r'), QStringLiteral("，"));
    result.removeIf([](QChar c) { return c.unicode() < 0x20; });
    static const QString forbidden = QStringLiteral("\\|/:*?\"<>");
    for (QChar& c : result)
        if (forbidden.contains(c))
            c = QLatin1Char('-');
    return result;
}
