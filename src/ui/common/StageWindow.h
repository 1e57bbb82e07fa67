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

// Actions that count years from the work year (budget years, the project
// editor's year labels) ask first: with a work year that is no four-digit year
// the user is told why the action cannot run and where to correct the year.
bool WorkYearUsable(QWidget* window, const QString& action);
