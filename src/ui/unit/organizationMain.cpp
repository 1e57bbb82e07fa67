/*
 * Runs the declaring-unit workspace: a unit grid over a tab box with one read-only grid per
 * certificate kind. The constructor builds the actions, the layout and the workspace hooks.
 * FormCreate connects every table, loads the units and then attaches the grids. Each change of the
 * current unit goes through UniDS_dwxx_cDataChange, which reopens every certificate table for that
 * unit's id and writes the row count into its tab caption. Editing runs the organisation editor
 * modally and reloads afterwards. ReviewFolder describes the export: the unit workbook, each
 * unit's own documents and its certificate scans in one sub-folder per kind.
 */
#include "organizationMain.h"

#include "app/uSysEnv.h"
#include "db/CertificateKinds.h"
#include "db/MemTable.h"
#include "db/dbOpt.h"
#include "organizationDlg.h"
#include "reports/DBGridEhToExcel.h"
#include "reports/ReviewFolder.h"
#include "reports/WorkspaceLists.h"
#include "ui/common/DataGrid.h"
#include "ui/common/MessageBox.h"
#include "ui/common/Modal.h"
#include "ui/common/RecordSplit.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Used both as the window title in FormCreate and as the text of the title line.
const QString kCaption = WorkspaceLists::UnitTitle();
// Passed twice to AddRecordActions in BuildActions.
const QString kNoUnits = QStringLiteral("没有申报单位信息!");
} // namespace

// Only the unit table is made here; the certificate tables are made in BuildLayout, and neither
// gets a connection until FormCreate.
TfrmOrganizationMain::TfrmOrganizationMain(TDatabaseOpt& db, QWidget* parent)
    : TWorkspaceWindow(db, QStringLiteral("单位信息采集"), parent), MemTblEh_dwxx_c(std::make_unique<TMemTable>())
{
    setObjectName(QStringLiteral("TfrmOrganizationMain"));
    BuildActions();
    BuildLayout();
    // The guard refuses the record actions when no unit is selected; after a package is received
    // the list is reloaded; each %1 is filled with the count of selected units.
    InitWorkspace({.grid = DBGridEh_Dwxx,
                   .kind = ERecordKind::Units,
                   .guard = [this] { return SelectionGuard(QStringLiteral("没有选中的单位！")); },
                   .clearSelectionAfterPackage = true,
                   .afterReceive = [this] { RefreshData(); },
                   .deleteQuestion = QStringLiteral("是否删除选中的 %1 个申报单位？"),
                   .deleteBusy = QStringLiteral("删除选定申报单位..."),
                   .deleteDone = QStringLiteral("已删除 %1 个申报单位！")});
}

TfrmOrganizationMain::~TfrmOrganizationMain()
{
    // The grids' views outlive this class's members: they let go of the tables first.
    DBGridEh_Dwxx->SetDataSet(nullptr);
    for (TCertificateList& c : Certificates)
        c.grid->SetDataSet(nullptr);
}

void TfrmOrganizationMain::BuildActions()
{
    // The three actions come back in the order new, view, delete; the callback passed last re-runs
    // UniDS_dwxx_cDataChange so the tabs follow the unit list.
    std::tie(ActDw_new, ActDw_View, ActDw_del) = AddRecordActions(
        {"新增申报单位(&X)", "contact-new", "修改申报单位(&Y)", "删除申报单位(&Z)", kNoUnits, kNoUnits, true, [this] { UniDS_dwxx_cDataChange(); }});
    AddSharedActions({{TSharedAction::ReviewFolder, 'U', "导出申报单位信息"},
                      {TSharedAction::MakePackage, 'W'},
                      {TSharedAction::ReceivePackage, 'V'},
                      {TSharedAction::SelectAll},
                      {TSharedAction::ClearSelection},
                      {TSharedAction::VerifyData}});
}

