/*
 * Base main window for the stage workspaces. The constructor builds the status line (a
 * filter-clearing button and a summary label) and an idle updater that refreshes the
 * selection-bound shared actions, the stage's own actions and the summary. A stage calls
 * AddSharedActions to create actions from kSharedActions, and then InitWorkspace. InitWorkspace
 * moves its setup into TWorkspaceFlows, puts the quick-search bar before the stage's tool bars and
 * then runs the stage's FormCreate. The idle pass, ShowSummary, HasRecords and CurrentKey check
 * Flows and do nothing, or return empty, until InitWorkspace has created it. The handlers of the
 * shared actions call Flows directly, so they rely on InitWorkspace having run before they fire.
 */
#include "WorkspaceWindow.h"

#include "Actions.h"
#include "DataGrid.h"
#include "MessageBox.h"
#include "PackageKeyDialogs.h"
#include "QuickSearchBar.h"
#include "ReceiptsWindow.h"
#include "RecordEditor.h"
#include "SearchDialog.h"
#include "SubmissionBoardWindow.h"
#include "db/MemTable.h"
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
#include <QVBoxLayout>

namespace {
// The shared actions: object name, caption, icon.
struct TSharedActionRow {
    // The key AddSharedActions searches for. Every action a stage passes there needs a row here,
    // because the found row is dereferenced without comparing it against the end of the table.
    TSharedAction action;
    // Becomes the QAction's objectName, which BuildMenu copies into each menu item's data.
    const char* name;
    const char* caption;
    const char* icon;
};
// Searched linearly by action, so the order of the rows does not matter. A stage's own caption in
// TSharedActionUse overrides the caption column.
constexpr TSharedActionRow kSharedActions[] = {
    {TSharedAction::MakePackage, "ActProj_Exp", "制作上报数据", "document-send"},
    {TSharedAction::ReceivePackage, "ActProj_Imp", "接收上报数据", "document-import"},
    {TSharedAction::SelectAll, "ActSelectAll", "全选", "edit-select-all"},
    {TSharedAction::ClearSelection, "ActClearSelected", "重置", "edit-clear"},
    {TSharedAction::VerifyData, "ActVerifyDB", "数据校验", "tools-check-spelling"},
    {TSharedAction::ReleaseFiles, "ActRelease_Files", "释放附件", "document-save-all"},
    {TSharedAction::RepairDecFiles, "ActRepaire_DECfiles", "清理脱水印文件", "edit-clear-all"},
    {TSharedAction::DeleteSelected, "ActProj_Del", "删除选中项目", "edit-delete"},
    {TSharedAction::ReviewFolder, "ActProjs_review", "导出评审项目", "folder-new"},
};
} // namespace

TWorkspaceWindow::TWorkspaceWindow(TDatabaseOpt& db, const QString& workspaceName, QWidget* parent) : QMainWindow(parent), m_db(db)
{
    // The caption names the stage and the work year until the stage sets its own.
    QString stage = workspaceName;
    // A non-empty stage name from the database wins over workspaceName. With a work year set, the
    // title is that name followed by the year in full-width parentheses; with no work year, the
    // name stands alone.
    if (!m_db.g_jdname().isEmpty())
        stage = m_db.g_jdname();
    setWindowTitle(!m_db.g_Gznd().isEmpty() ? QStringLiteral("%1（%2年度）").arg(stage, m_db.g_Gznd()) : stage);
    resize(1024, 700);
    // Both widgets are permanent status-bar widgets, so the notes of ShowNote never cover them.
    // The button is added first, so it sits to the left of the summary.
    StatusSummary = new QLabel(this);
    StatusSummary->setObjectName(QStringLiteral("StatusSummary"));
    StatusClearFilter = new QToolButton(this);
    StatusClearFilter->setObjectName(QStringLiteral("StatusClearFilter"));
    StatusClearFilter->setText(QStringLiteral("已筛选 · 清除筛选"));
    StatusClearFilter->setToolTip(QStringLiteral("清除标题筛选和目录、单位筛选，显示全部记录"));
    StatusClearFilter->setIcon(TIcons::Get(QStringLiteral("edit-clear")));
    StatusClearFilter->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    StatusClearFilter->setAutoRaise(true);
    // Stays hidden until ShowSummary finds a grid filter or the stage's own filter active.
    StatusClearFilter->hide();
    statusBar()->addPermanentWidget(StatusClearFilter);
    statusBar()->addPermanentWidget(StatusSummary);
    connect(StatusClearFilter, &QToolButton::clicked, this, &TWorkspaceWindow::ClearAllFilters);
    // Registered through a static of TRecordEditor, so an editor can hide the side pane. The
    // destructor clears the hook so the editor does not call into a destroyed window.
    TRecordEditor::SetWorkspacePaneHook([this](bool shown) { SetLeftPaneShown(shown); });
    // Runs before InitWorkspace as well. UpdateSharedActions and ShowSummary both tolerate a
    // missing Flows, so those early passes only disable selection actions.
    m_idle = new TIdleUpdater(this, [this] {
        UpdateSharedActions();
        UpdateActions();
        ShowSummary();
    });
}

