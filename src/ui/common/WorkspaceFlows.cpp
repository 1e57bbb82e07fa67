/*
 * Implements the workspace operations over one TDatabaseOpt and the setup a workspace passes in.
 * Releasing, repairing and deleting follow the same order: take the folder lock, ask, take an undo
 * point, do the work under a busy overlay, then seal the snapshot. Work that closes the shared
 * data sets goes through RunThenReopenSets, so the sets are open again whatever failed. Selections
 * are read from the grid as row numbers and turned into values of the record kind's key field.
 */
#include "WorkspaceFlows.h"

#include "BusyOverlay.h"
#include "DataGrid.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "Modal.h"
#include "ProgressWindow.h"
#include "Shell.h"
#include "UndoPoint.h"

#include "app/FolderLock.h"
#include "app/KelvaraError.h"
#include "app/uSysEnv.h"
#include "db/dbOpt.h"
#include "exchange/PackageKeys.h"
#include "exchange/uDBMgr.h"
#include "impProjsDlg.h"
#include "reports/DBGridEhToExcel.h"
#include "reports/ReviewFolder.h"
#include <QDir>

#include <QCoreApplication>
#include <QFileInfo>

QString TWorkspaceFlows::RunThenReopenSets(const std::function<void()>& work)
{
    // The first failure wins: an error from work is kept even if reopening also fails, and a
    // reopen error is reported only when work succeeded. Reopening runs after every outcome,
    // including work throwing.
    QString failure;
    try {
        work();
    } catch (const std::exception& e) {
        failure = ErrorMessage(e);
    }
    try {
        m_db.OpenDataSet();
    } catch (const std::exception& e) {
        if (failure.isEmpty())
            failure = ErrorMessage(e);
    }
    return failure;
}

TMemTable* TWorkspaceFlows::Table() const { return m.grid->DataSet(); }

QStringList TWorkspaceFlows::SelectedKeys() const
{
    QStringList keys;
    TMemTable* t = Table();
    if (!t || !t->Active())
        return keys;
    // The key column is looked up once; each selected grid row then gives its key as text.
    const int key = t->FieldIndex(Kind().keyField);
    for (const int row : m.grid->SelectedRows())
        keys << t->Value(row, key).toString();
    return keys;
}

void TWorkspaceFlows::SelectAll() { m.grid->SelectAll(); }

void TWorkspaceFlows::ClearSelection() { m.grid->ClearSelection(); }

void TWorkspaceFlows::SelectionLists(QStringList& selected, QStringList& others) const
{
    TMemTable* t = Table();
    if (!t || !t->Active())
        return;
    const int key = t->FieldIndex(Kind().keyField);
    // Held for the whole walk; views that check ControlsDisabled, as TTreeGrid::FromTable does, do
    // not follow the table meanwhile.
    const TControlsDisabled still(*t);
    for (const int row : m.grid->RowsShown())
        (m.grid->IsRowTicked(row) ? selected : others) << QuotedStr(t->Value(row, key).toString());
}

bool TWorkspaceFlows::VerificationPrompt(const QString& path)
{
    // An empty path, or one whose file no longer exists, counts as no report, so the operation
    // goes on.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return true;
    if (TMessageBox::Offer(m.window, QStringLiteral("提示"), QStringLiteral("数据完整性存在问题，是否立即查看？")))
        TShell::OpenOrTell(m.window, path);
    // The sets are refreshed whether or not the clerk chose to open the report.
    m_db.RefreshDataSet();
    return false;
}

void TWorkspaceFlows::CleanOrphans()
{
    if (Kind().cleanOrphans)
        m_db.CleanAloneData();
}

bool TWorkspaceFlows::GuardBeforeOutput()
{
    // A workspace guard replaces both the orphan clean-up and the own check; only its answer
    // counts.
    if (m.guard)
        return m.guard();
    CleanOrphans();
    // Without ownCheck there is no report to show, so output goes on after the clean-up.
    return !m.ownCheck || VerificationPrompt(m.ownCheck());
}

