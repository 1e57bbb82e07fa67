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
class TDataGrid;
class TMemTable;
class TQuery;

class TfrmPersonMain : public TWorkspaceWindow {
    Q_OBJECT
public:
    explicit TfrmPersonMain(QWidget* parent = nullptr);
    ~TfrmPersonMain() override;

    void FormCreate();
    void RefreshRyxx();
    // This stage has no completeness rules: nothing to report.
    QString DataVerify() { return {}; }

    void ActProj_ViewExecute();
    void ActDw_newExecute();
    void ActDw_ViewExecute();
    void ActDw_delExecute();
    void ActProjs_reviewExecute();
    void ActProj_ExpExecute() { Flows->MakePackage(); }
    void ActProj_ImpExecute() { Flows->ReceivePackage(); }
    void ActVerifyDBExecute() { DataVerify(); }
    void ActSelectAllExecute() { Flows->SelectAll(); }
    void ActClearSelectedExecute() { Flows->ClearSelection(); }

    QToolBar* ActionToolBar1;
    QSplitter* Splitter1;
    QGroupBox* GroupBox_ml;
    TDataGrid* DBGridEh_ml;
    QLineEdit* edt_ProjName;
    TDataGrid* DBGridEh1;
    QMenu* PopupMenu1;
    std::unique_ptr<TMemTable> MemTblEh_Ryxx_c;
    std::unique_ptr<TQuery> UniQuery_xmml;

    QAction *ActProj_View, *ActDw_new, *ActDw_View, *ActDw_del, *ActProjs_review, *ActProj_Exp, *ActProj_Imp, *ActSelectAll, *ActClearSelected,
        *ActVerifyDB;

private:
    void BuildActions();
    void BuildLayout();
    void BuildGrids();
    bool HasRows() const;
    void OpenEditor(const QString& id);
    // Something selected; otherwise says so with the text given.
    bool SelectionGuard(const QString& none);
};
