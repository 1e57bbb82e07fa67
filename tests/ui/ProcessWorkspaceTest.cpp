// The process report workspace, driven as a clerk would.
#include "TriggerAction.h"
#include "WorkspaceFixture.h"
#include "XlsReadBack.h"
#include "app/uSysEnv.h"
#include "db/Query.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DateField.h"
#include "ui/common/DocumentPanel.h"
#include "ui/common/FileDialog.h"
#include "ui/common/MessageBox.h"
#include "ui/common/Modal.h"
#include "ui/common/impProjsDlg.h"
#include "ui/process/fProjectProcess.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTest>

namespace {
// The fixture is specialised on TFrmProjectProcess. The helpers below pick sample projects by how
// complete their documents are, and tick or untick the change box with a real mouse click.
class ProcessWorkspaceTest : public TWorkspaceFixture<TFrmProjectProcess> {
protected:
    // Projects with every checklist document, and without.
    QStringList Complete(bool complete)
    {
        // For each project, this counts the linked documents whose ftype is a checklist wdid and
        // compares that with the number of checklist rows. "=" keeps projects that have as many as
        // the checklist has rows; "<>" keeps the rest. For example, with 5 checklist rows a
        // project holding 5 matching documents is complete and one holding 4 is not. Results are
        // ordered by xmxh.
        TQuery q(&dm->UniConn, "select id from sysgl_jhys_tgxmjbxx p where (select count(*) from tjl_filesMapping m where m.ID = p.id and "
                               "m.ftype in (select wdid from sysgl_gcgl_jdwdzjb)) " +
                                   QString(complete ? "=" : "<>") + " (select count(*) from sysgl_gcgl_jdwdzjb) order by xmxh");
        q.Open();
        QStringList ids;
        for (; !q.Eof(); q.Next())
            ids << q.Fields(0).AsString();
        return ids;
    }
    // A click on the box itself (the widget is wider than what reacts to the mouse).
    static void ClickBox(TFrmProjectProcess& w) { QTest::mouseClick(w.chkIsChange, Qt::LeftButton, {}, QPoint(8, w.chkIsChange->height() / 2)); }
};
} // namespace

