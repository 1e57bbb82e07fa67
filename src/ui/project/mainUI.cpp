/*
 * A project application workspace: a tab pane on the left holds the catalog tree and the unit
 * list, and a right pane shows the current catalog entry over the project grid. The constructor
 * registers the pickers, builds the actions and the layout, and then hands the project grid, the
 * window's own check and the after-receive step to the shared workspace. FormCreate fills the
 * title, refreshes the catalog codes and then builds the grids. Double-clicking a catalog entry or
 * a unit narrows the project list, and FOwnFilter records this so the shared code can clear the
 * filter through ActDw_ShowAllProjsExecute.
 */
#include "mainUI.h"

#include "CatalogInfoPanel.h"
#include "ProjectPickers.h"
#include "db/MemTableModel.h"
#include "db/dbOpt.h"
#include "dwxxDlg.h"
#include "exchange/uDBMgr.h"
#include "projDlg.h"
#include "reports/WorkspaceLists.h"
#include "ui/common/Actions.h"
#include "ui/common/BusyOverlay.h"
#include "ui/common/DataGrid.h"
#include "ui/common/MessageBox.h"
#include "ui/common/Modal.h"
#include "ui/common/RecordEditor.h"
#include "ui/common/RecordSplit.h"
#include "ui/common/TreeGrid.h"
#include "ui/common/WindowFit.h"
#include "ui/common/WorkspaceWindow.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A negative RecNo means the cursor is on no row, so an active but empty table has no current row.
bool HasCurrentRow(const TMemTable& t) { return t.Active() && t.RecNo() >= 0; }
} // namespace

TmainFrm::TmainFrm(TDatabaseOpt& db, QWidget* parent) : TWorkspaceWindow(db, QStringLiteral("项目申报"), parent)
{
    setObjectName(QStringLiteral("TmainFrm"));
    // The project and unit editors pick catalog entries and units of this module.
    RegisterProjectPickers(db);
    BuildActions();
    BuildLayout();
    // The workspace uses VerifyDB as its own check before packing, and runs AfterReceive after a
    // package has been received.
    InitWorkspace({.grid = DBGridEh_projs,
                   .kind = ERecordKind::Projects,
                   .ownCheck = [this] { return VerifyDB(); },
                   .afterReceive = [this] { AfterReceive(); }});
}

TmainFrm::~TmainFrm() = default;

void TmainFrm::BuildActions()
{
    ActDw_new = AddAction("ActDw_new", "新增承研单位(&Z)", "contact-new", [this] { ActDw_newExecute(); });
    ActDw_View = AddAction("ActDw_View", "查看承研单位", "document-properties", [this] { ActDw_ViewExecute(); });
    ActDw_del = AddAction("ActDw_del", "删除承研单位", "edit-delete", [this] { ActDw_delExecute(); });
    ActProj_New = AddAction("ActProj_New", "申报立项(&Y)", "document-new", [this] { ActProj_NewExecute(); });
    ActProj_View = AddAction("ActProj_View", "查看项目", "document-open", [this] { ActProj_ViewExecute(); });
    ActProj_xls = AddAction("ActProj_xls", "导出项目列表(&W)", "x-office-spreadsheet", [this] { ActProj_xlsExecute(); });
    ActDw_ShowAllProjs = AddAction("ActDw_ShowAllProjs", "显示所有项目", "view-list-details", [this] { ActDw_ShowAllProjsExecute(); });
    ActExp_UnitFiles = AddAction("ActExp_UnitFiles", "导出单位附件", "folder-new", [this] { ActExp_UnitFilesExecute(); });
    AddSharedActions({{TSharedAction::DeleteSelected, 0, nullptr, true},
                      {TSharedAction::MakePackage, 'X', nullptr, true},
                      {TSharedAction::ReceivePackage, 'V'},
                      {TSharedAction::SelectAll},
                      {TSharedAction::ClearSelection},
                      {TSharedAction::ReviewFolder},
                      {TSharedAction::ReleaseFiles},
                      {TSharedAction::VerifyData},
                      {TSharedAction::RepairDecFiles}});
}

