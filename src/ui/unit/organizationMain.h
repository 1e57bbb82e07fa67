#pragma once

#include "ui/common/StageWindow.h"

class TfrmOrganizationMain : public TStageWindow {
    Q_OBJECT
public:
    explicit TfrmOrganizationMain(QWidget* parent = nullptr);
};