TEST_F(ProcessWorkspaceTest, ChangeRuleBoxSaveAndClear)
{
    ProgramFolder folder(Sample("ktbg", 111));
    TFrmProjectProcess& w = OpenWorkspace(folder, 800);
    EXPECT_TRUE(w.windowTitle().startsWith("Corvessa科研")) << w.windowTitle().toStdString();
    // The project grid exports 18 columns.
    EXPECT_EQ(w.DBGridEh_projs->ExportColumns().size(), 18);
    TMemTable& t = *w.MemTblEh_xmkt_c;
    ASSERT_GE(t.RecordCount(), 3);
    const QString a = t.Value(0, "id").toString(), b = t.Value(1, "id").toString(), c = t.Value(2, "id").toString();
    // The three sources of a change: one change document, a person, a content.
    for (const QString& id : {a, b, c})
        w.ClearBgxxData(id, TFrmProjectProcess::kChangeType);
    // A change document is an attachment of type "9009"; AttachFile gives a non-empty result when
    // the attachment succeeds.
    ASSERT_FALSE(dm->AttachFile(a, MakeFile("变更.pdf"), "9009").isEmpty());
    dm->UniConn.Exec("update sysgl_jhys_tgxmjbxx set bgr = '李四' where id = ?", {b});
    dm->UniConn.Exec("update sysgl_jhys_tgxmjbxx set bgsm = '延期' where id = ?", {c});
    const QString d = t.Value(3, "id").toString();
    // The fourth project is cleared and given nothing, so it serves as the unchanged case.
    w.ClearBgxxData(d, TFrmProjectProcess::kChangeType);
    // Each change source on its own ticks the box after a refresh and enables the person field.
    // The document list has a 9009 row only while the box is ticked; the unchanged project d has
    // none.
    for (const auto& [id, changed] : {std::pair{a, true}, {b, true}, {c, true}, {d, false}}) {
        w.RefreshXMData(id);
        EXPECT_EQ(w.chkIsChange->isChecked(), changed) << id.toStdString();
        EXPECT_EQ(w.edtBgr->isEnabled(), changed);
        bool changeRow = false;
        for (int r = 0; r < w.Documents->FFileDataClient->RecordCount(); ++r)
            changeRow = changeRow || w.Documents->FFileDataClient->Value(r, "ftype").toString() == "9009";
        EXPECT_EQ(changeRow, changed) << "the change row follows the box";
    }
    // Ticking the box from stored data shows no message.
    EXPECT_TRUE(TMessageBox::Shown().isEmpty());

    // Clearing the box with a change document: No keeps everything, Yes removes both.
    w.RefreshXMData(a);
    // a now has a document, a person and a content; the second refresh loads them into the fields.
    dm->UniConn.Exec("update sysgl_jhys_tgxmjbxx set bgr = '张三', bgsm = '换人' where id = ?", {a});
    w.RefreshXMData(a);
    Screenshot(w, "process-workspace-change.png");
    // Unticking a box that has saved change data asks whether to clear it. No unticks the box but
    // keeps the document and the person in the database.
    TMessageBox::QueueAnswer(QMessageBox::No);
    ClickBox(w);
    EXPECT_EQ(Texts().last(), "变更信息已保存，是否清除变更信息？");
    EXPECT_FALSE(w.chkIsChange->isChecked());
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID = ? and ftype = '9009'", {a}), 1);
    EXPECT_EQ(dm->GetFieldValue("sysgl_jhys_tgxmjbxx", "id = ?", "bgr", {a}), "张三");
    // The refresh ticks the box again from the data. Yes then removes the 9009 document and blanks
    // bgr.
    w.RefreshXMData(a);
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    ClickBox(w);
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID = ? and ftype = '9009'", {a}), 0);
    EXPECT_EQ(dm->GetFieldValue("sysgl_jhys_tgxmjbxx", "id = ?", "bgr", {a}), "");
    EXPECT_FALSE(w.chkIsChange->isChecked());

    // Save needs a person and a content.
    w.RefreshXMData(d);
    // d has no change, so the click ticks the box and enables the change fields for typing.
    ClickBox(w);
    EXPECT_TRUE(w.edtBgr->isEnabled());
    // Save checks the person first, then the content; each refusal names the first field that is
    // missing.
    w.btnSaveBgxxClick();
    EXPECT_EQ(Texts().last(), "请填写变更人！");
    QTest::keyClicks(w.edtBgr, "Wang O'Neil");
    w.btnSaveBgxxClick();
    EXPECT_EQ(Texts().last(), "请填写变更内容！");
    QTest::keyClicks(w.edtBgnr, "scope");
    w.dtpBgsj->setDate(QDate(2026, 3, 4));
    w.btnSaveBgxxClick();
    EXPECT_EQ(Texts().last(), "保存变更成功！");
    EXPECT_EQ(dm->GetFieldValue("sysgl_jhys_tgxmjbxx", "id = ?", "bgr", {d}), "Wang O'Neil");
    // The picked date is stored as "yyyy-MM-dd".
    EXPECT_EQ(dm->GetFieldValue("sysgl_jhys_tgxmjbxx", "id = ?", "bgsj", {d}), "2026-03-04");
    // After the save the list reloads, and its current row is still d.
    EXPECT_EQ(w.MemTblEh_xmkt_c->FieldByName("id").AsString(), d) << "the list reloads on the same project";
    const int shown = int(TMessageBox::Shown().size());
    // The clear button removes the content and unticks the box without a question.
    w.btnClearBgxxClick();
    EXPECT_EQ(int(TMessageBox::Shown().size()), shown) << "clear asks nothing";
    EXPECT_EQ(dm->GetFieldValue("sysgl_jhys_tgxmjbxx", "id = ?", "bgsm", {d}), "");
    EXPECT_FALSE(w.chkIsChange->isChecked());
}