void TmainFrm::BuildLayout()
{
    // A shorthand that looks up a shared action for the toolbar and the menus.
    const auto s = [this](TSharedAction a) { return Shared(a); };
    ActionToolBar1 = BuildToolBar(
        "ActionToolBar1", {ActDw_new, nullptr, ActProj_New, ActProj_xls, nullptr, s(TSharedAction::MakePackage), s(TSharedAction::ReceivePackage)});

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);

    PageControl1 = new QTabWidget(Splitter1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    PageControl1->setMinimumWidth(100);
    // Created without a parent; addTab makes the tab widget its parent.
    DBGridEh_catalog = new TTreeGrid;
    DBGridEh_catalog->setObjectName(QStringLiteral("DBGridEh_catalog"));
    DBGridEh_catalog->SetRowHeight(25);
    PageControl1->addTab(DBGridEh_catalog, QStringLiteral("科研目录"));
    DBGridEh_dw = new TDataGrid;
    DBGridEh_dw->setObjectName(QStringLiteral("DBGridEh_dw"));
    PageControl1->addTab(DBGridEh_dw, QStringLiteral("第一承研单位"));
    PageControl1->setCurrentIndex(0);

    // Right: the catalog information over the project list, in a splitter: the list
    // has the rows it holds (up to ten), the information the rest; on a very small
    // screen the information scrolls.
    auto* panel = new QSplitter(Qt::Vertical, Splitter1);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setChildrenCollapsible(false);
    // Created without a parent; it is placed into the scroll area that WindowFit::Scrolling
    // returns below.
    GroupBox1 = new TCatalogInfoPanel(Db().Sets);
    auto* list = new QWidget(panel);
    auto* right = new QVBoxLayout(list);
    right->setContentsMargins(2, 2, 2, 2);
    edt_ProjName = MakeTitleLine(list);
    DBGridEh_projs = new TDataGrid(list);
    DBGridEh_projs->setObjectName(QStringLiteral("DBGridEh_projs"));
    right->addWidget(edt_ProjName);
    right->addWidget(DBGridEh_projs, 1);
    QScrollArea* info = WindowFit::Scrolling(GroupBox1);
    // The information never asks for more than 240 pixels: a hint of 400 gives a minimum of 240,
    // and a hint of 150 gives 150.
    info->setMinimumHeight(std::min(GroupBox1->sizeHint().height(), 240));
    panel->addWidget(info);
    panel->addWidget(list);
    panel->setStretchFactor(0, 1);
    new TRecordSplit(panel, DBGridEh_projs);
    Splitter1->addWidget(PageControl1);
    Splitter1->addWidget(panel);
    Splitter1->setStretchFactor(1, 1);
    // The starting widths are 257 for the left pane and 1088 for the right; the right pane takes
    // any extra width because of its stretch factor.
    Splitter1->setSizes({257, 1088});
    setCentralWidget(Splitter1);

    PopupMenu_projs = BuildMenu({ActProj_New, ActProj_View, s(TSharedAction::DeleteSelected), nullptr, s(TSharedAction::SelectAll),
                                 s(TSharedAction::ClearSelection), s(TSharedAction::VerifyData), s(TSharedAction::ReviewFolder), nullptr,
                                 s(TSharedAction::ReleaseFiles), s(TSharedAction::RepairDecFiles)});
    // Sets the view action's text to the current project's name just before the menu opens.
    connect(PopupMenu_projs, &QMenu::aboutToShow, this, [this] { PopupMenu_projsPopup(); });
    PpMenu_dwxx = BuildMenu({ActDw_new, ActDw_View, ActDw_del, nullptr, ActDw_ShowAllProjs, ActExp_UnitFiles});

    connect(DBGridEh_catalog, &TTreeGrid::rowDoubleClicked, this, [this] { DBGridEh_catalogDblClick(); });
    connect(DBGridEh_dw, &TDataGrid::rowDoubleClicked, this, [this] { DBGridEh_dwDblClick(); });
    connect(DBGridEh_projs, &TDataGrid::rowDoubleClicked, this, [this] { DBGridEh_projsDblClick(); });
    // Each left grid's first column follows the pane width minus 30, but never goes below 20: a
    // width of 257 gives 227, and a width of 40 gives 20.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
        DBGridEh_catalog->setColumnWidth(0, std::max(20, DBGridEh_catalog->width() - 30));
        DBGridEh_dw->SetColumnWidth(0, std::max(20, DBGridEh_dw->width() - 30));
    });
}

