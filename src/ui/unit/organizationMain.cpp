#include "organizationMain.h"

TfrmOrganizationMain::TfrmOrganizationMain(QWidget* parent) : TStageWindow(QStringLiteral("单位信息采集"), parent)
{
    setObjectName(QStringLiteral("TfrmOrganizationMain"));
}
