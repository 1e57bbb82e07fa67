#pragma once
// Keeps the attachment store and the database in step across a receive, whatever
// instant the program is killed at (or the power goes):
//
//  1. Before the commit every incoming document is written into the store under
//     "<final name>.kelvara-incoming-<token>", a name no row points at, with a
//     marker file beside the database saying a receive is under way; then one
//     file-system sync.
//  2. The transaction that merges the rows also fills the journal table: each move
//     (staged name → final name) and each store file of a replaced local document
//     to delete. The commit is the one switch.
//  3. After the commit the moves are atomic renames over the old files (never
//     delete-then-rename), the deletes follow, one sync, and the journal is emptied.
//
// A kill before the commit leaves staged files and the marker: the next start
// removes them ("before"). A kill after it leaves the journal: the next start
// finishes it ("after"). Each step of the finish can be run again.

#include <QString>
#include <QStringList>
#include <functional>

class SqliteDb;

class TReceiveJournal {
public:
    TReceiveJournal(SqliteDb& db, const QString& storeRoot, const QString& dbFolder);

    // Writes the marker; the staged names use this receive's token.
    void Begin();
    QString StagedName(const QString& finalPath) const;
    // Inside the caller's transaction: the moves (staged, final; move n given by
    // moveAt(n), made as it is recorded) and the deletes.
    void Record(qsizetype moves, const std::function<QPair<QString, QString>(qsizetype)>& moveAt, const QStringList& deletes);
    // After the commit: the moves, the deletes, the empty journal, no marker.
    void Finish();
    // A receive that failed before its commit: the staged files (file n named by
    // stagedAt(n)) and the marker go.
    void Abandon(qsizetype staged, const std::function<QString(qsizetype)>& stagedAt);

    // At start-up: finishes a committed receive, removes what an interrupted one
    // left (staged files, staging folders, the marker). Throws nothing: a journal
    // that cannot be finished now is tried again at the next start.
    static void Recover(SqliteDb& db, const QString& storeRoot, const QString& dbFolder);

    // The final paths of the documents a committed receive has not yet put in
    // place (empty when no receive is pending): they wait under their staged
    // names until the journal is finished.
    static QStringList PendingTargets(SqliteDb& db);

    // Makes everything written so far durable (one sync of the file system; the
    // files named are flushed one by one where there is no such sync); a step
    // named "sync".
    static void SyncFileSystem(const QString& path, const QStringList& files = {});
    // The same for count files, file n named by fileAt(n) (asked for only where
    // files are flushed one by one, a bounded number at a time).
    static void SyncFileSystem(const QString& path, qsizetype count, const std::function<QString(qsizetype)>& fileAt);

    // Called at every step of the file work of a receive (and of taking or
    // restoring a snapshot) with a short name of the step; the crash test stops
    // the process there.
    static std::function<void(const char* step)> Probe;
    static void Step(const char* step)
    {
        if (Probe)
            Probe(step);
    }

    static const QString kStagedMark; // ".kelvara-incoming-"

private:
    static bool InsideStore(const QString& storeRoot, const QString& path);
    static int FinishJournal(SqliteDb& db, const QString& storeRoot);
    static int SweepStaged(const QString& storeRoot);

    SqliteDb& m_db;
    QString m_storeRoot;
    QString m_marker;
    QString m_token;
};
