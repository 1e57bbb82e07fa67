/*
 * Drives the project workspace window end to end against sample program folders. Each test opens a
 * TmainFrm on a freshly opened folder, fires its actions as a clerk would, and then checks the
 * database, the attachment store and the files written. Modal editors are handled by callbacks
 * queued with TModal::Queue before the action that opens them. Message-box answers come from
 * TMessageBox::QueueAnswer and file choices from TFileDialog::QueueFileName, and what was shown is
 * read back from their records. The fixture pins the clock so every exported name carries a known
 * stamp, and it owns the one window the tests drive.
 */
#include "CliRun.h"
#include "PackageFixture.h"
#include "ProgressCanceller.h"
#include "TriggerAction.h"
#include "WaitFor.h"
#include "XlsReadBack.h"
#include "app/uSysEnv.h"
#include "db/Query.h"
#include "db/Snapshots.h"
#include "ui/common/BusyOverlay.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DocumentPanel.h"
#include "ui/common/DropDownForm.h"
#include "ui/common/FileDialog.h"
#include "ui/common/MessageBox.h"
#include "ui/common/Modal.h"
#include "ui/common/PropertyGrid.h"
#include "ui/common/Shell.h"
#include "ui/common/TreeGrid.h"
#include "ui/common/impProjsDlg.h"
#include "ui/project/CatalogInfoPanel.h"
#include "ui/project/cddwDDF.h"
#include "ui/project/dwxxDlg.h"
#include "ui/project/kymlDDF.h"
#include "ui/project/mainUI.h"
#include "ui/project/projDlg.h"

#include "db/SqliteDb.h"
#include "ui/common/GridHeader.h"
#include "ui/common/GridIndicator.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest-spi.h>

namespace {
// The pinned moment every test runs at. Exported file and folder names, the editor's default dates
// and the year labels are all checked against the stamp it yields.
const QDateTime kNow(QDate(2026, 12, 12), QTime(10, 30, 5));

// Texts of the recorded message boxes, in the order shown. Tests compare whole lists, so one extra
// or missing box fails the check, not only a wrong text.
QStringList Texts()
{
    QStringList out;
    for (const auto& r : TMessageBox::Shown())
        out << r.text;
    return out;
}

// Saves a picture of the widget into a test-artifacts folder beside the application folder,
// creating the folder first. The result of the save is not used, so it never decides a test.
void Screenshot(QWidget& w, const QString& name)
{
    // Kept in build/test-artifacts for a reviewer; not part of the repository.
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../test-artifacts");
    QDir().mkpath(folder);
    w.grab().save(folder + "/" + name);
}

// On top of PackageFixture, holds the one workspace window plus the SQL and file helpers the tests
// share; every query runs on dm's UniConn connection.
class ProjectWorkspaceTest : public PackageFixture {
protected:
    // Pins the clock before anything of the test runs, so captions, default dates and export
    // stamps all see the same moment as the expected strings.
    ProjectWorkspaceTest() { SetCurrentDateTimeForTesting(kNow); }
    ~ProjectWorkspaceTest() override
    {
        // The window is destroyed while the clock is still pinned; the PackageFixture base goes
        // only after this body and the members.
        win.reset();
        SetCurrentDateTimeForTesting({});
    }

    TmainFrm& OpenWorkspace(ProgramFolder& folder)
    {
        // Only one workspace window exists at a time. The old one is destroyed before the next
        // folder opens, so a reference returned by an earlier call dangles after a second call, as
        // in the two-folder package test.
        win.reset();
        Open(folder);
        win = std::make_unique<TmainFrm>(*dm);
        // A fixed size keeps the grids' geometry the same from run to run, since several tests
        // click at header sections and cell rectangles computed from it.
        win->resize(1345, 700);
        // Shown, so that visibility checks, focus and mouse events behave as they do on screen.
        win->show();
        return *win;
    }
    // Reads the first column of the first row as an integer, which suits count(*) queries because
    // they always return one row. Parameters bind to the ? marks in order.
    qint64 Count(const QString& sql, const QVariantList& params = {})
    {
        TQuery q(&dm->UniConn);
        q.SetSQL(sql, params);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    QString Value(const QString& sql, const QVariantList& params = {})
    {
        TQuery q(&dm->UniConn);
        q.SetSQL(sql, params);
        q.Open();
        // No row gives an empty string, the same as an empty value. Callers therefore assert
        // non-emptiness wherever a row must exist.
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    }
    QString MakeFile(const QString& name, const QByteArray& content = "document body")
    {
        // Files are made in the fixture's out directory. The default body is compared byte for
        // byte later, to prove that an earlier file under a chosen name was left untouched.
        const QString path = out.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    // A catalog entry without children, chosen in the picker of the editor's SSML row.
    QString PickCatalogLeaf(TDlg_Proj& dlg)
    {
        // Opening the drop-down shows the shared catalog picker, which is then fetched by its
        // class name.
        dlg.DBVertGridEh_proj->OpenDropDown("SSML");
        auto* picker = static_cast<TDDFKyml*>(TDropDownForm::GetGlobalRef("TDDFKyml"));
        TMemTable& tree = dm->Sets.MemTblEh_catalog;
        int leaf = -1;
        // Takes the first row that has no children and does have a parent, so neither a branch nor
        // a root entry is picked.
        for (int r = 0; r < tree.RecordCount() && leaf < 0; ++r)
            if (tree.TreeChildRows(r).isEmpty() && tree.TreeParentRow(r) >= 0)
                leaf = r;
        picker->Tree()->SelectDataRow(leaf);
        // Read after the selection, from the catalog table's current record; this relies on
        // selecting a tree row moving that table to it.
        const QString code = tree.FieldByName("dm").AsString();
        // Accept writes the pick into the editor's record, as a clerk's OK in the picker would.
        picker->Accept();
        return code;
    }
    // Attaches a file to the checklist row `row` of a document panel.
    void AttachTo(TDocumentPanel& panel, int row, const QString& file)
    {
        // The checklist row becomes current first, because the add click acts on the current row.
        panel.FFileDataClient->SetRecNo(row);
        // The next file dialog returns this name without being shown.
        TFileDialog::QueueFileName(file);
        panel.DBGridEh1CellClick(TDocumentPanel::ColAdd);
    }
    int StoreFileCount()
    {
        int n = 0;
        // Counts every file below the attachment root, in all subfolders. Tests compare the count
        // before and after an action to see store files added or removed.
        for (QDirIterator it(GetAttachRootPath(), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++n;
        return n;
    }

    // The open workspace; OpenWorkspace replaces it and the destructor resets it.
    std::unique_ptr<TmainFrm> win;
};

TEST_F(ProjectWorkspaceTest, LayoutCaptionsYearColumnsAndActionEnabling)
{
    // The sample's year, not the clock, decides the name caption and the yearly budget columns
    // here.
    SampleOptions o = Sample("lxps", 7);
    o.year = "2021";
    ProgramFolder folder(o);
    TmainFrm& w = OpenWorkspace(folder);
    EXPECT_EQ(w.edt_ProjName->text(), "2021年度Corvessa科研计划项目申报表");
    EXPECT_TRUE(w.windowTitle().startsWith("Corvessa科研")) << w.windowTitle().toStdString();
    EXPECT_TRUE(w.windowTitle().endsWith("申报软件(V2021.05.08)"));
    EXPECT_FALSE(w.windowTitle().contains("评审"));
    EXPECT_FALSE(w.FbIsOpenProj);

    const auto cols = w.DBGridEh_projs->ExportColumns();
    // Layout of the 22 columns: name at 0, project start time at 6, total at 11, the five yearly
    // amounts at 12 to 16, and hidden columns at 20 and 21.
    ASSERT_EQ(cols.size(), 22);
    EXPECT_EQ(cols.at(0).caption, "项目名称");
    EXPECT_EQ(cols.at(6).caption, "研究起止时间|立项时间");
    EXPECT_EQ(cols.at(11).caption, "经费安排|总概算");
    // A worked case: with year 2021, column 12 is titled for 2021 and column 16 for 2025. A | in a
    // caption splits the group title from the column title.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cols.at(12 + i).caption, QString("经费安排|%1年度").arg(2021 + i));
    EXPECT_FALSE(cols.at(20).visible);
    EXPECT_EQ(cols.at(21).fieldName, "TYSHXYDM");
    EXPECT_FALSE(cols.at(21).visible);
    // The first yearly column sums its values in the footer.
    EXPECT_TRUE(cols.at(12).footerSum);

    QStringList toolbar;
    // Separators are recorded as |, so the expected list also checks how the toolbar is grouped.
    for (QAction* a : w.ActionToolBar1->actions())
        toolbar << (a->isSeparator() ? "|" : a->text());
    EXPECT_EQ(toolbar, QStringList({"新增承研单位(&Z)", "|", "申报立项(&Y)", "导出项目列表(&W)", "|", "制作上报数据(&X)", "接收上报数据(&V)"}));
    EXPECT_EQ(w.PageControl1->tabText(0), "科研目录");
    EXPECT_EQ(w.PageControl1->tabText(1), "第一承研单位");

    // Enabling is recomputed on request, so each check sees the state right after the selection
    // change just made.
    w.UpdateActionsNow();
    // New and view stay enabled without any ticks, while delete and package making need at least
    // one ticked row.
    EXPECT_TRUE(w.ActProj_New->isEnabled());
    EXPECT_TRUE(w.ActProj_View->isEnabled());
    EXPECT_FALSE(WindowAction(w, "ActProj_Del")->isEnabled()) << "nothing ticked";
    EXPECT_FALSE(WindowAction(w, "ActProj_Exp")->isEnabled());
    // Ticking a single row enables both delete and package making, and clearing the ticks disables
    // delete again.
    w.DBGridEh_projs->SetRowSelected(1, true);
    w.UpdateActionsNow();
    EXPECT_TRUE(WindowAction(w, "ActProj_Del")->isEnabled());
    EXPECT_TRUE(WindowAction(w, "ActProj_Exp")->isEnabled());
    TriggerAction(w, "ActClearSelected");
    w.UpdateActionsNow();
    EXPECT_FALSE(WindowAction(w, "ActProj_Del")->isEnabled());
    TriggerAction(w, "ActSelectAll");
    // Select all ticks as many rows as the projects table holds.
    EXPECT_EQ(w.DBGridEh_projs->SelectedCount(), dm->Sets.MemTblEh_projs.RecordCount());

    dm->Sets.MemTblEh_projs.SetRecNo(0);
    // The context-menu handler renames the view action after the current project, so record 0 is
    // made current first.
    w.PopupMenu_projsPopup();
    EXPECT_EQ(w.ActProj_View->text(), "查看 " + dm->Sets.MemTblEh_projs.FieldByName("XMMC").AsString());
    EXPECT_FALSE(w.GroupBox1->FieldText("mlmc").isEmpty()) << "the catalog panel shows the current entry";
    Screenshot(w, "project-workspace.png");
}

// The tests reach an action as the clerk does: one the window does not have, does
// not show or has disabled is not run, and the test fails.
TEST_F(ProjectWorkspaceTest, TriggerActionRunsOnlyWhatTheClerkCanClick)
{
    ProgramFolder folder(Sample("lxps", 7));
    static TmainFrm* window; // the failure checks reach no local variable
    window = &OpenWorkspace(folder);
    // Nothing is ticked here, so the package action is disabled and must be refused.
    ASSERT_EQ(window->DBGridEh_projs->SelectedCount(), 0);
    EXPECT_NONFATAL_FAILURE(TriggerAction(*window, "ActProj_Exp"), "is not enabled");
    EXPECT_NONFATAL_FAILURE(TriggerAction(*window, "ActNoSuchAction"), "has no action");
    // The action is hidden but still enabled, which isolates the visibility check from the
    // enabling check.
    window->ActProj_xls->setVisible(false);
    EXPECT_NONFATAL_FAILURE(TriggerAction(*window, "ActProj_xls"), "does not show");
    // None of the three refused calls ran anything: no message box appeared and no list was
    // written into the export folder.
    EXPECT_TRUE(TMessageBox::Shown().isEmpty()) << "nothing ran";
    EXPECT_TRUE(QDir(GetExpPath()).entryList(QDir::Files).isEmpty()) << "no list written";
}

TEST_F(ProjectWorkspaceTest, NewUnitAndProjectWithDocumentsThroughTheEditors)
{
    // A folder made without sample data has no units, so a new project is refused with a message
    // and no record is added.
    ProgramFolder folder("lxps");
    TmainFrm& w = OpenWorkspace(folder);

    TriggerAction(w, "ActProj_New");
    EXPECT_EQ(Texts(), QStringList{"请先新增承研单位"});
    EXPECT_EQ(dm->Sets.MemTblEh_projs.RecordCount(), 0);
    // The record of shown boxes is cleared, so the following Texts calls list only what the unit
    // and project steps show.
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);

    // Runs inside the unit editor that the next action opens, while that editor is modal.
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_jwdwxx&>(d);
        EXPECT_FALSE(w.PageControl1->isVisible()) << "the left pane hides while an editor is open";
        EXPECT_FALSE(dlg.bIsOpenProj);
        EXPECT_FALSE(dlg.DBVertGridEh_dwxx->RowVisible("tyshxydm"));
        EXPECT_TRUE(dlg.DBVertGridEh_dwxx->RowVisible("CWDM"));
        EXPECT_FALSE(dlg.DocumentGroup->isVisibleTo(&dlg)) << "no documents outside open-project mode";
        EXPECT_EQ(dlg.DBVertGridEh_dwxx->RowText("dwmc"), "") << "\"必填项\" is a grey hint, not a value";
        EXPECT_EQ(static_cast<QLineEdit*>(dlg.DBVertGridEh_dwxx->Editor("dwmc"))->placeholderText(), "必填项");
        // Only the name and the financial code are filled in; the name is the one looked up in
        // tjl_dw after the save.
        dlg.DBVertGridEh_dwxx->SetRowText("dwmc", "甲研究所");
        dlg.DBVertGridEh_dwxx->SetRowText("CWDM", "CW001");
        Screenshot(dlg, "unit-editor.png");
        // OK saves the unit and closes the editor, after which the left pane is visible again.
        dlg.OKBtnClick();
    });
    TriggerAction(w, "ActDw_new");
    EXPECT_TRUE(w.PageControl1->isVisible());
    EXPECT_EQ(Texts(), QStringList{"保存单位信息：甲研究所"});
    const QString dwid = Value("select DWID from tjl_dw where dwmc = '甲研究所'");
    ASSERT_FALSE(dwid.isEmpty());

    QString xmid, catalog;
    // Two dots and an upper-case extension: the stored extension is the last suffix as written,
    // checked as .PDF after the save.
    const QString report = MakeFile("立项报告.final.PDF");
    const QString other = MakeFile("补充材料.docx");
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_Proj&>(d);
        // While the editor is open, the new project is the current record of the projects table,
        // so its XMID can be read there.
        xmid = dm->Sets.MemTblEh_projs.FieldByName("XMID").AsString();
        // In a folder made without sample options, the five yearly amounts are labelled from the
        // pinned year on. The fifth label is four years after the first.
        EXPECT_EQ(dlg.DBVertGridEh_proj->Label("JFAP_1ND"), "2026年度");
        EXPECT_EQ(dlg.DBVertGridEh_proj->Label("JFAP_5ND"), "2030年度");
        EXPECT_EQ(dlg.DBVertGridEh_proj->Label("YJQZSJ_LXSJ"), "立项时间（填2026年6月）");
        EXPECT_EQ(dlg.DBVertGridEh_proj->RowText("XMMC"), "") << "\"必填项\" is a grey hint, not a value";
        EXPECT_EQ(static_cast<QLineEdit*>(dlg.DBVertGridEh_proj->Editor("XMMC"))->placeholderText(), "必填项");
        dlg.DBVertGridEh_proj->SetRowText("XMMC", "光纤传感研究");
        catalog = PickCatalogLeaf(dlg);
        // Picking a catalog entry copies its department and its project category into the record.
        EXPECT_EQ(dm->Sets.MemTblEh_projs.FieldByName("FGBM").AsString(), Value("select fgbm from sysgl_zjps_mljbxx where id=?", {catalog}));
        EXPECT_EQ(dm->Sets.MemTblEh_projs.FieldByName("XMLB").AsString(), Value("select xmlb from sysgl_zjps_mljbxx where id=?", {catalog}));
        EXPECT_FALSE(dm->Sets.MemTblEh_projs.FieldByName("YJQZSJ_LXSJ").AsString().isEmpty());

        TDocumentPanel& docs = *dlg.Documents;
        // The stage's checklist has three rows before any other document is added.
        ASSERT_EQ(docs.FFileDataClient->RecordCount(), 3) << "the stage's checklist";
        AttachTo(docs, 0, report);
        // The project has no saved id yet, so its first document is mapped to the placeholder id.
        EXPECT_EQ(Count("select count(*) from tjl_filesMapping where id=?", {TDlg_Proj::kPlaceholderId}), 1)
            << "a new project's documents wait under the placeholder";
        // Adds an other-document row at the end and gives it the second file, so the checklist
        // then has four rows.
        docs.spdBtnFileAddClick();
        AttachTo(docs, docs.FFileDataClient->RecordCount() - 1, other);
        EXPECT_EQ(docs.FFileDataClient->RecordCount(), 4);

        dlg.DBVertGridEh_proj->OpenDropDown("ZYCDDW");
        auto* units = static_cast<TDDFCddw*>(TDropDownForm::GetGlobalRef("TDDFCddw"));
        // The unit picker is told which project it links to.
        EXPECT_EQ(units->FcurXMID, xmid);
        units->SelectDwid(dwid);
        units->Accept();
        EXPECT_EQ(dm->Sets.MemTblEh_projs.FieldByName("ZYCDDW").AsString(), "甲研究所");
        // The mapping row is written when the pick is accepted, before the project's OK.
        EXPECT_EQ(Value("select dwid from tjl_xmMapping where xmid=?", {xmid}), dwid) << "the picker links at once";
        Screenshot(dlg, "project-editor.png");
        dlg.OKBtnClick();
    });
    TriggerAction(w, "ActProj_New");
    // The expected boxes, in order: one for the unit save, one for each attached document, and one
    // for the project save.
    EXPECT_EQ(Texts(), QStringList({"保存单位信息：甲研究所", "立项报告已导入！", "其他文档已导入！", "数据已保存"}));
    EXPECT_EQ(TMessageBox::Shown().last().icon, TMessageBox::Icon::Information) << "\"数据已保存\" is good news";
    EXPECT_EQ(Value("select XMMC from tjl_xm where XMID=?", {xmid}), "光纤传感研究");
    EXPECT_EQ(Value("select MLCCDM from tjl_xm where XMID=?", {xmid}), Value("select mlccdm from sysgl_zjps_mljbxx where id=?", {catalog}));
    // Outside open-project mode, TYSHXYDM holds the unit's CWDM value that was typed in the unit
    // editor.
    EXPECT_EQ(Value("select TYSHXYDM from tjl_xm where XMID=?", {xmid}), "CW001") << "the unit's financial code outside open-project mode";
    // On save, the two placeholder mappings move to the new XMID, and the store then holds exactly
    // the two files.
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where id=?", {xmid}), 2) << "documents moved to the project on save";
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where id=?", {TDlg_Proj::kPlaceholderId}), 0);
    EXPECT_EQ(Value("select fext from tjl_files f join tjl_filesMapping m on f.FileID=m.FileID where m.id=? and m.ftype='01'", {xmid}), ".PDF");
    EXPECT_EQ(StoreFileCount(), 2);
    EXPECT_EQ(dm->Sets.MemTblEh_projs.RecordCount(), 1);
}

