#pragma once
// Undo of the operations that change many records at once (a receive, the
// release of documents, the clean-up of de-watermarked copies, the delete of
// selected records). Before each, a snapshot: the database through SQLite's
// online backup, and the store as hard links to every store file — they cost no
// space until the operation replaces or removes a file, and then keep its old
// content (a copy where the disk cannot link). Store files are only ever replaced
// by new files (renames, saves through a temporary), never changed in place, so a
// link keeps exactly what was there. The last five snapshots are kept in the
// program folder (db/snapshots/); older ones go.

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
    TSnapshots(SqliteDb& db, const QString& storeRoot, const QString& snapshotRoot);

    // Takes one before an operation; throws EKelvaraError (the operation must not
    // run then). Older snapshots beyond the last five are removed.
    TSnapshotInfo Take(const QString& what);
    // Removes a snapshot taken for an operation that then changed nothing.
    void Discard(const TSnapshotInfo& snapshot);
    // Newest first.
    QList<TSnapshotInfo> List() const;
    // Puts the database and the store back as the newest snapshot has them and
    // removes it. A failure before the database is restored leaves everything as
    // it was; the store files then follow by renames.
    TSnapshotInfo RestoreLast();

    static constexpr int kKept = 5;
    // The snapshots of the current program folder (db/snapshots/).
    static TSnapshots OfProgram(SqliteDb& db);

private:
    void Prune();

    SqliteDb& m_db;
    QString m_store;
    QString m_root;
};