TWorkspaceWindow::~TWorkspaceWindow() { TRecordEditor::SetWorkspacePaneHook(nullptr); }

// Default check: identifiers only. Stages with completeness rules override it.
void TWorkspaceWindow::VerifyData() { Flows->VerifyIdentifiers(); }

void TWorkspaceWindow::InitWorkspace(TWorkspaceSetup setup)
{
    // The window and a note callback are put into the setup, so the flows can report to this
    // window's status bar through ShowNote.
    setup.window = this;
    setup.note = [this](const QString& text) { ShowNote(text); };
    // Read before the setup is moved into the flows; after the move, setup's members cannot be
    // relied on.
    TDataGrid* grid = setup.grid;
    Flows = std::make_unique<TWorkspaceFlows>(m_db, std::move(setup));
    // Keeps the summary current between idle passes as the grid's filtering or ticks change.
    connect(grid, &TDataGrid::viewChanged, this, &TWorkspaceWindow::ShowSummary);
    // The record grid's quick search sits in a tool bar of its own, first, so a
    // narrow window folds the stage's buttons rather than the box; Ctrl+F anywhere
    // in the window goes to it.
    const QList<QToolBar*> stageBars = findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
    auto* searchBar = new QToolBar(QStringLiteral("QuickSearchBar"), this);
    if (!stageBars.isEmpty())
        insertToolBar(stageBars.first(), searchBar);
    else
        addToolBar(searchBar);
    searchBar->setObjectName(QStringLiteral("QuickSearchBar"));
    searchBar->setMovable(false);
    searchBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Captures the grid pointer itself, not Flows, so the search works straight on the grid.
    QAction* find = AddAction("ActQuickSearch", "查找", "edit-find", [grid] { grid->StartQuickSearch(); });
    find->setShortcut(QKeySequence::Find);
    find->setToolTip(QStringLiteral("在列表中查找（Ctrl+F）"));
    searchBar->addAction(find);
    // Moves the grid's own search widget into this tool bar, beside the find action.
    searchBar->addWidget(grid->TakeQuickSearchBar());
    QAction* findAll = AddAction("ActFindAll", "全库查找", "system-search", [this] { FindEverywhere(); });
    findAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    findAll->setToolTip(QStringLiteral("在全部项目、目录、单位、成员和附件名称中查找（Ctrl+Shift+F）"));
    searchBar->addAction(findAll);
    // First summary after Flows exists; the constructor's idle passes returned early without it.
    ShowSummary();
    // The keyboard starts on the record grid, not in the title line.
    grid->View()->setFocus(Qt::OtherFocusReason);
    // Runs last, after Flows, the status wiring and the search bar exist, so the stage's loading
    // can use them.
    FormCreate();
}