// Run from FormCreate after the catalog codes are refreshed, so the grids bind to tables that are
// up to date.
void TmainFrm::BuildProjectGrid()
{
    TDatabaseOpt& dm = Db();
    const QVector<TGridColumn> cols = WorkspaceLists::ProjectColumns(dm);
    SetupRecordGrid(*DBGridEh_projs, cols, &dm.Sets.MemTblEh_projs, QStringLiteral("XMID"), PopupMenu_projs);
    DBGridEh_projs->SetAllowEdit(true);

    TGridColumn unit = TGridColumn::Field("dwmc", "单位名称", 220);
    // The footer shows how many units there are.
    unit.footer = TFooterKind::Count;
    unit.footerAlignment = Qt::AlignCenter;
    DBGridEh_dw->SetKeyField(QStringLiteral("DWID"));
    DBGridEh_dw->SetColumns({unit});
    DBGridEh_dw->SetDataSet(&dm.Sets.MemTblEh_jwdw);
    DBGridEh_dw->SetTicksEnabled(false);
    DBGridEh_dw->SetRecordNumbers(true);
    DBGridEh_dw->SetFilterRowVisible(true);
    DBGridEh_dw->SetFooterVisible(true);
    DBGridEh_dw->SetRowHeight(25);
    DBGridEh_dw->SetContextMenu(PpMenu_dwxx);

    DBGridEh_catalog->SetDataSet(&dm.Sets.MemTblEh_catalog, QStringLiteral("mc"), QStringLiteral("科研目录"));
    // GroupBox1 is the context of these connections, so they end when the panel is destroyed; the
    // panel follows both cursor moves and full reloads of the catalog.
    connect(&dm.Sets.MemTblEh_catalog, &TMemTable::currentRowChanged, GroupBox1, [this] { GroupBox1->Refresh(); });
    connect(&dm.Sets.MemTblEh_catalog, &TMemTable::wasReset, GroupBox1, [this] { GroupBox1->Refresh(); });
    // One refresh at the start shows the entry that is current before any signal arrives.
    GroupBox1->Refresh();
}

void TmainFrm::FormCreate()
{
    TDatabaseOpt& dm = Db();
    edt_ProjName->setText(WorkspaceLists::ProjectTitle(dm));
    SetStageTitle(QStringLiteral("V"));
    // The window is first sized to 80% of the primary screen, which is the size it returns to when
    // restored, and then maximized.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        resize(int(s->size().width() * 0.8), int(s->size().height() * 0.8));
    setWindowState(windowState() | Qt::WindowMaximized);

    // An error in refreshing the catalog codes is shown but does not stop the grids from being
    // built.
    try {
        dm.AddXmmlccdm();
        dm.UpdateXmmlccdm();
    } catch (const std::exception& e) {
        TMessageBox::Error(this, QStringLiteral("提示"), QString::fromUtf8(e.what()));
    }
    BuildProjectGrid();
    // Read after the grids are built; the project list export passes it on.
    FbIsOpenProj = WorkspaceLists::IsOpenProject(dm);
}

// Adding a project needs an open project table, while viewing and exporting need records; adding a
// unit needs an open unit table, while viewing and deleting one need at least one unit.
void TmainFrm::UpdateActions()
{
    const TMemTable* projs = DBGridEh_projs->DataSet();
    const TMemTable* units = DBGridEh_dw->DataSet();
    const bool projsOpen = projs && projs->Active();
    const bool unitsOpen = units && units->Active();
    const bool unitRows = unitsOpen && units->RecordCount() > 0;
    ActProj_New->setEnabled(projsOpen);
    ActProj_View->setEnabled(HasRecords());
    ActProj_xls->setEnabled(HasRecords());
    ActDw_new->setEnabled(unitsOpen);
    ActDw_View->setEnabled(unitRows);
    ActDw_del->setEnabled(unitRows);
}

// Besides hiding the left pane, the splitter handles are disabled so that it cannot be dragged
// back while it is hidden.
void TmainFrm::SetLeftPaneShown(bool shown)
{
    PageControl1->setVisible(shown);
    for (int i = 0; i < Splitter1->count(); ++i)
        if (QSplitterHandle* h = Splitter1->handle(i))
            h->setEnabled(shown);
}

