/*
 * Runs the process report workspace: a project list loaded from kProcessSql into MemTblEh_xmkt_c,
 * above a pane for the current project's change (date, person, content) and its stage documents.
 * Every row change or table reset goes through UniDS_xmkt_cDataChange. It fills the change fields,
 * decides whether the project has a change, and keeps the checkbox, the enabled fields and the
 * document panel's extra change row in step. Saving or clearing a change writes through Db() and
 * then reloads the list at the same project, which refills the pane. Before a receive or a
 * package, Guard runs DataVerify over the selected rows.
 */
#include "fProjectProcess.h"

#include "app/uSysEnv.h"
#include "db/MemTable.h"
#include "db/MemTableModel.h"
#include "db/dbOpt.h"
#include "reports/DBGridEhToExcel.h"
#include "reports/WorkspaceLists.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DateField.h"
#include "ui/common/DocumentPanel.h"
#include "ui/common/LengthLimit.h"
#include "ui/common/MessageBox.h"
#include "ui/common/RecordSplit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

// Document type of change documents, used to count them, to label the panel's extra row and to
// delete them.
const QString TFrmProjectProcess::kChangeType = QStringLiteral("9009");

namespace {
// A stored change date ("2026-03-04", with or without a time); a null date for none.
QDate StoredChangeDate(const QString& stored) { return TDateField::Parse(stored.left(10)); }
} // namespace

TFrmProjectProcess::TFrmProjectProcess(TDatabaseOpt& db, QWidget* parent)
    : TWorkspaceWindow(db, QStringLiteral("过程报告"), parent), MemTblEh_xmkt_c(std::make_unique<TMemTable>())
{
    setObjectName(QStringLiteral("TFrmProjectProcess"));
    // BuildActions must run first: the toolbar and popup menu built in BuildLayout take the shared
    // actions and ActRefreshDB it creates.
    BuildActions();
    BuildLayout();
    // A receive or an undo changes the projects: the list shows them as they are now.
    InitWorkspace({.grid = DBGridEh_projs,
                   .kind = ERecordKind::ProcessProjects,
                   .guard = [this] { return Guard(); },
                   .clearSelectionAfterPackage = true,
                   .afterReceive = [this] { RefreshXMData(CurrentKey()); }});
}

TFrmProjectProcess::~TFrmProjectProcess()
{
    // The grid's views outlive this class's members: they let go of the table first.
    DBGridEh_projs->SetDataSet(nullptr);
}

void TFrmProjectProcess::BuildActions()
{
    AddSharedActions({{TSharedAction::ReceivePackage, 'Y'},
                      {TSharedAction::MakePackage, 'Z'},
                      {TSharedAction::ReviewFolder, 'X', "导出项目文档"},
                      {TSharedAction::SelectAll},
                      {TSharedAction::ClearSelection},
                      {TSharedAction::ReleaseFiles},
                      {TSharedAction::RepairDecFiles}});
    // Reloads the list and keeps the current project; hidden, so it takes its toolbar slot without
    // showing a button.
    ActRefreshDB = AddAction("ActRefreshDB", "刷新文件导入状态", "view-refresh", [this] { RefreshXMData(CurrentKey()); });
    ActRefreshDB->setVisible(false);
}

