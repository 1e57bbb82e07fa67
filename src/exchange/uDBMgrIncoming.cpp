// A look at the documents of a loaded package before it is received.
#include "app/uSysEnv.h"
#include "db/AttachStore.h"
#include "db/DocumentNames.h"
#include "db/Query.h"
#include "db/dbOpt.h"
#include "uDBMgr.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
constexpr qint64 kMaxDocument = qint64(200) << 20; // the attachment limit of the editors
} // namespace

QList<TBizImport::TIncomingDocument> TBizImport::IncomingDocumentsOf(const QString& owner)
{
    QList<TIncomingDocument> docs;
    if (!Loaded())
        return docs;
    TQuery q(&Db().UniConn);
    q.SetSQL(QStringLiteral("select f.FileID, f.fname, f.fext, m.ftype from cling.tjl_files f join cling.tjl_filesMapping m "
                            "on f.FileID = m.FileID where m.ID = ? order by m.ftype, f.fname"),
             {owner});
    q.Open();
    for (; !q.Eof(); q.Next())
        docs.append({q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(), q.Fields(3).AsString()});
    return docs;
}

QString TBizImport::ExtractIncoming(const TIncomingDocument& doc, const QString& folder)
{
    // The extension comes from the package: only a plain one is kept, and a
    // runnable type never keeps its own.
    static const QRegularExpression plain(QStringLiteral("^\\.[A-Za-z0-9]{1,10}$"));
    const QString ext = plain.match(doc.fext).hasMatch() ? DocumentNames::CopyExtension(doc.fext) : QString();
    QString target;
    for (int n = 1; target.isEmpty() || QFileInfo::exists(target); ++n)
        target = QDir(folder).filePath(QStringLiteral("附件%1%2").arg(n).arg(ext));
    const QString entryName = AttachStore::EntryName(doc.fileId, doc.fext);
    if (FzipFlag) {
        TZipReader& zip = Zip();
        const qint64 entry = zip.Locate(entryName);
        if (entry < 0)
            throw EPackageError(QStringLiteral("上报数据中没有附件 %1").arg(entryName));
        if (zip.EntrySize(entry) > kMaxDocument)
            throw EPackageError(QStringLiteral("上报数据中的附件 %1 超过附件上限 200 MB").arg(entryName));
        try {
            zip.Extract(entry, target, kMaxDocument);
        } catch (const EKelvaraError& e) {
            throw EPackageError(QStringLiteral("无法取出附件 %1：%2").arg(entryName, e.Message()));
        }
        return target;
    }
    // A bare database: its documents lie in the files folder beside it.
    const QString source = AttachStore::FilePathOrEmpty(QFileInfo(FAttDBFile).absolutePath() + QStringLiteral("/files/"), doc.fileId, doc.fext);
    if (source.isEmpty() || !QFileInfo(source).isFile())
        throw EPackageError(QStringLiteral("上报数据中没有附件 %1").arg(entryName));
    if (QFileInfo(source).size() > kMaxDocument)
        throw EPackageError(QStringLiteral("上报数据中的附件 %1 超过附件上限 200 MB").arg(entryName));
    QString error;
    if (!CopyToNewFile(source, target, &error))
        throw EPackageError(QStringLiteral("无法取出附件 %1：%2").arg(entryName, error));
    return target;
}
