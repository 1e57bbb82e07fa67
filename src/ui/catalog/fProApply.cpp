#include "fProApply.h"

TFrmProApply::TFrmProApply(QWidget* parent) : TStageWindow(QStringLiteral("目录申报"), parent)
{
    setObjectName(QStringLiteral("TFrmProApply"));
}
