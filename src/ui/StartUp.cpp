#include "StartUp.h"

#include "ui/catalog/fProApply.h"
#include "ui/common/KelvaraApplication.h"
#include "db/dbOpt.h"
#include "ui/member/PersonMain.h"
#include "ui/process/fProjectProcess.h"
#include "ui/project/ProjectPickers.h"
#include "ui/project/mainUI.h"
#include "ui/unit/organizationMain.h"

std::unique_ptr<QMainWindow> CreateMainWindow(const QString& jdKey)
{
    if (jdKey == QLatin1String("dwcj"))
        return std::make_unique<TfrmOrganizationMain>();
    if (jdKey == QLatin1String("cycj"))
        return std::make_unique<TfrmPersonMain>();
    if (jdKey == QLatin1String("mlps"))
        return std::make_unique<TFrmProApply>();
    if (jdKey == QLatin1String("lxps"))
        return std::make_unique<TmainFrm>();
    return std::make_unique<TFrmProjectProcess>();
}

std::unique_ptr<QMainWindow> StartUp(TDatabaseOpt& dataModule)
{
    RegisterProjectPickers();
    try {
        dataModule.DataModuleCreate();
    } catch (const EDatabaseError& e) {
        ShowApplicationError(e.Message());
    }
    return CreateMainWindow(dataModule.g_jdKey);
}