TEST_F(ProjectWorkspaceTest, CancelledNewProjectLeavesNothingAndEmptyNameIsRefused)
{
    // The folder fingerprint, the store count and the row count are taken first; each must come
    // back unchanged after the cancels that follow.
    ProgramFolder folder(Sample("lxps", 11));
    TmainFrm& w = OpenWorkspace(folder);
    const QString before = folder.Fingerprint();
    const int storeBefore = StoreFileCount();
    const int rows = dm->Sets.MemTblEh_projs.RecordCount();

    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_Proj&>(d);
        // The document is stored at once, before any save, as the store count checked right after
        // shows.
        AttachTo(*dlg.Documents, 1, MakeFile("预算.xlsx"));
        EXPECT_EQ(StoreFileCount(), storeBefore + 1);
        // Cancel takes the stored document back out, so the store count, the row count and the
        // folder fingerprint all return to their earlier values.
        dlg.CancelBtnClick();
    });
    TriggerAction(w, "ActProj_New");
    EXPECT_EQ(dm->Sets.MemTblEh_projs.RecordCount(), rows);
    EXPECT_EQ(StoreFileCount(), storeBefore);
    EXPECT_EQ(folder.Fingerprint(), before) << "nothing is left under the placeholder";

    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_Proj&>(d);
        const QString xmid = dm->Sets.MemTblEh_projs.FieldByName("XMID").AsString();
        // A name of blanks only counts as empty, and the refusal text ends with the project's
        // XMID.
        dlg.DBVertGridEh_proj->SetRowText("XMMC", "   ");
        dlg.OKBtnClick();
        EXPECT_TRUE(dlg.isVisible()) << "the editor stays open";
        EXPECT_EQ(Texts(), QStringList{"必须填写项目名称！" + xmid});
        // Closing with the close box asks about saving; Cancel returns to the editor
        // with the edits, No reverts.
        TMessageBox::QueueAnswer(QMessageBox::Cancel);
        dlg.close();
        EXPECT_TRUE(dlg.isVisible()) << "Cancel keeps the editor open";
        // The save question offers Yes, No and Cancel.
        EXPECT_EQ(TMessageBox::Shown().last().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(dlg.DBVertGridEh_proj->RowText("XMMC"), "   ") << "with the edits as they were";
        // A date that is no date is refused aloud, and the stored one comes back.
        const QString lxsj = dlg.DBVertGridEh_proj->RowText("YJQZSJ_LXSJ");
        // A day that the month does not have. The refusal is shown in a box and the field returns
        // to its stored value.
        dlg.DBVertGridEh_proj->SetRowText("YJQZSJ_LXSJ", "2026-02-30");
        EXPECT_EQ(Texts().last(), "“2026-02-30”不是有效的日期，请按“年-月-日”输入，例如 2026-06-01。");
        EXPECT_EQ(dlg.DBVertGridEh_proj->RowText("YJQZSJ_LXSJ"), lxsj);
        // Amounts show two decimals, like the totals.
        dlg.DBVertGridEh_proj->SetRowText("JFAP_1ND", "23.5");
        dlg.DBVertGridEh_proj->Refresh();
        EXPECT_EQ(dlg.DBVertGridEh_proj->RowText("JFAP_1ND"), "23.50");
        // reject also asks about the typed changes; answering No drops them, and the editor closes
        // with nothing saved.
        TMessageBox::QueueAnswer(QMessageBox::No);
        dlg.reject();
    });
    TriggerAction(w, "ActProj_New");
    // The last box is the save question raised by the reject, not the earlier date message.
    EXPECT_EQ(TMessageBox::Shown().last().text, "是否保存修改？");
    EXPECT_EQ(dm->Sets.MemTblEh_projs.RecordCount(), rows);
    EXPECT_EQ(folder.Fingerprint(), before);
}

