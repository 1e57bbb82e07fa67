/*
 * Gives each workspace window a caption from the database's stage name and work year, falling back
 * to the workspace name. Also provides the check that stops year-based actions while the work year
 * has a problem.
 */
#include "StageWindow.h"

#include "MessageBox.h"
#include "db/dbOpt.h"

#include <QLabel>

TStageWindow::TStageWindow(const QString& workspaceName, QWidget* parent) : QMainWindow(parent), m_workspaceName(workspaceName)
{
    QString stage = workspaceName;
    // With no DatabaseOpt, or an empty stage name, the workspace name stands as the stage; a
    // non-empty work year then adds "（<year>年度）".
    if (DatabaseOpt && !DatabaseOpt->g_jdname().isEmpty())
        stage = DatabaseOpt->g_jdname();
    QString caption = stage;
    if (DatabaseOpt && !DatabaseOpt->g_Gznd().isEmpty())
        caption = QStringLiteral("%1（%2年度）").arg(stage, DatabaseOpt->g_Gznd());
    setWindowTitle(caption);
    auto* label = new QLabel(QStringLiteral("%1\n%2").arg(workspaceName, caption), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1024, 700);
}

bool WorkYearUsable(QWidget* window, const QString& action)
{
    // Without DatabaseOpt there is no problem to report, so the action is allowed.
    const QString problem = DatabaseOpt ? DatabaseOpt->WorkYearProblem() : QString();
    if (problem.isEmpty())
        return true;
    TMessageBox::Warning(window, QStringLiteral("提示"), QStringLiteral("“%1”要按工作年度计算各年度，暂时不能使用。\n%2").arg(action, problem));
    return false;
}