void TWorkspaceWindow::AddSharedActions(std::initializer_list<TSharedActionUse> uses)
{
    // For each use: find its table row, choose the caption, add the accelerator, create the action
    // and record it.
    for (const TSharedActionUse& use : uses) {
        const TSharedActionRow& row =
            *std::find_if(std::begin(kSharedActions), std::end(kSharedActions), [&use](const TSharedActionRow& r) { return r.action == use.action; });
        QString caption = QString::fromUtf8(use.caption ? use.caption : row.caption);
        // For example, accelerator 'R' on caption "全选" gives "全选(&R)", reachable with Alt+R.
        // BuildMenu strips this suffix again for menu items.
        if (use.accelerator)
            caption += QStringLiteral("(&%1)").arg(QLatin1Char(use.accelerator));
        const TSharedAction action = use.action;
        // The switch runs when the action triggers, not when it is created, so Flows must exist by
        // then. The action is captured by value, so each QAction dispatches to its own flow.
        QAction* a = MakeAction(this, QString::fromLatin1(row.name), caption, QString::fromLatin1(row.icon), [this, action] {
            switch (action) {
            case TSharedAction::MakePackage:
                return Flows->MakePackage();
            case TSharedAction::ReceivePackage:
                return Flows->ReceivePackage();
            case TSharedAction::SelectAll:
                return Flows->SelectAll();
            case TSharedAction::ClearSelection:
                return Flows->ClearSelection();
            case TSharedAction::VerifyData:
                return VerifyData();
            case TSharedAction::ReleaseFiles:
                return Flows->ReleaseFiles();
            case TSharedAction::RepairDecFiles:
                return Flows->RepairDecFiles();
            case TSharedAction::DeleteSelected:
                return Flows->DeleteSelected();
            case TSharedAction::ReviewFolder:
                // Goes through ExportReviewFolder, which lets the stage fill in the layout or
                // refuse first.
                return ExportReviewFolder();
            }
        });
        // One QAction per action, so Shared can hand it to the stage's tool bars and menus.
        m_shared[action] = a;
        if (use.needsSelection)
            m_onSelection.push_back(a);
    }
}

// map::at throws std::out_of_range for an action the stage never passed to AddSharedActions.
QAction* TWorkspaceWindow::Shared(TSharedAction action) const { return m_shared.at(action); }

void TWorkspaceWindow::ExportReviewFolder()
{
    // The stage fills the layout. On false the stage has already said why, so nothing more is
    // shown here.
    TReviewFolderSpec spec;
    if (!ReviewFolder(spec))
        return;
    // The title line's text names the export; with no title line made it is empty.
    spec.title = m_titleLine ? m_titleLine->text() : QString();
    Flows->ExportReviewFolder(spec);
}

std::tuple<QAction*, QAction*, QAction*> TWorkspaceWindow::AddRecordActions(TRecordActions spec)
{
    // An empty id tells EditRecord to create a new record.
    QAction* add = AddAction("ActDw_new", spec.newCaption, spec.newIcon, [this] { EditRecord(QString()); });
    // The "no current record" text is copied into the lambda, so spec need not outlive this call.
    QAction* edit = AddAction("ActDw_View", spec.editCaption, "document-open", [this, none = spec.noCurrent] {
        if (!HasCurrentRecord()) {
            TMessageBox::Information(this, QStringLiteral("提示"), none);
            return;
        }
        EditRecord(CurrentKey());
    });
    // spec is captured by value. Without records, the message always shows, and
    // deleteStopsWithoutRecords decides whether the delete still goes ahead.
    QAction* del = AddAction("ActDw_del", spec.deleteCaption, "edit-delete", [this, spec] {
        if (!HasRecords()) {
            TMessageBox::Information(this, QStringLiteral("提示"), spec.noRecords);
            if (spec.deleteStopsWithoutRecords)
                return;
        }
        Flows->DeleteSelected();
        // Called after every delete that goes ahead. An empty std::function throws
        // bad_function_call here, so stages must set it.
        spec.afterDelete();
    });
    return {add, edit, del};
}

void TWorkspaceWindow::UpdateSharedActions()
{
    // False when there is no Flows yet, so every action registered with needsSelection starts
    // disabled.
    const bool selected = Flows && Flows->Setup().grid->SelectedCount() > 0;
    for (QAction* a : m_onSelection)
        a->setEnabled(selected);
}

void TWorkspaceWindow::ShowSummary()
{
    if (!Flows)
        return;
    TDataGrid* grid = Flows->Setup().grid;
    const QString text = grid->SummaryText();
    // Compared first because this runs on every idle pass; an unchanged text is left alone.
    if (StatusSummary->text() != text)
        StatusSummary->setText(text);
    // Shown while either the grid's title filters or the stage's own filter hides rows.
    StatusClearFilter->setVisible(grid->FiltersActive() || OwnFilterActive());
}

void TWorkspaceWindow::FindEverywhere()
{
    // Modal dialog. OnOpen runs for the hit the user opens, before the dialog returns.
    TSearchDialog dlg(m_db, this);
    dlg.OnOpen = [this](const TSearchHit& hit) { ShowFoundRecord(hit); };
    TModal::Exec(dlg);
}

