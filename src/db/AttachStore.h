#pragma once
// Paths of the attachment store. A document lives at
//   store folder / first two characters of FileID / FileID + fext
// and is named in packages as "XX\FileIDfext". Every path made from a FileID or an
// extension that came from a database or a package is checked to stay inside the
// store before anything is read, written or deleted.

#include "SqliteDb.h"

#include <QString>
#include <QStringList>
#include <functional>

class EStoreError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

namespace AttachStore {

// True when FileID and fext can only name a file directly inside its sub-folder.
bool IsSafeName(const QString& fileId, const QString& fext);
// Full path of a document's store file; throws EStoreError for an unsafe name.
QString FilePath(const QString& storeRoot, const QString& fileId, const QString& fext);
// Same, empty text for an unsafe name (for operations that skip silently).
QString FilePathOrEmpty(const QString& storeRoot, const QString& fileId, const QString& fext);
// True when the store's check finds the file of FileID + fext again by cutting its
// last extension (no dot inside fext, none in a FileID without one).
bool NameRoundTrips(const QString& fileId, const QString& fext);
// Entry name inside a package: "XX\FileIDfext", with a backslash.
QString EntryName(const QString& fileId, const QString& fext);

// Calls found(folder path with '/', file name) for each file of one folder and
// returns its sub-folders. The kind of an entry comes with its name, so a file
// costs no further call. A link to a file counts as the file; a linked folder is
// not walked into. Throws EStoreError when the folder cannot be read.
QStringList ListFiles(const QString& folder, const std::function<void(const QString&, const QString&)>& found);
// The same for every file below a folder, hidden ones included.
void ForFilesBelow(const QString& folder, const std::function<void(const QString&, const QString&)>& found);

} // namespace AttachStore
