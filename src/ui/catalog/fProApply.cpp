/*
 * The catalog workspace window: a grid over an in-memory table of catalog entries, with toolbar
 * and popup actions and the hooks the shared workspace calls. The constructor builds the actions,
 * then the layout that places them, then registers grid and hooks with InitWorkspace. FormCreate
 * later connects and loads the table and only then sets up the grid columns. Edits go through a
 * modal editor followed by a reload. Guard, handed to the workspace, runs DataVerify over the
 * selected rows.
 */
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

#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

namespace {
// Required fields of an entry and the message for each, in the order of the check.
const QPair<const char*, const char*> kRequired[] = {{"mlmc", "目录名称不能为空,"}, {"yjly", "研究领域不能为空,"}, {"xtzd", "选题重点不能为空,"},
                                                     {"jynr", "研究内容不能为空,"}, {"sbbm", "申报部门不能为空,"}, {"sbdw", "申报单位不能为空,"},
                                                     {"kssj", "开始时间不能为空,"}, {"jtsj", "结题时间不能为空,"}, {"mljf", "目录经费不能为空,"},
                                                     {"xmxz", "项目性质不能为空,"}, {"fgbm", "分管部门不能为空,"}};
} // namespace

TFrmProApply::TFrmProApply(TDatabaseOpt& db, QWidget* parent) : TWorkspaceWindow(db, QStringLiteral("目录申报"), parent)
{
    setObjectName(QStringLiteral("TFrmProApply"));
    // The table exists from construction, but it gets its connection, SQL and update target only
    // in FormCreate.
    MemTblEh_xmml_c = std::make_unique<TMemTable>();
    BuildActions();
    BuildLayout();
    // This must follow BuildLayout, which is where DBGridEh_projs and PopupMenu_projs are set.
    InitWorkspace({.grid = DBGridEh_projs,
                   .kind = ERecordKind::Catalog,
                   .guard = [this] { return Guard(); },
                   .clearSelectionAfterPackage = true,
                   .afterReceive = [this] { RefreshData(); },
                   .deleteQuestion = QStringLiteral("是否删除选中的 %1 个目录？"),
                   .deleteDone = QStringLiteral("已删除 %1 个目录！")});
}

TFrmProApply::~TFrmProApply()
{
    // The grid's views outlive this class's members: they let go of the table first.
    DBGridEh_projs->SetDataSet(nullptr);
}

void TFrmProApply::BuildActions()
{
    const QString none = QStringLiteral("没有选中任何目录！");
    // The one "nothing selected" text serves both the edit and the delete action; the returned
    // tuple fills the three action members that BuildLayout places.
    std::tie(ActDw_new, ActDw_View, ActDw_del) =
        AddRecordActions({"新增科研目录(&Z)", "document-new", "修改科研目录(&Y)", "删除科研目录(&X)", none, none, true, [this] { RefreshData(); }});
    AddSharedActions({{TSharedAction::ReviewFolder, 'U', "导出评审目录"},
                      {TSharedAction::MakePackage, 'W'},
                      {TSharedAction::ReceivePackage, 'V'},
                      {TSharedAction::SelectAll},
                      {TSharedAction::ClearSelection},
                      {TSharedAction::VerifyData},
                      {TSharedAction::ReleaseFiles},
                      {TSharedAction::RepairDecFiles}});
}

void TFrmProApply::BuildLayout()
{
    // Shared actions are looked up from those AddSharedActions registered, so BuildActions must
    // have run first.
    const auto s = [this](TSharedAction a) { return Shared(a); };
    ActionToolBar1 = BuildToolBar("ActionToolBar1", {ActDw_new, ActDw_View, ActDw_del, nullptr, s(TSharedAction::ReviewFolder),
                                                     s(TSharedAction::MakePackage), nullptr, s(TSharedAction::ReceivePackage)});
    QWidget* panel = MakeListPane(this, edt_ProjName, DBGridEh_projs, "DBGridEh_projs");
    panel->setObjectName(QStringLiteral("Panel1"));
    setCentralWidget(panel);
    PopupMenu_projs = BuildMenu({ActDw_new, ActDw_View, ActDw_del, nullptr, s(TSharedAction::SelectAll), s(TSharedAction::ClearSelection),
                                 s(TSharedAction::VerifyData), s(TSharedAction::ReviewFolder), nullptr, s(TSharedAction::ReleaseFiles),
                                 s(TSharedAction::RepairDecFiles)});
    // A double-click on a row does the same as the edit action.
    connect(DBGridEh_projs, &TDataGrid::rowDoubleClicked, ActDw_View, &QAction::trigger);
}