TEST_F(ProcessWorkspaceTest, ChangeDateEmptyTypedPickedAndRequired)
{
    ProgramFolder folder(Sample("ktbg", 115));
    TFrmProjectProcess& w = OpenWorkspace(folder, 800);
    TMemTable& t = *w.MemTblEh_xmkt_c;
    const QString id = t.Value(0, "id").toString();
    w.ClearBgxxData(id, TFrmProjectProcess::kChangeType);
    w.RefreshXMData(id);
    // No change date shows nothing.
    EXPECT_EQ(w.dtpBgsj->text(), "");
    ClickBox(w);
    ASSERT_TRUE(w.dtpBgsj->isEnabled());
    QTest::keyClicks(w.edtBgr, "Li");
    QTest::keyClicks(w.edtBgnr, "scope");

    // Saving without a date is refused aloud.
    QTest::mouseClick(w.btnSaveBgxx, Qt::LeftButton);
    // A refused save writes no field: bgr stays empty even though a person was typed.
    EXPECT_EQ(Texts().last(), "请填写变更时间！");
    EXPECT_EQ(dm->GetFieldValue("sysgl_jhys_tgxmjbxx", "id = ?", "bgr", {id}), "");

    // The calendar opens at the current month when there is no date; a day picked is taken.
    QAction* calendarButton = w.dtpBgsj->findChild<QAction*>("calendarButton");
    ASSERT_NE(calendarButton, nullptr);
    calendarButton->trigger();
    ASSERT_NE(w.dtpBgsj->Calendar(), nullptr);
    EXPECT_EQ(w.dtpBgsj->Calendar()->yearShown(), 2026);
    EXPECT_EQ(w.dtpBgsj->Calendar()->monthShown(), 12);
    w.dtpBgsj->Calendar()->close();

    // Typed dates are checked: no date is refused, a date is stored.
    struct Case {
        const char* typed;
        const char* message; // empty: saved
        const char* stored;
    };
    // "2026-02-30" is not a real day, so it is refused and bgsj stays empty. "2026/3/4", with
    // slashes and no padding, is stored as "2026-03-04", and the compact "20260511" as
    // "2026-05-11". The field is cleared before each entry.
    for (const Case& c : {Case{"2026-02-30", "“2026-02-30”不是有效的日期，请按“年-月-日”输入，例如 2026-06-01。", ""},
                          Case{"2026/3/4", "保存变更成功！", "2026-03-04"}, Case{"20260511", "保存变更成功！", "2026-05-11"}}) {
        w.dtpBgsj->clear();
        QTest::keyClicks(w.dtpBgsj, c.typed);
        QTest::mouseClick(w.btnSaveBgxx, Qt::LeftButton);
        EXPECT_EQ(Texts().last(), QString::fromUtf8(c.message)) << c.typed;
        EXPECT_EQ(dm->GetFieldValue("sysgl_jhys_tgxmjbxx", "id = ?", "bgsj", {id}), QString::fromUtf8(c.stored)) << c.typed;
    }
    EXPECT_EQ(w.dtpBgsj->text(), "2026-05-11") << "the row's date after the reload";

    // With a date the calendar opens at its month.
    calendarButton->trigger();
    EXPECT_EQ(w.dtpBgsj->Calendar()->yearShown(), 2026);
    // With a stored date of 2026-05-11, the calendar opens on May 2026.
    EXPECT_EQ(w.dtpBgsj->Calendar()->monthShown(), 5);
    // A day chosen with the keys, as in any calendar.
    QTableView* days = w.dtpBgsj->Calendar()->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    // Right moves the selection from the 11th to the 12th, and Return takes it.
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_EQ(w.dtpBgsj->text(), "2026-05-12");
    EXPECT_TRUE(w.dtpBgsj->Calendar() == nullptr || !w.dtpBgsj->Calendar()->isVisible()) << "the calendar closes with the choice";
}