bool TWorkspaceFlows::SelectionChecked(const QString& none, const QString& header, const std::function<QString()>& check)
{
    if (m.grid->SelectedCount() == 0) {
        TMessageBox::Information(m.window, QStringLiteral("提示"), none);
        return false;
    }
    // check runs only when something is selected; with no check there are no problems.
    const QString problems = check ? check() : QString();
    if (!problems.isEmpty()) {
        TMessageBox::Information(m.window, QStringLiteral("提示"), header + problems);
        return false;
    }
    return true;
}

bool TWorkspaceFlows::FolderFree(const TFolderLock& lock) const
{
    // Callers keep their TFolderLock alive for the rest of the operation; here only Held is asked,
    // and Refusal gives the text shown when it is not held.
    if (lock.Held())
        return true;
    TMessageBox::Warning(m.window, QStringLiteral("提示"), lock.Refusal());
    return false;
}

void TWorkspaceFlows::VerifyData()
{
    // The check repairs the store: it waits for no other process's work.
    const TFolderLock lock;
    if (!FolderFree(lock))
        return;
    CleanOrphans();
    QString report;
    TVerifyCounts counts;
    {
        // The progress window lasts only for the check, so it is gone before any message box
        // opens.
        TProgressWindow progress(m.window, QStringLiteral("数据校验"));
        report = m_db.VerifyDB(&counts);
    }
    // Warnings alone get the warnings prompt and no done message; errors, or a clean result, go to
    // VerificationPrompt, which says done only when no report file exists.
    if (counts.errors == 0 && counts.warnings > 0)
        WarningsPrompt(report, counts.warnings);
    else if (VerificationPrompt(report))
        TMessageBox::Information(m.window, QStringLiteral("提示"), QStringLiteral("数据校验完毕！"));
}

void TWorkspaceFlows::VerifyIdentifiers()
{
    TVerifyCounts counts;
    const QString report = m_db.VerifyIdentifiers(&counts);
    // Only warnings are told; otherwise no message appears.
    if (counts.warnings > 0)
        WarningsPrompt(report, counts.warnings);
}

void TWorkspaceFlows::WarningsPrompt(const QString& path, int warnings)
{
    if (TMessageBox::Offer(m.window, QStringLiteral("提示"),
                           QStringLiteral("数据校验完毕，有 %1 条警告：身份证号或统一社会信用代码未通过校验，可能有输入错误。\n"
                                          "警告不影响制作上报数据。是否立即查看？")
                               .arg(warnings)))
        TShell::OpenOrTell(m.window, path);
}

void TWorkspaceFlows::ReleaseFiles()
{
    const TFolderLock lock;
    if (!FolderFree(lock))
        return;
    if (!TMessageBox::Question(m.window, QStringLiteral("提示"),
                               QStringLiteral("释放附件：数据库中保存的附件将写到附件目录，替换同名的文件。\n"
                                              "可以用“撤销上次接收/释放/删除”恢复。是否继续？")))
        return;
    // Taken after the question and before any change; without it the release never starts.
    const std::optional<TSnapshotInfo> snapshot = TakeUndoPoint(m.window, m_db.UniConn, QStringLiteral("释放附件"));
    if (!snapshot)
        return;
    QString failure;
    {
        TBusyScope busy(m.grid->Overlay(), QStringLiteral("释放所有附件..."));
        TProgressWindow progress(m.window, QStringLiteral("释放附件"));
        // The data sets are closed before the main database is compacted, and RunThenReopenSets
        // reopens them even when the release or the compaction throws.
        failure = RunThenReopenSets([this] {
            m_db.RelesaeAllFiles();
            m_db.CloseDataSet();
            m_db.CompressDB(QStringLiteral("main"));
        });
    }
    if (!failure.isEmpty()) {
        TMessageBox::Error(m.window, QStringLiteral("提示"), QStringLiteral("释放附件失败：") + failure);
        return;
    }
    // Reached only when the release and the compaction both succeeded.
    TSnapshots::OfProgram(m_db.UniConn).Seal(*snapshot);
    Note(QStringLiteral("附件已释放到 ") + QDir::toNativeSeparators(GetAttachRootPath()));
}

