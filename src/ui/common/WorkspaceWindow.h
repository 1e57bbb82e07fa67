#pragma once
// Base of the five stage workspaces. A stage window configures it rather than
// re-implementing it: the shared actions it offers (with its accelerators and its
// own captions), its own actions placed on the tool bar and in context menus, its
// record grid and record kind for the shared flows, the editor it opens for a
// record, and its idle-time action update. The base creates and wires the shared
// actions, enables those that act on the selection, sets the stage's title, reads
// a table again with a readable error, and guards the selection. The status line
// shows how many rows the record grid shows and how many are ticked.

#include "Modal.h"
#include "WorkspaceFlows.h"

#include <QMainWindow>
#include <initializer_list>
#include <map>
#include <memory>
#include <tuple>

class QAction;
struct TSearchHit;
class QLabel;
class QLineEdit;
class TDataGrid;
class TMemTable;
struct TGridColumn;
class QMenu;
class QToolBar;
class TIdleUpdater;
class TDatabaseOpt;

// The actions every stage may offer; the flows behind them are shared.
enum class TSharedAction {
    MakePackage,    // "制作上报数据"
    ReceivePackage, // "接收上报数据"
    SelectAll,      // "全选"
    ClearSelection, // "重置"
    VerifyData,     // "数据校验": the stage's own verification
    ReleaseFiles,   // "释放附件"
    RepairDecFiles, // "清理脱水印文件"
    DeleteSelected, // "删除选中项目"
    ReviewFolder,   // the stage's review folder, under its own caption
};

// The record actions of a stage that edits its records in a dialog of its own:
// "ActDw_new", "ActDw_View" (the current record; without one it says noCurrent)
// and "ActDw_del" (the ticked records; without records it says noRecords).
struct TRecordActions {
    const char* newCaption;
    const char* newIcon;
    const char* editCaption;
    const char* deleteCaption;
    QString noCurrent;
    QString noRecords;
    bool deleteStopsWithoutRecords = true;
    std::function<void()> afterDelete{}; // shows what is left
};

// How a stage offers a shared action.
struct TSharedActionUse {
    TSharedAction action;
    char accelerator = 0;          // Alt+letter, shown as "(&X)"; 0: none
    const char* caption = nullptr; // the stage's own caption instead of the shared one
    bool needsSelection = false;   // enabled only while rows are ticked
};

class TWorkspaceWindow : public QMainWindow {
    Q_OBJECT
public:
    // The window works on the data module it is handed (start-up owns it) and
    // hands it, or the part they need, to its editors, dialogs and panels.
    TWorkspaceWindow(TDatabaseOpt& db, const QString& workspaceName, QWidget* parent = nullptr);
    ~TWorkspaceWindow() override;

    std::unique_ptr<TWorkspaceFlows> Flows;
    QLabel* StatusSummary;
    // Shown while a filter hides rows (title filters or the window's own); a click clears them.
    class QToolButton* StatusClearFilter;

    // A note in the status bar of what a silent operation wrote and where.
    void ShowNote(const QString& text);
    QString Note() const;
    // Clears the title filters of the record grid and the window's own filter.
    void ClearAllFilters();
    // "全库查找": the dialog, and a result shown: the record made current in the
    // record grid (a filter that hides it cleared) and opened in the stage's
    // editor where the stage has one; a record of another stage is named.
    void FindEverywhere();
    void ShowFoundRecord(const TSearchHit& hit);
    // Enables and disables the actions now rather than at the next idle moment.
    void UpdateActionsNow();

