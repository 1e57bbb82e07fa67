#pragma once

#include "ui/common/StageWindow.h"

class TFrmProApply : public TStageWindow {
    Q_OBJECT
public:
    explicit TFrmProApply(QWidget* parent = nullptr);
};
