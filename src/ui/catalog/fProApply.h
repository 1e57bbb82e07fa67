#pragma once
// The catalog application workspace: the catalog entries of the review cycle in a
// grid of the window's own; entries are added, changed and deleted through the
// catalog editor, checked, exported as a review folder, packed and received.

#include "ui/common/WorkspaceWindow.h"

#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QToolBar;
class TDatabaseOpt;
class TDataGrid;
class TMemTable;

class TFrmProApply : public TWorkspaceWindow {
    Q_OBJECT
public:
    explicit TFrmProApply(TDatabaseOpt& db, QWidget* parent = nullptr);
    ~TFrmProApply() override;

    void FormCreate() override;
    void RefreshData();
    void RefreshXtzd();
    // The check of the selected entries: the first failing entry's text, or empty.
    QString DataVerify();

    QToolBar* ActionToolBar1;
    QLineEdit* edt_ProjName;
    TDataGrid* DBGridEh_projs;
    QMenu* PopupMenu_projs;
    std::unique_ptr<TMemTable> MemTblEh_xmml_c;

    QAction *ActDw_new, *ActDw_View, *ActDw_del;

private:
    void BuildActions();
    void BuildLayout();
    void BuildGrid();
    // Something selected and every selected entry sound; otherwise says why: false.
    bool Guard();
    // The workspace's hooks.
    void VerifyData() override { Guard(); }
    bool ReviewFolder(TReviewFolderSpec& spec) override;
    void EditRecord(const QString& id) override;
};
