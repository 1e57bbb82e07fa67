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

TfrmPersonMain::TfrmPersonMain(QWidget* parent)
    : TWorkspaceWindow(QStringLiteral("项目成员采集"), parent), MemTblEh_Ryxx_c(std::make_unique<TMemTable>()),
      UniQuery_xmml(std::make_unique<TQuery>())
{
    setObjectName(QStringLiteral("TfrmPersonMain"));
    BuildActions();
    BuildLayout();
    TWorkspaceSetup setup;
    setup.grid = DBGridEh1;
    setup.kind = ERecordKind::Members;
    setup.guard = [this] { return SelectionGuard(QStringLiteral("没有选中的成员！")); };
    setup.clearSelectionAfterPackage = true;
    setup.afterReceive = [this] { RefreshRyxx(); };
    setup.deleteQuestion = QStringLiteral("是否删除选中的 %1 个成员？");
    setup.deleteBusy = QStringLiteral("删除选定项目成员...");
    setup.deleteDone = QStringLiteral("已删除 %1 个目录成员！");
    InitWorkspace(setup);
    if (DatabaseOpt)
        FormCreate();
}

TfrmPersonMain::~TfrmPersonMain()
{
    // The grid's views outlive this class's members: they let go of the table first.
    DBGridEh1->SetDataSet(nullptr);
}

void TfrmPersonMain::BuildActions()
{
    ActProj_View = AddAction("ActProj_View", "显示目录(&U)", "view-list-tree", [this] { ActProj_ViewExecute(); });
    ActDw_new = AddAction("ActDw_new", "新增项目组成员(&Z)", "contact-new", [this] { ActDw_newExecute(); });
    ActDw_View = AddAction("ActDw_View", "修改项目组成员(&Y)", "document-open", [this] { ActDw_ViewExecute(); });
    ActDw_del = AddAction("ActDw_del", "删除项目组成员(&X)", "edit-delete", [this] { ActDw_delExecute(); });
    ActProjs_review = AddAction("ActProjs_review", "导出成员信息(&T)", "folder-new", [this] { ActProjs_reviewExecute(); });
    ActProj_Exp = AddAction("ActProj_Exp", "制作上报数据(&W)", "document-send", [this] { ActProj_ExpExecute(); });
    ActProj_Imp = AddAction("ActProj_Imp", "接收上报数据(&V)", "document-import", [this] { ActProj_ImpExecute(); });
    ActSelectAll = AddAction("ActSelectAll", "全选", "edit-select-all", [this] { ActSelectAllExecute(); });
    ActClearSelected = AddAction("ActClearSelected", "重置", "edit-clear", [this] { ActClearSelectedExecute(); });
    ActVerifyDB = AddAction("ActVerifyDB", "数据校验", "tools-check-spelling", [this] { ActVerifyDBExecute(); });
}

void TfrmPersonMain::BuildLayout()
{
    ActionToolBar1 =
        BuildToolBar("ActionToolBar1", {ActProj_View, ActDw_new, ActDw_View, ActDw_del, ActProjs_review, nullptr, ActProj_Exp, nullptr, ActProj_Imp});
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    GroupBox_ml = new QGroupBox(QStringLiteral("科研目录"), Splitter1);
    GroupBox_ml->setObjectName(QStringLiteral("GroupBox_ml"));
    DBGridEh_ml = new TDataGrid(GroupBox_ml);
    DBGridEh_ml->setObjectName(QStringLiteral("DBGridEh_ml"));
    (new QVBoxLayout(GroupBox_ml))->addWidget(DBGridEh_ml);
    auto* members = new QGroupBox(QStringLiteral("项目组成员"), Splitter1);
    auto* right = new QVBoxLayout(members);
    edt_ProjName = MakeTitleLine(members);
    DBGridEh1 = new TDataGrid(members);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    right->addWidget(edt_ProjName);
    right->addWidget(DBGridEh1, 1);
    Splitter1->addWidget(GroupBox_ml);
    Splitter1->addWidget(members);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({249, 1096});
    setCentralWidget(Splitter1);
    PopupMenu1 = BuildMenu({ActDw_new, ActDw_View, ActDw_del, nullptr, ActSelectAll, ActClearSelected, ActVerifyDB, ActProjs_review});
    connect(DBGridEh1, &TDataGrid::rowDoubleClicked, this, [this] { ActDw_ViewExecute(); });
}