TEST_F(ProjectWorkspaceTest, HintsAreNoValuesAndClosingAsksAboutTypedChanges)
{
    ProgramFolder folder(Sample("lxps", 14));
    TmainFrm& w = OpenWorkspace(folder);
    TMemTable& projs = dm->Sets.MemTblEh_projs;
    const int rows = projs.RecordCount();
    const QString before = folder.Fingerprint();
    // The name editor is looked up again in each editor, because every action opens a new dialog.
    const auto nameEditor = [](TDlg_Proj& dlg) { return static_cast<QLineEdit*>(dlg.DBVertGridEh_proj->Editor("XMMC")); };

    // 确定 at once: the grey hints are no values, the name check refuses the empty name.
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_Proj&>(d);
        const QString xmid = projs.FieldByName("XMID").AsString();
        // The summary field shows its limit only as a grey placeholder, while its text stays
        // empty.
        auto* brief = static_cast<QLineEdit*>(dlg.DBVertGridEh_proj->Editor("XMJJJNDJDYQ"));
        EXPECT_EQ(brief->text(), "");
        EXPECT_EQ(brief->placeholderText(), "（不超过200字）");
        // The panel's note, which says documents are stored at once, is a label found by its
        // object name.
        auto* note = dlg.Documents->findChild<QLabel*>("lblStoredNote");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible()) << "the editor says that documents are stored at once";
        EXPECT_EQ(note->text(), TDocumentPanel::kStoredAtOnceNote);
        // A real mouse click on OK, so the button's own signal path is exercised and not only the
        // slot.
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(Texts(), QStringList{"必须填写项目名称！" + xmid});
        // Nothing typed: Esc closes without a question.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
    });
    TriggerAction(w, "ActProj_New");
    // Only the refusal was shown, because Esc on an untouched editor asks nothing.
    EXPECT_EQ(Texts().size(), 1) << "no question without a typed change";
    EXPECT_EQ(projs.RecordCount(), rows);
    EXPECT_EQ(folder.Fingerprint(), before);

    // Typed changes: Esc asks; Cancel keeps the editor and the text; No at "关闭" drops them.
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_Proj&>(d);
        // Typing through key events marks the record as changed, which Esc and Cancel then ask
        // about.
        QTest::keyClicks(nameEditor(dlg), "Fiber");
        TMessageBox::QueueAnswer(QMessageBox::Cancel);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(TMessageBox::Shown().last().text, "是否保存修改？");
        EXPECT_EQ(TMessageBox::Shown().last().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(nameEditor(dlg)->text(), "Fiber");
        TMessageBox::QueueAnswer(QMessageBox::No);
        // No at the question raised by the Cancel button closes without saving, so the rows and
        // the fingerprint stay as they were.
        QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
    });
    TriggerAction(w, "ActProj_New");
    EXPECT_EQ(TMessageBox::Shown().last().text, "是否保存修改？");
    EXPECT_EQ(projs.RecordCount(), rows);
    EXPECT_EQ(folder.Fingerprint(), before);

    // Yes saves what was typed; the summary's hint is never stored.
    QString xmid;
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_Proj&>(d);
        xmid = projs.FieldByName("XMID").AsString();
        // Yes at the closing question saves the typed name the same way OK does, ending with the
        // save notice.
        QTest::keyClicks(nameEditor(dlg), "Fiber sensing");
        TMessageBox::QueueAnswer(QMessageBox::Yes);
        QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
    });
    TriggerAction(w, "ActProj_New");
    EXPECT_EQ(Texts().last(), "数据已保存");
    EXPECT_EQ(Value("select XMMC from tjl_xm where XMID=?", {xmid}), "Fiber sensing");
    // The summary's placeholder never reaches the database: the stored value is null or empty.
    EXPECT_EQ(Value("select coalesce(XMJJJNDJDYQ, '') from tjl_xm where XMID=?", {xmid}), "");

    // A new unit: the hint is no name either.
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_jwdwxx&>(d);
        // The new unit is the current record of the unit table while its editor is open.
        const QString dwid = dm->Sets.MemTblEh_jwdw.FieldByName("DWID").AsString();
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        EXPECT_EQ(Texts().last(), "必须填写单位名称！" + dwid);
        QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    });
    TriggerAction(w, "ActDw_new");
    // After the refusal and the cancel, the name hint was not stored as a unit name.
    EXPECT_EQ(Count("select count(*) from tjl_dw where dwmc = '必填项'"), 0);
}

TEST_F(ProjectWorkspaceTest, BudgetQuestionOnSave)
{
    ProgramFolder folder(Sample("lxps", 12));
    TmainFrm& w = OpenWorkspace(folder);
    TMemTable& projs = dm->Sets.MemTblEh_projs;
    projs.SetRecNo(0);
    const QString xmid = projs.FieldByName("XMID").AsString();
    const QString ssml = projs.FieldByName("SSML").AsString();
    // The project's catalog entry gets a budget of 10, which the sum of the yearly amounts is
    // compared against on save.
    dm->UniConn.Exec("update sysgl_zjps_mljbxx set MLJF = 10 where id = ?", {ssml});

    // One save attempt: two yearly amounts, the answers queued for any questions, and whether the
    // amounts must end up stored.
    struct Case {
        double y1, y2;
        QList<QMessageBox::StandardButton> answers;
        bool saved;
    };
    // 8 + 3 = 11 exceeds 10 and asks, refused once and accepted once. 6 + 4 = 10 only equals the
    // budget and saves without asking.
    for (const Case& c :
         {Case{8, 3, {QMessageBox::No}, false}, Case{8, 3, {QMessageBox::Yes}, true}, Case{6, 4, {}, true} /* equal to the budget: no question */}) {
        TMessageBox::Reset();
        TMessageBox::SetScripted(true);
        TModal::Queue([&](QDialog& d) {
            auto& dlg = static_cast<TDlg_Proj&>(d);
            dlg.DBVertGridEh_proj->SetRowText("JFAP_1ND", QString::number(c.y1));
            dlg.DBVertGridEh_proj->SetRowText("JFAP_2ND", QString::number(c.y2));
            for (const char* f : {"JFAP_3ND", "JFAP_4ND", "JFAP_5ND"})
                dlg.DBVertGridEh_proj->SetRowText(f, "0");
            for (auto a : c.answers)
                TMessageBox::QueueAnswer(a);
            dlg.OKBtnClick();
            // A refused budget question leaves the editor open, while an accepted or absent one
            // closes it.
            EXPECT_EQ(dlg.isVisible(), !c.saved);
            if (dlg.isVisible()) {
                TMessageBox::QueueAnswer(QMessageBox::No); // "关闭" asks about the typed amounts; No drops them
                dlg.CancelBtnClick();
            }
        });
        // Read before the action runs, since the queued handler runs inside TriggerAction. This is
        // the amount a refused save must leave in place.
        const double stored = Value("select coalesce(JFAP_1ND,0) from tjl_xm where XMID=?", {xmid}).toDouble();
        TriggerAction(w, "ActProj_View");
        const bool asked = !c.answers.isEmpty();
        // No case here expects an empty record, because each case either asks or saves.
        ASSERT_EQ(TMessageBox::Shown().isEmpty(), !asked && !c.saved);
        if (asked) {
            EXPECT_EQ(TMessageBox::Shown().at(0).text, "项目总概算已大于目录经费，仍要保存吗？");
            // The question defaults to No, so pressing Enter does not save over the budget.
            EXPECT_EQ(TMessageBox::Shown().at(0).defaultButton, QMessageBox::No);
        }
        if (c.saved) {
            EXPECT_EQ(TMessageBox::Shown().last().text, "数据已保存");
        }
        EXPECT_DOUBLE_EQ(Value("select coalesce(JFAP_1ND,0) from tjl_xm where XMID=?", {xmid}).toDouble(), c.saved ? c.y1 : stored);
        if (c.saved) {
            // The total is stored as the sum of the years, e.g. 8 + 3 = 11 in the accepted case.
            EXPECT_DOUBLE_EQ(Value("select JFAP_ZGS from tjl_xm where XMID=?", {xmid}).toDouble(), c.y1 + c.y2) << "the total is stored";
        }
        // Puts the cursor back on the project, so the next round's view action opens the same
        // project again.
        projs.Locate("XMID", xmid);
    }
}

TEST_F(ProjectWorkspaceTest, UnitEditorInOpenProjectModeNeedsTheCreditCode)
{
    SampleOptions o = Sample("lxps", 13);
    // Open-project mode changes the unit editor's rows and documents, and it adds the credit code
    // to the list export.
    o.openProjects = true;
    ProgramFolder folder(o);
    TmainFrm& w = OpenWorkspace(folder);
    EXPECT_TRUE(w.FbIsOpenProj);
    const qint64 units = Count("select count(*) from tjl_dw");
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_jwdwxx&>(d);
        EXPECT_TRUE(dlg.bIsOpenProj);
        for (const char* hidden : {"CWDM", "dwjb", "dwlx", "dwls", "gydw"})
            EXPECT_FALSE(dlg.DBVertGridEh_dwxx->RowVisible(hidden)) << hidden;
        EXPECT_TRUE(dlg.DBVertGridEh_dwxx->RowVisible("tyshxydm"));
        EXPECT_TRUE(dlg.DocumentGroup->isVisibleTo(&dlg));
        // Four rows, one per unit document type; the panel is shown only in this mode.
        EXPECT_EQ(dlg.Documents->FFileDataClient->RecordCount(), 4) << "every unit document type";
        AttachTo(*dlg.Documents, 0, MakeFile("资质.pdf"));
        dlg.DBVertGridEh_dwxx->SetRowText("dwmc", "乙公司");
        // The save is refused for the missing credit code. The document attached just before is
        // already stored, so its import notice comes first.
        dlg.OKBtnClick();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(Texts(), QStringList({"承研单位资质调查表已导入！", "开放项目必须填写单位统一社会信用代码！"}))
            << "a refused save says only why, no save notice before it";
        EXPECT_EQ(Count("select count(*) from tjl_dw"), units) << "nothing posted";
        // A code that fails the check raises a question about keeping it, and the Yes queued here
        // keeps it.
        dlg.DBVertGridEh_dwxx->SetRowText("tyshxydm", "91110000MA01ABCDEF");
        TMessageBox::QueueAnswer(QMessageBox::Yes); // the code fails its check: kept as typed
        dlg.OKBtnClick();
    });
    TriggerAction(w, "ActDw_new");
    EXPECT_EQ(Texts().last(), "保存单位信息：乙公司");
    EXPECT_EQ(TMessageBox::Shown().last().icon, TMessageBox::Icon::Information) << "a saved unit is good news";
    // Exactly one unit is added, with the code as typed and one ftype 02 document mapped to its
    // DWID.
    EXPECT_EQ(Count("select count(*) from tjl_dw"), units + 1);
    const QString dwid = Value("select DWID from tjl_dw where dwmc='乙公司'");
    EXPECT_EQ(Value("select tyshxydm from tjl_dw where DWID=?", {dwid}), "91110000MA01ABCDEF");
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where id=? and ftype='02'", {dwid}), 1);

    // A new unit refused by the credit-code check and then cancelled keeps no documents.
    const QString before = folder.Fingerprint();
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    // Attach, a refused OK, then Cancel: the document stored on attaching is removed again.
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_jwdwxx&>(d);
        AttachTo(*dlg.Documents, 1, MakeFile("认证.pdf"));
        dlg.OKBtnClick();
        dlg.CancelBtnClick();
    });
    TriggerAction(w, "ActDw_new");
    EXPECT_EQ(folder.Fingerprint(), before);

    // In open-project mode the list carries the credit code column.
    TriggerAction(w, "ActProj_xls");
    TXlsReadBack x(GetExpPath() + "科研项目表-2026-12-12[10：30].xls");
    EXPECT_EQ(x.Cols(), 22);
    // Row 2 holds the column titles, and the credit code is the 22nd and last column.
    EXPECT_EQ(x.Text(2, 22), "统一社会信用代码");
}

TEST_F(ProjectWorkspaceTest, DeleteSelectedProjectsAndUnits)
{
    ProgramFolder folder(Sample("lxps", 14));
    TmainFrm& w = OpenWorkspace(folder);
    TMemTable& projs = dm->Sets.MemTblEh_projs;
    // Rows 0 and 2 are deleted and row 1 is kept, so a delete that took the wrong rows shows up in
    // either count.
    const QString a = projs.Value(0, "XMID").toString(), b = projs.Value(2, "XMID").toString(), keep = projs.Value(1, "XMID").toString();
    const qint64 keepDocs = Count("select count(*) from tjl_filesMapping where id=?", {keep});
    // The deleted projects must own documents, otherwise the store checks that follow would prove
    // nothing.
    ASSERT_GT(Count("select count(*) from tjl_filesMapping where id in (?, ?)", {a, b}), 0);
    w.DBGridEh_projs->SetRowSelected(0, true);
    w.DBGridEh_projs->SetRowSelected(2, true);

    // No at the question deletes nothing. The question's text counts the ticked rows, and its
    // default is No.
    TMessageBox::QueueAnswer(QMessageBox::No);
    TriggerAction(w, "ActProj_Del");
    EXPECT_EQ(Count("select count(*) from tjl_xm where XMID in (?, ?)", {a, b}), 2);
    EXPECT_EQ(TMessageBox::Shown().at(0).text, "是否删除选中的 2 个项目？");
    EXPECT_EQ(TMessageBox::Shown().at(0).defaultButton, QMessageBox::No);

    const int storeBefore = StoreFileCount();
    const qint64 docs = Count("select count(*) from tjl_filesMapping where id in (?, ?)", {a, b});
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActProj_Del");
    EXPECT_EQ(TMessageBox::Shown().last().text, "已删除 2 个项目！");
    EXPECT_EQ(TMessageBox::Shown().last().icon, TMessageBox::Icon::Information);
    EXPECT_EQ(Count("select count(*) from tjl_xm where XMID in (?, ?)", {a, b}), 0);
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where id in (?, ?)", {a, b}), 0);
    // Each removed mapping takes one store file with it; for example, 5 mappings out of 20 store
    // files leave 15.
    EXPECT_EQ(StoreFileCount(), storeBefore - docs);
    // The kept project's documents are untouched.
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where id=?", {keep}), keepDocs);
    EXPECT_EQ(projs.RecordCount(), 2);

    TMemTable& units = dm->Sets.MemTblEh_jwdw;
    units.SetRecNo(0);
    const QString dwid = units.FieldByName("DWID").AsString();
    const QString dwmc = units.FieldByName("dwmc").AsString();
    // Deleting a unit asks with its name, then removes the unit together with its document
    // mappings.
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActDw_del");
    EXPECT_EQ(TMessageBox::Shown().last().text, "是否删除 " + dwmc + "？");
    EXPECT_EQ(Count("select count(*) from tjl_dw where DWID=?", {dwid}), 0);
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where id=?", {dwid}), 0);
}