void TWorkspaceFlows::RepairDecFiles()
{
    const TFolderLock lock;
    if (!FolderFree(lock))
        return;
    if (!TMessageBox::Question(m.window, QStringLiteral("提示"),
                               QStringLiteral("清理脱水印文件：附件目录中以 DEC_ 开头的文件将替换同名的附件。\n"
                                              "可以用“撤销上次接收/释放/删除”恢复。是否继续？")))
        return;
    const std::optional<TSnapshotInfo> snapshot = TakeUndoPoint(m.window, m_db.UniConn, QStringLiteral("清理脱水印文件"));
    if (!snapshot)
        return;
    // Files that were not used as replacements come back by name and are listed after the note;
    // the snapshot is sealed either way.
    const QStringList refused = m_db.RepaireDEC_files(GetAttachRootPath());
    TSnapshots::OfProgram(m_db.UniConn).Seal(*snapshot);
    Note(QStringLiteral("已清理脱水印文件：") + QDir::toNativeSeparators(GetAttachRootPath()));
    if (!refused.isEmpty())
        TMessageBox::Warning(m.window, QStringLiteral("提示"),
                             QStringLiteral("以下脱水印文件未替换原附件，原附件和这些文件均保持不变：\n") + refused.join(QLatin1Char('\n')));
}

void TWorkspaceFlows::Note(const QString& text) const
{
    if (m.note)
        m.note(text);
}

void TWorkspaceFlows::MakePackage()
{
    // Stops before the file dialog when the clean-up or the own check finds a problem.
    if (!GuardBeforeOutput())
        return;
    const QString file = TFileDialog::GetSaveFileName(m.window, QStringLiteral("制作上报数据..."),
                                                      QStringLiteral("上报数据(zip)|*.zip|上报数据|*.xmData"), QStringLiteral("zip"));
    if (file.isEmpty())
        return;
    QString failure, cancelled;
    bool sealed = false;
    {
        TBusyScope busy(m.grid->Overlay(), QStringLiteral("制作上报数据..."));
        TProgressWindow progress(m.window, QStringLiteral("制作上报数据"));
        QStringList expProjs, delProjs;
        // Read before the work closes the sets: SelectionLists gives empty lists for an inactive
        // table.
        SelectionLists(expProjs, delProjs);
        failure = RunThenReopenSets([&] {
            m_db.CloseDataSet();
            m_db.CompressDB(QStringLiteral("main"));
            // A cancel from the package code is caught inside the work, so it is no failure and
            // the sets are still reopened.
            try {
                TBizExport exporter(m_db);
                exporter.Export(m.kind, file, expProjs);
                sealed = exporter.WroteSealed();
            } catch (const EPackageCancelled& e) {
                cancelled = e.Message();
            }
        });
    }
    // A cancel is told as information only when nothing else failed; a failure, even after a
    // cancel, is an error.
    if (!cancelled.isEmpty() && failure.isEmpty()) {
        TMessageBox::Information(m.window, QStringLiteral("提示"), cancelled);
        return;
    }
    if (!failure.isEmpty()) {
        TMessageBox::Error(m.window, QStringLiteral("提示"), QStringLiteral("上报数据制作失败：") + failure);
        return;
    }
    QString done = QStringLiteral("上报数据制作完毕！");
    // sealed is set only when the exporter reports an encrypted package; the message then names
    // the fingerprint of the recipient key held by TKeyStore.
    if (sealed)
        done += QStringLiteral("\n已加密，只有收件单位（公钥指纹 %1）能够打开，并已由本机签名。")
                    .arg(PackageKeys::Fingerprint(TKeyStore().RecipientKey().value_or(QByteArray())));
    TMessageBox::Information(m.window, QStringLiteral("提示"), done);
    if (m.clearSelectionAfterPackage)
        m.grid->ClearSelection();
}

