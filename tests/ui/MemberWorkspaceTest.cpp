// The member collection workspace and the person editor, driven as a clerk would.
#include "SearchCases.h"
#include "TriggerAction.h"
#include "WaitFor.h"
#include "WorkspaceFixture.h"
#include "app/uSysEnv.h"
#include "db/Query.h"
#include "ui/common/DataGrid.h"
#include "ui/common/FileDialog.h"
#include "ui/common/MessageBox.h"
#include "ui/common/Modal.h"
#include "ui/common/PropertyGrid.h"
#include "ui/common/QuickSearchBar.h"
#include "ui/common/ScanField.h"
#include "ui/common/SearchDialog.h"
#include "ui/common/impProjsDlg.h"
#include "ui/member/PersonMain.h"
#include "ui/member/personDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {
class MemberWorkspaceTest : public TWorkspaceFixture<TfrmPersonMain> {
protected:
    // Fills every required input of a new member; the catalog chosen as the picker would.
    void FillMember(TfrmPersonDlg& dlg, const QString& type, const QString& catalog, const QString& code)
    {
        // The catalog is set through the dialog's data client rather than a widget: the row is put
        // in edit mode, ssml is set and posted, and then the drop-down close handler is called by
        // hand so the dialog runs the same code as after a pick from the list.
        dlg.FmlDataClient->Edit();
        dlg.FmlDataClient->SetFieldValue("ssml", catalog);
        dlg.FmlDataClient->Post();
        dlg.DBVertGridEh_ssmlRows0CloseDropDownForm();
        QTest::keyClicks(dlg.edtXm, "Zhang");
        // The member type decides which inputs are open. A new member starts as 组员, with the ID
        // number, the contact and the ID-scan chooser disabled; after 组长 is set here, the editor
        // test finds them enabled.
        dlg.edtRylx->setCurrentText(type);
        QTest::keyClicks(dlg.edtZc, "gaogong");
        // Education is picked by index, so it takes whatever entry the list holds first.
        dlg.edtXl->setCurrentIndex(0);
        QTest::keyClicks(dlg.edtZy, "cailiao");
        // The credit code is typed last. Callers use it to hit the one-leader rule ("CODE1"
        // against the planted leader) or to carry a quote through the save.
        QTest::keyClicks(dlg.edtTyshxydm, code);
    }
};
} // namespace

TEST_F(MemberWorkspaceTest, LayoutPanelToggleVerifyAndDeleteWithEveryScan)
{
    ProgramFolder folder(Sample("cycj", 101));
    TfrmPersonMain& w = OpenWorkspace(folder);
    EXPECT_EQ(w.windowTitle(), "2026年项目组成员信息采集软件");
    EXPECT_EQ(w.edt_ProjName->text(), "2026年度Corvessa科研项目组成员采集表") << "the work year, as in every stage";
    EXPECT_EQ(WindowAction(w, "ActSelectAll")->text(), "全选");
    EXPECT_EQ(WindowAction(w, "ActClearSelected")->text(), "重置");
    ASSERT_EQ(w.DBGridEh1->ExportColumns().size(), 17);
    // On open no filter is active, so the grid shows every row of sysgl_sbdwxx_xmzcy.
    EXPECT_EQ(w.DBGridEh1->VisibleRowCount(), Count("select count(*) from sysgl_sbdwxx_xmzcy"));
    Screenshot(w, "member-workspace.png");
    EXPECT_TRUE(w.GroupBox_ml->isVisible());
    TriggerAction(w, "ActProj_View");
    EXPECT_FALSE(w.GroupBox_ml->isVisible()) << "the first use hides the catalog";
    // The action is a toggle: a second use shows the catalog group again.
    TriggerAction(w, "ActProj_View");
    EXPECT_TRUE(w.GroupBox_ml->isVisible());
    TriggerAction(w, "ActVerifyDB");
    EXPECT_TRUE(TMessageBox::Shown().isEmpty()) << "verification never speaks in this stage";

    // Nothing selected: asked about 0, nothing changes.
    const QString before = folder.Fingerprint();
    // The answer is queued before the action that asks. The test runs no code of its own while the
    // confirmation is open, so a later answer would come too late.
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActDw_del");
    // Even with 0 selected, both the question and the result report appear. The unchanged
    // fingerprint shows that nothing was written.
    EXPECT_EQ(Texts(), (QStringList{"是否删除选中的 0 个成员？", "已删除 0 个目录成员！"}));
    EXPECT_EQ(folder.Fingerprint(), before);

    // A member with scans of every type: all of them go.
    const QString id = w.MemTblEh_Ryxx_c->Value(0, "id").toString();
    // One scan of each of the five types is attached only when it is missing. The count of exactly
    // 5 below therefore holds only if each type gives one mapping row per member.
    for (const char* type : {"RYsfzsmj", "RYxlzssmj", "RYpyhtsmj", "RYzczssmj", "RYsbjnzm"}) {
        if (!dm->hasFile(id, type)) {
            // A non-empty return from AttachFile is taken as a successful attach.
            ASSERT_FALSE(dm->AttachFile(id, MakeFile(QString(type) + ".pdf"), type).isEmpty());
        }
    }
    ASSERT_EQ(Count("select count(*) from tjl_filesMapping where ID = ?", {id}), 5);
    // Grid row 0 is selected, and the id was read from row 0 of MemTblEh_Ryxx_c, so the member
    // that was set up is the one deleted.
    w.DBGridEh1->SetRowSelected(0, true);
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActDw_del");
    EXPECT_EQ(Texts().last(), "已删除 1 个目录成员！");
    // The delete removes both the member row and every file mapping that carries its id.
    EXPECT_EQ(Count("select count(*) from sysgl_sbdwxx_xmzcy where id = ?", {id}), 0);
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID = ?", {id}), 0);
}