TEST_F(ProjectWorkspaceTest, CatalogAndUnitFilters)
{
    ProgramFolder folder(Sample("lxps", 15));
    TmainFrm& w = OpenWorkspace(folder);
    TMemTable& projs = dm->Sets.MemTblEh_projs;
    const int all = projs.RecordCount();
    projs.SetRecNo(0);
    const QString ssml = projs.FieldByName("SSML").AsString();
    const QString unit = projs.FieldByName("ZYCDDW").AsString();

    // A top-level entry filters to every project below it.
    TMemTable& tree = dm->Sets.MemTblEh_catalog;
    // Walks up from the project's catalog entry to the root of its tree.
    const int leaf = tree.RowOfKey(ssml);
    int top = leaf;
    while (tree.TreeParentRow(top) >= 0)
        top = tree.TreeParentRow(top);
    tree.SetRecNo(top);
    w.DBGridEh_catalogDblClick();
    // A branch filters by hierarchy-code prefix, matching every project whose mlccdm starts with
    // the root's code; prefix 01 would match 0101 and 0102.
    const QString prefix = Value("select mlccdm from sysgl_zjps_mljbxx where id=?", {tree.FieldByName("dm").AsString()});
    EXPECT_EQ(projs.RecordCount(), Count("select count(*) from tjl_xm where mlccdm like ?", {prefix + "%"}));
    EXPECT_GT(projs.RecordCount(), 0);
    tree.SetRecNo(leaf);
    w.DBGridEh_catalogDblClick();
    // A leaf filters by an equal SSML.
    EXPECT_EQ(projs.RecordCount(), Count("select count(*) from tjl_xm where SSML=?", {ssml}));

    // Show-all drops any filter and brings back the full count.
    TriggerAction(w, "ActDw_ShowAllProjs");
    EXPECT_EQ(projs.RecordCount(), all);
    TMemTable& units = dm->Sets.MemTblEh_jwdw;
    units.Locate("dwmc", unit);
    w.DBGridEh_dwDblClick();
    // The unit filter matches names that begin with the unit's name, by LIKE with a trailing %.
    EXPECT_EQ(projs.RecordCount(), Count("select count(*) from tjl_xm where ZYCDDW like ?", {unit + "%"}));
    units.Edit();
    // An empty name would match everything as a prefix; the double-click instead leaves the
    // current filter as it is.
    units.SetFieldValue("dwmc", "");
    units.Post();
    const int shown = projs.RecordCount();
    w.DBGridEh_dwDblClick();
    EXPECT_EQ(projs.RecordCount(), shown) << "an empty unit name leaves the list";
}

// Enter on a row of the catalog tree or the unit list filters the projects as a
// double-click on it does; on a project it opens the project.
TEST_F(ProjectWorkspaceTest, EnterOnARowDoesWhatADoubleClickDoes)
{
    ProgramFolder folder(Sample("lxps", 17));
    TmainFrm& w = OpenWorkspace(folder);
    TMemTable& projs = dm->Sets.MemTblEh_projs;
    const int all = projs.RecordCount();
    projs.SetRecNo(0);
    TMemTable& tree = dm->Sets.MemTblEh_catalog;
    TMemTable& units = dm->Sets.MemTblEh_jwdw;
    const int leaf = tree.RowOfKey(projs.FieldByName("SSML").AsString());
    ASSERT_TRUE(units.Locate("dwmc", projs.FieldByName("ZYCDDW").AsString()));
    const int unit = units.RecNo();
    // One list under test: a name for the trace, its item view, and how to make the wanted row
    // current.
    struct List {
        const char* name;
        QAbstractItemView* view;
        std::function<void()> choose;
    };
    for (const List& l : {List{"catalog tree", w.DBGridEh_catalog, [&] { tree.SetRecNo(leaf); }},
                          List{"unit list", w.DBGridEh_dw->View(), [&] { units.SetRecNo(unit); }}}) {
        SCOPED_TRACE(l.name);
        // Makes the row current, scrolls it into view and returns its centre in viewport
        // coordinates, which is what a mouse click needs.
        const auto rowCentre = [&] {
            l.choose();
            l.view->scrollTo(l.view->currentIndex());
            return l.view->visualRect(l.view->currentIndex()).center();
        };
        TriggerAction(w, "ActDw_ShowAllProjs");
        const QPoint centre = rowCentre();
        // QTest's double-click sends only the double-click event, so the click before it is sent
        // separately.
        QTest::mouseClick(l.view->viewport(), Qt::LeftButton, {}, centre); // a double-click's first press
        QTest::mouseDClick(l.view->viewport(), Qt::LeftButton, {}, centre);
        const int filtered = projs.RecordCount();
        EXPECT_LT(filtered, all) << "the double-click filters";
        TriggerAction(w, "ActDw_ShowAllProjs");
        // The single click makes the row current before Enter is typed, and the view then gets the
        // focus.
        QTest::mouseClick(l.view->viewport(), Qt::LeftButton, {}, rowCentre());
        l.view->setFocus();
        QTest::keyClick(l.view, Qt::Key_Return);
        EXPECT_EQ(projs.RecordCount(), filtered) << "Enter filters as the double-click does";
    }
    TriggerAction(w, "ActDw_ShowAllProjs");
    // Closes at once the project editor that Enter opens; the pending count of 0 afterwards shows
    // that it ran.
    TModal::Queue([](QDialog& d) { static_cast<TDlg_Proj&>(d).CancelBtnClick(); });
    w.DBGridEh_projs->View()->setFocus();
    QTest::keyClick(w.DBGridEh_projs->View(), Qt::Key_Return);
    EXPECT_EQ(TModal::Pending(), 0) << "Enter opened the project";
}

// A picker opened and cancelled changes nothing: the editor closes without asking.
TEST_F(ProjectWorkspaceTest, ACancelledPickChangesNothing)
{
    ProgramFolder folder(Sample("lxps", 18));
    TmainFrm& w = OpenWorkspace(folder);
    for (const char* field : {"SSML", "ZYCDDW"}) {
        SCOPED_TRACE(field);
        // The number of boxes shown so far; the cancelled pick must add none.
        const int asked = int(TMessageBox::Shown().size());
        TModal::Queue([field](QDialog& d) {
            // The editor row's line edit is found by its object name, which is editor_ followed by
            // the field.
            auto* edit = d.findChild<QLineEdit*>(QString("editor_%1").arg(field));
            ASSERT_TRUE(edit);
            QToolButton* open = nullptr;
            // The picker button is the tool button inside the line edit whose default action is
            // named editButton.
            for (QToolButton* b : edit->findChildren<QToolButton*>())
                if (b->defaultAction() && b->defaultAction()->objectName() == "editButton")
                    open = b;
            ASSERT_TRUE(open);
            QTest::mouseClick(open, Qt::LeftButton);
            // SSML opens the catalog picker and ZYCDDW opens the unit picker.
            auto* form = TDropDownForm::GetGlobalRef(field == QString("SSML") ? "TDDFKyml" : "TDDFCddw");
            ASSERT_TRUE(form->IsOpen());
            QTest::mouseClick(form->CancelButton(), Qt::LeftButton);
            EXPECT_FALSE(form->IsOpen());
            QTest::mouseClick(static_cast<TDlg_Proj&>(d).CancelBtn, Qt::LeftButton);
            EXPECT_FALSE(d.isVisible()) << "closed without a question";
        });
        TriggerAction(w, "ActProj_New");
        EXPECT_EQ(int(TMessageBox::Shown().size()), asked) << "nothing to save";
    }
}

TEST_F(ProjectWorkspaceTest, OwnCheckFindings)
{
    ProgramFolder folder(Sample("lxps", 16));
    TmainFrm& w = OpenWorkspace(folder);
    TMemTable& projs = dm->Sets.MemTblEh_projs;
    // VerifyDB returns the path of the report file, or an empty string when it finds nothing.
    EXPECT_EQ(w.VerifyDB(), "") << "nothing selected, nothing found in a sound sample";

    const QString xmid = projs.Value(0, "XMID").toString();
    const QString xmmc = projs.Value(0, "XMMC").toString();
    const QString unit = projs.Value(0, "ZYCDDW").toString();
    w.DBGridEh_projs->SetRowSelected(0, true);
    // A checklist type held twice, no main unit link, two units of one name.
    const QString fileId = Value("select FileID from tjl_filesMapping where id=? and ftype='01'", {xmid});
    ASSERT_FALSE(fileId.isEmpty());
    dm->UniConn.Exec("insert into tjl_filesMapping (ID, FileID, ftype) values (?, ?, '0102')", {xmid, fileId});
    dm->UniConn.Exec("delete from tjl_xmMapping where xmid=?", {xmid});
    dm->UniConn.Exec("update tjl_dw set dwmc=(select dwmc from tjl_dw order by dwmc limit 1)");
    const QString report = w.VerifyDB();
    ASSERT_FALSE(report.isEmpty());
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("[存在相同的单位名称]：")) << text.toStdString();
    // Report lines end with CR LF and name the project and its first unit.
    EXPECT_TRUE(text.contains("[附件数量不足]，项目名称：" + xmmc + "；第一承研单位：" + unit + "\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[主要承研单位设置错误]，项目名称：" + xmmc + "；\r\n"));
    EXPECT_FALSE(text.contains("[无附件]"));
    // The report's file name starts with a fixed prefix followed by the pinned stamp.
    EXPECT_TRUE(QFileInfo(report).fileName().startsWith("数据问题2026-12-12[10：30]"));

    // Before a package the report is offered and the package is not made.
    TMessageBox::QueueAnswer(QMessageBox::No);
    w.UpdateActionsNow();
    TriggerAction(w, "ActProj_Exp");
    EXPECT_EQ(Texts(), QStringList{"数据完整性存在问题，是否立即查看？"});
    EXPECT_TRUE(TFileDialog::Shown().isEmpty());
}

TEST_F(ProjectWorkspaceTest, DataCheckWarnsOfWrongCreditCodesAndAPackageIsStillMade)
{
    ProgramFolder folder(Sample("lxps", 21));
    // The sample leaves some projects short of documents; without them it is sound.
    folder.Exec("delete from tjl_xm where XMID not in (select ID from tjl_filesMapping where ftype in "
                "(select wdid from sysgl_gcgl_jdwdzjb) group by ID having count(*) >= 3)");
    // The first unit by rowid gets a credit code whose check digit does not match. Earlier,
    // projects with fewer than three mapped checklist documents were removed, leaving this the
    // only finding.
    folder.Exec("update tjl_dw set tyshxydm = '91350100M000100Y44' where rowid = (select min(rowid) from tjl_dw)");
    TmainFrm& w = OpenWorkspace(folder);
    const QString unit = Value("select dwmc from tjl_dw order by rowid limit 1");

    // No declines viewing the report; the question itself gives the warning count.
    TMessageBox::QueueAnswer(QMessageBox::No);
    TriggerAction(w, "ActVerifyDB");
    EXPECT_EQ(Texts(), QStringList{"数据校验完毕，有 1 条警告：身份证号或统一社会信用代码未通过校验，可能有输入错误。\n"
                                   "警告不影响制作上报数据。是否立即查看？"});
    EXPECT_EQ(folder.DataCheckReports(),
              QStringList{"[警告：统一社会信用代码校验位不符]，单位名称：" + unit + "；统一社会信用代码：91350100M000100Y44\r\n"});

    // A warning stops nothing: the package is made with the code as it is.
    TMessageBox::Reset();
    // A warning does not block: with all rows ticked, the package is written with the code
    // unchanged.
    TriggerAction(w, "ActSelectAll");
    const QString zip = out.filePath("上报数据.zip");
    TFileDialog::QueueFileName(zip);
    TriggerAction(w, "ActProj_Exp");
    EXPECT_EQ(Texts(), QStringList{"上报数据制作完毕！"});
    // IdsIn reads the package's database, where one unit row carries the code.
    EXPECT_EQ(IdsIn(PackageDb(zip), "select count(*) from tjl_dw where tyshxydm = '91350100M000100Y44'"), QStringList{"1"});
}

