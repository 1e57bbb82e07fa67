#pragma once
// The project application workspace: the catalog tree and the undertaking units on
// the left, the current catalog entry, the list title and the project grid on the
// right; projects and units are created, viewed and deleted through their editors,
// checked, exported, packed and received.

#include "ui/common/WorkspaceWindow.h"

class QAction;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class TDataGrid;
class TTreeGrid;
class TCatalogInfoPanel;
class TDatabaseOpt;

class TmainFrm : public TWorkspaceWindow {
    Q_OBJECT
public:
    explicit TmainFrm(TDatabaseOpt& db, QWidget* parent = nullptr);
    ~TmainFrm() override;

    void FormCreate() override;
    // Handlers of the grids and the project menu, as a user's clicks call them.
    void DBGridEh_catalogDblClick();
    void DBGridEh_dwDblClick();
    void DBGridEh_projsDblClick();
    void PopupMenu_projsPopup();

    // The window's own check: the report path, or empty when nothing was found.
    QString VerifyDB();
    // Hides (false) or shows (true) the left pane while an editor is open.
    void SetLeftPaneShown(bool shown) override;

    bool FbIsOpenProj = false;

    QToolBar* ActionToolBar1;
    QTabWidget* PageControl1;
    QSplitter* Splitter1;
    TTreeGrid* DBGridEh_catalog;
    TDataGrid* DBGridEh_dw;
    TCatalogInfoPanel* GroupBox1;
    QLineEdit* edt_ProjName;
    TDataGrid* DBGridEh_projs;
    QMenu* PopupMenu_projs;
    QMenu* PpMenu_dwxx;

    QAction *ActDw_new, *ActDw_View, *ActDw_del, *ActProj_New, *ActProj_View, *ActProj_xls, *ActDw_ShowAllProjs, *ActExp_UnitFiles;

protected:
    // Enables the editors' and the list's actions by what the grids hold.
    void UpdateActions() override;
    void VerifyData() override { Flows->VerifyData(); }
    bool ReviewFolder(TReviewFolderSpec& spec) override;

    // The project list narrowed to a catalog entry or a unit (double-click).
    bool OwnFilterActive() const override { return FOwnFilter; }
    void ClearOwnFilter() override { ActDw_ShowAllProjsExecute(); }

private:
    void ActDw_newExecute();
    void ActDw_ViewExecute();
    void ActDw_delExecute();
    void ActProj_NewExecute();
    void ActProj_ViewExecute();
    void ActDw_ShowAllProjsExecute();
    // Exports of the window.
    void ActProj_xlsExecute();
    void ActExp_UnitFilesExecute();
    void BuildActions();
    void BuildLayout();
    void BuildProjectGrid();
    void AfterReceive();
    bool FOwnFilter = false;
};