TEST_F(MemberWorkspaceTest, DataCheckSpeaksOnlyOfIdentifiersThatFail)
{
    ProgramFolder folder(Sample("cycj", 102));
    // The first row by rowid gets a name and an ID number that the data check rejects, as the
    // expected report line shows. Every other row stays as it is in the sample.
    folder.Exec("update sysgl_sbdwxx_xmzcy set name = '王试', sfzh = '110105194912310021' "
                "where rowid = (select min(rowid) from sysgl_sbdwxx_xmzcy)");
    TfrmPersonMain& w = OpenWorkspace(folder);
    // No answers the question of whether to view the report now. No viewer opens, but the report
    // is still written and is read back through DataCheckReports.
    TMessageBox::QueueAnswer(QMessageBox::No);
    TriggerAction(w, "ActVerifyDB");
    // Exactly one message with a count of 1: the planted identifier is the only one that fails, so
    // other rows add nothing.
    EXPECT_EQ(Texts(), QStringList{"数据校验完毕，有 1 条警告：身份证号或统一社会信用代码未通过校验，可能有输入错误。\n"
                                   "警告不影响制作上报数据。是否立即查看？"});
    // Each report line ends with \r\n.
    EXPECT_EQ(folder.DataCheckReports(), QStringList{"[警告：身份证号校验位不符]，成员姓名：王试；身份证号：110105194912310021\r\n"});
}