TEST_F(ProjectWorkspaceTest, MakingAPackageCanBeCancelledAndLeavesNothing)
{
    ProgramFolder sender(Sample("lxps", 19));
    TmainFrm& w = OpenWorkspace(sender);
    for (int r = 0; r < 3; ++r)
        w.DBGridEh_projs->SetRowSelected(r, true);
    // An earlier package under the chosen name stays as it was.
    const QString zip = MakeFile("上报数据.zip");
    // The files in the out folder before the attempt, which must be exactly the same afterwards.
    const QStringList before = QDir(out.path()).entryList(QDir::Files);
    TFileDialog::QueueFileName(zip);
    {
        // The canceller lives only around the action, so later steps run without it.
        const TProgressCanceller cancel(w);
        TriggerAction(w, "ActProj_Exp");
    }
    EXPECT_EQ(Texts(), QStringList{"已取消制作上报数据，没有写出任何文件。"});
    EXPECT_EQ(TMessageBox::Shown().last().icon, TMessageBox::Icon::Information);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), before) << "no package, no part of one";
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The earlier file under the chosen name still has its original body.
    EXPECT_EQ(f.readAll(), QByteArray("document body"));
    EXPECT_EQ(w.DBGridEh_projs->SelectedCount(), 3) << "the selection stays for another try";
    EXPECT_TRUE(dm->Sets.MemTblEh_projs.Active());
}

TEST_F(ProjectWorkspaceTest, PackageMadeInOneFolderIsReceivedInAnother)
{
    ProgramFolder sender(Sample("lxps", 17));
    TmainFrm& w = OpenWorkspace(sender);
    TMemTable& projs = dm->Sets.MemTblEh_projs;
    // Row 3 is not ticked, so it must not arrive at the receiver.
    const QString left = projs.Value(3, "XMID").toString();
    for (int r = 0; r < 3; ++r)
        w.DBGridEh_projs->SetRowSelected(r, true);
    QStringList sent;
    for (int r = 0; r < 3; ++r)
        sent << projs.Value(r, "XMID").toString();
    const QString zip = out.filePath("上报数据.zip");
    TFileDialog::QueueFileName(zip);
    TriggerAction(w, "ActProj_Exp");
    EXPECT_EQ(Texts(), QStringList{"上报数据制作完毕！"});
    ASSERT_TRUE(QFile::exists(zip));
    EXPECT_EQ(TFileDialog::Shown().at(0).title, "制作上报数据...");
    // The filter is written as description|pattern pairs: zip packages and .xmData files.
    EXPECT_EQ(TFileDialog::Shown().at(0).filter, "上报数据(zip)|*.zip|上报数据|*.xmData");
    EXPECT_EQ(w.DBGridEh_projs->SelectedCount(), 3) << "the selection stays";
    EXPECT_TRUE(projs.Active());
    // Counted in the sender's database, before the receiver's folder is opened.
    const qint64 docsSent = Count("select count(*) from tjl_filesMapping where id in (?, ?, ?)", {sent[0], sent[1], sent[2]});

    // The receiving office: another program folder, the same stage.
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    TFileDialog::Reset();
    // A second folder of the same stage receives the package. Opening it destroys the sender's
    // window, so w is not used after this.
    ProgramFolder receiver(Sample("lxps", 18));
    TmainFrm& r = OpenWorkspace(receiver);
    const int before = dm->Sets.MemTblEh_projs.RecordCount();
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_ImpProjs&>(d);
        EXPECT_EQ(dlg.FsDataType, ERecordKind::Projects);
        TFileDialog::QueueFileName(zip);
        dlg.bnFileClick();
        // The loaded package holds only the three ticked projects.
        ASSERT_EQ(dlg.Qry_imp.RecordCount(), 3) << "only the selected projects travel";
        dlg.N1Click();
        dlg.OKBtnClick();
    });
    TriggerAction(r, "ActProj_Imp");
    EXPECT_EQ(Texts().last(), "数据已导入！");
    EXPECT_EQ(dm->Sets.MemTblEh_projs.RecordCount(), before + 3);
    EXPECT_EQ(Count("select count(*) from tjl_xm where XMID in (?, ?, ?)", {sent[0], sent[1], sent[2]}), 3);
    EXPECT_EQ(Count("select count(*) from tjl_xm where XMID=?", {left}), 0);
    // Every document mapping of the sent projects arrives.
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where id in (?, ?, ?)", {sent[0], sent[1], sent[2]}), docsSent);
    // After receiving, a project lacks a hierarchy code only where its SSML names no catalog
    // entry, so the two counts must match.
    EXPECT_EQ(Count("select count(*) from tjl_xm where XMID in (?, ?, ?) and (mlccdm is null or mlccdm = '')", {sent[0], sent[1], sent[2]}),
              Count("select count(*) from tjl_xm x where XMID in (?, ?, ?) and not exists (select 1 from sysgl_zjps_mljbxx m where m.id = x.SSML)",
                    {sent[0], sent[1], sent[2]}))
        << "received projects get their hierarchy codes";

    // The undo item names what it undoes and when (right-click on the list).
    const QString title = TSnapshots::OfProgram(dm->UniConn).List().first().Title();
    // The title comes from the newest snapshot of this program, which the receive made.
    QAction* undo = r.findChild<QAction*>("ActUndo");
    QTableView* view = r.DBGridEh_projs->View();
    // The event the window system sends for a right-click on a row.
    const QPoint onRow = view->visualRect(view->model()->index(0, 2)).center();
    // A context-menu event with a row cell's local and global positions, sent straight to the
    // viewport.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, onRow, view->viewport()->mapToGlobal(onRow));
    QApplication::sendEvent(view->viewport(), &rightClick);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "the list's menu opens";
    EXPECT_TRUE(popup->actions().contains(undo));
    EXPECT_EQ(undo->text(), "撤销：" + title);
    // Escape closes the menu without running anything from it.
    QTest::keyClick(popup, Qt::Key_Escape);

    // Nothing was done since the receive (the workspace filling its own codes is no
    // change): the question does not warn.
    const QString received = receiver.Fingerprint();
    // The fingerprint right after the receive is what the No answers must leave in place.
    TMessageBox::QueueAnswer(QMessageBox::No);
    undo->trigger();
    EXPECT_EQ(TMessageBox::Shown().last().text, "撤销上次操作：" + title + "？\n数据库和附件将恢复到该操作之前的状态。");

    // A clerk's later edit to a project the package did not bring: the question says
    // it goes too, No is the default, and No keeps everything.
    const int own =
        dm->Sets.MemTblEh_projs.RowOfKey(Value("select XMID from tjl_xm where XMID not in (?, ?, ?) limit 1", {sent[0], sent[1], sent[2]}));
    // A project the package did not bring, made current for the later edit.
    ASSERT_GE(own, 0);
    dm->Sets.MemTblEh_projs.SetRecNo(own);
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_Proj&>(d);
        // Text appended to the name, a real change that OK then saves.
        QTest::keyClicks(static_cast<QLineEdit*>(dlg.DBVertGridEh_proj->Editor("XMMC")), " later");
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    });
    TriggerAction(r, "ActProj_View");
    ASSERT_EQ(Texts().last(), "数据已保存");
    const QString edited = receiver.Fingerprint();
    ASSERT_NE(edited, received);
    TMessageBox::QueueAnswer(QMessageBox::No);
    undo->trigger();
    // With a later change present, the question adds that it will be undone too.
    EXPECT_EQ(TMessageBox::Shown().last().text,
              "撤销上次操作：" + title + "？\n数据库和附件将恢复到该操作之前的状态。\n该操作之后所做的修改也将一并撤销。");
    EXPECT_EQ(TMessageBox::Shown().last().defaultButton, QMessageBox::No);
    EXPECT_EQ(receiver.Fingerprint(), edited);
    // Yes restores the state before the receive, so both the received projects and the later edit
    // are gone.
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    undo->trigger();
    EXPECT_EQ(dm->Sets.MemTblEh_projs.RecordCount(), before) << "the receive and the later edit are undone";
    EXPECT_EQ(Count("select count(*) from tjl_xm where XMID in (?, ?, ?)", {sent[0], sent[1], sent[2]}), 0);
}

