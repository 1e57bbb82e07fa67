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
// A new, empty, uniquely named temporary file that the caller owns and removes.
QString GetARandomFile();
// Removes the program's own temporary files ("kelvara-*.tmp") that earlier runs
// left behind (older than a day, so a running copy keeps its own).
void RemoveStaleTempFiles();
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