TEST_F(MemberWorkspaceTest, GroupLeaderRuleChecksInOrderAndScans)
{
    ProgramFolder folder(Sample("cycj", 102));
    TfrmPersonMain& w = OpenWorkspace(folder);
    // With limit 1 the query takes whichever catalog row it returns first; the test only needs a
    // valid id.
    TQuery anyCatalog(&dm->UniConn, "select id from sysgl_zjps_mljbxx limit 1");
    anyCatalog.Open();
    const QString ml = anyCatalog.Fields(0).AsString();
    // An existing leader of this catalog item and credit code.
    dm->UniConn.Exec("insert into sysgl_sbdwxx_xmzcy (id, name, rylx, ssml, tyshxydm) values ('LEADER1', '老组长', '组长', ?, 'CODE1')", {ml});
    // The number of stored files is taken before the dialog and compared after it closes, to show
    // that a scan picked for an unsaved member is not kept.
    const int store = int(folder.StoreFiles().size());

    // The callback is queued before ActDw_new because the editor is modal. It runs inside that
    // action while the dialog is open.
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TfrmPersonDlg&>(d);
        EXPECT_EQ(dlg.edtRylx->currentText(), "组员");
        EXPECT_FALSE(dlg.edtSfzh->isEnabled());
        EXPECT_FALSE(dlg.edtLxfs->isEnabled());
        EXPECT_FALSE(dlg.Scan("RYsfzsmj")->ChooseButton->isEnabled());
        // Letters and a fourth digit stay out of the age.
        dlg.edtNl->clear();
        QTest::keyClicks(dlg.edtNl, "4a56");
        EXPECT_EQ(dlg.edtNl->text(), "456");
        QTest::keyClicks(dlg.edtNl, "7");
        EXPECT_EQ(dlg.edtNl->text(), "456");
        // Each press of OK from here on fixes the previous complaint. The messages, in turn, pin
        // the order of the checks: catalog, the leader rule, ID empty, ID length, contact empty,
        // ID scan missing.
        dlg.btnOkClick();
        EXPECT_EQ(Texts().last(), "所属目录不可为空！") << "the row's starting value is no choice";
        FillMember(dlg, "组长", ml, "CODE1");
        EXPECT_TRUE(dlg.edtSfzh->isEnabled());
        EXPECT_TRUE(dlg.Scan("RYsfzsmj")->ChooseButton->isEnabled());
        dlg.btnOkClick();
        EXPECT_EQ(Texts().last(), "同一个目录同一个统一社会代码只能有一个组长！");
        // CODE2 moves the new leader off the planted leader's pair, so the next check is reached.
        dlg.edtTyshxydm->setText("CODE2");
        dlg.btnOkClick();
        EXPECT_EQ(Texts().last(), "身份证号不可为空！");
        // Five digits get past the empty check but fail the length check, which needs 18.
        QTest::keyClicks(dlg.edtSfzh, "12345");
        dlg.btnOkClick();
        EXPECT_EQ(Texts().last(), "请输入18位身份证号！");
        // setText replaces the short value; keyClicks would append to it.
        dlg.edtSfzh->setText("110101199001011234");
        dlg.btnOkClick();
        EXPECT_EQ(Texts().last(), "联系方式不可为空！");
        QTest::keyClicks(dlg.edtLxfs, "13800000000");
        dlg.btnOkClick();
        EXPECT_EQ(Texts().last(), "身份证扫描件尚未导入！");
        // A 201 MiB scan is refused, 200 MiB is taken.
        TFileDialog::QueueFileName(MakeFile("big.pdf", qint64(201) << 20));
        dlg.Scan("RYsfzsmj")->ChooseClick();
        EXPECT_EQ(Texts().last(), "文件大小超过要求（200MB）");
        // A refused file leaves the scan field empty.
        EXPECT_TRUE(dlg.Scan("RYsfzsmj")->Text().isEmpty());
        TFileDialog::QueueFileName(MakeFile("ok.pdf", qint64(200) << 20));
        dlg.Scan("RYsfzsmj")->ChooseClick();
        EXPECT_EQ(Texts().last(), "身份证扫描件已导入！");
        // The field shows only the file's name, not the path it was picked from.
        EXPECT_EQ(dlg.Scan("RYsfzsmj")->Text(), "ok.pdf");
        Screenshot(dlg, "member-editor.png");
        TMessageBox::QueueAnswer(QMessageBox::No); // "关闭" asks about the typed member; No drops it
        dlg.btnCloseClick();
    });
    TriggerAction(w, "ActDw_new");
    // The store is counted after dm.reset() and must equal the count from before the dialog, so
    // ok.pdf picked for the dropped member has not been left in it.
    dm.reset();
    EXPECT_EQ(int(folder.StoreFiles().size()), store) << "a new member's scan goes with the dialog";
}

