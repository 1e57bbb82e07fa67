#include "fProApply.h"

#include "db/MemTable.h"
#include "db/MemTableModel.h"
#include "db/dbOpt.h"
#include "fProApplyEdit.h"
#include "reports/DBGridEhToExcel.h"
#include "reports/WorkspaceLists.h"
#include "ui/common/DataGrid.h"
#include "ui/common/MessageBox.h"
#include "ui/common/Modal.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Required fields of an entry and the message for each, in the order of the check.
const QPair<const char*, const char*> kRequired[] = {{"mlmc", "目录名称不能为空,"}, {"yjly", "研究领域不能为空,"}, {"xtzd", "选题重点不能为空,"},
                                                     {"jynr", "研究内容不能为空,"}, {"sbbm", "申报部门不能为空,"}, {"sbdw", "申报单位不能为空,"},
                                                     {"kssj", "开始时间不能为空,"}, {"jtsj", "结题时间不能为空,"}, {"mljf", "目录经费不能为空,"},
                                                     {"xmxz", "项目性质不能为空,"}, {"fgbm", "分管部门不能为空,"}};
} // namespace

TFrmProApply::TFrmProApply(QWidget* parent) : TWorkspaceWindow(QStringLiteral("目录申报"), parent)
{
    setObjectName(QStringLiteral("TFrmProApply"));
    MemTblEh_xmml_c = std::make_unique<TMemTable>();
    BuildActions();
    BuildLayout();
    TWorkspaceSetup setup;
    setup.grid = DBGridEh_projs;
    setup.kind = ERecordKind::Catalog;
    setup.guard = [this] { return Guard(); };
    setup.clearSelectionAfterPackage = true;
    setup.afterReceive = [this] { RefreshData(); };
    setup.deleteQuestion = QStringLiteral("是否删除选中的 %1 个目录？");
    setup.deleteDone = QStringLiteral("已删除 %1 个目录！");
    InitWorkspace(setup);
    if (DatabaseOpt)
        FormCreate();
}

TFrmProApply::~TFrmProApply()
{
    // The grid's views outlive this class's members: they let go of the table first.
    DBGridEh_projs->SetDataSet(nullptr);
}

void TFrmProApply::BuildActions()
{
    ActDw_new = AddAction("ActDw_new", "新增科研目录(&Z)", "document-new", [this] { ActDw_newExecute(); });
    ActDw_View = AddAction("ActDw_View", "修改科研目录(&Y)", "document-open", [this] { ActDw_ViewExecute(); });
    ActDw_del = AddAction("ActDw_del", "删除科研目录(&X)", "edit-delete", [this] { ActDw_delExecute(); });
    ActProjs_review = AddAction("ActProjs_review", "导出评审目录(&U)", "folder-new", [this] { ActProjs_reviewExecute(); });
    ActProj_Exp = AddAction("ActProj_Exp", "制作上报数据(&W)", "document-send", [this] { ActProj_ExpExecute(); });
    ActProj_Imp = AddAction("ActProj_Imp", "接收上报数据(&V)", "document-import", [this] { ActProj_ImpExecute(); });
    ActSelectAll = AddAction("ActSelectAll", "全选", "edit-select-all", [this] { ActSelectAllExecute(); });
    ActClearSelected = AddAction("ActClearSelected", "重置", "edit-clear", [this] { ActClearSelectedExecute(); });
    ActVerifyDB = AddAction("ActVerifyDB", "数据校验", "tools-check-spelling", [this] { ActVerifyDBExecute(); });
    ActRelease_Files = AddAction("ActRelease_Files", "释放附件", "document-save-all", [this] { ActRelease_FilesExecute(); });
    ActRepaire_DECfiles = AddAction("ActRepaire_DECfiles", "清理脱水印文件", "edit-clear-all", [this] { ActRepaire_DECfilesExecute(); });
}

void TFrmProApply::BuildLayout()
{
    ActionToolBar1 = BuildToolBar("ActionToolBar1", {ActDw_new, ActDw_View, ActDw_del, nullptr, ActProjs_review, ActProj_Exp, nullptr, ActProj_Imp});
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    edt_ProjName = MakeTitleLine(panel);
    DBGridEh_projs = new TDataGrid(panel);
    DBGridEh_projs->setObjectName(QStringLiteral("DBGridEh_projs"));
    layout->addWidget(edt_ProjName);
    layout->addWidget(DBGridEh_projs, 1);
    setCentralWidget(panel);
    PopupMenu_projs = BuildMenu({ActDw_new, ActDw_View, ActDw_del, nullptr, ActSelectAll, ActClearSelected, ActVerifyDB, ActProjs_review, nullptr,
                                 ActRelease_Files, ActRepaire_DECfiles});
    connect(DBGridEh_projs, &TDataGrid::rowDoubleClicked, this, [this] { ActDw_ViewExecute(); });
}

void TFrmProApply::BuildGrid()
{
    TDatabaseOpt& dm = *DatabaseOpt;
    const QVector<TGridColumn> cols = WorkspaceLists::CatalogColumns(dm);
    SetupRecordGrid(*DBGridEh_projs, cols, MemTblEh_xmml_c.get(), QStringLiteral("id"), PopupMenu_projs);
    DBGridEh_projs->SetAllowEdit(true);
}