void TFrmProjectProcess::BuildLayout()
{
    const auto s = [this](TSharedAction a) { return Shared(a); };
    ActionToolBar1 = BuildToolBar("ActionToolBar1",
                                  {s(TSharedAction::ReceivePackage), s(TSharedAction::MakePackage), s(TSharedAction::ReviewFolder), ActRefreshDB});
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    QWidget* top = MakeListPane(Splitter1, edt_ProjName, DBGridEh_projs, "DBGridEh_projs");

    grbStep = new QGroupBox(Splitter1);
    grbStep->setObjectName(QStringLiteral("grbStep"));
    auto* step = new QVBoxLayout(grbStep);
    chkIsChange = new QCheckBox(QStringLiteral("是否有变更"), grbStep);
    chkIsChange->setObjectName(QStringLiteral("chkIsChange"));
    grbChange = new QGroupBox(grbStep);
    auto* change = new QGridLayout(grbChange);
    // A project without a change has no change date: the field shows nothing.
    dtpBgsj = new TDateField(grbChange);
    dtpBgsj->setObjectName(QStringLiteral("dtpBgsj"));
    edtBgr = new QLineEdit(grbChange);
    edtBgr->setObjectName(QStringLiteral("edtBgr"));
    LengthLimit::Attach(edtBgr, 32, QStringLiteral("变更人"));
    edtBgnr = new QLineEdit(grbChange);
    edtBgnr->setObjectName(QStringLiteral("edtBgnr"));
    btnSaveBgxx = new QPushButton(QStringLiteral("保存变更信息"), grbChange);
    btnSaveBgxx->setObjectName(QStringLiteral("btnSaveBgxx"));
    btnClearBgxx = new QPushButton(QStringLiteral("清除变更信息"), grbChange);
    btnClearBgxx->setObjectName(QStringLiteral("btnClearBgxx"));
    // The change in one line beside its box: the documents keep the height.
    change->setContentsMargins(0, 0, 0, 0);
    change->addWidget(new QLabel(QStringLiteral("变更时间"), grbChange), 0, 0);
    change->addWidget(dtpBgsj, 0, 1);
    change->addWidget(new QLabel(QStringLiteral("变更人"), grbChange), 0, 2);
    change->addWidget(edtBgr, 0, 3);
    change->addWidget(new QLabel(QStringLiteral("变更内容"), grbChange), 0, 4);
    change->addWidget(edtBgnr, 0, 5);
    change->addWidget(btnSaveBgxx, 0, 6);
    change->addWidget(btnClearBgxx, 0, 7);
    change->setColumnStretch(3, 1);
    change->setColumnStretch(5, 3);

    // The panel lists the stage checklist ordered by wdsx, plus one extra row of kChangeType
    // labelled 变更内容 that SetExtraRow shows or hides.
    TDocumentPanelSetup docs;
    docs.checklist = TDocumentPanelSetup::Checklist::Stage;
    docs.orderByWdsx = true;
    docs.extraType = kChangeType;
    docs.extraLabel = QStringLiteral("变更内容");
    // Name of the current project, or empty while the table is closed or has no current row.
    docs.viewName = [this] {
        return MemTblEh_xmkt_c->Active() && MemTblEh_xmkt_c->RecNo() >= 0 ? MemTblEh_xmkt_c->FieldByName(QStringLiteral("xmmc")).AsString()
                                                                          : QString();
    };
    Documents = new TDocumentPanel(Db(), docs, grbStep);
    Documents->setFlat(true);
    grbChange->setFlat(true);
    auto* changeLine = new QHBoxLayout;
    changeLine->addWidget(chkIsChange);
    changeLine->addWidget(grbChange, 1);
    step->setContentsMargins(2, 0, 2, 0);
    step->setSpacing(2);
    step->addLayout(changeLine);
    step->addWidget(Documents, 1);
    Splitter1->addWidget(top);
    Splitter1->addWidget(grbStep);
    Splitter1->setStretchFactor(1, 1);
    new TRecordSplit(Splitter1, DBGridEh_projs);
    setCentralWidget(Splitter1);

    PopupMenu_projs = BuildMenu({s(TSharedAction::SelectAll), s(TSharedAction::ClearSelection), nullptr, s(TSharedAction::ReviewFolder), nullptr,
                                 s(TSharedAction::ReleaseFiles), s(TSharedAction::RepairDecFiles)});
    // clicked fires only for a user's click, not for setChecked, so the fill path calls
    // chkIsChangeClick itself when it flips the box.
    connect(chkIsChange, &QCheckBox::clicked, this, [this] { chkIsChangeClick(); });
    connect(btnSaveBgxx, &QPushButton::clicked, this, [this] { btnSaveBgxxClick(); });
    connect(btnClearBgxx, &QPushButton::clicked, this, [this] { btnClearBgxxClick(); });
    connect(MemTblEh_xmkt_c.get(), &TMemTable::currentRowChanged, this, [this] { UniDS_xmkt_cDataChange(); });
    // A reset while the table's controls are disabled (as during DataVerify's loop) leaves the
    // pane alone.
    connect(MemTblEh_xmkt_c.get(), &TMemTable::wasReset, this, [this] {
        if (!MemTblEh_xmkt_c->ControlsDisabled())
            UniDS_xmkt_cDataChange();
    });
}

void TFrmProjectProcess::BuildGrid()
{
    TDatabaseOpt& dm = Db();
    const QVector<TGridColumn> cols = WorkspaceLists::ProcessColumns(dm);
    // Keyed on id, the value CurrentKey and Locate use to find a project again.
    SetupRecordGrid(*DBGridEh_projs, cols, MemTblEh_xmkt_c.get(), QStringLiteral("id"), PopupMenu_projs);
}

