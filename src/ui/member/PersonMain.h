#pragma once
// The member collection workspace: the catalog items on the left for orientation,
// the project team members with their scans on the right; members are added,
// changed and deleted through the person editor, exported as a review folder,
// packed and received.

#include "ui/common/WorkspaceWindow.h"

#include <memory>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolBar;
class TDatabaseOpt;
class TDataGrid;
class TMemTable;
class TQuery;

class TfrmPersonMain : public TWorkspaceWindow {
    Q_OBJECT
public:
    explicit TfrmPersonMain(TDatabaseOpt& db, QWidget* parent = nullptr);
    ~TfrmPersonMain() override;

    void FormCreate() override;
    void RefreshRyxx();

    QToolBar* ActionToolBar1;
    QSplitter* Splitter1;
    QGroupBox* GroupBox_ml;
    TDataGrid* DBGridEh_ml;
    QLineEdit* edt_ProjName;
    TDataGrid* DBGridEh1;
    QMenu* PopupMenu1;
    std::unique_ptr<TMemTable> MemTblEh_Ryxx_c;
    std::unique_ptr<TQuery> UniQuery_xmml;

    QAction *ActProj_View, *ActDw_new, *ActDw_View, *ActDw_del;

private:
    void BuildActions();
    void BuildLayout();
    void BuildGrids();
    // Shows or hides the catalog pane.
    void ActProj_ViewExecute();
    // The workspace's hooks.
    bool ReviewFolder(TReviewFolderSpec& spec) override;
    void EditRecord(const QString& id) override;
};
