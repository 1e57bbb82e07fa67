#pragma once

#include "ui/common/StageWindow.h"

class TFrmProjectProcess : public TStageWindow {
    Q_OBJECT
public:
    explicit TFrmProjectProcess(QWidget* parent = nullptr);
};