void TFrmProjectProcess::FormCreate()
{
    TDatabaseOpt& dm = Db();
    // strJDML names the review folder and workbook; the group title uses the stage name with 评审
    // removed.
    strJDML = StageShortName();
    QString stage = dm.g_jdname();
    stage.remove(QStringLiteral("评审"));
    SetStageTitle(QStringLiteral("军内项目v"));
    edt_ProjName->setText(WorkspaceLists::ProcessTitle(dm));
    grbStep->setTitle(stage + QStringLiteral("文档资料信息(通过表格中的按钮进行文件的添加、删除、查看)"));
    setWindowState(windowState() | Qt::WindowMaximized);
    // The change fields stay disabled until a project with a change ticks the box.
    SetBgxxEnabled(false);
    // Connection, query and update table must be set before BuildGrid binds the table and before
    // the first load.
    MemTblEh_xmkt_c->SetConnection(&dm.UniConn);
    MemTblEh_xmkt_c->SetSQL(WorkspaceLists::kProcessSql);
    MemTblEh_xmkt_c->SetUpdateTable(QStringLiteral("sysgl_jhys_tgxmjbxx"), QStringLiteral("id"));
    BuildGrid();
    // Without a database (start-up has said why) there is nothing to load.
    if (dm.UniConn.IsOpen())
        RefreshXMData(QString());
}

void TFrmProjectProcess::RefreshXMData(const QString& id)
{
    // On a failed reopen the pane keeps its old contents.
    if (!ReloadTable(*MemTblEh_xmkt_c, QStringLiteral("项目"), TReload::Reopen))
        return;
    // Returns to the same project after the reload; an empty id (first load) keeps whatever row
    // the reopen made current.
    if (!id.isEmpty())
        MemTblEh_xmkt_c->Locate(QStringLiteral("id"), id);
    // Called directly so the pane matches the reloaded values even when no row-change or reset
    // signal fired.
    UniDS_xmkt_cDataChange();
}

// Number of stored change documents for project id.
int TFrmProjectProcess::ChangeDocuments(const QString& id) const { return Db().Store().CountDocuments(id, kChangeType); }

void TFrmProjectProcess::UniDS_xmkt_cDataChange()
{
    // The fill can re-enter through the table's signals; the flag makes nested calls return at
    // once.
    if (m_filling)
        return;
    m_filling = true;
    const QString id = CurrentKey();
    const TMemTable& t = *MemTblEh_xmkt_c;
    // Without a current project the fields clear and the box ends unticked.
    const bool row = !id.isEmpty();
    // No date, and the zero date of older data, show empty.
    dtpBgsj->setDate(row ? StoredChangeDate(t.FieldByName(QStringLiteral("bgsj")).AsString()) : QDate());
    edtBgr->setText(row ? t.FieldByName(QStringLiteral("bgr")).AsString() : QString());
    edtBgnr->setText(row ? t.FieldByName(QStringLiteral("bgsm")).AsString() : QString());
    edtBgr->home(false); // a long value shows its start
    edtBgnr->home(false);
    // A project counts as changed with exactly one change document, or with a person or content
    // stored. For example, no document but a person typed still ticks the box.
    const bool changed = row && (ChangeDocuments(id) == 1 || !edtBgr->text().isEmpty() || !edtBgnr->text().isEmpty());
    const bool flipped = chkIsChange->isChecked() != changed;
    chkIsChange->setChecked(changed);
    // Cleared before chkIsChangeClick, so a reload it starts (the clear path) can refill the pane.
    m_filling = false;
    // A new state of the box runs its click handling, as a click would.
    if (flipped)
        chkIsChangeClick();
    else {
        Documents->SetExtraRow(changed);
        Documents->SetRecord(id, false);
    }
}

void TFrmProjectProcess::SetBgxxEnabled(bool enabled)
{
    // Every child of grbChange, labels and both buttons included; chkIsChange sits outside the
    // group and stays enabled.
    for (QWidget* w : grbChange->findChildren<QWidget*>())
        w->setEnabled(enabled);
}

