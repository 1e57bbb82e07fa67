/*
 * The member collection workspace window. The constructor registers the project pickers, builds
 * the actions and the layout, then hands the workspace base its grid, record kind, selection
 * guard, after-receive reload and delete texts. FormCreate opens the catalog query and the member
 * table and only then builds the grids, because the member columns are derived from that query.
 * Editing goes through TfrmPersonDlg, and the member table is reopened afterwards; the
 * review-folder hook supplies the workbook writer and the scans each member actually has.
 */
#include "PersonMain.h"

#include "db/MemTable.h"
#include "db/MemTableModel.h"
#include "db/dbOpt.h"
#include "personDlg.h"
#include "reports/DBGridEhToExcel.h"
#include "reports/WorkspaceLists.h"
#include "ui/common/DataGrid.h"
#include "ui/common/MessageBox.h"
#include "ui/common/Modal.h"
#include "ui/project/ProjectPickers.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The scans a review folder carries, with the label of each copy.
const QPair<const char*, const char*> kScanLabels[] = {{"RYsfzsmj", "身份证扫描件"},
                                                       {"RYxlzssmj", "学历证书扫描件"},
                                                       {"RYpyhtsmj", "聘用合同扫描件"},
                                                       {"RYzczssmj", "职称证书扫描件"},
                                                       {"RYsbjnzm", "社保缴纳证明"}};
} // namespace

// Both tables exist before the constructor body runs, so BuildActions, BuildLayout and the
// workspace setup can already refer to them.
TfrmPersonMain::TfrmPersonMain(TDatabaseOpt& db, QWidget* parent)
    : TWorkspaceWindow(db, QStringLiteral("项目成员采集"), parent), MemTblEh_Ryxx_c(std::make_unique<TMemTable>()),
      UniQuery_xmml(std::make_unique<TQuery>())
{
    setObjectName(QStringLiteral("TfrmPersonMain"));
    // The member editor picks the catalog entry of this module.
    RegisterProjectPickers(db);
    BuildActions();
    BuildLayout();
    // After a received package the member list is reopened so incoming members show up, and the
    // ticks are cleared once a package is made.
    InitWorkspace({.grid = DBGridEh1,
                   .kind = ERecordKind::Members,
                   .guard = [this] { return SelectionGuard(QStringLiteral("没有选中的成员！")); },
                   .clearSelectionAfterPackage = true,
                   .afterReceive = [this] { RefreshRyxx(); },
                   .deleteQuestion = QStringLiteral("是否删除选中的 %1 个成员？"),
                   .deleteBusy = QStringLiteral("删除选定项目成员..."),
                   .deleteDone = QStringLiteral("已删除 %1 个目录成员！")});
}

TfrmPersonMain::~TfrmPersonMain()
{
    // The grid's views outlive this class's members: they let go of the table first.
    DBGridEh1->SetDataSet(nullptr);
}

void TfrmPersonMain::BuildActions()
{
    // Toggles the catalog pane on the left; it is not a record action.
    ActProj_View = AddAction("ActProj_View", "显示目录(&U)", "view-list-tree", [this] { ActProj_ViewExecute(); });
    // Without records the delete says so and still asks (about none).
    std::tie(ActDw_new, ActDw_View, ActDw_del) =
        AddRecordActions({"新增项目组成员(&Z)", "contact-new", "修改项目组成员(&Y)", "删除项目组成员(&X)", QStringLiteral("没有项目成员"),
                          QStringLiteral("没有选中任何成员！"), false, [this] { RefreshRyxx(); }});
    AddSharedActions({{TSharedAction::ReviewFolder, 'T', "导出成员信息"},
                      {TSharedAction::MakePackage, 'W'},
                      {TSharedAction::ReceivePackage, 'V'},
                      {TSharedAction::SelectAll},
                      {TSharedAction::ClearSelection},
                      {TSharedAction::VerifyData}});
}

void TfrmPersonMain::BuildLayout()
{
    const auto s = [this](TSharedAction a) { return Shared(a); };
    ActionToolBar1 = BuildToolBar("ActionToolBar1", {ActProj_View, ActDw_new, ActDw_View, ActDw_del, s(TSharedAction::ReviewFolder), nullptr,
                                                     s(TSharedAction::MakePackage), nullptr, s(TSharedAction::ReceivePackage)});
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    GroupBox_ml = new QGroupBox(QStringLiteral("科研目录"), Splitter1);
    GroupBox_ml->setObjectName(QStringLiteral("GroupBox_ml"));
    DBGridEh_ml = new TDataGrid(GroupBox_ml);
    DBGridEh_ml->setObjectName(QStringLiteral("DBGridEh_ml"));
    (new QVBoxLayout(GroupBox_ml))->addWidget(DBGridEh_ml);
    // The right pane holds the title line edit and the member grid built by MakeListPane.
    auto* members = new QGroupBox(QStringLiteral("项目组成员"), Splitter1);
    QWidget* list = MakeListPane(members, edt_ProjName, DBGridEh1, "DBGridEh1");
    list->layout()->setContentsMargins(0, 0, 0, 0); // the group box's own margins
    (new QVBoxLayout(members))->addWidget(list);
    Splitter1->addWidget(GroupBox_ml);
    Splitter1->addWidget(members);
    // Only the member pane takes extra width; the catalog starts at 249 pixels and the members at
    // 1096.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({249, 1096});
    setCentralWidget(Splitter1);
    PopupMenu1 = BuildMenu({ActDw_new, ActDw_View, ActDw_del, nullptr, s(TSharedAction::SelectAll), s(TSharedAction::ClearSelection),
                            s(TSharedAction::VerifyData), s(TSharedAction::ReviewFolder)});
    // A double-click on a member row runs the same action as "修改项目组成员".
    connect(DBGridEh1, &TDataGrid::rowDoubleClicked, ActDw_View, &QAction::trigger);
}

