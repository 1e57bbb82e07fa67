#pragma once

#include "ui/common/StageWindow.h"

class TfrmPersonMain : public TStageWindow {
    Q_OBJECT
public:
    explicit TfrmPersonMain(QWidget* parent = nullptr);
};