void TFrmProjectProcess::chkIsChangeClick()
{
    const QString id = CurrentKey();
    // With no project nothing changes, not even which fields are enabled.
    if (id.isEmpty())
        return;
    SetBgxxEnabled(chkIsChange->isChecked());
    // Unticking while change documents are saved asks first. On No the box stays unticked and the
    // fields disabled, but the panel keeps its change row. On Yes the files and record are
    // cleared, and the reload decides the box again.
    if (!chkIsChange->isChecked() && ChangeDocuments(id) > 0) {
        if (TMessageBox::Show(this, TMessageBox::Icon::Question, QStringLiteral("询问"), QStringLiteral("变更信息已保存，是否清除变更信息？"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        ClearBgxxData(id, kChangeType);
        RefreshXMData(id);
        return;
    }
    // Otherwise only the panel's change row follows the box; unticking without documents deletes
    // nothing.
    Documents->SetExtraRow(chkIsChange->isChecked());
    Documents->SetRecord(id, false);
}

void TFrmProjectProcess::btnSaveBgxxClick()
{
    const QString id = CurrentKey();
    // Length limits first (变更人 at most 32), then person, content, date present and date valid;
    // each stops at the first gap.
    if (id.isEmpty() || !LengthLimit::CheckAll(grbChange))
        return;
    if (edtBgr->text().isEmpty()) {
        TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("请填写变更人！"));
        edtBgr->setFocus();
        return;
    }
    if (edtBgnr->text().isEmpty()) {
        TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("请填写变更内容！"));
        edtBgnr->setFocus();
        return;
    }
    if (dtpBgsj->IsEmpty()) {
        TMessageBox::Refuse(this, QStringLiteral("请填写变更时间！"), dtpBgsj);
        return;
    }
    if (!dtpBgsj->Check())
        return;
    try {
        // The date goes in as yyyy-MM-dd, which StoredChangeDate reads back through its first ten
        // characters.
        Db().Changes().Save(id, {edtBgr->text(), dtpBgsj->date().toString(Qt::ISODate), edtBgnr->text()});
    } catch (const EDatabaseError& e) {
        TMessageBox::Error(this, QStringLiteral("提示"), QStringLiteral("保存变更失败：") + e.Message());
        // On failure the typed values stay in the fields for another try.
        return;
    }
    TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("保存变更成功！"));
    // The reload refills the pane from the stored row, ticking the box.
    RefreshXMData(id);
}

void TFrmProjectProcess::btnClearBgxxClick()
{
    const QString id = CurrentKey();
    if (id.isEmpty())
        return;
    // Unlike unticking, the button clears without asking.
    ClearBgxxData(id, kChangeType);
    RefreshXMData(id);
}

void TFrmProjectProcess::ClearBgxxData(const QString& id, const QString& ftype)
{
    // The change documents go before the change record.
    Db().DeleteProjFilesBy(id, ftype);
    Db().Changes().Clear(id);
}

QString TFrmProjectProcess::DataVerify()
{
    TMemTable& t = *MemTblEh_xmkt_c;
    QString problems;
    // While this lives the table reports its controls disabled, so the wasReset handler leaves the
    // pane alone.
    const TControlsDisabled still(t);
    // Reads each selected row by index without moving the current row.
    for (const int row : DBGridEh_projs->SelectedRows()) {
        const QString id = t.Value(row, QStringLiteral("id")).toString();
        const QString name = t.Value(row, QStringLiteral("xmmc")).toString();
        const bool hasChangeDocument = ChangeDocuments(id) > 0;
        // A project with missing documents is reported once, and its change is not checked.
        if (!DocumentsComplete(id)) {
            problems += QStringLiteral("[") + name + QStringLiteral("] 缺少导入文档\r");
            continue;
        }
        TProjectChange change;
        // A project whose change record cannot be read gets no change problem.
        if (!Db().Changes().Read(id, change))
            continue;
        // The zero date older data holds for none counts as no date.
        const int empty = (change.bgr.isEmpty() ? 1 : 0) + (StoredChangeDate(change.bgsj).isNull() ? 1 : 0) + (change.bgsm.isEmpty() ? 1 : 0);
        // Examples: a document with the date missing gives empty 1, so 缺少变更信息; no document with
        // only a person filled gives empty 2, so 缺少更变文件; nothing at all gives 3 and passes.
        if (hasChangeDocument && empty > 0)
            problems += QStringLiteral("[") + name + QStringLiteral("] 缺少变更信息\r");
        else if (!hasChangeDocument && empty < 3)
            problems += QStringLiteral("[") + name + QStringLiteral("] 缺少更变文件\r");
    }
    return problems;
}

bool TFrmProjectProcess::Guard()
{
    // Hands Flows the text for an empty selection, the header put above problems, and DataVerify
    // to list them.
    return Flows->SelectionChecked(QStringLiteral("没有选中任何项目！"), QStringLiteral("以下项目存在错误，请进行修改完善！\r"),
                                   [this] { return DataVerify(); });
}

bool TFrmProjectProcess::ReviewFolder(TReviewFolderSpec& spec)
{
    // Folder and workbook names come from strJDML, set in FormCreate; the call always accepts.
    spec = {.folderPrefix = strJDML + QStringLiteral("评审"),
            .workbookName = strJDML + QStringLiteral("评审列表.xls"),
            .nameField = QStringLiteral("xmmc"),
            .busyText = QStringLiteral("导出") + strJDML + QStringLiteral("评审..."),
            .writeWorkbook = [this](TDBGridEhToExcel& exporter) {
                // The process layout names each project itself: the name column stays out.
                const TColumnVisibility nameColumn(*DBGridEh_projs, 0, false);
                // Runs while column 0 is hidden for the length of this lambda.
                exporter.JdExportToExcel();
            }};
    return true;
}
