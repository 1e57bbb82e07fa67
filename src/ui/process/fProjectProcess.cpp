#include "fProjectProcess.h"

TFrmProjectProcess::TFrmProjectProcess(QWidget* parent) : TStageWindow(QStringLiteral("过程上报"), parent)
{
    setObjectName(QStringLiteral("TFrmProjectProcess"));
}