void TFrmProApply::BuildGrid()
{
    TDatabaseOpt& dm = Db();
    const QVector<TGridColumn> cols = WorkspaceLists::CatalogColumns(dm);
    // Columns are set up after the first load, on a table that already holds rows, keyed by "id".
    SetupRecordGrid(*DBGridEh_projs, cols, MemTblEh_xmml_c.get(), QStringLiteral("id"), PopupMenu_projs);
    DBGridEh_projs->SetAllowEdit(true);
}

void TFrmProApply::FormCreate()
{
    TDatabaseOpt& dm = Db();
    SetStageTitle(QStringLiteral("军内项目v"));
    edt_ProjName->setText(WorkspaceLists::CatalogTitle(dm));
    setWindowState(windowState() | Qt::WindowMaximized);
    MemTblEh_xmml_c->SetConnection(&dm.UniConn);
    MemTblEh_xmml_c->SetSQL(WorkspaceLists::kCatalogSql);
    // Names the database table and key column that the table's changes go to; the grid is made
    // editable in BuildGrid.
    MemTblEh_xmml_c->SetUpdateTable(QStringLiteral("sysgl_zjps_mljbxx"), QStringLiteral("id"));
    MemTblEh_xmml_c->SetRequired(QStringLiteral("id"));
    // Topics load before the data and the grid, so the columns are built against a filled topic
    // lookup.
    RefreshXtzd();
    RefreshData();
    BuildGrid();
}

void TFrmProApply::RefreshData() { ReloadTable(*MemTblEh_xmml_c, QStringLiteral("科研目录"), TReload::KeepPlace); }

void TFrmProApply::RefreshXtzd()
{
    // Every topic, so that the grid names each stored one.
    try {
        // A database error is dropped: the lookup keeps whatever it held and the workspace still
        // opens.
        Db().Catalog().OpenAllTopics(Db().Lookups.Qry_Xtzd);
    } catch (const EDatabaseError&) {
    }
}

void TFrmProApply::EditRecord(const QString& id)
{
    {
        // The editor lives in its own block, so it is destroyed before the reload below.
        TFrmProApplyEdit dlg(Db(), this);
        dlg.init(id);
        TModal::Exec(dlg);
    }
    // Reloads whatever the dialog's outcome, keeping the current place in the grid.
    RefreshData();
}

QString TFrmProApply::DataVerify()
{
    TMemTable& t = *MemTblEh_xmml_c;
    const TControlsDisabled still(t);
    // Only selected rows are checked; with nothing selected the result is empty.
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
            // The entry itself is counted once, so a count above one means another entry shares
            // this unit and name.
            if (Db().Catalog().CountNamed(sbdw, name) > 1)
                text = QStringLiteral("[") + name + QStringLiteral("] 存在重复") + QLatin1Char('\r');
            // Runs whether or not the duplicate line was set, so one entry can report both lines.
            if (!DocumentsComplete(id))
                text += QStringLiteral("[") + name + QStringLiteral("] 缺少导入文档") + QLatin1Char('\r');
        }
        // The first entry with any text ends the check; later selected rows are not looked at.
        if (!text.isEmpty())
            return text;
    }
    return {};
}

bool TFrmProApply::Guard()
{
    // SelectionChecked gets the text for an empty selection, the heading placed before any failure
    // text, and DataVerify as the check itself.
    return Flows->SelectionChecked(QStringLiteral("没有选中的目录！"), QStringLiteral("以下目录存在错误，请进行修改完善！\r"),
                                   [this] { return DataVerify(); });
}

bool TFrmProApply::ReviewFolder(TReviewFolderSpec& spec)
{
    // The spec fills every field the export needs; returning true lets the export go on.
    spec = {.folderPrefix = QStringLiteral("评审目录"),
            .workbookName = QStringLiteral("评审目录列表.xls"),
            .nameField = QStringLiteral("mlmc"),
            .busyText = QStringLiteral("导出评审目录..."),
            .writeWorkbook = [this](TDBGridEhToExcel& exporter) {
                // The catalog layout names each entry itself: the name column stays out.
                const TColumnVisibility nameColumn(*DBGridEh_projs, 0, false);
                exporter.MlExportToExcel();
            }};
    return true;
}