// "1899-12-30", the date older data holds for none, is no date: it shows empty,
// counts as missing in the check, and typed it is refused.
TEST_F(ProcessWorkspaceTest, TheZeroChangeDateIsNoDate)
{
    ProgramFolder folder(Sample("ktbg", 116));
    TFrmProjectProcess& w = OpenWorkspace(folder, 800);
    // Both projects are complete, so only their change data can make the check fail.
    const QStringList complete = Complete(true);
    ASSERT_GE(complete.size(), 2);
    auto name = [&](const QString& id) { return dm->GetFieldValue("sysgl_jhys_tgxmjbxx", "id = ?", "xmmc", {id}); };
    for (const QString& id : complete.mid(0, 2))
        w.ClearBgxxData(id, TFrmProjectProcess::kChangeType);
    // No change at all but the zero date; and a full change whose date is the zero date.
    const QString noChange = complete[0], undated = complete[1];
    ASSERT_FALSE(dm->AttachFile(undated, MakeFile("变更.pdf"), "9009").isEmpty());
    // noChange holds only the zero date; undated has a document, a person and a content, but a
    // zero date with a time part.
    dm->UniConn.Exec("update sysgl_jhys_tgxmjbxx set bgsj = '1899-12-30' where id = ?", {noChange});
    dm->UniConn.Exec("update sysgl_jhys_tgxmjbxx set bgr = '孙九', bgsj = '1899-12-30 00:00:00', bgsm = '延期' where id = ?", {undated});
    w.RefreshXMData(undated);
    EXPECT_EQ(w.dtpBgsj->text(), "");
    TMemTable& t = *w.MemTblEh_xmkt_c;
    for (const QString& id : {noChange, undated})
        w.DBGridEh_projs->SetRowSelected(t.RowOfKey(id), true);
    TriggerAction(w, "ActProjs_review");
    // Only undated is reported, as missing change information, so the zero date alone does not
    // count as a change. Lines of the message end with "\r".
    EXPECT_EQ(Texts().last(), "以下项目存在错误，请进行修改完善！\r[" + name(undated) + "] 缺少变更信息\r");

    // Typed, it is refused and not stored.
    w.RefreshXMData(undated);
    w.dtpBgsj->clear();
    QTest::keyClicks(w.dtpBgsj, "1899-12-30");
    QTest::mouseClick(w.btnSaveBgxx, Qt::LeftButton);
    EXPECT_EQ(Texts().last(), "“1899-12-30”不是有效的日期，请按“年-月-日”输入，例如 2026-06-01。");
    // The refused entry leaves the stored value as it was, time part included.
    EXPECT_EQ(dm->GetFieldValue("sysgl_jhys_tgxmjbxx", "id = ?", "bgsj", {undated}), "1899-12-30 00:00:00");
}