void TWorkspaceFlows::ReceivePackage()
{
    {
        // The dialog is scoped, so it is closed and destroyed before afterReceive reloads the
        // lists.
        TDlg_ImpProjs dlg(m_db, m.window);
        dlg.FsDataType = m.kind;
        TModal::Exec(dlg);
    }
    if (m.afterReceive)
        m.afterReceive();
}

void TWorkspaceFlows::UndoLast()
{
    const TFolderLock lock;
    if (!FolderFree(lock))
        return;
    TSnapshots snapshots = TSnapshots::OfProgram(m_db.UniConn);
    const QList<TSnapshotInfo> list = snapshots.List();
    // list.first() is taken as the last operation; its title names it in the question and in the
    // note.
    if (list.isEmpty()) {
        TMessageBox::Information(m.window, QStringLiteral("提示"), QStringLiteral("没有可以撤销的操作。"));
        return;
    }
    // Work done after the operation goes with it: the question says so, No first.
    QString question = QStringLiteral("撤销上次操作：%1？\n数据库和附件将恢复到该操作之前的状态。").arg(list.first().Title());
    // The extra line appears only when ChangedSince finds changes after that snapshot was taken.
    if (snapshots.ChangedSince(list.first()))
        question += QStringLiteral("\n该操作之后所做的修改也将一并撤销。");
    if (!TMessageBox::Question(m.window, QStringLiteral("提示"), question))
        return;
    QString failure;
    {
        TBusyScope busy(m.grid->Overlay(), QStringLiteral("正在撤销..."));
        // RestoreLast runs with the data sets closed; they are reopened whether or not it
        // succeeded.
        failure = RunThenReopenSets([&] {
            m_db.CloseDataSet();
            snapshots.RestoreLast();
        });
    }
    // Called before the failure check, so the lists are reloaded after a failed restore too.
    if (m.afterReceive)
        m.afterReceive(); // the workspace's own lists show the restored rows
    if (!failure.isEmpty()) {
        TMessageBox::Error(m.window, QStringLiteral("提示"), QStringLiteral("撤销失败：") + failure);
        return;
    }
    Note(QStringLiteral("已撤销：") + list.first().Title());
}

void TWorkspaceFlows::DeleteSelected()
{
    TMemTable* t = Table();
    // Keys and count are taken first, so the question and the done message use the same n: 3
    // selected rows ask "是否删除选中的 3 个项目？".
    const QStringList ids = SelectedKeys();
    const int n = int(ids.size());
    if (!t || !t->Active())
        return;
    const TFolderLock lock;
    if (!FolderFree(lock))
        return;
    if (!TMessageBox::Question(m.window, QStringLiteral("提示"), m.deleteQuestion.arg(n)))
        return;
    const std::optional<TSnapshotInfo> snapshot = TakeUndoPoint(m.window, m_db.UniConn, QStringLiteral("删除选中记录"));
    if (!snapshot)
        return;
    QString failure;
    {
        TBusyScope busy(m.grid->Overlay(), m.deleteBusy);
        const TControlsDisabled still(*t);
        try {
            m_db.DeleteRecords(Kind(), ids);
        } catch (const std::exception& e) {
            failure = ErrorMessage(e);
            TSnapshots::OfProgram(m_db.UniConn).Discard(*snapshot); // nothing was deleted
        }
        if (failure.isEmpty())
            TSnapshots::OfProgram(m_db.UniConn).SealIfChanged(*snapshot);
        if (failure.isEmpty()) {
            try {
                // A failed refresh is only a warning, because the records are already gone.
                t->Refresh();
            } catch (const std::exception& e) {
                // Deleted, but not shown yet: the rows stay until the next reload.
                TMessageBox::Warning(m.window, QStringLiteral("提示"), QStringLiteral("记录已删除，但列表未能刷新：") + ErrorMessage(e));
            }
        }
    }
    if (!failure.isEmpty()) {
        TMessageBox::Error(m.window, QStringLiteral("提示"), QStringLiteral("删除失败，没有删除任何记录：") + failure);
        return;
    }
    // The ticks named rows that no longer exist, so they are cleared.
    m.grid->ClearSelection();
    TMessageBox::Information(m.window, QStringLiteral("提示"), m.deleteDone.arg(n));
}

