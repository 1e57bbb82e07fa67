// The identifier inputs of the editors, driven as a clerk would: a value typed
// into the real input, the focus leaving it, the warning under it, Save clicked,
// the one question (No first, Yes saves).
#include "PackageFixture.h"
#include "TriggerAction.h"
#include "app/uSysEnv.h"
#include "db/MemTable.h"
#include "ui/common/MessageBox.h"
#include "ui/common/Modal.h"
#include "ui/member/PersonMain.h"
#include "ui/project/mainUI.h"
#include "ui/unit/organizationMain.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Which workspace a case runs in; run() in the test takes the table's rows for one editor at a
// time.
enum class EEditor { Member, Unit, ProjectUnit };

// One step of typing: the object name of a QLineEdit in the open dialog, and the text that
// replaces its content.
struct TTyped {
    const char* input;
    const char* value;
};

// One row of the table. The inputs are typed in order, so a later entry can change the warning an
// earlier one caused. column names the database field that stored() reads back after the save.
struct TCase {
    EEditor editor;
    QList<TTyped> typed;
    const char* warned; // the input whose warning shows, and whose value the save writes
    const char* column;
    const char* warning; // empty: none, and no question
};

class IdentifierEditorsTest : public PackageFixture {
protected:
    // Pins the program's clock so that ages worked out from an ID number's birth date are the same
    // on every run. The destructor sets an empty value again so the pin does not outlast the
    // fixture.
    IdentifierEditorsTest() { SetCurrentDateTimeForTesting(QDateTime(QDate(2026, 12, 12), QTime(10, 30))); }
    ~IdentifierEditorsTest() override { SetCurrentDateTimeForTesting({}); }

    // Types the case into the open editor, leaves each input, checks the warning
    // beside it, then saves through the question.
    void Drive(QDialog& dlg, const TCase& c, const char* saveButton, const std::function<QString()>& stored)
    {
        // Focus moves and hasFocus() only behave as they would for a user once the window is
        // active. Without this wait, the Tab check below could fail.
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        for (const TTyped& t : c.typed) {
            auto* edit = dlg.findChild<QLineEdit*>(t.input);
            ASSERT_TRUE(edit) << t.input;
            QTest::mouseClick(edit, Qt::LeftButton);
            // Ctrl+A selects the record's current value, so the typed text replaces it instead of
            // being appended to it.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, QString::fromLatin1(t.value));
            QTest::keyClick(edit, Qt::Key_Tab); // the clerk moves on
            // The warning follows the focus leaving the input, so this proves the Tab really moved
            // the focus before the label is checked.
            ASSERT_FALSE(edit->hasFocus());
        }
        auto* warned = dlg.findChild<QLineEdit*>(c.warned);
        // The label is found by the input's name plus "Warning": edtSfzh gives edtSfzhWarning.
        // Every editor must name its warning labels this way.
        auto* label = dlg.findChild<QLabel*>(QString::fromLatin1(c.warned) + "Warning");
        ASSERT_TRUE(warned && label);
        const QString warning = QString::fromUtf8(c.warning);
        // The label is visible only when the case expects a warning, and then its text is the
        // warning with a fixed suffix. With no warning expected, the text must be empty, not just
        // hidden.
        EXPECT_EQ(label->isVisible(), !warning.isEmpty());
        EXPECT_EQ(label->text(), warning.isEmpty() ? QString() : warning + "，可能有输入错误");
        QCoreApplication::processEvents(); // the layouts make room, as the event loop would
        if (!warning.isEmpty()) {          // under its input, where the clerk looks
            // The label has the same left edge as the input, and its top is no higher than the
            // input's bottom edge, so it sits below the input rather than beside it.
            EXPECT_EQ(label->mapTo(&dlg, QPoint()).x(), warned->mapTo(&dlg, QPoint()).x());
            EXPECT_GE(label->mapTo(&dlg, QPoint()).y(), warned->mapTo(&dlg, QPoint(0, warned->height())).y());
            // Each warned case saves a screenshot into test-artifacts next to the build folder,
            // named after the dialog and the input, for checking the layout by eye. mkpath creates
            // the folder the first time.
            const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../test-artifacts");
            QDir().mkpath(folder);
            dlg.grab().save(QString("%1/%2-%3.png").arg(folder, dlg.objectName(), c.warned));
        }

        auto* save = dlg.findChild<QAbstractButton*>(saveButton);
        ASSERT_TRUE(save);
        // Both values are read before any click. typed is what must end up stored, and before
        // shows that answering No writes nothing.
        const QString typed = warned->text();
        const QString before = stored();
        if (!warning.isEmpty()) {
            // The queued No answers the question that the first Save raises. The dialog must then
            // stay open and the stored value stay unchanged.
            TMessageBox::QueueAnswer(QMessageBox::No);
            QTest::mouseClick(save, Qt::LeftButton);
            ASSERT_FALSE(TMessageBox::Shown().isEmpty());
            const TMessageBox::Record asked = TMessageBox::Shown().last();
            EXPECT_EQ(asked.text, warning + "，可能有输入错误。仍要保存吗？");
            EXPECT_EQ(asked.icon, TMessageBox::Icon::Question);
            EXPECT_EQ(asked.defaultButton, QMessageBox::No);
            EXPECT_TRUE(dlg.isVisible()) << "No keeps the editor open";
            EXPECT_EQ(stored(), before) << "No saves nothing";
            // Queued now so that the second Save below gets Yes.
            TMessageBox::QueueAnswer(QMessageBox::Yes);
        }
        QTest::mouseClick(save, Qt::LeftButton);
        // No answer is left over, so with a warning the second Save used up the queued Yes.
        EXPECT_EQ(TMessageBox::PendingAnswers(), 0);
        qsizetype questions = 0;
        for (const TMessageBox::Record& r : TMessageBox::Shown())
            questions += r.text.endsWith("仍要保存吗？") ? 1 : 0;
        // Questions are counted by their closing phrase over every box recorded since InEditor
        // reset the record. That gives two with a warning (one per click) and none without.
        EXPECT_EQ(questions, warning.isEmpty() ? 0 : 2) << "asked once per save, only about a warning";
        // The lowercase x row shows this means the text exactly as typed, with no normalising.
        EXPECT_EQ(stored(), typed) << "saved as typed";
    }