TEST_F(ProcessWorkspaceTest, VerificationSizeRuleAndOtherDocumentRows)
{
    ProgramFolder folder(Sample("ktbg", 112));
    TFrmProjectProcess& w = OpenWorkspace(folder, 800);
    TriggerAction(w, "ActProj_Exp");
    // With no project selected, the export shows only this one message.
    EXPECT_EQ(Texts(), QStringList{"没有选中任何项目！"});
    QStringList complete = Complete(true);
    ASSERT_GE(complete.size(), 3);
    // One project loses a checklist document.
    const QString firstType = dm->GetFieldValue("sysgl_gcgl_jdwdzjb", "", "wdid");
    dm->DeleteProjFilesBy(complete[2], firstType);
    const QStringList incomplete = {complete[2]};
    TMemTable& t = *w.MemTblEh_xmkt_c;
    auto name = [&](const QString& id) { return dm->GetFieldValue("sysgl_jhys_tgxmjbxx", "id = ?", "xmmc", {id}); };
    for (const QString& id : {complete[0], complete[1], incomplete[0]})
        w.ClearBgxxData(id, TFrmProjectProcess::kChangeType);
    // A change document without a description, a person without a document, and missing documents
    // with a change state that does not matter.
    ASSERT_FALSE(dm->AttachFile(complete[0], MakeFile("变更.pdf"), "9009").isEmpty());
    dm->UniConn.Exec("update sysgl_jhys_tgxmjbxx set bgr = '赵六' where id = ?", {complete[1]});
    dm->UniConn.Exec("update sysgl_jhys_tgxmjbxx set bgr = '钱七' where id = ?", {incomplete[0]});
    w.RefreshXMData(QString());
    for (const QString& id : {complete[0], complete[1], incomplete[0]})
        w.DBGridEh_projs->SetRowSelected(t.RowOfKey(id), true);
    const QString problems = w.DataVerify();
    EXPECT_TRUE(problems.contains("[" + name(complete[0]) + "] 缺少变更信息\r")) << problems.toStdString();
    EXPECT_TRUE(problems.contains("[" + name(complete[1]) + "] 缺少更变文件\r"));
    // For the project that is missing a checklist document, the missing-document problem is
    // reported and the change-file problem is not, even though it has a person and no change
    // document.
    EXPECT_TRUE(problems.contains("[" + name(incomplete[0]) + "] 缺少导入文档\r"));
    EXPECT_FALSE(problems.contains("[" + name(incomplete[0]) + "] 缺少更变文件"));
    TriggerAction(w, "ActProjs_review");
    EXPECT_TRUE(Texts().last().startsWith("以下项目存在错误，请进行修改完善！\r"));

    // The size rule at the boundary, on the current project's first checklist row.
    w.RefreshXMData(complete[1]);
    TDocumentPanel& docs = *w.Documents;
    // The add acts on the documents list's current row, so row 0 is made current before each
    // attempt.
    docs.FFileDataClient->SetRecNo(0);
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    // 201 << 20 = 210,763,776 bytes is refused, while (200 << 20) + 300 * 1024 = 210,022,400 bytes
    // is accepted, so the limit lies between the two sizes.
    TFileDialog::QueueFileName(MakeFile("big.pdf", (qint64(201) << 20)));
    docs.DBGridEh1CellClick(TDocumentPanel::ColAdd);
    EXPECT_EQ(Texts().last(), "文件大小超过要求（200MB）");
    docs.FFileDataClient->SetRecNo(0);
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TFileDialog::QueueFileName(MakeFile("fits.pdf", (qint64(200) << 20) + 300 * 1024));
    docs.DBGridEh1CellClick(TDocumentPanel::ColAdd);
    EXPECT_TRUE(Texts().last().endsWith("已导入！")) << Texts().last().toStdString();

    // An other-document row never given a file goes without a question.
    const int rows = docs.FFileDataClient->RecordCount();
    const int asked = int(TMessageBox::Shown().size());
    // An added other-document row that never got a file is deleted without a question, and the row
    // count returns to what it was.
    docs.spdBtnFileAddClick();
    EXPECT_EQ(docs.FFileDataClient->RecordCount(), rows + 1);
    docs.spdBtnFileDelClick();
    EXPECT_EQ(docs.FFileDataClient->RecordCount(), rows);
    EXPECT_EQ(int(TMessageBox::Shown().size()), asked);
}

