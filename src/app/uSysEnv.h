#pragma once
// Fixed locations of the program (all derived from the folder of the running
// executable), temporary files and the washing of user text into file names.

#include <QString>

// Program folder with a trailing separator.
QString GetAppPath();
// Database file: program folder + "db/drovik.db".
QString GetDBFullName();
// Root of the attachment store: program folder + "db/files/". Never created here.
QString GetAttachRootPath();
// Export folder: program folder + "export/"; created (with parents) on every call when missing.
QString GetExpPath();
// A new, empty, uniquely named temporary file in this run's own temporary folder
// (see TempFolder), which the caller owns and removes. Empty when it cannot be
// made, with the reason in error.
QString GetARandomFile(QString* error = nullptr);
// Removes the temporary files of runs that are no longer alive, and loose
// "kelvara-*.tmp" files of older versions in the system folder (older than a day).
void RemoveStaleTempFiles();
// Whether a file to be written lies inside the program folder (its database, store
// or executable) rather than in its export folder or elsewhere; links and ".." are
// followed. Outputs the user names (packages, lists) never go there.
bool IsProgramDataPath(const QString& file);
// The refusal of such a target, for the clerk.
QString ProgramDataRefusal(const QString& file);
// Copies a file to a new file (none may be there) that gets the permissions of
// files the program makes (its user's alone), not those of the source as a plain
// copy would. False on failure, with the reason in error; nothing is left then.
bool CopyToNewFile(const QString& from, const QString& to, QString* error = nullptr);
// Bytes free on the disk that holds a path.
qint64 FreeSpace(const QString& path);
// User text made usable inside a file name: outer blanks and control characters
// removed, \ | / : * ? " < > each replaced by "-".
QString WashFileName(const QString& aFileName);

// The local time the program stamps into generated names.
class QDateTime;
QDateTime CurrentDateTime();
// "yyyy-mm-dd[hh：mm]" with a full-width colon, for folders, lists and reports.
QString NameTimeStamp(const QDateTime& when);
// Test seam: a fixed clock; an invalid time returns to the real one.
void SetCurrentDateTimeForTesting(const QDateTime& when);

// Test seam: the free space every check sees (negative: the real one).
void SetFreeSpaceForTesting(qint64 bytes);

// Makes every location derive from another program folder (the command-line
// companion's --folder; an installed program's folder under the user's data
// folder). An empty text returns to the folder of the executable.
void SetProgramFolder(const QString& folder);
// Test seam: the same.
inline void SetAppPathForTesting(const QString& folder) { SetProgramFolder(folder); }
