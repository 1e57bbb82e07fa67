/*
 * Maps an attachment's id and extension to a file in a two-level store, root/<first two characters
 * of id>/<id><ext>. It refuses any name that could point outside that folder: FilePathOrEmpty
 * returns an empty string for such a name, and FilePath throws EStoreError instead. ListFiles and
 * ForFilesBelow walk a folder tree, passing each file's folder prefix and name to a callback.
 */
#include "AttachStore.h"

#include "app/Platform.h"

#include <QDir>
#include <QFileInfo>

namespace AttachStore {

// Both parts must be free of '/', '\' and control characters. The id must be non-empty, and the
// extension must be empty or start with '.'. The two-character subfolder may not be "." or "..":
// id "..x" is refused, ".x" is allowed.
bool IsSafeName(const QString& fileId, const QString& fext)
{
    auto clean = [](const QString& s) {
        for (QChar c : s)
            if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
                return false;
        return true;
    };
    if (fileId.isEmpty() || !clean(fileId) || !clean(fext))
        return false;
    if (!fext.isEmpty() && !fext.startsWith(QLatin1Char('.')))
        return false;
    const QString sub = fileId.left(2);
    if (sub == QLatin1String(".") || sub == QLatin1String(".."))
        return false;
    const QString name = fileId + fext;
    return name != QLatin1String(".") && name != QLatin1String("..");
}

QString FilePathOrEmpty(const QString& storeRoot, const QString& fileId, const QString& fext)
{
    if (!IsSafeName(fileId, fext))
        return {};
    const QString root = QDir::cleanPath(storeRoot);
    // For example, root "/s", id "ab12", ext ".pdf" gives "/s/ab/ab12.pdf".
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + fileId.left(2) + QLatin1Char('/') + fileId + fext);
    // Belt and braces: the cleaned path must still sit one folder below the root.
    if (!path.startsWith(root + QLatin1Char('/')) || QFileInfo(path).dir().dirName() != fileId.left(2))
        return {};
    return path;
}

QString FilePath(const QString& storeRoot, const QString& fileId, const QString& fext)
{
    const QString path = FilePathOrEmpty(storeRoot, fileId, fext);
    if (path.isEmpty())
        throw EStoreError(QStringLiteral("附件编号或扩展名不合法（%1%2），已拒绝访问附件目录以外的位置").arg(fileId.left(80), fext.left(20)));
    return path;
}

bool NameRoundTrips(const QString& fileId, const QString& fext)
{
    const QString name = fileId + fext;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // True when cutting the name at its last dot gives back the id. Id "a.b" with ".pdf" passes,
    // since "a.b.pdf" gives "a.b". Id "a.b" with no extension fails, since "a.b" gives "a".
    return (dot < 0 ? name : name.left(dot)) == fileId;
}

// Uses a backslash separator on every platform.
QString EntryName(const QString& fileId, const QString& fext) { return fileId.left(2) + QLatin1Char('\\') + fileId + fext; }

QStringList ListFiles(const QString& folder, const std::function<void(const QString&, const QString&)>& found)
{
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QStringList below;
    QString error;
    const bool read = Platform::ListFolder(
        folder,
        [&](const QString& name, Platform::TEntryKind kind) {
            if (kind == Platform::TEntryKind::Folder)
                below << prefix + name;
            else if (kind == Platform::TEntryKind::File)
                found(prefix, name);
        },
        error);
    // An unreadable folder throws, which ends the whole walk of ForFilesBelow.
    if (!read)
        throw EStoreError(QStringLiteral("无法读取目录 %1：%2").arg(folder, error));
    return below;
}

void ForFilesBelow(const QString& folder, const std::function<void(const QString&, const QString&)>& found)
{
    // Depth first: a folder's files are reported before any of its subfolders is entered.
    for (const QString& sub : ListFiles(folder, found))
        ForFilesBelow(sub, found);
}

} // namespace AttachStore
