#pragma once
// The process report workspace: the stage's prepared project topics, for each the
// documents the stage asks for and a change of the project (who, when, what, with
// its change document); completeness is checked before a review folder or a
// package is made.

#include "ui/common/WorkspaceWindow.h"

#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QToolBar;
class TDatabaseOpt;
class TDataGrid;
class TDateField;
class TDocumentPanel;
class TMemTable;

class TFrmProjectProcess : public TWorkspaceWindow {
    Q_OBJECT
public:
    // The document type of a change document.
    static const QString kChangeType;

    explicit TFrmProjectProcess(TDatabaseOpt& db, QWidget* parent = nullptr);
    ~TFrmProjectProcess() override;

    void FormCreate() override;
    void RefreshXMData(const QString& id);
    void UniDS_xmkt_cDataChange();
    void chkIsChangeClick();
    void SetBgxxEnabled(bool enabled);
    void btnSaveBgxxClick();
    void btnClearBgxxClick();
    void ClearBgxxData(const QString& id, const QString& ftype);
    // The problems of the selected projects, one line each; empty when none.
    QString DataVerify();

    QString strJDML;
    QToolBar* ActionToolBar1;
    QLineEdit* edt_ProjName;
    TDataGrid* DBGridEh_projs;
    QMenu* PopupMenu_projs;
    QSplitter* Splitter1;
    QGroupBox* grbStep;
    QCheckBox* chkIsChange;
    QGroupBox* grbChange;
    TDateField* dtpBgsj;
    QLineEdit *edtBgr, *edtBgnr;
    QPushButton *btnSaveBgxx, *btnClearBgxx;
    TDocumentPanel* Documents;
    std::unique_ptr<TMemTable> MemTblEh_xmkt_c;

    QAction* ActRefreshDB;

protected:
    bool ReviewFolder(TReviewFolderSpec& spec) override;

private:
    void BuildActions();
    void BuildLayout();
    void BuildGrid();
    bool Guard();
    int ChangeDocuments(const QString& id) const;
    bool m_filling = false;
};
