#pragma once

#include "ui/common/StageWindow.h"

class TmainFrm : public TStageWindow {
    Q_OBJECT
public:
    explicit TmainFrm(QWidget* parent = nullptr);
};