TEST_F(ProcessWorkspaceTest, ReviewFolderNumberingAndPackageThroughTheWindows)
{
    ProgramFolder sender(Sample("ktbg", 113));
    TFrmProjectProcess& w = OpenWorkspace(sender, 800);
    TMemTable& t = *w.MemTblEh_xmkt_c;
    // Three sound projects with unselected rows between them.
    QStringList sound;
    // Takes the first three complete projects in xmxh order and clears their change data; any
    // projects between them stay unselected.
    for (const QString& id : Complete(true)) {
        if (sound.size() == 3)
            break;
        w.ClearBgxxData(id, TFrmProjectProcess::kChangeType);
        sound << id;
    }
    ASSERT_EQ(sound.size(), 3);
    w.RefreshXMData(QString());
    // One of them carries a full change: document and fields.
    ASSERT_FALSE(dm->AttachFile(sound[2], MakeFile("变更申请.pdf"), "9009").isEmpty());
    dm->UniConn.Exec("update sysgl_jhys_tgxmjbxx set bgr = '周八', bgsj = '2026-05-06', bgsm = '调整' where id = ?", {sound[2]});
    w.RefreshXMData(QString());
    for (const QString& id : sound)
        w.DBGridEh_projs->SetRowSelected(t.RowOfKey(id), true);
    ASSERT_EQ(w.DataVerify(), QString());
    TriggerAction(w, "ActProjs_review");
    // The review makes a folder under the export path named with strJDML, "评审-" and the date and
    // time the test expects. It holds the list .xls and one subfolder per project.
    const QString review = GetExpPath() + w.strJDML + "评审-2026-12-12[10：30]/";
    ASSERT_TRUE(QFile::exists(review + w.strJDML + "评审列表.xls")) << Texts().join("|").toStdString();
    const QStringList subs = QDir(review).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(subs.size(), 3);
    // Subfolders are numbered in the grid's selected order, so the third is "003、" followed by
    // that project's trimmed name passed through WashFileName.
    EXPECT_TRUE(subs[2].startsWith("003、"));
    const QVector<int> order = w.DBGridEh_projs->SelectedRows();
    EXPECT_EQ(subs[2], "003、" + WashFileName(t.Value(order[2], "xmmc").toString().trimmed()));

    const QString zip = out.filePath("过程.zip");
    TFileDialog::QueueFileName(zip);
    TriggerAction(w, "ActProj_Exp");
    EXPECT_EQ(Texts().last(), "上报数据制作完毕！");
    // A finished export clears the grid's selection.
    EXPECT_EQ(w.DBGridEh_projs->SelectedCount(), 0);

    ProgramFolder receiver(Sample("ktbg", 114));
    TFrmProjectProcess& r = OpenWorkspace(receiver, 800);
    // The list shows the projects as the database holds them, person of each change too.
    const auto listShowsTheDatabase = [&] {
        TMemTable& list = *r.MemTblEh_xmkt_c;
        if (list.RecordCount() != Count("select count(*) from sysgl_jhys_tgxmjbxx"))
            return false;
        for (int row = 0; row < list.RecordCount(); ++row)
            if (list.Value(row, "bgr").toString() != dm->GetFieldValue("sysgl_jhys_tgxmjbxx", "id = ?", "bgr", {list.Value(row, "id").toString()}))
                return false;
        return true;
    };
    const qint64 projectsBefore = Count("select count(*) from sysgl_jhys_tgxmjbxx");
    // The package is queued for the import dialog as process projects, which ActProj_Imp then
    // opens.
    QueueReceive(zip, ERecordKind::ProcessProjects);
    TriggerAction(r, "ActProj_Imp");
    EXPECT_EQ(Texts().last(), "数据已导入！");
    EXPECT_TRUE(listShowsTheDatabase()) << "the list reloads after a receive";
    ASSERT_GE(r.MemTblEh_xmkt_c->RowOfKey(sound[2]), 0);
    // Undone and received again: the list follows each time.
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(r, "ActUndo");
    EXPECT_EQ(Count("select count(*) from sysgl_jhys_tgxmjbxx"), projectsBefore);
    EXPECT_TRUE(listShowsTheDatabase()) << "the list reloads after an undo";
    QueueReceive(zip, ERecordKind::ProcessProjects);
    TriggerAction(r, "ActProj_Imp");
    EXPECT_EQ(Texts().last(), "数据已导入！");
    // Receiving again brings back the change person and exactly one 9009 document.
    EXPECT_EQ(dm->GetFieldValue("sysgl_jhys_tgxmjbxx", "id = ?", "bgr", {sound[2]}), "周八");
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID = ? and ftype = '9009'", {sound[2]}), 1);
    // Each project exists exactly once after the second receive.
    for (const QString& id : sound)
        EXPECT_EQ(Count("select count(*) from sysgl_jhys_tgxmjbxx where id = ?", {id}), 1);
    const QString fileId = dm->GetFieldValue("tjl_filesMapping", "ID = ? and ftype = '9009'", "FileID", {sound[2]});
    const QString fext = dm->GetFieldValue("tjl_files", "FileID = ?", "fext", {fileId});
    // The received file is stored under the attach root, in a subfolder named by the first two
    // characters of FileID, as FileID plus fext.
    EXPECT_TRUE(QFile::exists(GetAttachRootPath() + fileId.left(2) + "/" + fileId + fext));
}

