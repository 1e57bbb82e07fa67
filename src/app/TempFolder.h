#pragma once
// The program's own temporary folder. Temporary files may hold personal data (a
// package's database copy with ID numbers), so they never lie loose in the shared
// system folder: the user's folder "kelvara-<uid>" there (mode 0700, refused when
// another user owns it) holds one folder per running process ("run-XXXXXXXX"),
// and beside each the lock file that the process holds while it lives. Folders
// whose lock is free belong to runs that ended (also by a kill) and are removed
// at the next start and at the end of every run.

#include <QString>

class TempFolder {
public:
    // This run's folder (with a trailing '/'), made on first use; empty when it
    // cannot be made, with the reason in error.
    static QString OfThisRun(QString* error = nullptr);
    // The user's folder that holds the runs' folders.
    static QString Root();
    // Removes the folders of runs that are no longer alive.
    static void RemoveEnded();
};
