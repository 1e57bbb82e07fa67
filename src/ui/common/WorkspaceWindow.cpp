#include "WorkspaceWindow.h"

#include "Actions.h"
#include "DataGrid.h"
#include "RecordEditor.h"

#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

TWorkspaceWindow::TWorkspaceWindow(const QString& workspaceName, QWidget* parent) : TStageWindow(workspaceName, parent)
{
    StatusSummary = new QLabel(this);
    StatusSummary->setObjectName(QStringLiteral("StatusSummary"));
    statusBar()->addPermanentWidget(StatusSummary);
    TRecordEditor::SetWorkspacePaneHook([this](bool shown) { SetLeftPaneShown(shown); });
    m_idle = new TIdleUpdater(this, [this] { UpdateActions(); });
}

TWorkspaceWindow::~TWorkspaceWindow() { TRecordEditor::SetWorkspacePaneHook(nullptr); }

void TWorkspaceWindow::InitWorkspace(TWorkspaceSetup setup)
{
    setup.window = this;
    TDataGrid* grid = setup.grid;
    Flows = std::make_unique<TWorkspaceFlows>(std::move(setup));
    connect(grid, &TDataGrid::viewChanged, this, &TWorkspaceWindow::ShowSummary);
    ShowSummary();
}

void TWorkspaceWindow::ShowSummary()
{
    if (Flows)
        StatusSummary->setText(Flows->Setup().grid->SummaryText());
}

QAction* TWorkspaceWindow::AddAction(const char* name, const char* caption, const char* icon, std::function<void()> handler)
{
    return MakeAction(this, QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(icon), std::move(handler));
}

QToolBar* TWorkspaceWindow::BuildToolBar(const char* name, std::initializer_list<QAction*> items)
{
    QToolBar* bar = addToolBar(QString::fromLatin1(name));
    bar->setObjectName(QString::fromLatin1(name));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (QAction* a : items)
        if (a)
            bar->addAction(a);
        else
            bar->addSeparator();
    return bar;
}

QMenu* TWorkspaceWindow::BuildMenu(std::initializer_list<QAction*> items)
{
    auto* menu = new QMenu(this);
    for (QAction* a : items)
        if (a)
            menu->addAction(a);
        else
            menu->addSeparator();
    return menu;
}

void TWorkspaceWindow::UpdateActionsNow() { m_idle->UpdateNow(); }
