#pragma once
// Base of the five workspace windows: the caption names the stage and the work
// year of the review cycle. A workspace that is still to be built shows only this.

#include <QMainWindow>

class TDatabaseOpt;

class TStageWindow : public QMainWindow {
    Q_OBJECT
public:
    TStageWindow(const QString& workspaceName, QWidget* parent = nullptr);
    QString WorkspaceName() const { return m_workspaceName; }

private:
    QString m_workspaceName;
};