TEST_F(ProjectWorkspaceTest, ListReviewFolderAndUnitDocumentsExports)
{
    ProgramFolder folder(Sample("lxps", 19));
    TmainFrm& w = OpenWorkspace(folder);
    TMemTable& projs = dm->Sets.MemTblEh_projs;

    // The list: every row, opened with the shell.
    TriggerAction(w, "ActProj_xls");
    // The stamp in the name comes from the pinned clock.
    const QString list = GetExpPath() + "科研项目表-2026-12-12[10：30].xls";
    ASSERT_TRUE(QFile::exists(list));
    EXPECT_EQ(TShell::Opened(), QStringList{list});
    TXlsReadBack x(list);
    ASSERT_EQ(x.Error(), "");
    EXPECT_EQ(x.Text(1, 1), w.edt_ProjName->text());
    EXPECT_EQ(x.Cols(), 21) << "TYSHXYDM only in open-project mode";
    // Three title rows, one row per record and one closing row, e.g. 5 records give 9 rows.
    EXPECT_EQ(x.Rows(), 3 + projs.RecordCount() + 1);

    // Review folder: the selected projects in grid order, numbered, with their documents.
    const QString second = projs.Value(1, "XMID").toString();
    const QString third = projs.Value(2, "XMID").toString();
    const QString otherFile = MakeFile("会议纪要.v2.txt");
    // A name containing / and :, which the washed folder name turns into -, while the dot stays.
    dm->UniConn.Exec("update tjl_xm set XMMC = ? where XMID = ?", {"结构/健康:监测 v1.2", third});
    projs.Refresh();
    // An extra document of a custom type for the second project, whose file name keeps an inner
    // dot.
    const QString zz = dm->AttachFile(second, otherFile, "ZZ0123456789ABCDEF0123456789ABCDEF");
    ASSERT_FALSE(zz.isEmpty());
    // The rows are ticked in reverse order, yet the folders follow grid order, with the second
    // project as 001.
    w.DBGridEh_projs->SetRowSelected(2, true);
    w.DBGridEh_projs->SetRowSelected(1, true);
    TriggerAction(w, "ActProjs_review");
    const QString review = GetExpPath() + "评审项目-2026-12-12[10：30]/";
    ASSERT_TRUE(QFile::exists(review + "评审项目列表.xls"));
    TXlsReadBack rx(review + "评审项目列表.xls");
    // 3 title rows, 2 projects and 1 closing row. The 22 columns include XMID, which is shown for
    // this export.
    EXPECT_EQ(rx.Rows(), 3 + 2 + 1);
    EXPECT_EQ(rx.Cols(), 22);
    const QStringList subs = QDir(review).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    const QString secondName = WashFileName(projs.Value(1, "XMMC").toString().trimmed());
    ASSERT_EQ(subs, QStringList({"001、" + secondName, "002、结构-健康-监测 v1.2"}));
    const QStringList secondDocs = QDir(review + subs[0]).entryList(QDir::Files, QDir::Name);
    // Each copy is named project-stem-stamp and keeps the last suffix, so note.v2.txt under
    // project P becomes P-note.v2-<stamp>.txt.
    EXPECT_TRUE(secondDocs.contains(secondName + "-会议纪要.v2-20261212103005.txt")) << secondDocs.join(", ").toStdString();
    EXPECT_TRUE(secondDocs.contains(secondName + "-立项报告-20261212103005" +
                                    Value("select fext from tjl_files f join tjl_filesMapping m on "
                                          "f.FileID=m.FileID where m.id=? and m.ftype='01'",
                                          {second})));
    // One file per mapping of the project, and nothing more.
    EXPECT_EQ(secondDocs.size(), Count("select count(*) from tjl_filesMapping where id=?", {second}));
    const QStringList thirdDocs = QDir(review + subs[1]).entryList(QDir::Files);
    for (const QString& f : thirdDocs)
        EXPECT_TRUE(f.startsWith("结构-健康-监测 v1.2-")) << f.toStdString();
    EXPECT_FALSE(w.DBGridEh_projs->Columns().at(20).visible) << "XMID is hidden again";
    EXPECT_TRUE(Texts().isEmpty()) << "no message at the end";

    // Unit documents: every unit, names washed so they stay inside the folder.
    TMemTable& units = dm->Sets.MemTblEh_jwdw;
    units.SetRecNo(0);
    const QString dwid = units.FieldByName("DWID").AsString();
    units.Edit();
    // A unit name containing ../ and :, which must not let the export leave its folder.
    units.SetFieldValue("dwmc", "../甲:研究所");
    units.Post();
    dm->AttachFile(dwid, MakeFile("调查表.pdf"), "02");
    TriggerAction(w, "ActExp_UnitFiles");
    const QString unitsFolder = GetExpPath() + "承研单位-2026-12-12[10：30]/";
    const QStringList unitDirs = QDir(unitsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(unitDirs.size(), units.RecordCount()) << unitDirs.join(", ").toStdString();
    const int at = units.RowOfKey(dwid);
    // The folder number is the unit's row plus one, padded to three digits (row 0 gives 001). The
    // .. is kept, but / and : become -.
    const QString unitDir = unitsFolder + QString("%1、..-甲-研究所").arg(at + 1, 3, 10, QChar('0'));
    // Hidden files are listed too, so a dot-named file could not slip past the check.
    EXPECT_EQ(QDir(unitDir).entryList(QDir::Files | QDir::Hidden), QStringList{"..-甲-研究所-承研单位资质调查表.pdf"})
        << unitDir.toStdString() << " in " << unitDirs.join(", ").toStdString();
    EXPECT_FALSE(QFile::exists(GetExpPath() + "甲")) << "nothing escaped the export folder";
}

TEST_F(ProjectWorkspaceTest, TheCompanionWritesTheSameListAsTheWindow)
{
    ProgramFolder folder(Sample("lxps", 23));
    TmainFrm& w = OpenWorkspace(folder);
    TriggerAction(w, "ActProj_xls");
    const QString list = GetExpPath() + "科研项目表-2026-12-12[10：30].xls";
    ASSERT_TRUE(QFile::exists(list));
    const QString companion = out.filePath("companion.xls");
    // The command-line companion writes the list for the same folder into another file.
    const CliRun run = RunCli({"--folder", folder.Path(), "export-list", "--out", companion});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();

    const TXlsReadBack window(list), cli(companion);
    ASSERT_EQ(cli.Error(), "");
    ASSERT_EQ(cli.Rows(), window.Rows());
    ASSERT_EQ(cli.Cols(), window.Cols());
    EXPECT_EQ(cli.SheetNames(), window.SheetNames());
    // Sheets, merged ranges, every cell value and every column width must all match.
    EXPECT_EQ(cli.Merged(), window.Merged());
    for (int r = 1; r <= window.Rows(); ++r)
        for (int c = 1; c <= window.Cols(); ++c)
            EXPECT_EQ(cli.Value(r, c), window.Value(r, c)) << "row " << r << ", column " << c;
    for (int c = 1; c <= window.Cols(); ++c)
        EXPECT_EQ(cli.ColumnWidthChars(c), window.ColumnWidthChars(c)) << "column " << c;
}

TEST_F(ProjectWorkspaceTest, DocumentPanelReplaceSizeLimitAndView)
{
    ProgramFolder folder(Sample("lxps", 20));
    TmainFrm& w = OpenWorkspace(folder);
    TMemTable& projs = dm->Sets.MemTblEh_projs;
    projs.SetRecNo(0);
    const QString xmid = projs.FieldByName("XMID").AsString();
    const QString oldFile = Value("select FileID from tjl_filesMapping where id=? and ftype='01'", {xmid});
    ASSERT_FALSE(oldFile.isEmpty());
    const QString big = out.filePath("big.pdf");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 201 MiB, one above the 200 MB limit named in the refusal; resize makes the file without
        // writing its bytes.
        ASSERT_TRUE(f.resize(qint64(201) * 1024 * 1024)); // sparse: no disk used
    }
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_Proj&>(d);
        TDocumentPanel& docs = *dlg.Documents;
        // Replacing with a file that cannot be stored keeps the document.
        TMessageBox::QueueAnswer(QMessageBox::Yes);
        // Yes answers the replace question. gone.pdf does not exist, so nothing is replaced and
        // the old FileID remains.
        AttachTo(docs, 0, out.filePath("gone.pdf"));
        EXPECT_EQ(Value("select FileID from tjl_filesMapping where id=? and ftype='01'", {xmid}), oldFile);
        EXPECT_TRUE(dm->hasFile(xmid, "01"));
        // 201 MiB and more are refused.
        TMessageBox::QueueAnswer(QMessageBox::Yes);
        AttachTo(docs, 0, big);
        EXPECT_EQ(Texts().last(), "文件大小超过要求（200MB）");
        // A real replacement: the new file in, the old one out of the store.
        TMessageBox::QueueAnswer(QMessageBox::Yes);
        AttachTo(docs, 0, MakeFile("新版立项报告.docx"));
        const QString newFile = Value("select FileID from tjl_filesMapping where id=? and ftype='01'", {xmid});
        EXPECT_NE(newFile, oldFile);
        // The old file's row is gone from tjl_files, and the type still has exactly one mapping.
        EXPECT_EQ(Count("select count(*) from tjl_files where FileID=?", {oldFile}), 0);
        EXPECT_EQ(Count("select count(*) from tjl_filesMapping where id=? and ftype='01'", {xmid}), 1);
        // View: a copy in the export folder with the project's name, type and stamp.
        docs.FFileDataClient->SetRecNo(0);
        TMessageBox::QueueAnswer(QMessageBox::Yes);
        // The view column exports a copy named after the project, the document type and the stamp,
        // then asks to open it; Yes opens it with the shell.
        docs.DBGridEh1CellClick(TDocumentPanel::ColView);
        const QString copy = GetExpPath() + WashFileName(dlg.DBVertGridEh_proj->RowText("XMMC")) + "-立项报告2026-12-12[10：30].docx";
        EXPECT_TRUE(QFile::exists(copy)) << copy.toStdString();
        EXPECT_EQ(TShell::Opened(), QStringList{copy});
        EXPECT_EQ(Texts().last(), "立项报告 已导出至" + GetExpPath() + "，\r\n是否立即查看？");
        EXPECT_EQ(TMessageBox::Shown().last().icon, TMessageBox::Icon::Information);
        // The open question defaults to No.
        EXPECT_EQ(TMessageBox::Shown().last().defaultButton, QMessageBox::No);
        // Remove: asked, then gone.
        TMessageBox::QueueAnswer(QMessageBox::Yes);
        // Removing asks by the type's name, and Yes unmaps the report.
        docs.DBGridEh1CellClick(TDocumentPanel::ColDel);
        EXPECT_EQ(Texts().last(), "确定要移出 立项报告 文档吗？");
        EXPECT_FALSE(dm->hasFile(xmid, "01"));
        // An other-document row without a file goes from the list only.
        const int rows = docs.FFileDataClient->RecordCount();
        // An other-document row added and removed at once, never given a file, leaves the count as
        // it was.
        docs.spdBtnFileAddClick();
        docs.spdBtnFileDelClick();
        EXPECT_EQ(docs.FFileDataClient->RecordCount(), rows);
        // Closed with Cancel and no answer queued, since nothing needs asking.
        dlg.CancelBtnClick();
    });
    TriggerAction(w, "ActProj_View");
}

TEST_F(ProjectWorkspaceTest, CommonFlowsAndPickers)
{
    ProgramFolder folder(Sample("lxps", 21));
    // The sample leaves some projects short of documents; without them it is sound.
    folder.Exec("delete from tjl_xm where XMID not in (select ID from tjl_filesMapping where ftype in "
                "(select wdid from sysgl_gcgl_jdwdzjb) group by ID having count(*) >= 3)");
    TmainFrm& w = OpenWorkspace(folder);

    // The folder is sound, so the check reports no finding.
    TriggerAction(w, "ActVerifyDB");
    EXPECT_EQ(Texts(), QStringList{"数据校验完毕！"});
    const QStringList store = folder.StoreFiles();
    // Releasing the documents asks first. After Yes, the store is unchanged and the shared tables
    // are open again.
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActRelease_Files");
    EXPECT_TRUE(dm->Sets.MemTblEh_projs.Active()) << "the shared tables are open again";
    EXPECT_EQ(folder.StoreFiles(), store);
    // The busy overlay is gone after the action.
    EXPECT_FALSE(w.DBGridEh_projs->Overlay()->IsActive());
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActRepaire_DECfiles");
    // Three boxes in all: the check result and the two questions. The release and the repair show
    // nothing more.
    ASSERT_EQ(Texts().size(), 3);
    EXPECT_EQ(Texts().first(), "数据校验完毕！");
    EXPECT_TRUE(Texts()[1].startsWith("释放附件：")) << "release asks first";
    EXPECT_TRUE(Texts()[2].startsWith("清理脱水印文件：")) << "repair asks first";

    // Catalog picker: a branch cannot be accepted, a leaf can.
    auto* kyml = static_cast<TDDFKyml*>(TDropDownForm::GetGlobalRef("TDDFKyml"));
    EXPECT_EQ(kyml, TDropDownForm::GetGlobalRef("TDDFKyml")) << "one instance";
    // Descends from the first root along first children until it reaches a leaf.
    TMemTable& tree = dm->Sets.MemTblEh_catalog;
    const QVector<int> roots = tree.TreeRootRows();
    ASSERT_FALSE(roots.isEmpty());
    int leaf = roots.first();
    while (!tree.TreeChildRows(leaf).isEmpty())
        leaf = tree.TreeChildRows(leaf).first();
    bool closed = false, accepted = false;
    QVariantMap values;
    // The callback runs when the picker closes, with the accept flag and the chosen values.
    kyml->Popup(QPoint(0, 0), 300, {}, [&](bool ok, const QVariantMap& v) {
        closed = true;
        accepted = ok;
        values = v;
    });
    // Accept on a branch keeps the picker open, and the callback is not called.
    kyml->Tree()->SelectDataRow(roots.first());
    kyml->Accept();
    EXPECT_FALSE(closed) << "a branch entry is refused";
    kyml->Tree()->SelectDataRow(leaf);
    kyml->Accept();
    EXPECT_TRUE(accepted);
    // The result map carries the leaf's dm under SSML.
    EXPECT_EQ(values.value("SSML").toString(), tree.Value(leaf, "dm").toString());

    // The keyboard and the mouse as a clerk uses them: Enter accepts a leaf (not a
    // branch), Esc closes, a double-click on a leaf row accepts it.
    auto open = [&] {
        // Clears both flags and reopens the picker with a callback that records only closing and
        // acceptance.
        closed = accepted = false;
        kyml->Popup(QPoint(0, 0), 300, {}, [&](bool ok, const QVariantMap&) {
            closed = true;
            accepted = ok;
        });
    };
    open();
    kyml->Tree()->SelectDataRow(roots.first());
    QTest::keyClick(kyml->Tree(), Qt::Key_Return);
    EXPECT_FALSE(closed);
    kyml->Tree()->SelectDataRow(leaf);
    // Return on the branch was refused, while the keypad Enter on the leaf accepts.
    QTest::keyClick(kyml->Tree(), Qt::Key_Enter);
    EXPECT_TRUE(accepted);
    open();
    QTest::keyClick(kyml->Tree(), Qt::Key_Escape);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(accepted);
    open();
    kyml->Tree()->SelectDataRow(leaf);
    // The leaf's rectangle must be valid, that is on screen, before the double-click.
    const QRect leafRect = kyml->Tree()->visualRect(kyml->Tree()->currentIndex());
    ASSERT_TRUE(leafRect.isValid());
    QTest::mouseDClick(kyml->Tree()->viewport(), Qt::LeftButton, {}, leafRect.center());
    EXPECT_TRUE(accepted);

    // Unit picker: opens on the linked unit; cancel writes nothing.
    TMemTable& projs = dm->Sets.MemTblEh_projs;
    const QString xmid = projs.Value(0, "XMID").toString();
    const QString linked = dm->GetDwidBy(xmid);
    ASSERT_FALSE(linked.isEmpty());
    auto* cddw = static_cast<TDDFCddw*>(TDropDownForm::GetGlobalRef("TDDFCddw"));
    // The project's XMID is passed in, so the picker starts on the unit mapped to that project.
    cddw->Popup(QPoint(0, 0), 300, {{"XMID", xmid}}, [](bool, const QVariantMap&) {});
    EXPECT_EQ(cddw->CurrentDwid(), linked);
    const QString before = folder.Fingerprint();
    // Choosing the last unit and then cancelling must leave the folder's fingerprint unchanged.
    cddw->SelectDwid(dm->Sets.MemTblEh_jwdw.Value(dm->Sets.MemTblEh_jwdw.RecordCount() - 1, "DWID").toString());
    cddw->Cancel();
    EXPECT_EQ(folder.Fingerprint(), before);
}