TEST_F(MemberWorkspaceTest, SaveReplaceKeepsTheOldScanOnFailureAndReviewFolderNumbering)
{
    ProgramFolder folder(Sample("cycj", 103));
    TfrmPersonMain& w = OpenWorkspace(folder);
    TQuery anyCatalog(&dm->UniConn, "select id from sysgl_zjps_mljbxx limit 1");
    anyCatalog.Open();
    const QString ml = anyCatalog.Fields(0).AsString();
    QString newId;
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TfrmPersonDlg&>(d);
        // The credit code holds a quote and a hyphen. The read-back after saving checks that it is
        // stored exactly as typed.
        FillMember(dlg, "组员", ml, "O'Brien-CODE");
        TFileDialog::QueueFileName(MakeFile("学历.pdf"));
        dlg.Scan("RYxlzssmj")->ChooseClick();
        // The id is read inside the callback, while the dialog still exists, for the checks made
        // after it closes.
        newId = dlg.MemberId();
        TMessageBox::QueueAnswer(QMessageBox::Yes); // no credit code at all: kept as typed
        dlg.btnOkClick();
        EXPECT_EQ(Texts().last(), "新增项目成员成功！");
    });
    TriggerAction(w, "ActDw_new");
    // The saved row carries the code unchanged, the scan's file name in xlzssmj, and a file
    // mapping of type RYxlzssmj.
    EXPECT_EQ(dm->GetFieldValue("sysgl_sbdwxx_xmzcy", "id = ?", "tyshxydm", {newId}), "O'Brien-CODE") << "a quote is just a character";
    EXPECT_EQ(dm->GetFieldValue("sysgl_sbdwxx_xmzcy", "id = ?", "xlzssmj", {newId}), "学历.pdf");
    EXPECT_TRUE(dm->hasFile(newId, "RYxlzssmj"));

    // Replacing the scan with a file that cannot be stored keeps the stored one.
    const QString stored = dm->GetFieldValue("tjl_filesMapping", "ID = ? and ftype = 'RYxlzssmj'", "FileID", {newId});
    // Locate makes the new member the current row, so the Enter below opens that member.
    ASSERT_TRUE(w.MemTblEh_Ryxx_c->Locate("id", newId));
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TfrmPersonDlg&>(d);
        EXPECT_EQ(dlg.Scan("RYxlzssmj")->Text(), "学历.pdf");
        TMessageBox::QueueAnswer(QMessageBox::Yes);
        // The path lies under the test's output folder but no file is made there, so the import
        // must fail.
        TFileDialog::QueueFileName(out.filePath("no-such-file.pdf"));
        dlg.Scan("RYxlzssmj")->ChooseClick();
        // Only the prefix is fixed; the rest of the message is the reason, printed when the check
        // fails.
        EXPECT_TRUE(Texts().last().startsWith("学历证书扫描件导入失败")) << Texts().last().toStdString();
        EXPECT_EQ(dlg.Scan("RYxlzssmj")->Text(), "学历.pdf");
        dlg.btnCloseClick();
    });
    // Enter on the row opens it, as a double-click does.
    w.DBGridEh1->View()->setFocus();
    QTest::keyClick(w.DBGridEh1->View(), Qt::Key_Return);
    // Pending counts queued callbacks that have not run yet. Zero means a modal opened and
    // consumed the one above.
    EXPECT_EQ(TModal::Pending(), 0) << "Enter opened the member";
    // After the failed replace and the close, the mapping still points at the same stored file.
    EXPECT_EQ(dm->GetFieldValue("tjl_filesMapping", "ID = ? and ftype = 'RYxlzssmj'", "FileID", {newId}), stored);

    // Review folder: a member without documents uses up its number but gets no folder.
    TriggerAction(w, "ActClearSelected");
    QStringList names;
    int withoutDocs = -1;
    // RowsShown gives row indices in display order, so names are gathered in the order of the
    // review numbering.
    const QVector<int> rows = w.DBGridEh1->RowsShown();
    for (int i = 0; i < 3 && i < rows.size(); ++i) {
        const QString id = w.MemTblEh_Ryxx_c->Value(rows[i], "id").toString();
        if (i == 1) {
            // The second member's documents are removed, so it keeps number 002 but should get no
            // folder.
            dm->DeleteProjFilesBy(id);
            withoutDocs = i;
        }
        w.DBGridEh1->SetRowSelected(rows[i], true);
        names << w.MemTblEh_Ryxx_c->Value(rows[i], "name").toString();
    }
    TriggerAction(w, "ActProjs_review");
    // The folder name carries the clock the test runs under, 10:30 on 2026-12-12.
    const QString review = GetExpPath() + "成员采集-2026-12-12[10：30]/";
    ASSERT_TRUE(QFile::exists(review + "成员采集列表.xls")) << Texts().join("|").toStdString();
    QStringList expected;
    for (int i = 0; i < names.size(); ++i)
        if (i != withoutDocs)
            expected << QString("%1、%2").arg(i + 1, 3, 10, QChar('0')).arg(WashFileName(names[i].trimmed()));
    // Only the expected folders exist under the review folder, sorted by name.
    EXPECT_EQ(QDir(review).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), expected);
    // expected[0] belongs to the first member, since the member without documents is the second.
    const QStringList files = QDir(review + expected[0]).entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& f : files)
        EXPECT_TRUE(f.startsWith(WashFileName(names[0].trimmed()) + "-") && f.contains("-20261212103005")) << f.toStdString();
}