void TfrmOrganizationMain::BuildLayout()
{
    const auto s = [this](TSharedAction a) { return Shared(a); };
    ActionToolBar1 = BuildToolBar("ActionToolBar1", {ActDw_new, ActDw_View, ActDw_del, s(TSharedAction::ReviewFolder), nullptr,
                                                     s(TSharedAction::MakePackage), nullptr, s(TSharedAction::ReceivePackage)});
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    edt_ProjName = MakeTitleLine(central);
    edt_ProjName->setText(kCaption);
    GroupBox_dw = new QGroupBox(QStringLiteral("申报单位信息"), central);
    GroupBox_dw->setObjectName(QStringLiteral("GroupBox_dw"));
    DBGridEh_Dwxx = new TDataGrid(GroupBox_dw);
    DBGridEh_Dwxx->setObjectName(QStringLiteral("DBGridEh_Dwxx"));
    (new QVBoxLayout(GroupBox_dw))->addWidget(DBGridEh_Dwxx);
    // The units over the certificate tabs: the list has the rows it holds (up to ten),
    // the certificates the rest, never less than a few rows of their own.
    auto* split = new QSplitter(Qt::Vertical, central);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->setChildrenCollapsible(false);
    GroupBox_zz = new QGroupBox(QStringLiteral("单位资质信息"), central);
    GroupBox_zz->setObjectName(QStringLiteral("GroupBox_zz"));
    PageControl1 = new QTabWidget(GroupBox_zz);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    (new QVBoxLayout(GroupBox_zz))->addWidget(PageControl1);
    // The grids of the workspace keep the names the review workbook knows them by.
    const QStringList gridNames = {"DBGridEh_yyzz", "DBGridEh_bmzz", "DBGridEh_Zltx", "DBGridEh_Cwzk"};
    // gridNames is matched to CertificateKinds by position, so its order must follow the kinds'
    // order.
    for (int i = 0; i < CertificateKinds().size(); ++i) {
        TCertificateList list{&CertificateKinds().at(i), std::make_unique<TMemTable>(), new TDataGrid(PageControl1)};
        list.grid->setObjectName(gridNames.at(i));
        // The "(0)" is a placeholder until UniDS_dwxx_cDataChange writes the real count.
        PageControl1->addTab(list.grid, list.kind->tabCaption + QStringLiteral("(0)"));
        Certificates.push_back(std::move(list));
    }
    layout->addWidget(edt_ProjName);
    split->addWidget(GroupBox_dw);
    split->addWidget(GroupBox_zz);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    new TRecordSplit(split, DBGridEh_Dwxx);
    setCentralWidget(central);
    PopupMenu1 = BuildMenu({ActDw_new, ActDw_View, ActDw_del, nullptr, s(TSharedAction::SelectAll), s(TSharedAction::ClearSelection),
                            s(TSharedAction::VerifyData), s(TSharedAction::ReviewFolder)});
    // A double-click on a unit row opens it in the editor, like the edit action.
    connect(DBGridEh_Dwxx, &TDataGrid::rowDoubleClicked, ActDw_View, &QAction::trigger);
}

void TfrmOrganizationMain::BuildGrids()
{
    const QVector<TGridColumn> cols = WorkspaceLists::UnitColumns();
    // Rows are keyed by the "id" field, the same field UniDS_dwxx_cDataChange reads for the
    // current unit.
    SetupRecordGrid(*DBGridEh_Dwxx, cols, MemTblEh_dwxx_c.get(), QStringLiteral("id"), PopupMenu1);

    for (TCertificateList& c : Certificates) {
        QVector<TGridColumn> certCols;
        for (const TCertColumn& col : std::as_const(c.kind->listColumns))
            certCols << TGridColumn::Field(col.field, col.caption, col.width);
        // The footer made visible below shows this label in the first column.
        certCols.first().WithFooterText(QStringLiteral("合计"));
        c.grid->SetColumns(certCols);
        c.grid->SetTicksEnabled(false);
        c.grid->SetRowHeight(25);
        c.grid->SetMinimumRows(3);
        c.grid->SetFooterVisible(true);
        // Certificates are only shown here, and at least three rows are always drawn; records are
        // changed in the organisation editor.
        c.grid->SetAllowEdit(false);
        c.grid->SetDataSet(c.table.get());
    }
}

void TfrmOrganizationMain::FormCreate()
{
    TDatabaseOpt& dm = Db();
    setWindowTitle(kCaption);
    setWindowState(windowState() | Qt::WindowMaximized);
    // Connections come first because RefreshData opens the unit table and every certificate table.
    for (TCertificateList& c : Certificates)
        c.table->SetConnection(&dm.UniConn);
    MemTblEh_dwxx_c->SetConnection(&dm.UniConn);
    MemTblEh_dwxx_c->SetSQL(WorkspaceLists::kUnitSql);
    // Changes to the unit table are written back to this table, matched on id.
    MemTblEh_dwxx_c->SetUpdateTable(QStringLiteral("sysgl_sbdwxx_sbdwzzdcb"), QStringLiteral("id"));
    MemTblEh_dwxx_c->OnDataChange = [this](TMemTable&) { UniDS_dwxx_cDataChange(); };
    RefreshData();
    // Grids are attached after the first load, so they start on the first unit's certificates.
    BuildGrids();
}

