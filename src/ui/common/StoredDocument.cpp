/*
 * Implements the shared document actions on top of TDocumentStore: checking a chosen file,
 * replacing a stored document under a wait cursor, and the viewing paths. Viewing prefers the
 * program's own viewer, which reads files where the store keeps them. A type the preview cannot
 * show is exported to the export folder under a fresh name and offered to the desktop. A type that
 * IsOpenableType rejects is never handed to the desktop and is only offered as a saved copy. Most
 * failures are told in a message box.
 */
#include "StoredDocument.h"

#include "BusyOverlay.h"
#include "DocumentViewer.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "Modal.h"
#include "Shell.h"
#include "app/uSysEnv.h"
#include "db/AttachStore.h"
#include "db/DocumentNames.h"
#include "db/DocumentStore.h"
#include "preview/DocumentPreview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace StoredDocument {

bool SizeAllowed(QWidget* parent, const QString& file)
{
    // Integer division rounds down to whole MiB, so only files of 201 MiB or more are refused. A
    // file of 200 MiB plus a few bytes divides to 200 and passes.
    if (TDocumentStore::GetFileSize(file) / 1024 / 1024 > 200) {
        TMessageBox::Information(parent, QStringLiteral("提示"), QStringLiteral("文件大小超过要求（200MB）"));
        return false;
    }
    return true;
}

bool Storable(QWidget* parent, const QString& file)
{
    // isFile is false for folders as well as missing paths, so a folder gets the missing-file
    // message.
    if (!QFileInfo(file).isFile()) {
        TMessageBox::Information(parent, QStringLiteral("提示"), QStringLiteral("文件不存在，无法导入！"));
        return false;
    }
    return SizeAllowed(parent, file);
}

QString Replace(TDocumentStore& store, const QString& owner, const QString& file, const QString& ftype)
{
    TWaitCursor wait;
    return store.ReplaceProjFile(owner, file, ftype);
}

void SaveCopy(QWidget* parent, const QString& label, const QString& source, const QString& fext)
{
    // The suggested name is the washed label, put through Shortened with a limit of 80, followed
    // by the extension CopyExtension gives for fext.
    const QString target = TFileDialog::GetSaveFileName(parent, QStringLiteral("另存为…"), QStringLiteral("所有文件|*.*"), QString(),
                                                        DocumentNames::Shortened(WashFileName(label), 80) + DocumentNames::CopyExtension(fext));
    if (target.isEmpty())
        return;
    // The save dialog asked before an existing file is replaced.
    if (!source.isEmpty() && QFileInfo(source).isFile() && (!QFileInfo::exists(target) || QFile::remove(target)) && QFile::copy(source, target))
        return;
    TMessageBox::Error(parent, QStringLiteral("提示"), QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(target));
}

namespace {
// A document of a type the desktop could run is never handed to it: the clerk
// may only save a copy where they choose, after a warning.
void OfferSaveAs(QWidget* parent, const QString& label, const QString& source, const QString& fext)
{
    // The save dialog appears only if the user takes the offer; an empty fext is named "无扩展名" in
    // the warning.
    if (TMessageBox::OfferSaveAs(parent, QStringLiteral("提示"),
                                 QStringLiteral("“%1”的文件类型（%2）不是本程序可以打开的文档类型，可能含有可执行的内容，不会直接打开。\n"
                                                "如需查看，请另存后用可靠的程序检查。")
                                     .arg(label, fext.isEmpty() ? QStringLiteral("无扩展名") : fext)))
        SaveCopy(parent, label, source, fext);
}
} // namespace

void OpenCopy(QWidget* parent, const QString& label, const QString& path, const QString& fext)
{
    // Openable types go straight to the desktop, which tells the user when no program opens them.
    if (!DocumentNames::IsOpenableType(fext))
        OfferSaveAs(parent, label, path, fext);
    else
        TShell::OpenOrTell(parent, path);
}

