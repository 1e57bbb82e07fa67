#pragma once
// The unit collection workspace: the declaring units of the review cycle and, for
// the current unit, its four kinds of certificate records in tabs. Units are
// created, changed and deleted through the organisation editor, exported as a
// review folder (the unit workbook with its certificate sheets and every selected
// unit's documents), packed and received.

#include "ui/common/WorkspaceWindow.h"

#include <QVector>
#include <memory>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolBar;
class TDatabaseOpt;
class TDataGrid;
class TReviewFolder;
class TMemTable;
struct TCertificateKind;

class TfrmOrganizationMain : public TWorkspaceWindow {
    Q_OBJECT
public:
    explicit TfrmOrganizationMain(TDatabaseOpt& db, QWidget* parent = nullptr);
    ~TfrmOrganizationMain() override;

    void FormCreate() override;
    void RefreshData();
    // The four certificate lists follow the current unit.
    void UniDS_dwxx_cDataChange();

    // One certificate list of the current unit.
    struct TCertificateList {
        const TCertificateKind* kind;
        std::unique_ptr<TMemTable> table;
        TDataGrid* grid;
    };

    QToolBar* ActionToolBar1;
    QLineEdit* edt_ProjName;
    QGroupBox *GroupBox_dw, *GroupBox_zz;
    TDataGrid* DBGridEh_Dwxx;
    QTabWidget* PageControl1;
    std::vector<TCertificateList> Certificates;
    QMenu* PopupMenu1;
    std::unique_ptr<TMemTable> MemTblEh_dwxx_c;

    QAction *ActDw_new, *ActDw_View, *ActDw_del;

private:
    void BuildActions();
    void BuildLayout();
    void BuildGrids();
    // Copies of a unit's certificate scans into the four sub-folders of its folder.
    void ExportCertificateScans(TReviewFolder& review, const QString& unitId, const QString& name, const QString& folder, const QString& stamp);
    // The workspace's hooks.
    bool ReviewFolder(TReviewFolderSpec& spec) override;
    void EditRecord(const QString& id) override;
};