void TmainFrm::DBGridEh_catalogDblClick()
{
    TMemTable& tree = Db().Sets.MemTblEh_catalog;
    if (!tree.Active() || tree.RecNo() < 0)
        return;
    const QString dm = tree.FieldByName(QStringLiteral("dm")).AsString();
    // The entry's mlccdm code is taken from the catalog query; if the entry is not found, the code
    // stays empty and is still used as the prefix.
    TQuery q = Db().Catalog().Entry(dm);
    const QString mlccdm = q.Active() && !q.IsEmpty() ? q.FieldByName(QStringLiteral("mlccdm")).AsString() : QString();
    q.Close();
    // The entry and every entry below it: its code as a prefix, taken literally.
    Db().FilterProjsBySQL(QStringLiteral("mlccdm like ? escape '\\'"), {TSqlRunner::LikePrefix(mlccdm)});
    // Recorded so that OwnFilterActive reports the narrowed list and ClearOwnFilter can undo it.
    FOwnFilter = true;
}

void TmainFrm::DBGridEh_dwDblClick()
{
    TMemTable& units = Db().Sets.MemTblEh_jwdw;
    if (!HasCurrentRow(units))
        return;
    const QString dwmc = units.FieldByName(QStringLiteral("dwmc")).AsString();
    // A unit without a name does not filter the list.
    if (dwmc.isEmpty())
        return;
    // The projects of this unit, and of no other whose name merely starts alike or
    // matches its name as a pattern.
    Db().FilterProjsBySQL(QStringLiteral("ZYCDDW = ?"), {dwmc});
    FOwnFilter = true;
}

void TmainFrm::ActDw_ShowAllProjsExecute()
{
    // An empty condition shows all projects again.
    Db().FilterProjsBySQL(QString());
    FOwnFilter = false;
}

void TmainFrm::DBGridEh_projsDblClick()
{
    const TMemTable& t = Db().Sets.MemTblEh_projs;
    // Viewing needs at least one project; a double-click on an empty grid does nothing.
    if (t.Active() && t.RecordCount() > 0)
        ActProj_ViewExecute();
}

void TmainFrm::PopupMenu_projsPopup()
{
    const TMemTable& t = Db().Sets.MemTblEh_projs;
    if (t.Active() && !t.IsEmpty() && t.RecNo() >= 0)
        ActProj_View->setText(QStringLiteral("查看 %1").arg(t.FieldByName(QStringLiteral("XMMC")).AsString()));
}

void TmainFrm::ActProj_NewExecute()
{
    TDatabaseOpt& dm = Db();
    // The work year is checked first, and then a unit must exist, because each project needs a
    // first unit.
    if (!WorkYearUsable(QStringLiteral("申报立项")))
        return;
    if (!dm.hasUnit()) {
        TMessageBox::Warning(this, QStringLiteral("提示"), QStringLiteral("请先新增承研单位"));
        return;
    }
    // The editor shows what the name and summary ask for as grey hints.
    dm.Sets.MemTblEh_projs.Append();
    OpenEditor<TDlg_Proj>(1);
}

void TmainFrm::ActProj_ViewExecute()
{
    if (HasCurrentRecord() && WorkYearUsable(QStringLiteral("查看项目")))
        OpenEditor<TDlg_Proj>(2);
}

void TmainFrm::ActDw_newExecute()
{
    TMemTable& units = Db().Sets.MemTblEh_jwdw;
    // Appended first, so the editor works on the new row.
    units.Append(); // the name's hint "必填项" shows in the editor
    OpenEditor<TDlg_jwdwxx>(1);
}

void TmainFrm::ActDw_ViewExecute()
{
    if (HasCurrentRow(Db().Sets.MemTblEh_jwdw))
        OpenEditor<TDlg_jwdwxx>(2);
}

void TmainFrm::ActDw_delExecute()
{
    TMemTable& units = Db().Sets.MemTblEh_jwdw;
    if (!HasCurrentRow(units))
        return;
    const QString dwmc = units.FieldByName(QStringLiteral("dwmc")).AsString();
    // The unit is removed only after the user confirms its name.
    if (!TMessageBox::Question(this, QStringLiteral("提示"), QStringLiteral("是否删除 %1？").arg(dwmc)))
        return;
    // The unit's files are deleted by its DWID while the row is still current, and then the row is
    // deleted.
    Db().DeleteUnitFilesBy(units.FieldByName(QStringLiteral("DWID")).AsString());
    units.Delete();
}

void TmainFrm::AfterReceive()
{
    TDatabaseOpt& dm = Db();
    // Closing and reopening the project table reloads it with the received projects, and the
    // catalog codes are then refreshed as in FormCreate; unlike FormCreate, errors are not caught
    // here.
    dm.Sets.MemTblEh_projs.Close();
    dm.Sets.MemTblEh_projs.Open();
    dm.AddXmmlccdm();
    dm.UpdateXmmlccdm();
}