TEST_F(MemberWorkspaceTest, PackageMadeInOneFolderIsReceivedInAnother)
{
    ProgramFolder sender(Sample("cycj", 104));
    TfrmPersonMain& w = OpenWorkspace(sender);
    // With nothing selected the make stops with a single message and no file dialog.
    TriggerAction(w, "ActProj_Exp");
    EXPECT_EQ(Texts(), QStringList{"没有选中的成员！"});
    const QString id = w.MemTblEh_Ryxx_c->Value(0, "id").toString();
    w.DBGridEh1->SetRowSelected(0, true);
    const qint64 scans = Count("select count(*) from tjl_filesMapping where ID = ?", {id});
    // The member must have scans so that carrying them in the package is actually tested.
    ASSERT_GT(scans, 0);
    const QString zip = out.filePath("成员.zip");
    TFileDialog::QueueFileName(zip);
    TriggerAction(w, "ActProj_Exp");
    EXPECT_EQ(Texts().last(), "上报数据制作完毕！");
    // A successful make clears the selection.
    EXPECT_EQ(w.DBGridEh1->SelectedCount(), 0);

    ProgramFolder receiver(Sample("cycj", 105));
    TfrmPersonMain& r = OpenWorkspace(receiver);
    // The package and its kind are queued for the receive dialog before ActProj_Imp opens it.
    QueueReceive(zip, ERecordKind::Members);
    TriggerAction(r, "ActProj_Imp");
    EXPECT_EQ(Texts().last(), "数据已导入！");
    EXPECT_TRUE(r.MemTblEh_Ryxx_c->Locate("id", id));
    // The received member has as many file mappings as it had in the sender.
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID = ?", {id}), scans);
    const QString fileId = dm->GetFieldValue("tjl_filesMapping", "ID = ?", "FileID", {id});
    const QString fext = dm->GetFieldValue("tjl_files", "FileID = ?", "fext", {fileId});
    // A stored file lives under the attach root, in a folder named by the first two characters of
    // its FileID, as FileID plus fext; for example FileID "ab…" with ".pdf" goes to "ab/ab….pdf".
    EXPECT_TRUE(QFile::exists(GetAttachRootPath() + fileId.left(2) + "/" + fileId + fext));
}

