#include "WorkspaceWindow.h"

#include "Actions.h"
#include "DataGrid.h"
#include "RecordEditor.h"
#include "db/Snapshots.h"
#include "db/dbOpt.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

TWorkspaceWindow::TWorkspaceWindow(const QString& workspaceName, QWidget* parent) : TStageWindow(workspaceName, parent)
{
    StatusSummary = new QLabel(this);
    StatusSummary->setObjectName(QStringLiteral("StatusSummary"));
    StatusClearFilter = new QToolButton(this);
    StatusClearFilter->setObjectName(QStringLiteral("StatusClearFilter"));
    StatusClearFilter->setText(QStringLiteral("已筛选 · 清除筛选"));
    StatusClearFilter->setToolTip(QStringLiteral("清除标题筛选和目录、单位筛选，显示全部记录"));
    StatusClearFilter->setIcon(TIcons::Get(QStringLiteral("edit-clear")));
    StatusClearFilter->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    StatusClearFilter->setAutoRaise(true);
    StatusClearFilter->hide();
    statusBar()->addPermanentWidget(StatusClearFilter);
    statusBar()->addPermanentWidget(StatusSummary);
    connect(StatusClearFilter, &QToolButton::clicked, this, &TWorkspaceWindow::ClearAllFilters);
    TRecordEditor::SetWorkspacePaneHook([this](bool shown) { SetLeftPaneShown(shown); });
    m_idle = new TIdleUpdater(this, [this] {
        UpdateActions();
        ShowSummary();
    });
}

TWorkspaceWindow::~TWorkspaceWindow() { TRecordEditor::SetWorkspacePaneHook(nullptr); }

void TWorkspaceWindow::InitWorkspace(TWorkspaceSetup setup)
{
    setup.window = this;
    setup.note = [this](const QString& text) { ShowNote(text); };
    TDataGrid* grid = setup.grid;
    Flows = std::make_unique<TWorkspaceFlows>(std::move(setup));
    connect(grid, &TDataGrid::viewChanged, this, &TWorkspaceWindow::ShowSummary);
    ShowSummary();
    // The keyboard starts on the record grid, not in the title line.
    grid->View()->setFocus(Qt::OtherFocusReason);
}

void TWorkspaceWindow::ShowSummary()
{
    if (!Flows)
        return;
    TDataGrid* grid = Flows->Setup().grid;
    const QString text = grid->SummaryText();
    if (StatusSummary->text() != text)
        StatusSummary->setText(text);
    StatusClearFilter->setVisible(grid->FiltersActive() || OwnFilterActive());
}

void TWorkspaceWindow::ClearAllFilters()
{
    if (Flows)
        Flows->Setup().grid->ClearFilters();
    if (OwnFilterActive())
        ClearOwnFilter();
    ShowSummary();
}

void TWorkspaceWindow::ShowNote(const QString& text) { statusBar()->showMessage(text); }

QString TWorkspaceWindow::Note() const { return statusBar()->currentMessage(); }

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
    for (QAction* a : items) {
        if (!a) {
            menu->addSeparator();
            continue;
        }
        // The menu item of an action: its caption without the tool bar's "(&X)",
        // its icon, its enabled state; choosing it triggers the action.
        static const QRegularExpression accel(QStringLiteral("\\(&[A-Za-z0-9]\\)$"));
        QAction* item = menu->addAction(a->icon(), QString(a->text()).remove(accel));
        item->setEnabled(a->isEnabled());
        connect(a, &QAction::changed, item, [a, item] {
            item->setEnabled(a->isEnabled());
            item->setVisible(a->isVisible());
        });
        connect(item, &QAction::triggered, a, &QAction::trigger);
    }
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
    // Every workspace offers the undo of its last large operation on its records.
    if (menu && !findChild<QAction*>(QStringLiteral("ActUndo"))) {
        QAction* undo = AddAction("ActUndo", "撤销上次接收/释放/删除", "edit-undo", [this] {
            if (Flows)
                Flows->UndoLast();
        });
        menu->addSeparator();
        menu->addAction(undo);
        connect(menu, &QMenu::aboutToShow, undo, [undo] {
            const QList<TSnapshotInfo> last = DatabaseOpt ? TSnapshots::OfProgram(DatabaseOpt->UniConn).List() : QList<TSnapshotInfo>();
            undo->setText(last.isEmpty() ? QStringLiteral("撤销上次接收/释放/删除") : QStringLiteral("撤销：%1").arg(last.first().Title()));
        });
    }
    grid.SetContextMenu(menu);
}