void TWorkspaceWindow::ShowFoundRecord(const TSearchHit& hit)
{
    TDataGrid* grid = Flows ? Flows->Setup().grid : nullptr;
    TMemTable* table = grid ? grid->DataSet() : nullptr;
    // -1 when there is no Flows, no grid, no table, or the key is not in the table. Each of these
    // cases leads to the message below.
    const int row = table ? table->RowOfKey(hit.recordId) : -1;
    if (row < 0) {
        TMessageBox::Information(
            this, QStringLiteral("提示"),
            QStringLiteral("“%1”（%2）不在本阶段的记录列表中，请在其所属阶段的软件中查看。").arg(hit.title, SearchGroupName(hit.group)));
        return;
    }
    // A filter that hides the record goes, so the clerk sees what opens.
    if (!grid->IsRowShown(row))
        ClearAllFilters();
    // Makes the record current in the grid before opening the editor on its id, so the grid shows
    // the record being edited.
    table->SetRecNo(row);
    grid->View()->setFocus(Qt::OtherFocusReason);
    EditRecord(hit.recordId);
}

void TWorkspaceWindow::ClearAllFilters()
{
    // Clears the grid's filters, then the stage's own filter, then refreshes the summary so the
    // button disappears at once rather than at the next idle pass.
    if (Flows)
        Flows->Setup().grid->ClearFilters();
    if (OwnFilterActive())
        ClearOwnFilter();
    ShowSummary();
}

// Without a timeout, the message stays until the next note replaces it; Note reads it back.
void TWorkspaceWindow::ShowNote(const QString& text) { statusBar()->showMessage(text); }

QString TWorkspaceWindow::Note() const { return statusBar()->currentMessage(); }

QAction* TWorkspaceWindow::AddAction(const char* name, const char* caption, const char* icon, std::function<void()> handler)
{
    // Object name and icon name are Latin-1. Captions are decoded as UTF-8 because they hold
    // Chinese text.
    return MakeAction(this, QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(icon), std::move(handler));
}

QToolBar* TWorkspaceWindow::BuildToolBar(const char* name, std::initializer_list<QAction*> items)
{
    // addToolBar appends, so bars built here come after any bar already present.
    QToolBar* bar = addToolBar(QString::fromLatin1(name));
    bar->setObjectName(QString::fromLatin1(name));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A null entry in the list becomes a separator.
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
        // For example, "全选(&R)" becomes "全选"; the text is copied first so the action's own text
        // stays intact.
        QAction* item = menu->addAction(a->icon(), QString(a->text()).remove(accel));
        item->setData(a->objectName()); // the action it stands for
        item->setEnabled(a->isEnabled());
        // Mirrors the source action's enabled and visible state. The item is the connection's
        // context, so the connection ends when the menu and its item go.
        connect(a, &QAction::changed, item, [a, item] {
            item->setEnabled(a->isEnabled());
            item->setVisible(a->isVisible());
        });
        // The item only re-triggers the source action, so the handler lives in one place.
        connect(item, &QAction::triggered, a, &QAction::trigger);
    }
    return menu;
}

// Runs the idle callback immediately instead of waiting for the next idle moment.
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
    // Remembered for ExportReviewFolder; a later call replaces the earlier line.
    m_titleLine = line;
    return line;
}

// The title line and the grid come back through the reference parameters. The grid gets stretch 1
// so it takes the height the title leaves.
QWidget* TWorkspaceWindow::MakeListPane(QWidget* parent, QLineEdit*& title, TDataGrid*& grid, const char* gridName)
{
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(2, 2, 2, 2);
    title = MakeTitleLine(pane);
    grid = new TDataGrid(pane);
    grid->setObjectName(QString::fromLatin1(gridName));
    layout->addWidget(title);
    layout->addWidget(grid, 1);
    return pane;
}

QString TWorkspaceWindow::StageShortName() const
{
    QString stage = m_db.g_jdname();
    // QString::remove deletes every occurrence, not only the first.
    stage.remove(QStringLiteral("评审"));
    stage.remove(QStringLiteral("阶段"));
    return stage;
}

void TWorkspaceWindow::SetStageTitle(const QString& edition)
{
    // Stage short name, edition and work year are joined between a fixed prefix and a fixed tail.
    setWindowTitle(QStringLiteral("Corvessa科研") + StageShortName() + QStringLiteral("申报软件(") + edition + m_db.g_Gznd() +
                   QStringLiteral(".05.08)"));
}