TEST_F(MemberWorkspaceTest, QuickSearchInTheToolBarDecidesWhatTickAllAndThePackageTake)
{
    ProgramFolder sender(Sample("cycj", 106));
    TfrmPersonMain& w = OpenWorkspace(sender);
    const int total = w.DBGridEh1->VisibleRowCount();
    ASSERT_GE(total, 4);
    const QString a = w.MemTblEh_Ryxx_c->Value(1, "id").toString();
    const QString b = w.MemTblEh_Ryxx_c->Value(3, "id").toString();
    // Rows 1 and 3 get names that hold "quick" in different case and after CJK text. The search
    // "QUICK" finds both, so matching ignores case and looks inside the name.
    dm->UniConn.Exec("update sysgl_sbdwxx_xmzcy set name = case id when ? then 'McQuick' when ? then '王quick' else name end", {a, b});
    // Refresh lets the grid see names changed directly in the database.
    w.MemTblEh_Ryxx_c->Refresh();

    // Ctrl+F anywhere in the window puts the cursor in the tool bar's box.
    auto* bar = w.findChild<QToolBar*>("QuickSearchBar");
    ASSERT_NE(bar, nullptr);
    auto* box = bar->findChild<QLineEdit*>("quickSearch");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(w.DBGridEh1->QuickSearchBar()->isAncestorOf(box)) << "the record grid's search";
    w.activateWindow();
    // Ctrl+F is a window shortcut, which Qt resolves only for the active window, so the test waits
    // for activation before sending it.
    EXPECT_SOON(QApplication::activeWindow() == &w);
    // Focus starts on another widget, so focus reaching the box is the shortcut's doing.
    w.edt_ProjName->setFocus();
    QTest::keyClick(w.edt_ProjName, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(box->hasFocus());
    QTest::keyClicks(box, "QUICK");
    EXPECT_EQ(w.DBGridEh1->VisibleRowCount(), 2);
    EXPECT_EQ(w.StatusSummary->text(), QString("查找“QUICK”：显示 2 / %1 条，选中 0 条").arg(total));
    EXPECT_TRUE(w.StatusClearFilter->isVisible());

    // Tick all and the package walk the two rows found.
    TriggerAction(w, "ActSelectAll");
    // Tick all takes only the two rows the search left shown, not all rows.
    EXPECT_EQ(w.DBGridEh1->SelectedCount(), 2);
    const QString zip = out.filePath("quick.zip");
    TFileDialog::QueueFileName(zip);
    TriggerAction(w, "ActProj_Exp");
    EXPECT_EQ(Texts().last(), "上报数据制作完毕！");
    QStringList both{a, b};
    // The ids are sorted to match the package query's order by id.
    both.sort();
    EXPECT_EQ(IdsIn(PackageDb(zip), "select id from sysgl_sbdwxx_xmzcy order by id"), both);

    // Esc in the box shows every row again; the box stays in the tool bar.
    QTest::keyClicks(box, "x");
    // Esc clears the box, including the extra "x", and with it the filter.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(box->isVisible()) << "a narrow window folds the stage's buttons, not the box";
    EXPECT_EQ(w.DBGridEh1->VisibleRowCount(), total);
    // Without a search the summary drops its search prefix.
    EXPECT_EQ(w.StatusSummary->text(), QString("显示 %1 / %1 条，选中 0 条").arg(total));
}

TEST_F(MemberWorkspaceTest, FindEverywhereAnswersTheTableOfQueriesAndOpensAMemberInItsEditor)
{
    ProgramFolder folder(Sample("cycj", 107));
    TfrmPersonMain& w = OpenWorkspace(folder);
    TSearchCases cases;
    // Plant writes the records that the table of queries expects. Refresh makes the grid show
    // them.
    cases.Plant(*dm);
    w.MemTblEh_Ryxx_c->Refresh();
    // The dialog's answer: a heading per kind, a line per record (its id in the tip).
    const auto found = [](TSearchDialog& dlg) {
        QStringList records;
        for (int g = 0; g < dlg.treeResults->topLevelItemCount(); ++g) {
            QTreeWidgetItem* group = dlg.treeResults->topLevelItem(g);
            for (int i = 0; i < group->childCount(); ++i)
                records << group->text(0).section("（", 0, 0) + ":" + group->child(i)->toolTip(0);
        }
        records.removeDuplicates();
        records.sort();
        return records;
    };
    // Each character is sent as key text, because QTest::keyClicks takes only ASCII and the
    // queries hold CJK.
    const auto type = [](QWidget* edit, const QString& text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    };
    for (const TSearchCases::Query& q : cases.Table()) {
        // A fresh callback is queued before each ActFindAll, since each trigger opens its own
        // dialog. reject closes it for the next query.
        TModal::Queue([&](QDialog& d) {
            auto& dlg = static_cast<TSearchDialog&>(d);
            type(dlg.edtFind, q.text);
            QTest::mouseClick(dlg.btnFind, Qt::LeftButton);
            EXPECT_EQ(found(dlg), q.found) << q.text.toStdString();
            d.reject();
        });
        TriggerAction(w, "ActFindAll");
    }

    // The matching field is marked; Enter on a result opens the member in its editor.
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TSearchDialog&>(d);
        type(dlg.edtFind, cases.idNumber);
        // Return in the find box runs the search and leaves a result as the current item.
        QTest::keyClick(dlg.edtFind, Qt::Key_Return);
        QTreeWidgetItem* item = dlg.treeResults->currentItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(1), "身份证号");
        // Column 2 holds a rich-text label in which the matching text is wrapped in a span.
        auto* marked = qobject_cast<QLabel*>(dlg.treeResults->itemWidget(item, 2));
        ASSERT_NE(marked, nullptr);
        EXPECT_TRUE(marked->text().contains(">" + cases.idNumber + "</span>")) << marked->text().toStdString();
        // The editor that Enter on a result opens is the next modal, so its callback is queued
        // before the key press.
        TModal::Queue([&](QDialog& editor) {
            EXPECT_EQ(static_cast<TfrmPersonDlg&>(editor).edtSfzh->text(), cases.idNumber);
            editor.reject();
        });
        QTest::keyClick(dlg.treeResults, Qt::Key_Return);
    });
    TriggerAction(w, "ActFindAll");
}