    // Opens the folder's database into dm through the fixture and shows the workspace on it. The
    // fixed size keeps the layout the same for the position checks and screenshots.
    template <class TWindow> std::unique_ptr<TWindow> Workspace(ProgramFolder& folder)
    {
        Open(folder);
        auto w = std::make_unique<TWindow>(*dm);
        w->resize(1345, 700);
        w->show();
        return w;
    }
    // Opens the editor of the current record and drives the case in it.
    void InEditor(QWidget& workspace, const TCase& c, const char* saveButton, const std::function<QString()>& stored)
    {
        // Clearing the record first makes Drive's question count cover this case alone.
        TMessageBox::Reset();
        TMessageBox::SetScripted(true);
        bool opened = false;
        // The queued callback runs with the editor dialog when it opens. opened proves that the
        // action did open one; without a dialog, none of Drive's checks would run at all.
        TModal::Queue([&](QDialog& dlg) {
            opened = true;
            Drive(dlg, c, saveButton, stored);
        });
        TriggerAction(workspace, "ActDw_View");
        EXPECT_TRUE(opened);
    }
};

} // namespace

// Each case opens the editor of one record, types into it and saves. The member, unit and
// project-unit cases each run against their own sample folder.
TEST_F(IdentifierEditorsTest, TableOfIdentifiersThroughTheEditors)
{
    using E = EEditor;
    // Worked numbers: in 11010519491231002X, digits 7 to 14 are the birth date 19491231. Against
    // the pinned clock that gives the 76 named in the age warning, so an age of 76 passes and 20
    // warns. 20000229 exists, while 19000229 does not because 1900 is no leap year. A lowercase x
    // check character is accepted. In a credit code, the ninth character may not be I, O, Z, S or
    // V.
    const TCase cases[] = {
        // A group leader's ID number, and the age against its birth date.
        {E::Member, {{"edtNl", "76"}, {"edtSfzh", "11010519491231002X"}}, "edtSfzh", "sfzh", ""},
        {E::Member, {{"edtNl", "76"}, {"edtSfzh", "11010519491231002x"}}, "edtSfzh", "sfzh", ""},
        {E::Member, {{"edtSfzh", "110105194912310021"}}, "edtSfzh", "sfzh", "身份证号校验位不符"},
        {E::Member, {{"edtNl", "26"}, {"edtSfzh", "110105200002290013"}}, "edtSfzh", "sfzh", ""},
        {E::Member, {{"edtSfzh", "110105190002290017"}}, "edtSfzh", "sfzh", "身份证号中的出生日期 19000229 不存在"},
        {E::Member, {{"edtSfzh", "1101051949123100AX"}}, "edtSfzh", "sfzh", "身份证号第17位“A”不是允许的字符"},
        {E::Member, {{"edtSfzh", "11010519491231002X"}, {"edtNl", "20"}}, "edtNl", "age", "年龄与身份证号中的出生日期不符（按出生日期应为 76 岁）"},
        // The age's warning follows a changed ID number.
        {E::Member,
         {{"edtSfzh", "110105198001010016"}, {"edtNl", "20"}, {"edtSfzh", "11010519491231002X"}},
         "edtNl",
         "age",
         "年龄与身份证号中的出生日期不符（按出生日期应为 76 岁）"},
        {E::Member, {{"edtNl", "76"}, {"edtTyshxydm", "91350100M000100Y44"}}, "edtTyshxydm", "tyshxydm", "统一社会信用代码校验位不符"},
        // The declaring organisation's credit code: every excluded letter.
        {E::Unit, {{"edtTyshxydm", "91350100M000100Y43"}}, "edtTyshxydm", "tyshxydm", ""},
        {E::Unit, {{"edtTyshxydm", "91512081MA62K0260E"}}, "edtTyshxydm", "tyshxydm", ""},
        {E::Unit, {{"edtTyshxydm", "91350100M000100Y44"}}, "edtTyshxydm", "tyshxydm", "统一社会信用代码校验位不符"},
        {E::Unit, {{"edtTyshxydm", "91350100I000100Y43"}}, "edtTyshxydm", "tyshxydm", "统一社会信用代码第9位“I”不是允许的字符"},
        {E::Unit, {{"edtTyshxydm", "91350100O000100Y43"}}, "edtTyshxydm", "tyshxydm", "统一社会信用代码第9位“O”不是允许的字符"},
        {E::Unit, {{"edtTyshxydm", "91350100Z000100Y43"}}, "edtTyshxydm", "tyshxydm", "统一社会信用代码第9位“Z”不是允许的字符"},
        {E::Unit, {{"edtTyshxydm", "91350100S000100Y43"}}, "edtTyshxydm", "tyshxydm", "统一社会信用代码第9位“S”不是允许的字符"},
        {E::Unit, {{"edtTyshxydm", "91350100V000100Y43"}}, "edtTyshxydm", "tyshxydm", "统一社会信用代码第9位“V”不是允许的字符"},
        // The undertaking unit's credit code (open-project mode), in the property grid.
        {E::ProjectUnit, {{"editor_tyshxydm", "91512081MA62K0260E"}}, "editor_tyshxydm", "tyshxydm", ""},
        {E::ProjectUnit, {{"editor_tyshxydm", "91512081MA62K0260F"}}, "editor_tyshxydm", "tyshxydm", "统一社会信用代码校验位不符"},
    };
    // Runs the table's rows for one editor, in order. The trace shows the last value typed, so a
    // failing row can be found.
    const auto run = [&](E editor, const auto& open) {
        for (const TCase& c : cases)
            if (c.editor == editor) {
                SCOPED_TRACE(c.typed.last().value);
                open(c);
            }
    };

    ProgramFolder members(Sample("cycj", 321));
    {
        auto w = Workspace<TfrmPersonMain>(members);
        QString leader;
        // The loop stops at the first member whose rylx matches, because leader is then no longer
        // empty.
        for (int r = 0; r < w->MemTblEh_Ryxx_c->RecordCount() && leader.isEmpty(); ++r)
            if (w->MemTblEh_Ryxx_c->Value(r, "rylx").toString() == "组长")
                leader = w->MemTblEh_Ryxx_c->Value(r, "id").toString();
        ASSERT_FALSE(leader.isEmpty());
        run(E::Member, [&](const TCase& c) {
            // The editor opens on the current record, so the leader is made current again before
            // every case.
            ASSERT_TRUE(w->MemTblEh_Ryxx_c->Locate("id", leader));
            // stored() reads the case's column for that member straight from the database, by id.
            InEditor(*w, c, "btnOk", [&] { return dm->GetFieldValue("sysgl_sbdwxx_xmzcy", "id = ?", c.column, {leader}); });
        });
    }
    ProgramFolder units(Sample("dwcj", 322));
    {
        auto w = Workspace<TfrmOrganizationMain>(units);
        // Row 0 of the unit list is the record that every unit case edits.
        const QString unit = w->MemTblEh_dwxx_c->Value(0, "id").toString();
        run(E::Unit, [&](const TCase& c) {
            ASSERT_TRUE(w->MemTblEh_dwxx_c->Locate("id", unit));
            InEditor(*w, c, "btnSave", [&] { return dm->GetFieldValue("sysgl_sbdwxx_sbdwzzdcb", "id = ?", c.column, {unit}); });
        });
    }
    SampleOptions open = Sample("lxps", 323);
    // Open-project mode, where the undertaking unit is edited in the property grid.
    open.openProjects = true;
    ProgramFolder projects(open);
    {
        auto w = Workspace<TmainFrm>(projects);
        // The DWID of the undertaking unit that is current when the workspace opens. It is made
        // current again before each case and read back from tjl_dw.
        const QString unit = dm->Sets.MemTblEh_jwdw.FieldByName("DWID").AsString();
        run(E::ProjectUnit, [&](const TCase& c) {
            ASSERT_TRUE(dm->Sets.MemTblEh_jwdw.Locate("DWID", unit));
            InEditor(*w, c, "OKBtn", [&] { return dm->GetFieldValue("tjl_dw", "DWID = ?", c.column, {unit}); });
        });
    }
}