void TfrmOrganizationMain::RefreshData()
{
    // The cursor moves to the first unit only when the reload succeeds; the certificate lists are
    // refreshed either way.
    if (ReloadTable(*MemTblEh_dwxx_c, QStringLiteral("申报单位"), TReload::Reopen))
        MemTblEh_dwxx_c->First();
    UniDS_dwxx_cDataChange();
}

void TfrmOrganizationMain::UniDS_dwxx_cDataChange()
{
    // Also before the grid shows the table (the first load).
    const TMemTable& units = *MemTblEh_dwxx_c;
    // An inactive table or no current row gives an empty id. Every certificate query then runs
    // with an empty key, and the tabs show what it returns.
    const QString unitId = units.Active() && units.RecNo() >= 0 ? units.FieldByName(QStringLiteral("id")).AsString() : QString();
    for (TCertificateList& c : Certificates) {
        c.table->Close();
        // The unit id is bound as a parameter, not put into the SQL text.
        c.table->SetSQL(c.kind->UnitRecordsSql(), {unitId});
        try {
            c.table->Open();
        } catch (const EDatabaseError&) {
            c.table->Close(); // the tab shows no rows; the unit list says what went wrong
        }
        // A table that failed to open counts as 0. With three records the caption becomes the
        // tab's name followed by "(3)".
        const int n = c.table->Active() ? c.table->RecordCount() : 0;
        PageControl1->setTabText(PageControl1->indexOf(c.grid), c.kind->tabCaption + QStringLiteral("(%1)").arg(n));
    }
}

void TfrmOrganizationMain::EditRecord(const QString& id)
{
    {
        // The inner scope destroys the dialog before the reload. An empty id makes the dialog
        // prepare a new unit.
        TfrmOrganizationDlg dlg(Db());
        dlg.init(id);
        TModal::Exec(dlg);
    }
    // Reloads whether the dialog saved or was closed.
    RefreshData();
}

void TfrmOrganizationMain::ExportCertificateScans(TReviewFolder& review, const QString& unitId, const QString& name, const QString& folder,
                                                  const QString& stamp)
{
    for (const TCertificateKind& kind : CertificateKinds()) {
        // Every sub-folder is made, also for a unit without records of the kind.
        const QString sub = folder + kind.subFolder + QLatin1Char('/');
        // A folder that cannot be made is recorded as a failure, with its path relative to the
        // review folder, and the loop goes on with that kind's scans.
        if (!QDir().mkpath(sub))
            review.Fail(QDir(review.Path()).relativeFilePath(sub), QStringLiteral("无法创建文件夹"));
        // In the records' order, as the workbook numbers them; a scan whose stored
        // file is missing is skipped.
        for (const TLabelledDocument& scan : Db().Store().CertificateScansOf(kind, unitId))
            review.CopyDocument(scan.ftype, scan.ftype, sub, name + "-" + scan.label + "-" + stamp);
    }
}

bool TfrmOrganizationMain::ReviewFolder(TReviewFolderSpec& spec)
{
    // Unit documents come numbered from the store; the certificate scans are added by
    // ExportCertificateScans.
    spec = {.folderPrefix = QStringLiteral("单位采集"),
            .workbookName = QStringLiteral("单位采集列表.xls"),
            .nameField = QStringLiteral("dwmc"),
            .busyText = QStringLiteral("导出申报单位..."),
            .writeWorkbook = [this](TDBGridEhToExcel& e) { WorkspaceLists::ExportUnits(Db(), e); },
            // The unit's own documents, each labelled by its name and its place in the list.
            .documents = [this](const QString& unitId) { return Db().Store().NumberedDocumentsOf(unitId); },
            .moreDocuments = [this](TReviewFolder& review, const QString& unitId, const QString& name, const QString& folder,
                                    const QString& stamp) { ExportCertificateScans(review, unitId, name, folder, stamp); }};
    return true;
}