TEST_F(MemberWorkspaceTest, AMakeThatFailsSaysWhyAndLeavesNoFile)
{
    ProgramFolder sender(Sample("cycj", 106));
    TfrmPersonMain& w = OpenWorkspace(sender);
    w.DBGridEh1->SetRowSelected(0, true);
    QAction* make = w.findChild<QAction*>("ActProj_Exp");
    ASSERT_NE(make, nullptr);
    const QString zip = out.filePath("成员.zip");
    // The disk of the temporary folder is full: the database copy cannot be made.
    SetFreeSpaceForTesting(4096);
    TFileDialog::QueueFileName(zip);
    TriggerAction(w, "ActProj_Exp");
    SetFreeSpaceForTesting(-1);
    EXPECT_TRUE(Texts().last().startsWith("上报数据制作失败：无法制作数据库副本：")) << Texts().join("|").toStdString();
    EXPECT_TRUE(Texts().last().contains("磁盘空间不足")) << Texts().last().toStdString();
    // No file named 成员*, hidden ones included, is left behind, so a failed make removes what it
    // started.
    EXPECT_TRUE(QDir(out.path()).entryList({"成员*"}, QDir::Files | QDir::Hidden).isEmpty());
    // Into the program's own folder: refused, the live database untouched.
    const QString fingerprint = sender.Fingerprint();
    // The target is the program's own database file.
    TFileDialog::QueueFileName(GetAppPath() + "db/drovik.db");
    TriggerAction(w, "ActProj_Exp");
    EXPECT_TRUE(Texts().last().contains("程序的数据目录")) << Texts().last().toStdString();
    EXPECT_EQ(sender.Fingerprint(), fingerprint);
    // No file next to the live database starting with drovik.db. is left behind.
    EXPECT_TRUE(QDir(GetAppPath() + "db").entryList({"drovik.db.*"}, QDir::Files | QDir::Hidden).isEmpty());
    // And then it works.
    TFileDialog::QueueFileName(zip);
    TriggerAction(w, "ActProj_Exp");
    EXPECT_EQ(Texts().last(), "上报数据制作完毕！");
    EXPECT_TRUE(QFile::exists(zip));
}

TEST_F(MemberWorkspaceTest, ClosingTheEditorAsksAboutTypedChanges)
{
    ProgramFolder folder(Sample("cycj", 104));
    TfrmPersonMain& w = OpenWorkspace(folder);
    // Locate on row 0's id makes that member current, so ActDw_View opens it.
    ASSERT_TRUE(w.MemTblEh_Ryxx_c->Locate("id", w.MemTblEh_Ryxx_c->Value(0, "id")));
    const QString id = w.MemTblEh_Ryxx_c->Value(0, "id").toString();
    const QString name = dm->GetFieldValue("sysgl_sbdwxx_xmzcy", "id = ?", "name", {id});
    // Nothing typed: Esc closes without a question.
    TModal::Queue([&](QDialog& d) {
        QTest::keyClick(&d, Qt::Key_Escape);
        // With nothing typed, Esc closes the dialog at once.
        EXPECT_FALSE(d.isVisible());
    });
    TriggerAction(w, "ActDw_View");
    EXPECT_TRUE(Texts().isEmpty());

    // Typed: Esc asks, Cancel keeps the text; "关闭" and No drop it; "关闭" and Yes save it.
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TfrmPersonDlg&>(d);
        QTest::keyClick(dlg.edtXm, Qt::Key_End); // typing goes on after the value
        QTest::keyClicks(dlg.edtXm, "X");
        // Cancel keeps the dialog open and the typed text in place.
        TMessageBox::QueueAnswer(QMessageBox::Cancel);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(Texts().last(), "是否保存修改？");
        EXPECT_EQ(dlg.edtXm->text(), name + "X");
        // No closes the dialog and drops the edit; the stored name is checked unchanged after it.
        TMessageBox::QueueAnswer(QMessageBox::No);
        QTest::mouseClick(dlg.btnClose, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
    });
    TriggerAction(w, "ActDw_View");
    EXPECT_EQ(dm->GetFieldValue("sysgl_sbdwxx_xmzcy", "id = ?", "name", {id}), name);
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TfrmPersonDlg&>(d);
        QTest::keyClick(dlg.edtXm, Qt::Key_End); // typing goes on after the value
        QTest::keyClicks(dlg.edtXm, "Y");
        // Yes saves on close, so the stored name gains the "Y".
        TMessageBox::QueueAnswer(QMessageBox::Yes);
        QTest::mouseClick(dlg.btnClose, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
    });
    TriggerAction(w, "ActDw_View");
    EXPECT_EQ(Texts().last(), "修改项目成员成功！");
    EXPECT_EQ(dm->GetFieldValue("sysgl_sbdwxx_xmzcy", "id = ?", "name", {id}), name + "Y");
}
