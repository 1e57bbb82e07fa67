#include "ReceiveJournal.h"

#include "app/LockedFolder.h"
#include "app/Platform.h"

#include "AttachStore.h"
#include "Query.h"
#include "SqliteDb.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cstdio>

std::function<void(const char*)> TReceiveJournal::Probe;
const QString TReceiveJournal::kStagedMark = QStringLiteral(".kelvara-incoming-");

namespace {
const char* const kJournalTable = "kelvara_pending_files";

bool JournalExists(SqliteDb& db)
{
    TQuery q(&db, QStringLiteral("select count(*) from main.sqlite_master where type = 'table' and name = '%1'").arg(kJournalTable));
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

// Replaces the target in one step; QFile::rename refuses an existing one.
bool RenameOver(const QString& from, const QString& to) { return Platform::ReplaceFile(from, to); }
} // namespace

TReceiveJournal::TReceiveJournal(SqliteDb& db, const QString& storeRoot, const QString& dbFolder)
    : m_db(db), m_storeRoot(QDir::cleanPath(storeRoot)), m_marker(QDir(dbFolder).filePath(QStringLiteral(".receiving"))),
      m_token(QUuid::createUuid().toString(QUuid::Id128).left(12))
{
}

void TReceiveJournal::Begin()
{
    QFile marker(m_marker);
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marker.write(m_token.toLatin1());
}

QString TReceiveJournal::StagedName(const QString& finalPath) const { return finalPath + kStagedMark + m_token; }

void TReceiveJournal::Record(qsizetype moves, const std::function<QPair<QString, QString>(qsizetype)>& moveAt, const QStringList& deletes)
{
    m_db.Exec(QStringLiteral("create table if not exists %1 (op text not null, path text not null, target text)").arg(kJournalTable));
    Statement move(m_db, QStringLiteral("insert into %1 (op, path, target) values ('move', ?, ?)").arg(kJournalTable));
    for (qsizetype i = 0; i < moves; ++i) {
        const auto [staged, target] = moveAt(i);
        move.Bind({staged, target});
        move.Step();
        move.Reset();
    }
    Statement del(m_db, QStringLiteral("insert into %1 (op, path) values ('delete', ?)").arg(kJournalTable));
    for (const QString& path : deletes) {
        del.Bind({path});
        del.Step();
        del.Reset();
    }
}

void TReceiveJournal::Finish()
{
    FinishJournal(m_db, m_storeRoot);
    QFile::remove(m_marker);
    Step("finished");
}

void TReceiveJournal::Abandon(qsizetype staged, const std::function<QString(qsizetype)>& stagedAt)
{
    for (qsizetype i = 0; i < staged; ++i)
        QFile::remove(stagedAt(i));
    QFile::remove(m_marker);
}

bool TReceiveJournal::InsideStore(const QString& storeRoot, const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    return clean.startsWith(QDir::cleanPath(storeRoot) + QLatin1Char('/')) && !clean.contains(QLatin1String("/../"));
}

int TReceiveJournal::FinishJournal(SqliteDb& db, const QString& storeRoot)
{
    if (!JournalExists(db))
        return 0;
    int done = 0;
    QStringList failed;
    // Stepped through, never read whole: a receive may have moved hundreds of
    // thousands of documents. Moves first: a delete never names a move's target,
    // so order between them is free.
    {
        Statement moves(db, QStringLiteral("select path, target from %1 where op = 'move' order by rowid").arg(kJournalTable));
        while (moves.Step()) {
            const QString path = moves.Text(0), target = moves.Text(1);
            if (!InsideStore(storeRoot, path) || !InsideStore(storeRoot, target))
                continue;
            // A second run finds the staged name gone; the folder exists unless the
            // store was changed by hand since the staging.
            if (RenameOver(path, target) || (QFileInfo::exists(path) && QDir().mkpath(QFileInfo(target).path()) && RenameOver(path, target)))
                ++done;
            else if (QFileInfo::exists(path))
                failed << target;
            Step("move");
        }
    }
    {
        Statement deletes(db, QStringLiteral("select path from %1 where op = 'delete' order by rowid").arg(kJournalTable));
        while (deletes.Step()) {
            const QString path = deletes.Text(0);
            if (!InsideStore(storeRoot, path))
                continue;
            if (QFile::remove(path))
                ++done;
            Step("delete");
        }
    }
    SyncFileSystem(storeRoot);
    if (!failed.isEmpty()) // kept in the journal: the next start tries again
        throw EStoreError(
            QStringLiteral("数据已导入，但以下附件暂时无法放入附件目录，程序下次启动时会再次尝试：\n%1").arg(failed.join(QLatin1Char('\n'))));
    // Done: the table goes with its rows, so the database is exactly as the commit left it.
    db.Exec(QStringLiteral("drop table %1").arg(kJournalTable));
    return done;
}

QStringList TReceiveJournal::PendingTargets(SqliteDb& db)
{
    QStringList targets;
    if (!JournalExists(db))
        return targets;
    // A move already done has no staged file any more.
    Statement q(db, QStringLiteral("select path, target from %1 where op = 'move'").arg(kJournalTable));
    while (q.Step())
        if (QFileInfo::exists(q.Text(0)))
            targets << q.Text(1);
    return targets;
}

int TReceiveJournal::SweepStaged(const QString& storeRoot)
{
    int removed = 0;
    QDirIterator it(storeRoot, {QStringLiteral("*") + kStagedMark + QStringLiteral("*")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        removed += QFile::remove(it.next()) ? 1 : 0;
    return removed;
}

void TReceiveJournal::Recover(SqliteDb& db, const QString& storeRoot, const QString& dbFolder)
{
    try {
        FinishJournal(db, storeRoot);
    } catch (const EDatabaseError&) {
        return; // the journal stays, and with it the marker: the next start tries again
    }
    const QString marker = QDir(dbFolder).filePath(QStringLiteral(".receiving"));
    if (QFileInfo::exists(marker)) {
        // The journal is empty now: every staged name left is from a receive that
        // never committed.
        SweepStaged(storeRoot);
        QFile::remove(marker);
    }
    // Staging folders of loads that ended (the unpacked package database, a trial's
    // documents); those of a review or trial still running elsewhere stay.
    TLockedFolder::RemoveEnded(dbFolder, QStringLiteral(".incoming-*"));
}

void TReceiveJournal::SyncFileSystem(const QString& path, const QStringList& files)
{
    SyncFileSystem(path, files.size(), [&files](qsizetype i) { return files.at(i); });
}

void TReceiveJournal::SyncFileSystem(const QString& path, qsizetype count, const std::function<QString(qsizetype)>& fileAt)
{
#ifdef Q_OS_WIN
    // Flushed file by file: the names a batch at a time.
    constexpr qsizetype kBatch = 4096;
    for (qsizetype first = 0; first < count; first += kBatch) {
        QStringList files;
        for (qsizetype i = first; i < std::min(count, first + kBatch); ++i)
            files << fileAt(i);
        Platform::SyncFileSystem(path, files);
    }
    if (count == 0)
        Platform::SyncFileSystem(path, {});
#else
    Q_UNUSED(count);
    Q_UNUSED(fileAt);
    Platform::SyncFileSystem(path, {});
#endif
    Step("sync");
}
