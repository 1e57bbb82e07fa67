#include "mainUI.h"

TmainFrm::TmainFrm(QWidget* parent) : TStageWindow(QStringLiteral("项目申报"), parent)
{
    setObjectName(QStringLiteral("TmainFrm"));
}
