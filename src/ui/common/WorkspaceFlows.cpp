#include "WorkspaceFlows.h"

#include "BusyOverlay.h"
#include "DataGrid.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "Modal.h"
#include "Shell.h"
#include "app/uSysEnv.h"
#include "db/dbOpt.h"
#include "exchange/impProjsDlg.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
// Runs work that closes the shared sets, and opens them again whatever happened, so
// the window stays usable. Returns what failed, or empty text.
QString RunThenReopenSets(const std::function<void()>& work)
{
    QString failure;
    try {
        work();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    try {
        DatabaseOpt->OpenDataSet();
    } catch (const std::exception& e) {
        if (failure.isEmpty())
            failure = QString::fromUtf8(e.what());
    }
    return failure;
}
} // namespace

void TWorkspaceFlows::SelectAll() { m.grid->SelectAll(); }

void TWorkspaceFlows::ClearSelection() { m.grid->ClearSelection(); }

void TWorkspaceFlows::SelectionLists(QStringList& selected, QStringList& others) const
{
    TMemTable* t = m.grid->DataSet();
    if (!t || !t->Active())
        return;
    const int key = t->FieldIndex(m.keyField);
    t->DisableControls();
    for (int row = 0; row < t->RecordCount(); ++row)
        (m.grid->IsRowSelected(row) ? selected : others) << QuotedStr(t->Value(row, key).toString());
    t->EnableControls();
}

bool TWorkspaceFlows::VerificationPrompt(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return true;
    if (TMessageBox::Show(m.window, TMessageBox::Icon::Information, QStringLiteral("提示"), QStringLiteral("数据完整性存在问题，是否立即查看？"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
        TShell::OpenOrTell(m.window, path);
    DatabaseOpt->RefreshDataSet();
    return false;
}

void TWorkspaceFlows::VerifyData()
{
    DatabaseOpt->CleanAloneData();
    if (VerificationPrompt(DatabaseOpt->VerifyDB()))
        TMessageBox::Information(m.window, QStringLiteral("提示"), QStringLiteral("数据校验完毕！"));
}

void TWorkspaceFlows::ReleaseFiles()
{
    QString failure;
    {
        TBusyScope busy(m.grid->Overlay(), QStringLiteral("释放所有附件..."));
        QCoreApplication::processEvents();
        failure = RunThenReopenSets([] {
            DatabaseOpt->RelesaeAllFiles();
            DatabaseOpt->CloseDataSet();
            DatabaseOpt->CompressDB(QStringLiteral("main"));
        });
    }
    if (!failure.isEmpty())
        TMessageBox::Error(m.window, QStringLiteral("提示"), QStringLiteral("释放附件失败：") + failure);
}

void TWorkspaceFlows::RepairDecFiles() { DatabaseOpt->RepaireDEC_files(GetAttachRootPath()); }

void TWorkspaceFlows::MakePackage()
{
    DatabaseOpt->CleanAloneData();
    if (m.ownCheck && !VerificationPrompt(m.ownCheck()))
        return;
    const QString file = TFileDialog::GetSaveFileName(m.window, QStringLiteral("制作上报数据..."),
                                                      QStringLiteral("上报数据(zip)|*.zip|上报数据|*.xmData"), QStringLiteral("zip"));
    if (file.isEmpty())
        return;
    QString failure;
    {
        TBusyScope busy(m.grid->Overlay(), QStringLiteral("制作上报数据..."));
        QStringList expProjs, delProjs;
        SelectionLists(expProjs, delProjs);
        failure = RunThenReopenSets([&] {
            DatabaseOpt->CloseDataSet();
            DatabaseOpt->CompressDB(QStringLiteral("main"));
            m.exportPackage(file, expProjs, delProjs);
        });
    }
    if (!failure.isEmpty()) {
        TMessageBox::Error(m.window, QStringLiteral("提示"), QStringLiteral("上报数据制作失败：") + failure);
        return;
    }
    TMessageBox::Information(m.window, QStringLiteral("提示"), QStringLiteral("上报数据制作完毕！"));
}

void TWorkspaceFlows::ReceivePackage()
{
    {
        TDlg_ImpProjs dlg(m.window);
        dlg.FsDataType = m.dataType;
        TModal::Exec(dlg);
    }
    if (m.afterReceive)
        m.afterReceive();
}
