#pragma once
// One process changes a program folder at a time. A receive, an undo, the release
// of documents, a delete of records and the repairs (the store check, the clean-up
// of de-watermarked copies) hold this lock for their whole run, and the start-up
// recovery runs only when it can be had, so no process ever finishes or sweeps
// away the half-done work of another that is still alive. The lock is an
// operating-system lock on the file db/kelvara.lock: the system drops it when the
// process ends, killed or not, so a crash never leaves the folder locked.
// Read-only work (a dry run, the lists, viewing) takes none.
//
// Within one process the lock nests: an operation that takes it inside another
// that holds it goes on under the outer one.

#include "KelvaraError.h"

#include <QString>

class EFolderBusy : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

class TFolderLock {
public:
    // Tries (without waiting) to lock the program folder whose db/ folder is given.
    explicit TFolderLock(const QString& dbFolder);
    // The lock of the current program folder.
    TFolderLock();
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    bool Held() const { return m_held; }
    // Why the lock is not held, for the user: kBusy when another process has it.
    QString Refusal() const { return m_refusal; }
    // Throws EFolderBusy with Refusal() unless held.
    void Require() const;

    static const QString kBusy;

private:
    QString m_file;
    QString m_refusal;
    bool m_held = false;
};