TEST_F(ProjectWorkspaceTest, AFailedPackageIsReportedAndTheWindowStaysUsable)
{
    ProgramFolder folder(Sample("lxps", 22));
    folder.Exec("delete from tjl_xm where XMID not in (select ID from tjl_filesMapping where ftype in "
                "(select wdid from sysgl_gcgl_jdwdzjb) group by ID having count(*) >= 3)");
    TmainFrm& w = OpenWorkspace(folder);
    TriggerAction(w, "ActSelectAll");
    // A path in a folder that does not exist makes writing the package fail.
    TFileDialog::QueueFileName(out.filePath("no-such-folder/package.zip"));
    TriggerAction(w, "ActProj_Exp");
    ASSERT_EQ(Texts().size(), 1);
    EXPECT_TRUE(Texts().at(0).startsWith("上报数据制作失败：")) << Texts().at(0).toStdString();
    // One error box is shown, the tables stay open, the overlay is off and the missing folder is
    // not created.
    EXPECT_EQ(TMessageBox::Shown().at(0).icon, TMessageBox::Icon::Error);
    EXPECT_TRUE(dm->Sets.MemTblEh_projs.Active());
    EXPECT_TRUE(dm->Sets.MemTblEh_jwdw.Active());
    EXPECT_FALSE(w.DBGridEh_projs->Overlay()->IsActive());
    EXPECT_FALSE(QFile::exists(out.filePath("no-such-folder")));
}
} // namespace

namespace {
// The first line of a column title, where a click sorts (the filter row lies below).
QPoint TitlePoint(TDataGrid& g, int column)
{
    TGridHeader* h = g.Header();
    // A point in header viewport coordinates: the horizontal centre of the section and the middle
    // of the title line. A section at 100 with width 80 and title height 24 gives (140, 12).
    return {h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->TitleLineHeight() / 2};
}

QStringList ShownValues(TDataGrid& g, const QString& field)
{
    QStringList out;
    // RowsShown gives data-set rows in screen order, after filtering and sorting.
    for (const int row : g.RowsShown())
        out << g.DataSet()->Value(row, field).toString();
    return out;
}
} // namespace