void TWorkspaceFlows::ExportReviewFolder(const TReviewFolderSpec& spec)
{
    if (!GuardBeforeOutput())
        return;
    TMemTable* t = Table();
    if (!t || !t->Active())
        return;
    TReviewFolder folder(m_db.Store(), spec.folderPrefix);
    TBusyScope busy(m.grid->Overlay(), spec.busyText);
    // One stamp names every copy of this export, in the workbook too.
    const QString stamp = CurrentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    {
        TDBGridEhToExcel exporter(m.window);
        exporter.SetDBGridEh(m.grid);
        exporter.SetFileName(folder.Path() + spec.workbookName);
        exporter.FExpAll = false;
        exporter.FDateTimeStamp = stamp;
        exporter.SetTitleName(spec.title);
        spec.writeWorkbook(exporter);
    }
    const int key = t->FieldIndex(Kind().keyField);
    const int nameField = t->FieldIndex(spec.nameField);
    const TControlsDisabled still(*t);
    TProgressWindow progress(m.window, spec.busyText);
    // Rows are walked in the order the grid gives them; the third of 10 rows reports 3 of 10.
    const QVector<int> rows = m.grid->SelectedRows();
    qint64 done = 0;
    for (const int row : rows) {
        TProgress::Report(QStringLiteral("导出评审材料"), ++done, rows.size(), QStringLiteral("条记录"));
        const QString id = t->Value(row, key).toString();
        const QString name = WashFileName(t->Value(row, nameField).toString().trimmed());
        // Without a documents function, every labelled document the store maps to the key is
        // copied.
        const QVector<TReviewDocument> docs = spec.documents ? spec.documents(id) : m_db.Store().LabelledDocumentsOf(id);
        // The second argument says whether to make the folder: always, unless
        // folderOnlyWithDocuments is set and the record has no documents.
        const QString recordFolder = folder.AddRecordFolder(name, !spec.folderOnlyWithDocuments || !docs.isEmpty());
        for (const TReviewDocument& d : docs)
            folder.CopyDocument(id, d.ftype, recordFolder, name + "-" + d.label + "-" + stamp);
        if (spec.moreDocuments)
            spec.moreDocuments(folder, id, name, recordFolder, stamp);
    }
    ReportReviewFolder(folder, QStringLiteral("已导出 %1 条记录到 %2"));
}

void TWorkspaceFlows::ReportReviewFolder(const TReviewFolder& folder, const QString& done) const
{
    Note(done.arg(folder.Written()).arg(QDir::toNativeSeparators(folder.Path())));
    const QStringList& failures = folder.Failures();
    if (failures.isEmpty())
        return;
    // At most 20 failures are listed: with 35, the first 20 are shown and a closing line gives the
    // total of 35.
    const qsizetype shown = std::min<qsizetype>(failures.size(), 20);
    QString text = QStringLiteral("以下 %1 个文件或文件夹未能导出：\n").arg(failures.size()) + failures.mid(0, shown).join(QLatin1Char('\n'));
    if (shown < failures.size())
        text += QStringLiteral("\n……等 %1 个").arg(failures.size());
    TMessageBox::Warning(m.window, QStringLiteral("提示"), text);
}