bool TWorkspaceWindow::ReloadTable(TMemTable& table, const QString& what, TReload how)
{
    try {
        // KeepPlace refreshes only a table that is already active; an inactive table is opened
        // anew even with KeepPlace.
        if (how == TReload::KeepPlace && table.Active()) {
            table.Refresh();
        } else {
            table.Close();
            table.Open();
        }
    } catch (const EDatabaseError& e) {
        TMessageBox::Error(this, QStringLiteral("提示"), QStringLiteral("无法读取%1：").arg(what) + e.Message());
        return false;
    }
    return true;
}

bool TWorkspaceWindow::HasRecords() const
{
    const TMemTable* t = Flows ? Flows->Table() : nullptr;
    // False with no Flows, no table, an inactive table, or zero rows.
    return t && t->Active() && t->RecordCount() > 0;
}

// A negative RecNo means the table has no current row.
bool TWorkspaceWindow::HasCurrentRecord() const { return HasRecords() && Flows->Table()->RecNo() >= 0; }

QString TWorkspaceWindow::CurrentKey() const
{
    const TMemTable* t = Flows ? Flows->Table() : nullptr;
    // The key column is the grid's key field. The result is empty when there is no active table or
    // no current row.
    return t && t->Active() && t->RecNo() >= 0 ? t->FieldByName(Flows->Setup().grid->KeyField()).AsString() : QString();
}

// Passes an empty second text and an empty third argument to the flows' check.
bool TWorkspaceWindow::SelectionGuard(const QString& none) { return Flows->SelectionChecked(none, QString(), {}); }

bool TWorkspaceWindow::DocumentsComplete(const QString& id) const { return m_db.Store().StageDocumentsComplete(id); }

bool TWorkspaceWindow::WorkYearUsable(const QString& action)
{
    const QString problem = m_db.WorkYearProblem();
    // An empty problem text means the work year can be used.
    if (problem.isEmpty())
        return true;
    TMessageBox::Warning(this, QStringLiteral("提示"), QStringLiteral("“%1”要按工作年度计算各年度，暂时不能使用。\n%2").arg(action, problem));
    return false;
}

void TWorkspaceWindow::SetupRecordGrid(TDataGrid& grid, const QVector<TGridColumn>& columns, TMemTable* table, const QString& key, QMenu* menu)
{
    // The same grid setup for every workspace, in the form the header describes.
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
        // The keys of sealed packages: the office's own, the office a sender seals to, the senders known.
        menu->addSeparator();
        menu->addAction(AddAction("ActOfficeKey", "生成收件密钥…", "document-new", [this] { PackageKeyDialogs::MakeOfficeKey(this); }));
        menu->addAction(AddAction("ActRecipientKey", "设置收件单位公钥…", "document-import", [this] { PackageKeyDialogs::SetOfficeKey(this); }));
        menu->addAction(AddAction("ActKnownSenders", "已知发送方", "view-list-details", [this] { PackageKeyDialogs::ShowKnownSenders(this); }));
        // The office's overview: what came in when, and who has submitted in this stage.
        menu->addSeparator();
        menu->addAction(AddAction("ActReceipts", "接收记录", "x-office-calendar", [this] {
            TReceiptsWindow dlg(m_db.UniConn, this);
            TModal::Exec(dlg);
        }));
        menu->addAction(AddAction("ActSubmissionBoard", "上报情况", "x-office-spreadsheet", [this] {
            // The board is opened for the record kind that belongs to the stage's key.
            TSubmissionBoardWindow dlg(m_db.UniConn, RecordKindOfStage(m_db.g_jdKey()), this);
            TModal::Exec(dlg);
        }));
        // Before each showing, the caption names the first snapshot listed; with no snapshots it
        // keeps the generic text.
        connect(menu, &QMenu::aboutToShow, undo, [this, undo] {
            const QList<TSnapshotInfo> last = TSnapshots::OfProgram(m_db.UniConn).List();
            undo->setText(last.isEmpty() ? QStringLiteral("撤销上次接收/释放/删除") : QStringLiteral("撤销：%1").arg(last.first().Title()));
        });
    }
    grid.SetContextMenu(menu);
}