void View(QWidget* parent, TDocumentStore& store, const QList<TStoredRef>& documents, int current, const QString& name)
{
    // An index outside the list does nothing.
    if (current < 0 || current >= documents.size())
        return;
    const TStoredRef& shown = documents.at(current);
    QString source, fext;
    // The viewer is used only when the current document is stored, its path is found and its kind
    // is one the preview shows. Any other case takes the export route, which also reports a
    // missing document.
    if (!store.hasFile(shown.owner, shown.ftype) || !store.StoredDocumentOf(shown.owner, shown.ftype, source, fext) || source.isEmpty() ||
        DocumentPreview::KindOf(fext) == DocumentPreview::EKind::Other) {
        ExportAndOffer(parent, store, shown.owner, shown.ftype, shown.label, name);
        return;
    }
    // The record's stored documents, in the list's order, read where they lie.
    QList<TViewerDocument> docs;
    int at = 0;
    for (int i = 0; i < documents.size(); ++i) {
        const TStoredRef& ref = documents.at(i);
        QString path, ext;
        // Other documents without a stored path are left out, so docs can be shorter than
        // documents. Example: with four documents, index 1 missing and current 2, the viewer opens
        // at 1.
        if (i != current && (!store.StoredDocumentOf(ref.owner, ref.ftype, path, ext) || path.isEmpty()))
            continue;
        if (i == current) {
            at = int(docs.size());
            // The current document reuses the path and extension already read above.
            path = source;
            ext = fext;
        }
        // Each entry carries its own export fallback. The lambda holds the store by reference,
        // which stays valid because the viewer runs modally within this call.
        docs.append({ref.label, path, ext, [&store, ref, name](QWidget* w) { ExportAndOffer(w, store, ref.owner, ref.ftype, ref.label, name); }});
    }
    TDocumentViewer viewer(docs, at, parent);
    TModal::Exec(viewer);
}

void ViewCopy(QWidget* parent, const TViewerDocument& document)
{
    // A kind the viewer cannot show goes to openElsewhere; when that is empty, nothing happens.
    if (DocumentPreview::KindOf(document.fext) == DocumentPreview::EKind::Other) {
        if (document.openElsewhere)
            document.openElsewhere(parent);
        return;
    }
    TDocumentViewer viewer({document}, 0, parent);
    TModal::Exec(viewer);
}

void ExportAndOffer(QWidget* parent, TDocumentStore& store, const QString& owner, const QString& ftype, const QString& label, const QString& name)
{
    if (!store.hasFile(owner, ftype)) {
        TMessageBox::Information(parent, QStringLiteral("提示"), QStringLiteral("未查询到 ") + label + QStringLiteral("！"));
        return;
    }
    QString source, fext;
    // When the store gives no path, nothing is said.
    if (!store.StoredDocumentOf(owner, ftype, source, fext))
        return;
    if (!DocumentNames::IsOpenableType(fext)) {
        OfferSaveAs(parent, label, source, fext);
        return;
    }
    // Named after the record and never written over another copy: two views of
    // documents of the same name within a minute each keep their own file.
    const QString target = GetExpPath() +
                           DocumentNames::Shortened(WashFileName(name + QStringLiteral("-") + label + NameTimeStamp(CurrentDateTime())), 80) +
                           QStringLiteral(".tmp");
    QString copy;
    try {
        copy = store.ExportFilsAsNew(owner, ftype, target);
    } catch (const EStoreError& e) {
        TMessageBox::Error(parent, QStringLiteral("提示"), label + QStringLiteral(" 无法导出：") + e.Message());
        return;
    }
    // An empty copy path means nothing was exported, so nothing is offered.
    if (copy.isEmpty())
        return;
    // The offer names the export folder; opening still goes through OpenOrTell, which tells the
    // user when no program opens the file.
    if (TMessageBox::Offer(parent, QStringLiteral("提示"),
                           label + QStringLiteral(" 已导出至") + GetExpPath() + QStringLiteral("，") + QStringLiteral("\r\n") +
                               QStringLiteral("是否立即查看？")))
        TShell::OpenOrTell(parent, copy);
}

} // namespace StoredDocument
