#include "PersonMain.h"

TfrmPersonMain::TfrmPersonMain(QWidget* parent) : TStageWindow(QStringLiteral("项目成员采集"), parent)
{
    setObjectName(QStringLiteral("TfrmPersonMain"));
}