void TFrmProApply::FormCreate()
{
    TDatabaseOpt& dm = *DatabaseOpt;
    QString stage = dm.g_jdname();
    stage.remove(QStringLiteral("评审"));
    stage.remove(QStringLiteral("阶段"));
    setWindowTitle(QStringLiteral("Corvessa科研") + stage + QStringLiteral("申报软件(军内项目v") + dm.g_Gznd() + QStringLiteral(".05.08)"));
    edt_ProjName->setText(WorkspaceLists::CatalogTitle(dm));
    setWindowState(windowState() | Qt::WindowMaximized);
    MemTblEh_xmml_c->SetConnection(&dm.UniConn);
    MemTblEh_xmml_c->SetSQL(WorkspaceLists::kCatalogSql);
    MemTblEh_xmml_c->SetUpdateTable(QStringLiteral("sysgl_zjps_mljbxx"), QStringLiteral("id"));
    MemTblEh_xmml_c->SetRequired(QStringLiteral("id"));
    RefreshXtzd();
    RefreshData();
    BuildGrid();
}

void TFrmProApply::RefreshData()
{
    try {
        if (MemTblEh_xmml_c->Active())
            MemTblEh_xmml_c->Refresh();
        else
            MemTblEh_xmml_c->Open();
    } catch (const EDatabaseError& e) {
        TMessageBox::Error(this, QStringLiteral("提示"), QStringLiteral("无法读取科研目录：") + e.Message());
    }
}

void TFrmProApply::RefreshXtzd()
{
    // Every topic, so that the grid names each stored one.
    TQuery& q = DatabaseOpt->Lookups.Qry_Xtzd;
    q.Close();
    q.SetSQL(QStringLiteral("select * from tbm_xtzd where 1=1 order by id"));
    try {
        q.Open();
    } catch (const EDatabaseError&) {
    }
}

bool TFrmProApply::HasRows() const { return MemTblEh_xmml_c->Active() && MemTblEh_xmml_c->RecordCount() > 0; }

void TFrmProApply::chkboxSelectClick()
{
    if (DBGridEh_projs->SelectAllBox()->isChecked())
        DBGridEh_projs->SelectAll();
    else
        DBGridEh_projs->ClearSelection();
}

void TFrmProApply::OpenEditor(const QString& id)
{
    {
        TFrmProApplyEdit dlg(this);
        dlg.init(id);
        TModal::Exec(dlg);
    }
    RefreshData();
}

void TFrmProApply::ActDw_newExecute() { OpenEditor(QString()); }

void TFrmProApply::ActDw_ViewExecute()
{
    if (!HasRows() || MemTblEh_xmml_c->RecNo() < 0) {
        TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("没有选中任何目录！"));
        return;
    }
    OpenEditor(MemTblEh_xmml_c->FieldByName(QStringLiteral("id")).AsString());
}

void TFrmProApply::ActDw_delExecute()
{
    if (!HasRows()) {
        TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("没有选中任何目录！"));
        return;
    }
    Flows->DeleteSelected();
    RefreshData();
}

QString TFrmProApply::DataVerfiy()
{
    TMemTable& t = *MemTblEh_xmml_c;
    const TControlsDisabled still(t);
    for (const int row : DBGridEh_projs->SelectedRows()) {
        const QString name = t.Value(row, QStringLiteral("mlmc")).toString();
        const QString id = t.Value(row, QStringLiteral("id")).toString();
        QString missing;
        for (const auto& [field, message] : kRequired)
            if (TField(QString(), t.Value(row, QString::fromLatin1(field))).AsString().isEmpty())
                missing += QString::fromUtf8(message);
        QString text;
        if (!missing.isEmpty()) {
            text = QStringLiteral("[") + name + QStringLiteral("] 目录 ") + missing.chopped(1) + QLatin1Char('\r');
        } else {
            // Duplicated when this entry's own unit and name occur more than once.
            const QString sbdw = t.Value(row, QStringLiteral("sbdw")).toString();
            TQuery dup = DatabaseOpt->RunSQL(QStringLiteral("select count(*) from sysgl_zjps_mljbxx where sbdw = ? and mlmc = ?"), {sbdw, name});
            if (dup.Active() && dup.Fields(0).AsInteger() > 1)
                text = QStringLiteral("[") + name + QStringLiteral("] 存在重复") + QLatin1Char('\r');
            TQuery docs = DatabaseOpt->RunSQL(QStringLiteral("select count(*) as sl,(select count(*) from sysgl_gcgl_jdwdzjb) bzsl  from "
                                                             "tjl_filesMapping where ftype in(select wdid from sysgl_gcgl_jdwdzjb) and ID=? "),
                                              {id});
            if (docs.Active() && docs.FieldByName(QStringLiteral("sl")).AsString() != docs.FieldByName(QStringLiteral("bzsl")).AsString())
                text += QStringLiteral("[") + name + QStringLiteral("] 缺少导入文档") + QLatin1Char('\r');
        }
        if (!text.isEmpty())
            return text;
    }
    return {};
}

bool TFrmProApply::Guard()
{
    return Flows->SelectionChecked(QStringLiteral("没有选中的目录！"), QStringLiteral("以下目录存在错误，请进行修改完善！\r"),
                                   [this] { return DataVerfiy(); });
}

void TFrmProApply::ActProjs_reviewExecute()
{
    TReviewFolderSpec spec;
    spec.folderPrefix = QStringLiteral("评审目录");
    spec.workbookName = QStringLiteral("评审目录列表.xls");
    spec.nameField = QStringLiteral("mlmc");
    spec.busyText = QStringLiteral("导出评审目录...");
    spec.writeWorkbook = [this](TDBGridEhToExcel& exporter) {
        // The catalog layout names each entry itself: the name column stays out.
        const TColumnVisibility nameColumn(*DBGridEh_projs, 0, false);
        exporter.SetTitleName(edt_ProjName->text());
        exporter.MlExportToExcel();
    };
    Flows->ExportReviewFolder(spec);
}