// The member columns come from UniQuery_xmml, so this must run after FormCreate has opened that
// query. The catalog grid shows only the name with a count footer, and its ticks are off.
void TfrmPersonMain::BuildGrids()
{
    TDatabaseOpt& dm = Db();
    const QVector<TGridColumn> cols = WorkspaceLists::MemberColumns(*UniQuery_xmml);
    SetupRecordGrid(*DBGridEh1, cols, MemTblEh_Ryxx_c.get(), QStringLiteral("id"), PopupMenu1);

    TGridColumn catalog = TGridColumn::Field("mlmc", "目录名称", 220);
    catalog.footer = TFooterKind::Count;
    catalog.footerAlignment = Qt::AlignCenter;
    DBGridEh_ml->SetColumns({catalog});
    DBGridEh_ml->SetDataSet(&dm.Sets.MemTblEh_ML);
    DBGridEh_ml->SetTicksEnabled(false);
    DBGridEh_ml->SetFooterVisible(true);
    DBGridEh_ml->SetRowHeight(25);
}

void TfrmPersonMain::FormCreate()
{
    TDatabaseOpt& dm = Db();
    setWindowTitle(dm.g_Gznd() + QStringLiteral("年项目组成员信息采集软件"));
    edt_ProjName->setText(WorkspaceLists::MemberTitle(dm));
    setWindowState(windowState() | Qt::WindowMaximized);
    UniQuery_xmml->SetConnection(&dm.UniConn);
    UniQuery_xmml->SetSQL(WorkspaceLists::kMemberCatalogSql);
    // A failed open is swallowed: the catalog query stays closed and the window is still built.
    try {
        UniQuery_xmml->Open();
    } catch (const EDatabaseError&) {
    }
    MemTblEh_Ryxx_c->SetConnection(&dm.UniConn);
    MemTblEh_Ryxx_c->SetSQL(WorkspaceLists::kMemberSql);
    // Edits made through the member table are written back to sysgl_sbdwxx_xmzcy, keyed by id.
    MemTblEh_Ryxx_c->SetUpdateTable(QStringLiteral("sysgl_sbdwxx_xmzcy"), QStringLiteral("id"));
    RefreshRyxx();
    BuildGrids();
}

void TfrmPersonMain::RefreshRyxx() { ReloadTable(*MemTblEh_Ryxx_c, QStringLiteral("项目组成员"), TReload::Reopen); }

void TfrmPersonMain::ActProj_ViewExecute()
{
    // Hiding the pane also hides every splitter handle, so no empty drag bar is left at the edge.
    const bool show = !GroupBox_ml->isVisible();
    GroupBox_ml->setVisible(show);
    for (int i = 0; i < Splitter1->count(); ++i)
        if (QSplitterHandle* h = Splitter1->handle(i))
            h->setVisible(show);
}

// The inner scope destroys the editor, which runs its close handling, before the list is reopened.
void TfrmPersonMain::EditRecord(const QString& id)
{
    {
        TfrmPersonDlg dlg(Db());
        dlg.init(QString(), id);
        TModal::Exec(dlg);
    }
    RefreshRyxx();
}

// Returns the selection guard's verdict, with this folder's own message for an empty selection,
// after filling the spec.
bool TfrmPersonMain::ReviewFolder(TReviewFolderSpec& spec)
{
    spec = {.folderPrefix = QStringLiteral("成员采集"),
            .workbookName = QStringLiteral("成员采集列表.xls"),
            .nameField = QStringLiteral("name"),
            .busyText = QStringLiteral("导出成员采集信息..."),
            .writeWorkbook = [](TDBGridEhToExcel& exporter) { exporter.XmcyExportToExcel(); },
            .documents =
                [this](const QString& id) {
                    // Only scans stored for that member are listed; with folderOnlyWithDocuments
                    // set, a member without any gets no folder of its own.
                    QVector<TReviewDocument> docs;
                    for (const auto& [type, label] : kScanLabels)
                        if (Db().hasFile(id, QString::fromLatin1(type)))
                            docs.append({QString::fromLatin1(type), QString::fromUtf8(label)});
                    return docs;
                },
            .folderOnlyWithDocuments = true};
    // The review folder has its own word for an empty selection.
    return SelectionGuard(QStringLiteral("没有选中的项目成员"));
}
