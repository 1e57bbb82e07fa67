#pragma once
// What every editor does with one stored document: the size rule of a file the
// user chose, storing it in place of the owner's document of a type (the old one
// goes only once the new one is stored), and a readable copy in the export folder
// offered for viewing.

#include <QList>
#include <QString>

class QWidget;
class TDocumentStore;
struct TViewerDocument;

namespace StoredDocument {

// True when a chosen file fits the 200 MiB rule (whole MiB, rounded down);
// otherwise says so ("文件大小超过要求（200MB）") and returns false.
bool SizeAllowed(QWidget* parent, const QString& file);
// A chosen file that can be stored: it exists ("文件不存在，无法导入！") and fits the
// size rule; otherwise says which and returns false.
bool Storable(QWidget* parent, const QString& file);
// Stores the file as the owner's document of the type, then removes the type's
// earlier documents. The new file id; throws EDatabaseError (EStoreError) with
// the reason when nothing was stored (the earlier document is kept then).
QString Replace(TDocumentStore& store, const QString& owner, const QString& file, const QString& ftype);
// Writes a copy of a document where the clerk chooses ("另存为…"); says so when it
// cannot be written. Nothing is written when the dialog is cancelled.
void SaveCopy(QWidget* parent, const QString& label, const QString& source, const QString& fext);
// Hands a document that is not in the store (a copy taken out of a package) to the
// desktop; a type the desktop could run is only offered to be saved.
void OpenCopy(QWidget* parent, const QString& label, const QString& path, const QString& fext);

// One stored document of a record, as a document list names it.
struct TStoredRef {
    QString owner, ftype, label;
};
// "查看": a PDF or a scanned picture opens in the program's viewer, straight from the
// store, with the record's other stored documents one click away; any other type
// goes the desktop's way (ExportAndOffer). Says so when the owner has no such document.
void View(QWidget* parent, TDocumentStore& store, const QList<TStoredRef>& documents, int current, const QString& name);

// "查看" of a document that is not in the store (one taken out of a package): the
// viewer for a PDF or a picture, else its openElsewhere.
void ViewCopy(QWidget* parent, const TViewerDocument& document);

// Copies the owner's document of a type to the export folder as
// "<name>-<label><stamp>" and offers to open it; says so when there is none.
void ExportAndOffer(QWidget* parent, TDocumentStore& store, const QString& owner, const QString& ftype, const QString& label, const QString& name);

} // namespace StoredDocument