    // Hides (false) or shows (true) the window's side pane while an editor is open.
    virtual void SetLeftPaneShown(bool shown) { Q_UNUSED(shown); }

protected:
    TDatabaseOpt& Db() const { return m_db; }
    // Creates the shared actions the stage offers and wires them to the flows.
    void AddSharedActions(std::initializer_list<TSharedActionUse> uses);
    // A shared action the stage offers (for its tool bar and menus).
    QAction* Shared(TSharedAction action) const;
    // Hands the record grid and kind to the shared flows, follows the grid in the
    // status line, and loads the stage when a database is open.
    void InitWorkspace(TWorkspaceSetup setup);
    // Loads what the stage shows from the open database.
    virtual void FormCreate() {}
    // "数据校验": the stage's own check; a stage without completeness rules checks
    // only the identifiers its records carry.
    virtual void VerifyData();
    // The review folder of the selected records: the stage fills in its layout;
    // false (after saying why) when it cannot be made now.
    virtual bool ReviewFolder(TReviewFolderSpec& spec)
    {
        Q_UNUSED(spec);
        return false;
    }
    // The stages that edit a record in a dialog of their own: the dialog on the
    // record (an empty id: a new one), after which the stage shows the result.
    virtual void EditRecord(const QString& id) { Q_UNUSED(id); }
    // Creates "ActDw_new", "ActDw_View" and "ActDw_del" (returned in that order),
    // wired to EditRecord and the delete of the ticked records.
    std::tuple<QAction*, QAction*, QAction*> AddRecordActions(TRecordActions spec);

    QAction* AddAction(const char* name, const char* caption, const char* icon, std::function<void()> handler);
    // The tool bar along the top; a null item is a separator.
    QToolBar* BuildToolBar(const char* name, std::initializer_list<QAction*> items);
    QMenu* BuildMenu(std::initializer_list<QAction*> items);
    // The editable title line over the record grid (large, bold, centred); its
    // text titles the workbooks of the window.
    QLineEdit* MakeTitleLine(QWidget* parent);
    // The title line over a new record grid, in a pane of their own.
    QWidget* MakeListPane(QWidget* parent, QLineEdit*& title, TDataGrid*& grid, const char* gridName);
    // The record grid as every workspace shows it: 30-pixel rows, a frozen first
    // column, record numbers and ticks, the filter row, a bold footer, the menu.
    void SetupRecordGrid(TDataGrid& grid, const QVector<TGridColumn>& columns, TMemTable* table, const QString& key, QMenu* menu);
    // Runs whenever the application is idle: enables and disables the stage's own actions.
    virtual void UpdateActions() {}
    // A filter of the window's own beside the title filters (the catalog or unit
    // the project list is narrowed to).
    virtual bool OwnFilterActive() const { return false; }
    virtual void ClearOwnFilter() {}

    // The stage's name without "评审" and "阶段" ("立项" of "立项评审阶段").
    QString StageShortName() const;
    // "Corvessa科研<stage>申报软件(<edition><work year>.05.08)".
    void SetStageTitle(const QString& edition);
    // Reads a table again: refreshed in place (its current row kept) or closed and
    // opened anew. A failure says "无法读取<what>：<reason>" and returns false.
    enum class TReload { KeepPlace, Reopen };
    bool ReloadTable(TMemTable& table, const QString& what, TReload how);
    // The record grid's table has rows, a current row, and the current row's key.
    bool HasRecords() const;
    bool HasCurrentRecord() const;
    QString CurrentKey() const;
    // Something ticked in the record grid; otherwise says none: false.
    bool SelectionGuard(const QString& none);
    // Every document the stage's checklist asks for is attached to the record.
    bool DocumentsComplete(const QString& id) const;
    // Actions that count years from the work year (budget years, the project
    // editor's year labels) ask first: with a work year that is no four-digit year
    // the user is told why the action cannot run and where to correct the year.
    bool WorkYearUsable(const QString& action);

    // Opens a record editor modally: Tag 1 on a record just appended, 2 on the current one.
    template <class TEditor> void OpenEditor(int tag)
    {
        TEditor dlg(m_db, this);
        dlg.Tag = tag;
        TModal::Exec(dlg);
    }

private:
    TDatabaseOpt& m_db;
    void ShowSummary();
    void UpdateSharedActions();
    void ExportReviewFolder();
    QLineEdit* m_titleLine = nullptr;
    TIdleUpdater* m_idle = nullptr;
    std::map<TSharedAction, QAction*> m_shared;
    std::vector<QAction*> m_onSelection;
};
