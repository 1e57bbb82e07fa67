/*
 * Takes the undo snapshot under a wait cursor; any failure is told to the clerk and gives nothing,
 * so the caller skips the operation.
 */
#include "UndoPoint.h"

#include "BusyOverlay.h"
#include "MessageBox.h"

#include "app/KelvaraError.h"

std::optional<TSnapshotInfo> TakeUndoPoint(QWidget* owner, SqliteDb& db, const QString& what)
{
    try {
        TWaitCursor wait;
        return TSnapshots::OfProgram(db).Take(what);
    } catch (const std::exception& e) {
        TMessageBox::Error(owner, QStringLiteral("提示"), QStringLiteral("无法为撤销保存当前数据，操作未执行：") + ErrorMessage(e));
        return std::nullopt;
    }
}
