/*
 * Picks the folder for the program's data, taking the first one that already has db/drovik.db: the
 * executable's folder, then kelvara under the user data folder. When neither has it, the user
 * folder is built from the prepared files: db/files and export, the template if one is shipped,
 * and the database last. Every failure throws EKelvaraError. created is true only for a folder
 * built by this call.
 */
#include "FirstStart.h"

#include "KelvaraError.h"
#include "uSysEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString WithSlash(const QString& path) { return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'); }
} // namespace

TProgramFolder PrepareProgramFolder(const QString& exeDir, const QString& userData, const QString& shared)
{
    const QString portable = WithSlash(QDir(exeDir).absolutePath());
    if (QFileInfo::exists(portable + QStringLiteral("db/drovik.db")))
        return {portable, false};
    const QString dataHome = userData.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : userData;
    const QString folder = WithSlash(QDir(dataHome).absoluteFilePath(QStringLiteral("kelvara")));
    if (QFileInfo::exists(folder + QStringLiteral("db/drovik.db")))
        return {folder, false};
    // Without a given shared folder, the prepared files are looked for in ../share/kelvara beside
    // the executable.
    const QString from = WithSlash(shared.isEmpty() ? QDir(exeDir).absoluteFilePath(QStringLiteral("../share/kelvara")) : shared);
    if (!QFileInfo(from + QStringLiteral("drovik.db")).isFile())
        throw EKelvaraError(QStringLiteral("找不到程序的数据库：%1 中没有 db/drovik.db，%2 中也没有预置的数据库").arg(portable, from));
    if (!QDir().mkpath(folder + QStringLiteral("db/files")) || !QDir().mkpath(folder + QStringLiteral("export")))
        throw EKelvaraError(QStringLiteral("无法建立数据目录 %1").arg(folder));
    // The database last, under a temporary name: a half-made folder is made again.
    if (QFileInfo::exists(from + QStringLiteral("template.doc")))
        CopyToNewFile(from + QStringLiteral("template.doc"), folder + QStringLiteral("db/template.doc"));
    const QString part = folder + QStringLiteral("db/drovik.db.part");
    // A .part left by an interrupted earlier start is cleared first. Only the rename gives the
    // folder the db/drovik.db that the two checks above look for.
    QFile::remove(part);
    QString why;
    if (!CopyToNewFile(from + QStringLiteral("drovik.db"), part, &why) || !QFile::rename(part, folder + QStringLiteral("db/drovik.db")))
        throw EKelvaraError(QStringLiteral("无法把数据库复制到 %1：%2").arg(folder, why.isEmpty() ? QStringLiteral("无法改名") : why));
    QFile(folder + QStringLiteral("db/drovik.db")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {folder, true};
}
