#include "WorkspaceWindow.h"

#include "Actions.h"
#include "DataGrid.h"
#include "RecordEditor.h"

#include <QLabel>
#include <QLineEdit>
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

QLineEdit* TWorkspaceWindow::MakeTitleLine(QWidget* parent)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(QStringLiteral("edt_ProjName"));
    line->setAlignment(Qt::AlignCenter);
    QFont title = line->font();
    title.setPointSize(16);
    title.setBold(true);
    line->setFont(title);
    return line;
}

void TWorkspaceWindow::SetupRecordGrid(TDataGrid& grid, const QVector<TGridColumn>& columns, TMemTable* table, const QString& key, QMenu* menu)
{
    grid.SetKeyField(key);
    grid.SetColumns(columns);
    grid.SetDataSet(table);
    grid.SetRowHeight(30);
    grid.SetFrozenFirstColumn(true);
    grid.SetRecordNumbers(true);
    grid.SetTicksEnabled(true);
    grid.SetFilterRowVisible(true);
    grid.SetFooterVisible(true, true);
    grid.SetContextMenu(menu);
}
