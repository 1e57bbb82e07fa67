#include "StartUp.h"

#include "db/dbOpt.h"
#include "ui/catalog/fProApply.h"
#include "ui/common/KelvaraApplication.h"
#include "ui/member/PersonMain.h"
#include "ui/process/fProjectProcess.h"
#include "ui/project/ProjectPickers.h"
#include "ui/project/mainUI.h"
#include "ui/unit/organizationMain.h"

#include <QRegularExpression>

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
    // Captions, report titles and new rows count years from the work year.
    static const QRegularExpression year(QStringLiteral("^[0-9]{4}$"));
    if (!dataModule.g_Gznd().isEmpty() && !year.match(dataModule.g_Gznd()).hasMatch()) {
        ShowApplicationError(
            QStringLiteral("数据库中的工作年度“%1”不是有效的年份（应为四位数字，例如 2026），程序无法打开。请使用为本评审周期准备的数据库。")
                .arg(dataModule.g_Gznd().left(40)));
        return nullptr;
    }
    return CreateMainWindow(dataModule.g_jdKey());
}