void TfrmPersonMain::BuildGrids()
{
    TDatabaseOpt& dm = *DatabaseOpt;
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
    TDatabaseOpt& dm = *DatabaseOpt;
    setWindowTitle(dm.g_Gznd() + QStringLiteral("年项目组成员信息采集软件"));
    edt_ProjName->setText(WorkspaceLists::MemberTitle(dm));
    setWindowState(windowState() | Qt::WindowMaximized);
    UniQuery_xmml->SetConnection(&dm.UniConn);
    UniQuery_xmml->SetSQL(WorkspaceLists::kMemberCatalogSql);
    try {
        UniQuery_xmml->Open();
    } catch (const EDatabaseError&) {
    }
    MemTblEh_Ryxx_c->SetConnection(&dm.UniConn);
    MemTblEh_Ryxx_c->SetSQL(WorkspaceLists::kMemberSql);
    MemTblEh_Ryxx_c->SetUpdateTable(QStringLiteral("sysgl_sbdwxx_xmzcy"), QStringLiteral("id"));
    RefreshRyxx();
    BuildGrids();
}

void TfrmPersonMain::RefreshRyxx()
{
    try {
        MemTblEh_Ryxx_c->Close();
        MemTblEh_Ryxx_c->Open();
    } catch (const EDatabaseError& e) {
        TMessageBox::Error(this, QStringLiteral("提示"), QStringLiteral("无法读取项目组成员：") + e.Message());
    }
}

bool TfrmPersonMain::HasRows() const { return MemTblEh_Ryxx_c->Active() && MemTblEh_Ryxx_c->RecordCount() > 0; }

void TfrmPersonMain::ActProj_ViewExecute()
{
    const bool show = !GroupBox_ml->isVisible();
    GroupBox_ml->setVisible(show);
    for (int i = 0; i < Splitter1->count(); ++i)
        if (QSplitterHandle* h = Splitter1->handle(i))
            h->setVisible(show);
}

void TfrmPersonMain::OpenEditor(const QString& id)
{
    {
        TfrmPersonDlg dlg;
        dlg.init(QString(), id);
        TModal::Exec(dlg);
    }
    RefreshRyxx();
}

void TfrmPersonMain::ActDw_newExecute() { OpenEditor(QString()); }

void TfrmPersonMain::ActDw_ViewExecute()
{
    if (!HasRows() || MemTblEh_Ryxx_c->RecNo() < 0) {
        TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("没有项目成员"));
        return;
    }
    OpenEditor(MemTblEh_Ryxx_c->FieldByName(QStringLiteral("id")).AsString());
}

void TfrmPersonMain::ActDw_delExecute()
{
    if (!HasRows())
        TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("没有选中任何成员！"));
    Flows->DeleteSelected();
    RefreshRyxx();
}

bool TfrmPersonMain::SelectionGuard(const QString& none)
{
    if (DBGridEh1->SelectedCount() > 0)
        return true;
    TMessageBox::Information(this, QStringLiteral("提示"), none);
    return false;
}

void TfrmPersonMain::ActProjs_reviewExecute()
{
    TReviewFolderSpec spec;
    spec.folderPrefix = QStringLiteral("成员采集");
    spec.workbookName = QStringLiteral("成员采集列表.xls");
    spec.nameField = QStringLiteral("name");
    spec.busyText = QStringLiteral("导出成员采集信息...");
    spec.folderOnlyWithDocuments = true;
    spec.writeWorkbook = [this](TDBGridEhToExcel& exporter) {
        exporter.SetTitleName(edt_ProjName->text());
        exporter.XmcyExportToExcel();
    };
    spec.documents = [](const QString& id) {
        QVector<TReviewDocument> docs;
        for (const auto& [type, label] : kScanLabels)
            if (DatabaseOpt->hasFile(id, QString::fromLatin1(type)))
                docs.append({QString::fromLatin1(type), QString::fromUtf8(label)});
        return docs;
    };
    // The review folder has its own word for an empty selection.
    if (!SelectionGuard(QStringLiteral("没有选中的项目成员")))
        return;
    Flows->ExportReviewFolder(spec);
}
