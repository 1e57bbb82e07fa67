#pragma once
// Undo of the operations that change many records at once (a receive, the
// release of documents, the clean-up of de-watermarked copies, the delete of
// selected records). Before each, a snapshot: the database through SQLite's
// online backup, and the store as hard links to every store file — they cost no
// space until the operation replaces or removes a file, and then keep its old
// content (a copy where the disk cannot link). Store files are only ever replaced
// by new files (renames, saves through a temporary), never changed in place, so a
// link keeps exactly what was there. The last few snapshots are kept in the
// program folder (db/snapshots/); older ones go.
//
// Across a kill:
//  - A snapshot counts only once its marker file ("complete") is written, last,
//    after one sync; the marker is the first thing removed when the snapshot is
//    used or dropped. A folder without it is what a kill left and is removed.
//  - A restore is recorded (db/snapshots/restoring names the snapshot) before any
//    file moves; every step after it can run again, and the next start finishes
//    it from the snapshot, which stays whole until the record is gone. A kill at
//    any instant leaves exactly before or exactly after the undo.
//  - The files an undo takes out of the store are moved aside (db/snapshots/
//    <snapshot>-discarded/) and removed on a thread of their own once the undo
//    is done: freeing a file's space can wait for the disk. That folder is no
//    snapshot (no marker); what a kill leaves of it goes at the next start.
// Taking, using and dropping snapshots needs the folder lock (TFolderLock).

#include <QDateTime>
#include <QList>
#include <QString>

class SqliteDb;

struct TSnapshotInfo {
    QString folder; // with a trailing '/'
    QString what;   // "接收上报数据", "释放附件", ...
    QDateTime when;
    // "接收上报数据（2026-12-13 09:12:05）"
    QString Title() const;
};

class TSnapshots {
public:
    TSnapshots(SqliteDb& db, const QString& storeRoot, const QString& snapshotRoot, int kept = kKept);

    // Takes one before an operation; throws EKelvaraError (the operation must not
    // run then). Older snapshots beyond the number kept are removed.
    TSnapshotInfo Take(const QString& what);
    // After the operation: records the state the database is in now, so a later
    // undo can tell whether work was done after it.
    void Seal(const TSnapshotInfo& snapshot);
    // True when the database is no longer as the operation left it (or that is not
    // known): undoing it then also throws away the work done since.
    bool ChangedSince(const TSnapshotInfo& snapshot) const;
    // True when the database is still as it was when the snapshot was taken.
    bool DatabaseUnchanged(const TSnapshotInfo& snapshot) const;
    // After an operation that changes the store only with the database (a
    // receive, a delete): sealed when it changed the database, else discarded, so
    // an operation that changed nothing takes no undo slot.
    void SealIfChanged(const TSnapshotInfo& snapshot);
    // Removes a snapshot taken for an operation that then changed nothing.
    void Discard(const TSnapshotInfo& snapshot);
    // Complete snapshots, newest first.
    QList<TSnapshotInfo> List() const;
    // Puts the database and the store back as the newest snapshot has them and
    // removes it. A failure after the restore is recorded leaves it to be finished
    // at the next start (the message says so).
    TSnapshotInfo RestoreLast();
    // At start-up, with the folder lock: finishes a restore that a kill
    // interrupted and removes what interrupted snapshots left. Throws nothing: what
    // cannot be done now is tried again at the next start.
    void Recover();

    static constexpr int kKept = 5;
    // The snapshots of the current program folder (db/snapshots/), as many kept as
    // its setting says.
    static TSnapshots OfProgram(SqliteDb& db);
    // The number of snapshots a program folder keeps (1 to 20; 5 unless set).
    static int KeptSetting();
    static void SetKeptSetting(int kept);

private:
    void Prune();
    void Remove(const QString& folder) const;
    void FinishRestore(const QString& folder);
    // Removes what a restore moved out of the store, on a thread of its own.
    void RemoveAside(const QString& folder) const;
    // Puts the store back as the snapshot's files folder kept has it, the files
    // the store has beyond it moved into the folder discarded; returns the files
    // that could not be put back or taken out.
    QStringList RestoreStore(const QString& kept, const QString& discarded) const;
    QString RestoringRecord() const;
    QString DatabaseState() const;

    SqliteDb& m_db;
    QString m_store;
    QString m_root;
    int m_kept;
};
