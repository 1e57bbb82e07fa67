/*
 * Picks and builds the one main window for the current review-cycle stage once the data module
 * exists. StartUp runs the module's creation handler, reports a failure or a work-year problem,
 * then hands the module and its stage key to CreateMainWindow, which maps the stage's record kind
 * to one workspace window type.
 */
#include "StartUp.h"

#include "db/RecordKinds.h"
#include "db/dbOpt.h"
#include "ui/catalog/fProApply.h"
#include "ui/common/KelvaraApplication.h"
#include "ui/common/MessageBox.h"
#include "ui/member/PersonMain.h"
#include "ui/process/fProjectProcess.h"
#include "ui/project/mainUI.h"
#include "ui/unit/organizationMain.h"

std::unique_ptr<QMainWindow> CreateMainWindow(TDatabaseOpt& dataModule, const QString& jdKey)
{
    switch (RecordKindOfStage(jdKey).kind) {
    case ERecordKind::Units:
        return std::make_unique<TfrmOrganizationMain>(dataModule);
    case ERecordKind::Members:
        return std::make_unique<TfrmPersonMain>(dataModule);
    case ERecordKind::Catalog:
        return std::make_unique<TFrmProApply>(dataModule);
    case ERecordKind::Projects:
        return std::make_unique<TmainFrm>(dataModule);
    case ERecordKind::ProcessProjects:
        // ProcessProjects leaves the switch and reaches the same final return as any kind the
        // switch does not list.
        break;
    }
    return std::make_unique<TFrmProjectProcess>(dataModule);
}

std::unique_ptr<QMainWindow> StartUp(TDatabaseOpt& dataModule)
{
    try {
        dataModule.DataModuleCreate();
    } catch (const EDatabaseError& e) {
        // The error is only shown: start-up carries on, and a window is still built on a module
        // whose creation failed.
        ShowApplicationError(e.Message());
    }
    // A work year that is no year is said once; the stage opens all the same, and
    // only the actions that count years from it refuse.
    if (!dataModule.g_Gznd().isEmpty() && !dataModule.WorkYearProblem().isEmpty())
        TMessageBox::Warning(
            nullptr, QStringLiteral("提示"),
            dataModule.WorkYearProblem() +
                QStringLiteral("\n程序照常打开；按工作年度计算各年度的操作（项目编辑、导出项目列表、导出评审项目）在更正前不能使用。"));
    return CreateMainWindow(dataModule, dataModule.g_jdKey());
}
