#pragma once
// The undo point taken before an operation that changes many records at once
// (receive, release, delete): the workspace flows and the import review dialog
// both take one before they change anything.

#include "db/Snapshots.h"

#include <QString>
#include <optional>

class QWidget;
class SqliteDb;

// A snapshot of the program's database and store for the undo; nothing (after a
// message to the clerk) when it cannot be taken, and the operation must not run then.
std::optional<TSnapshotInfo> TakeUndoPoint(QWidget* owner, SqliteDb& db, const QString& what);