// With the change box ticked, the change document is added by a click on its own
// "添加" cell, in view without scrolling; the list stays on that row afterwards.
TEST_F(ProcessWorkspaceTest, TheChangeDocumentIsAddedByItsCellAndTheListStaysOnItsRow)
{
    ProgramFolder folder(Sample("ktbg", 131));
    TFrmProjectProcess& w = OpenWorkspace(folder);
    const QString id = w.MemTblEh_xmkt_c->Value(0, "id").toString();
    w.ClearBgxxData(id, TFrmProjectProcess::kChangeType);
    w.RefreshXMData(id);
    ClickBox(w);
    ASSERT_TRUE(w.chkIsChange->isChecked());
    TDocumentPanel& docs = *w.Documents;
    TMemTable& list = *docs.FFileDataClient;
    int changeRow = -1;
    for (int r = 0; r < list.RecordCount(); ++r)
        if (list.Value(r, "ftype").toString() == TFrmProjectProcess::kChangeType)
            changeRow = r;
    // The change row comes after at least one checklist row, so its index is above 0.
    ASSERT_GT(changeRow, 0) << "the change row follows the checklist";
    QTableView* view = docs.DBGridEh1->View();
    // The short wait lets the view lay out before its cell rectangles are read.
    QTest::qWait(20);
    // Rectangles are taken at the view row that ViewRowOfData gives for the change row's data
    // index.
    const QRect add = view->visualRect(view->model()->index(docs.DBGridEh1->ViewRowOfData(changeRow), TDocumentPanel::ColAdd));
    const QRect show = view->visualRect(view->model()->index(docs.DBGridEh1->ViewRowOfData(changeRow), TDocumentPanel::ColView));
    EXPECT_LE(show.right(), view->viewport()->width()) << "the action cells are in view without scrolling";
    TFileDialog::QueueFileName(MakeFile("变更申请.pdf"));
    // Clicking the centre of the add cell opens the file dialog, which is answered by the queued
    // name.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, add.center());
    EXPECT_EQ(Texts().last(), QString("变更内容已导入！"));
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID=? and ftype=?", {id, TFrmProjectProcess::kChangeType}), 1);
    EXPECT_EQ(list.FieldByName("ftype").AsString(), TFrmProjectProcess::kChangeType) << "the list stays on the row just filled";
    // fname is the chosen file's name without its extension: "变更申请.pdf" gives "变更申请".
    EXPECT_EQ(list.FieldByName("fname").AsString(), QString("变更申请"));
}

// The split between the project list and the documents follows the mouse and is the
// same at the next start.
TEST_F(ProcessWorkspaceTest, TheSplitterMovesAndTheNextStartKeepsIt)
{
    ProgramFolder folder(Sample("ktbg", 132));
    OpenWorkspace(folder, 800);
    QTest::qWait(50);
    // handle(1) is the splitter handle between the first and second widgets; sizes().at(0) is the
    // project list's height.
    QSplitterHandle* handle = win->Splitter1->handle(1);
    const int before = win->Splitter1->sizes().at(0);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // The handle is dragged 90 px down, and the check below asks for at least 60 px of growth.
    QTest::mouseMove(handle, grip + QPoint(0, 90));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, 90));
    QTest::qWait(50);
    const int moved = win->Splitter1->sizes().at(0);
    EXPECT_GE(moved, before + 60) << "the list grew as the handle was dragged down";

    // Reopening the same folder must restore the dragged size within 2 px.
    OpenWorkspace(folder, 800);
    QTest::qWait(50);
    EXPECT_NEAR(win->Splitter1->sizes().at(0), moved, 2) << "the split the user chose is remembered";
}
