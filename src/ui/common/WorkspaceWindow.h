#pragma once
// Base of the stage workspaces. A stage window configures it rather than
// re-implementing it: its actions (caption with accelerator, icon, handler) placed
// on the tool bar and in context menus, its record grid and record kind for the
// shared flows, the editor it opens for a record, and its idle-time action update.
// The status line shows how many rows the record grid shows and how many are ticked.

#include "Modal.h"
#include "StageWindow.h"
#include "WorkspaceFlows.h"

#include <initializer_list>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class TDataGrid;
class TMemTable;
struct TGridColumn;
class QMenu;
class QToolBar;
class TIdleUpdater;

class TWorkspaceWindow : public TStageWindow {
    Q_OBJECT
public:
    TWorkspaceWindow(const QString& workspaceName, QWidget* parent = nullptr);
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

    // Hides (false) or shows (true) the window's side pane while an editor is open.
    virtual void SetLeftPaneShown(bool shown) { Q_UNUSED(shown); }

protected:
    // Hands the record grid and kind to the shared flows and follows the grid in
    // the status line.
    void InitWorkspace(TWorkspaceSetup setup);
    QAction* AddAction(const char* name, const char* caption, const char* icon, std::function<void()> handler);
    // The tool bar along the top; a null item is a separator.
    QToolBar* BuildToolBar(const char* name, std::initializer_list<QAction*> items);
    QMenu* BuildMenu(std::initializer_list<QAction*> items);
    // The editable title line over the record grid (large, bold, centred); its
    // text titles the workbooks of the window.
    QLineEdit* MakeTitleLine(QWidget* parent);
    // The record grid as every workspace shows it: 30-pixel rows, a frozen first
    // column, record numbers and ticks, the filter row, a bold footer, the menu.
    void SetupRecordGrid(TDataGrid& grid, const QVector<TGridColumn>& columns, TMemTable* table, const QString& key, QMenu* menu);
    // Runs whenever the application is idle: enables and disables the actions.
    virtual void UpdateActions() {}
    // A filter of the window's own beside the title filters (the catalog or unit
    // the project list is narrowed to).
    virtual bool OwnFilterActive() const { return false; }
    virtual void ClearOwnFilter() {}
    void UpdateActionsNow();

    // Opens a record editor modally: Tag 1 on a record just appended, 2 on the current one.
    template <class TEditor> void OpenEditor(int tag)
    {
        TEditor dlg(this);
        dlg.Tag = tag;
        TModal::Exec(dlg);
    }

private:
    void ShowSummary();
    TIdleUpdater* m_idle = nullptr;
};