// Three rows carry "keep" in their note, one "hide"; everything ticked, then the
// filter hides one ticked row, one shown row is unticked again, and the names are
// sorted descending by two clicks on the real title. What every action must use:
// the two shown ticked rows, in the order on screen.
TEST_F(ProjectWorkspaceTest, FilterThenTickThenActUsesExactlyTheShownTickedRowsInScreenOrder)
{
    // One action under test, with its checks. These receive the ticked ids and names in screen
    // order, every shown name, and the ticked id that the filter hides.
    struct TCase {
        const char* action;
        std::function<void(TmainFrm&, const QStringList& expectedIds, const QStringList& expectedNames, const QStringList& shownNames,
                           const QString& hiddenId)>
            run;
    };
    const TCase cases[] = {
        {"delete",
         [&](TmainFrm& w, const QStringList& ids, const QStringList&, const QStringList&, const QString& hidden) {
             TMessageBox::QueueAnswer(QMessageBox::Yes);
             TriggerAction(w, "ActProj_Del");
             EXPECT_EQ(TMessageBox::Shown().at(0).text, "是否删除选中的 2 个项目？");
             EXPECT_EQ(Count("select count(*) from tjl_xm where XMID in (?, ?)", {ids[0], ids[1]}), 0);
             EXPECT_EQ(Count("select count(*) from tjl_xm where XMID = ?", {hidden}), 1) << "ticked but filtered out: kept";
             // Of the four projects the two ticked, shown ones go; the hidden one and the unticked
             // one stay.
             EXPECT_EQ(Count("select count(*) from tjl_xm"), 2);
         }},
        {"package",
         [&](TmainFrm& w, const QStringList& ids, const QStringList&, const QStringList&, const QString&) {
             const QString zip = out.filePath("shown.zip");
             TFileDialog::QueueFileName(zip);
             TriggerAction(w, "ActProj_Exp");
             ASSERT_EQ(Texts(), QStringList{"上报数据制作完毕！"});
             // The package's rows are read in XMID order, so the expected ids are sorted the same
             // way.
             QStringList sorted = ids;
             sorted.sort();
             EXPECT_EQ(IdsIn(PackageDb(zip), "select XMID from tjl_xm order by XMID"), sorted);
         }},
        {"review folder",
         [&](TmainFrm& w, const QStringList&, const QStringList& names, const QStringList&, const QString&) {
             TriggerAction(w, "ActProjs_review");
             const QString review = GetExpPath() + "评审项目-2026-12-12[10：30]/";
             const QStringList subs = QDir(review).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
             EXPECT_EQ(subs, (QStringList{"001、" + WashFileName(names[0]), "002、" + WashFileName(names[1])}));
             TXlsReadBack x(review + "评审项目列表.xls");
             ASSERT_EQ(x.Error(), "");
             // Data rows start at row 4, after the three title rows, and follow screen order.
             EXPECT_EQ(x.Text(4, 1), names[0]);
             EXPECT_EQ(x.Text(5, 1), names[1]);
         }},
        {"list workbook",
         [&](TmainFrm& w, const QStringList&, const QStringList&, const QStringList& shown, const QString&) {
             TriggerAction(w, "ActProj_xls");
             TXlsReadBack x(GetExpPath() + "科研项目表-2026-12-12[10：30].xls");
             ASSERT_EQ(x.Error(), "");
             // The list writes every shown row, ticked or not, and leaves out the filtered one.
             EXPECT_EQ(x.Rows(), 3 + int(shown.size()) + 1) << "every row shown, none hidden";
             for (int i = 0; i < shown.size(); ++i)
                 EXPECT_EQ(x.Text(4 + i, 1), shown[i]) << "screen order";
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.action);
        TMessageBox::Reset();
        TMessageBox::SetScripted(true);
        TFileDialog::Reset();
        TShell::Reset();
        // Each case gets a fresh folder and a fresh window, so one action's result cannot feed the
        // next.
        ProgramFolder folder(Sample("lxps", 31));
        TmainFrm& w = OpenWorkspace(folder);
        const QStringList all = Ids("select XMID from tjl_xm order by XMID");
        ASSERT_EQ(all.size(), 4);
        const QString hidden = all[1];
        // Every project's note says keep, except the second by XMID, whose note says hide.
        dm->UniConn.Exec("update tjl_xm set BZ = case when XMID = ? then 'hide' else 'keep' end", {hidden});
        // The database was changed underneath the table, so the table is reloaded.
        dm->Sets.MemTblEh_projs.Refresh();
        TDataGrid& g = *w.DBGridEh_projs;
        QTest::mouseClick(g.SelectAllBox(), Qt::LeftButton);
        ASSERT_EQ(g.SelectedCount(), 4);
        QLineEdit* noteFilter = g.Header()->FilterEdit(g.ColumnByField("BZ"));
        ASSERT_NE(noteFilter, nullptr);
        noteFilter->setFocus();
        // Typing keep into the note filter hides the one hide row. The count may update later, so
        // it is awaited.
        QTest::keyClicks(noteFilter, "keep");
        EXPECT_SOON((g.VisibleRowCount()) == (3));
        const int nameColumn = g.ColumnByField("XMMC");
        // Two title clicks: the first sorts ascending and the second descending.
        QTest::mouseClick(g.Header()->viewport(), Qt::LeftButton, {}, TitlePoint(g, nameColumn));
        QTest::mouseClick(g.Header()->viewport(), Qt::LeftButton, {}, TitlePoint(g, nameColumn));
        ASSERT_EQ(g.SortOrder(), Qt::DescendingOrder);
        // Untick the middle row on screen with a click in its tick box.
        const QRect tick(0, g.Indicator()->sectionViewportPosition(1), 20, g.Indicator()->sectionSize(1));
        QTest::mouseClick(g.Indicator()->viewport(), Qt::LeftButton, {}, tick.center());
        const QStringList shownNames = ShownValues(g, "XMMC");
        QStringList sortedDesc = shownNames;
        std::sort(sortedDesc.begin(), sortedDesc.end(), std::greater<>());
        ASSERT_EQ(shownNames, sortedDesc) << "sorted descending on screen";
        QStringList ids, names;
        // SelectedRows yields the ticked shown rows, and their order is compared with screen
        // order.
        for (const int row : g.SelectedRows()) {
            ids << g.DataSet()->Value(row, "XMID").toString();
            names << g.DataSet()->Value(row, "XMMC").toString();
        }
        ASSERT_EQ(ids.size(), 2);
        EXPECT_EQ(names, (QStringList{shownNames[0], shownNames[2]}));
        EXPECT_FALSE(ids.contains(hidden));
        // The status reads 3 of 4 shown and 2 ticked among them, plus 1 more ticked but hidden by
        // the filter.
        EXPECT_TRUE(w.StatusSummary->text().startsWith("显示 3 / 4 条，选中 2 条")) << w.StatusSummary->text().toStdString();
        EXPECT_TRUE(w.StatusSummary->text().contains("另有 1 条"));
        c.run(w, ids, names, shownNames, hidden);
    }
}

TEST_F(ProjectWorkspaceTest, TitleClicksAlternateTheSortWithTheMatchingArrow)
{
    ProgramFolder folder(Sample("lxps", 32));
    TmainFrm& w = OpenWorkspace(folder);
    TDataGrid& g = *w.DBGridEh_projs;
    const int nameColumn = g.ColumnByField("XMMC");
    // In the order of the Chinese locale (pinyin), as a Chinese user reads a list.
    QStringList ascending = ShownValues(g, "XMMC");
    // A locale-aware comparison gives the order the grid is expected to sort in.
    std::sort(ascending.begin(), ascending.end(), [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    ASSERT_TRUE(ascending.first().startsWith("高")) << "高 (gao) before 基 (ji) before 自 (zi)";
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    // Clicks on the same title alternate the order, starting ascending.
    const Qt::SortOrder expected[] = {Qt::AscendingOrder, Qt::DescendingOrder, Qt::AscendingOrder, Qt::DescendingOrder};
    for (const Qt::SortOrder order : expected) {
        QTest::mouseClick(g.Header()->viewport(), Qt::LeftButton, {}, TitlePoint(g, nameColumn));
        EXPECT_EQ(g.SortOrder(), order);
        EXPECT_EQ(g.Header()->sortIndicatorOrder(), order) << "the header shows what the rows are";
        EXPECT_EQ(ShownValues(g, "XMMC"), order == Qt::AscendingOrder ? ascending : descending);
    }
    // Ascending maps to the up arrow and descending to the down arrow.
    EXPECT_EQ(TGridHeader::SortArrow(Qt::AscendingOrder), QStyleOptionHeader::SortUp);
    EXPECT_EQ(TGridHeader::SortArrow(Qt::DescendingOrder), QStyleOptionHeader::SortDown);
    // Another column starts ascending again.
    QTest::mouseClick(g.Header()->viewport(), Qt::LeftButton, {}, TitlePoint(g, g.ColumnByField("XMFZR")));
    EXPECT_EQ(g.SortColumn(), g.ColumnByField("XMFZR"));
    EXPECT_EQ(g.SortOrder(), Qt::AscendingOrder);
}

TEST_F(ProjectWorkspaceTest, DoubleClickOpensTheRecordEditorOnlyAndAClickStillEditsTheCell)
{
    ProgramFolder folder(Sample("lxps", 33));
    TmainFrm& w = OpenWorkspace(folder);
    TDataGrid& g = *w.DBGridEh_projs;
    QTableView* view = g.View();
    const int column = g.ColumnByField("ZYCDDW");
    // The centre of row 0 in the main unit column, an editable cell.
    const QPoint cell = view->visualRect(view->model()->index(0, column)).center();
    // Visible child widgets in the viewport are the open cell editors.
    auto openEditors = [&] {
        int n = 0;
        for (QWidget* child : view->viewport()->findChildren<QWidget*>())
            n += child->isVisible() ? 1 : 0;
        return n;
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
    // Waiting past the double-click interval keeps the next click from pairing with this one.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    ASSERT_EQ(openEditors(), 0) << "the first click only makes the row current";

    int opened = 0;
    TModal::Queue([&](QDialog& d) {
        ++opened;
        EXPECT_EQ(d.objectName(), "Dlg_Proj");
        // The delayed cell edit of the double-click's first click would fire here.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        static_cast<TDlg_Proj&>(d).CancelBtnClick();
    });
    // The double-click must open the record editor exactly once.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
    // Waiting past the interval gives any delayed cell edit time to fire, so that none can be
    // missed.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(openEditors(), 0) << "no cell editor behind or after the record editor";

    // A single click on the current cell edits it once the double-click time has passed.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
    // The edit starts only after the double-click time, so it is awaited.
    EXPECT_SOON((openEditors()) == (1));
    for (QWidget* child : view->viewport()->findChildren<QWidget*>())
        if (child->isVisible()) {
            // Escape closes the cell editor without committing.
            QTest::keyClick(child, Qt::Key_Escape);
            break;
        }
    EXPECT_SOON((openEditors()) == (0));
}

TEST_F(ProjectWorkspaceTest, DeleteIsAllOrNothingAndALockedDatabaseLeavesAWorkingGrid)
{
    ProgramFolder folder(Sample("lxps", 34));
    TmainFrm& w = OpenWorkspace(folder);
    TMemTable& projs = dm->Sets.MemTblEh_projs;
    TDataGrid& g = *w.DBGridEh_projs;
    g.SelectAll();
    const QStringList ids = Ids("select XMID from tjl_xm order by XMID");
    const int storeBefore = StoreFileCount();
    const qint64 docsBefore = Count("select count(*) from tjl_filesMapping");

    // A failure at the third project: nothing of the first two is gone either.
    dm->UniConn.Exec(QString("create trigger stop_third before delete on tjl_xm when old.XMID = '%1' "
                             "begin select raise(abort, 'refused'); end")
                         .arg(projs.Value(2, "XMID").toString()));
    // The trigger aborts at the third row's XMID. One transaction for the whole delete keeps the
    // first two as well.
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActProj_Del");
    EXPECT_TRUE(TMessageBox::Shown().last().text.startsWith("删除失败，没有删除任何记录")) << TMessageBox::Shown().last().text.toStdString();
    EXPECT_EQ(TMessageBox::Shown().last().icon, TMessageBox::Icon::Error);
    EXPECT_EQ(Ids("select XMID from tjl_xm order by XMID"), ids);
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping"), docsBefore);
    EXPECT_EQ(StoreFileCount(), storeBefore) << "store files go only after the commit";
    dm->UniConn.Exec("drop trigger stop_third");

    // Another program holds the database: the delete fails, the grid keeps working.
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    {
        // A second connection holding an exclusive transaction locks the database against the
        // window's own connection.
        SqliteDb other;
        other.Open(folder.DbFile());
        other.Exec("begin exclusive");
        TMessageBox::QueueAnswer(QMessageBox::Yes);
        TriggerAction(w, "ActProj_Del");
        // Two boxes are shown: the delete question and the failure.
        ASSERT_EQ(TMessageBox::Shown().size(), 2);
        // The copy kept for the undo cannot be read either: the delete does not start.
        EXPECT_TRUE(TMessageBox::Shown().last().text.startsWith("无法为撤销保存当前数据，操作未执行"))
            << TMessageBox::Shown().last().text.toStdString();
        // The lock is released before the checks on the grid.
        other.Exec("rollback");
    }
    // After the failed attempt the grid shows all four rows again, its controls are enabled again
    // and the ticks are kept.
    EXPECT_EQ(g.View()->model()->rowCount(), 4) << "the view shows the rows again";
    EXPECT_EQ(g.VisibleRowCount(), projs.RecordCount());
    EXPECT_FALSE(projs.ControlsDisabled());
    EXPECT_EQ(g.SelectedCount(), 4);
    // A reload still shows four rows.
    projs.Refresh();
    EXPECT_EQ(g.VisibleRowCount(), 4);

    // And the next delete goes through, with its documents.
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    // Only the first row is ticked for the delete that must succeed; its main unit mapping goes
    // with it.
    g.ClearSelection();
    g.SetRowSelected(0, true);
    const QString gone = projs.Value(0, "XMID").toString();
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActProj_Del");
    EXPECT_EQ(TMessageBox::Shown().last().text, "已删除 1 个项目！");
    EXPECT_EQ(Count("select count(*) from tjl_xm where XMID = ?", {gone}), 0);
    EXPECT_EQ(Count("select count(*) from tjl_xmMapping where XMID = ?", {gone}), 0);
    EXPECT_EQ(g.VisibleRowCount(), 3);
}

TEST_F(ProjectWorkspaceTest, EditorListsCatalogFillingAndAFailedSaveOfANewProject)
{
    ProgramFolder folder(Sample("lxps", 35));
    TmainFrm& w = OpenWorkspace(folder);
    const QString before = folder.Fingerprint();
    const int storeBefore = StoreFileCount();
    // The database refuses every new project.
    dm->UniConn.Exec("create trigger no_new before insert on tjl_xm begin select raise(abort, '不接受新项目'); end");
    // The editor's checks run against a database that aborts every insert into tjl_xm, so the save
    // of a new project fails.
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_Proj&>(d);
        TPropertyGrid& g = *dlg.DBVertGridEh_proj;
        // Only the department and the speciality can be cleared through the list.
        for (const char* field : {"FGBM", "ZY", "XMJB", "XMXZ", "XMLB"}) {
            auto* box = qobject_cast<QComboBox*>(g.Editor(field));
            ASSERT_NE(box, nullptr) << field;
            // Only FGBM and ZY offer the empty item; the other three do not.
            const bool empty = QString(field) == "FGBM" || QString(field) == "ZY";
            EXPECT_EQ(box->findText("<空>") >= 0, empty) << field;
        }
        // A catalog code that names no entry clears what the catalog would fill.
        TMemTable& t = *dlg.Record();
        t.SetFieldValue("FGBM", Value("select dm from tbm_fgbm limit 1"));
        t.SetFieldValue("XMLB", Value("select dm from tbm_xmlb limit 1"));
        t.SetFieldValue("YJQZSJ_LXSJ", "2001-01-01");
        // A code that names no entry is set, and then the drop-down's close handler runs as if a
        // pick had been made.
        t.SetFieldValue("SSML", "NO-SUCH-ENTRY");
        dlg.DBVertGridEh_projRows1CloseDropDownForm();
        EXPECT_EQ(t.FieldByName("FGBM").AsString(), "");
        EXPECT_EQ(t.FieldByName("ZY").AsString(), "");
        EXPECT_EQ(t.FieldByName("XMLB").AsString(), "");
        // Both dates are reset to today, taken from the pinned clock.
        EXPECT_EQ(t.FieldByName("YJQZSJ_LXSJ").AsString(), "2026-12-12") << "today";
        EXPECT_EQ(t.FieldByName("YJQZSJ_JTSJ").AsString(), "2026-12-12");

        // The document is stored under the placeholder id at once.
        AttachTo(*dlg.Documents, 0, MakeFile("申报书.pdf"));
        g.SetRowText("XMMC", "存不进去的项目");
        dlg.OKBtnClick();
        EXPECT_TRUE(dlg.isVisible()) << "the editor stays open";
        EXPECT_TRUE(Texts().last().contains("不接受新项目"));
        const QString xmid = t.FieldByName("XMID").AsString();
        // The failed insert leaves the document under the placeholder and none under the new XMID.
        EXPECT_EQ(Count("select count(*) from tjl_filesMapping where id = ?", {xmid}), 0) << "no documents under an id never saved";
        EXPECT_EQ(Count("select count(*) from tjl_filesMapping where id = ?", {TDlg_Proj::kPlaceholderId}), 1);
        TMessageBox::QueueAnswer(QMessageBox::No); // the typed changes are dropped
        dlg.CancelBtnClick();
    });
    TriggerAction(w, "ActProj_New");
    // Cancel removes the placeholder document from the store.
    EXPECT_EQ(StoreFileCount(), storeBefore);
    // The trigger is dropped before the fingerprint is taken, so the schema matches the earlier
    // one.
    dm->UniConn.Exec("drop trigger no_new");
    EXPECT_EQ(folder.Fingerprint(), before) << "cancelled after the failed save: nothing left";
}

// The status bar: counts follow ticks and filters, a filter shows a way to clear it,
// and the silent exports say what they wrote and where.
TEST_F(ProjectWorkspaceTest, StatusBarCountsFiltersAndNotes)
{
    ProgramFolder folder(Sample("lxps", 33));
    TmainFrm& w = OpenWorkspace(folder);
    TDataGrid& g = *w.DBGridEh_projs;
    const int all = g.VisibleRowCount();
    ASSERT_GE(all, 3);
    // The summary gives shown / all rows, then the ticked count, and the clear-filter button is
    // hidden while no filter is set.
    EXPECT_TRUE(w.StatusSummary->text().startsWith(QString("显示 %1 / %1 条，选中 0 条").arg(all)));
    EXPECT_FALSE(w.StatusClearFilter->isVisible());

    QTest::mouseClick(g.SelectAllBox(), Qt::LeftButton);
    EXPECT_TRUE(w.StatusSummary->text().startsWith(QString("显示 %1 / %1 条，选中 %1 条").arg(all)));

    // A title filter typed into the real filter box.
    const QString first = g.DataSet()->Value(g.DataRowOfView(0), "XMMC").toString();
    QLineEdit* nameFilter = g.Header()->FilterEdit(g.ColumnByField("XMMC"));
    ASSERT_NE(nameFilter, nullptr);
    nameFilter->setFocus();
    // Filtering by the first shown name leaves fewer rows, which is awaited since the filter may
    // apply later.
    nameFilter->setText(first);
    EXPECT_SOON(g.VisibleRowCount() < all);
    const int shown = g.VisibleRowCount();
    // All shown rows are still ticked, so the ticked count equals the shown count.
    EXPECT_TRUE(w.StatusSummary->text().startsWith(QString("显示 %1 / %2 条，选中 %1 条").arg(shown).arg(all)))
        << w.StatusSummary->text().toStdString();
    EXPECT_SOON(w.StatusClearFilter->isVisible());
    // Clearing removes the filter and also empties the filter box.
    QTest::mouseClick(w.StatusClearFilter, Qt::LeftButton);
    EXPECT_EQ(g.VisibleRowCount(), all);
    EXPECT_TRUE(nameFilter->text().isEmpty()) << "the filter box is emptied too";
    EXPECT_SOON(!w.StatusClearFilter->isVisible());

    // The catalog filter of the window itself.
    TMemTable& tree = dm->Sets.MemTblEh_catalog;
    tree.SetRecNo(tree.RowOfKey(g.DataSet()->Value(0, "SSML").toString()));
    // The window's own catalog filter shows the clear button too, and clearing restores every row.
    w.DBGridEh_catalogDblClick();
    EXPECT_SOON(w.StatusClearFilter->isVisible());
    QTest::mouseClick(w.StatusClearFilter, Qt::LeftButton);
    EXPECT_EQ(dm->Sets.MemTblEh_projs.RecordCount(), all);
    EXPECT_SOON(!w.StatusClearFilter->isVisible());

    // Silent exports: no message box, a note of what was written where.
    TriggerAction(w, "ActExp_UnitFiles");
    // The unit export shows no box, only a note naming what was written and the folder, with
    // native separators.
    EXPECT_TRUE(w.Note().startsWith("已导出 ")) << w.Note().toStdString();
    EXPECT_TRUE(w.Note().contains(QDir::toNativeSeparators(GetExpPath() + "承研单位-2026-12-12[10：30]/"))) << w.Note().toStdString();
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActRelease_Files");
    EXPECT_EQ(w.Note(), "附件已释放到 " + QDir::toNativeSeparators(GetAttachRootPath()));
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActRepaire_DECfiles");
    EXPECT_TRUE(w.Note().startsWith("已清理脱水印文件："));
    // Only the release and repair questions were shown, and their results went to the note.
    EXPECT_EQ(Texts().size(), 2) << "only the two questions";
}

// After an editor closes, the keyboard is back on the grid row,
// not on the title line with its text selected.
TEST_F(ProjectWorkspaceTest, FocusReturnsToTheGridAfterAnEditorCloses)
{
    ProgramFolder folder(Sample("lxps", 34));
    TmainFrm& w = OpenWorkspace(folder);
    // The window is activated so that focus changes take effect.
    w.activateWindow();
    QTableView* view = w.DBGridEh_projs->View();
    view->setFocus();
    EXPECT_SOON(QApplication::focusWidget() == view);
    TModal::Queue([&](QDialog& d) {
        // The editor takes the keyboard while it is open.
        d.activateWindow();
        EXPECT_SOON(QApplication::activeWindow() == &d);
        EXPECT_NE(QApplication::focusWidget(), view) << "the editor has the keyboard";
        static_cast<TDlg_Proj&>(d).CancelBtnClick();
    });
    TriggerAction(w, "ActProj_View");
    EXPECT_SOON(QApplication::focusWidget() == view);
    // The title edit has no text selected, so the focus did not pass through it.
    EXPECT_FALSE(w.edt_ProjName->hasSelectedText());
}
