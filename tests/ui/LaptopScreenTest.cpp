// The windows on the screen most office laptops have: 1366 × 768 at 125 % scaling,
// that is 1093 × 614 logical pixels. Run by its own CTest entry with the offscreen
// platform configured to that screen (tests/support/laptop-screen.json); skipped
// on any other screen.
#include "TriggerAction.h"
#include "WaitFor.h"
#include "WorkspaceFixture.h"
#include "ui/catalog/fProApply.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DocumentPanel.h"
#include "ui/common/ProgressWindow.h"
#include "ui/common/RecordEditor.h"
#include "ui/member/PersonMain.h"
#include "ui/process/fProjectProcess.h"
#include "ui/project/dwxxDlg.h"
#include "ui/project/mainUI.h"
#include "ui/project/projDlg.h"
#include "ui/unit/organizationDlg.h"
#include "ui/unit/organizationMain.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

namespace {
bool OnLaptopScreen()
{
    const QSize s = QGuiApplication::primaryScreen()->geometry().size();
    return s == QSize(1093, 614);
}

template <class TWindow> class LaptopScreen : public TWorkspaceFixture<TWindow> {
protected:
    void SetUp() override
    {
        if (!OnLaptopScreen())
            GTEST_SKIP() << "needs the laptop screen (ctest entry LaptopScreen)";
    }
    // The workspace maximised on the laptop screen: rows its record grid shows.
    // Where the list shares the window with panes of the current record, it shows
    // the rows it has (up to ten) and leaves the rest to those panes.
    double RowsShown(const char* stage, TDataGrid* TWindow::*grid, const QString& shot, bool sharesWindow = false)
    {
        ProgramFolder folder(this->Sample(stage, 7));
        TWindow& w = this->OpenWorkspace(folder);
        w.showMaximized();
        QTableView* view = (w.*grid)->View();
        const auto rows = [view] { return view->viewport()->height() / double(view->verticalHeader()->defaultSectionSize()); };
        const int records = view->model()->rowCount();
        const double expected = sharesWindow ? std::min(records, 10) : 10;
        // The layouts settle (slowly under the sanitizers); the count is checked by the caller.
        static_cast<void>(QTest::qWaitFor([&] { return rows() >= expected && (!sharesWindow || rows() < expected + 1); }));
        this->Screenshot(w, shot);
        if (sharesWindow) {
            EXPECT_GE(rows(), expected) << shot.toStdString() << ": every record in view";
            EXPECT_LT(rows(), expected + 1) << shot.toStdString() << ": no empty rows; the rest is the record's panes'";
        }
        return rows();
    }
    // A window as the clerk sees it on the laptop: its frame inside the screen's
    // free area, its default and close buttons in view, every document grid with
    // four rows or more in view.
    static void ExpectOnScreen(QWidget& d, const QString& shot, const QString& closeText)
    {
        QTest::qWait(50);
        const std::string name = shot.toStdString();
        const QRect avail = d.screen()->availableGeometry();
        // The offscreen platform draws no title bar: room is kept for one.
        const QRect frame = d.frameGeometry().adjusted(0, d.frameGeometry() == d.geometry() ? -30 : 0, 0, 0);
        EXPECT_TRUE(avail.contains(frame)) << name << ": frame " << frame.height() << " high at " << frame.top() << ", free " << avail.height();
        EXPECT_LE(frame.width(), avail.width()) << name;
        bool hasDefault = false, defaultShown = false, closeShown = false;
        for (QPushButton* b : d.findChildren<QPushButton*>()) {
            const bool inView = b->isVisible() && d.rect().contains(QRect(b->mapTo(&d, QPoint(0, 0)), b->size()));
            hasDefault = hasDefault || b->isDefault();
            defaultShown = defaultShown || (b->isDefault() && inView);
            closeShown = closeShown || (b->text() == closeText && inView);
        }
        EXPECT_TRUE(!hasDefault || defaultShown) << name << ": default button in view";
        EXPECT_TRUE(closeShown) << name << ": " << closeText.toStdString() << " in view";
        for (TDocumentPanel* p : d.findChildren<TDocumentPanel*>())
            if (p->isVisible()) {
                EXPECT_GE(p->DBGridEh1->RowsInView(), 4.0) << name << ": document rows in view";
            }
        TWorkspaceFixture<TWindow>::Screenshot(d, shot);
    }
    // Opens a window of the workspace by its action and checks it on the screen.
    void OpenAndCheck(const char* action, const QString& shot, const QString& closeText = QStringLiteral("关闭"))
    {
        SCOPED_TRACE(action);
        TModal::Queue([shot, closeText](QDialog& d) {
            ExpectOnScreen(d, shot, closeText);
            if (auto* editor = qobject_cast<TRecordEditor*>(&d))
                editor->CancelBtnClick();
            else
                d.reject();
        });
        QAction* a = this->win->template findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_TRUE(a);
        a->trigger();
        EXPECT_EQ(TModal::Pending(), 0) << action << " opened no window";
    }
    // The progress window of a long operation, over the maximised workspace.
    void CheckProgressWindow(const QString& shot)
    {
        TProgressWindow progress(this->win.get(), QStringLiteral("制作上报数据"));
        progress.SetCancellable(true);
        ExpectOnScreen(progress, shot, QStringLiteral("取消"));
        const QPoint offset = progress.frameGeometry().center() - this->win->frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 40) << "centred on its window";
    }
    // A modal window fits the screen and none of its scroll areas needs scrolling.
    static void ExpectFits(QDialog& d, const QString& shot)
    {
        QTest::qWait(50);
        // The offscreen platform draws no title bar: room is kept for one.
        const QRect avail = d.screen()->availableGeometry();
        EXPECT_LE(d.frameGeometry().height(), avail.height() - 30) << shot.toStdString();
        EXPECT_LE(d.frameGeometry().width(), avail.width()) << shot.toStdString();
        for (QScrollArea* a : d.findChildren<QScrollArea*>())
            if (a->isVisible()) {
                EXPECT_EQ(a->verticalScrollBar()->maximum(), 0) << shot.toStdString() << ": " << a->objectName().toStdString();
            }
        TWorkspaceFixture<TWindow>::Screenshot(d, shot);
    }
};
using LaptopProject = LaptopScreen<TmainFrm>;
using LaptopCatalog = LaptopScreen<TFrmProApply>;
using LaptopProcess = LaptopScreen<TFrmProjectProcess>;
using LaptopUnit = LaptopScreen<TfrmOrganizationMain>;
using LaptopMember = LaptopScreen<TfrmPersonMain>;
} // namespace

TEST_F(LaptopProject, TheProjectListShowsTenRowsAndTheEditorsFit)
{
    RowsShown("lxps", &TmainFrm::DBGridEh_projs, "laptop-project.png", true);
    TModal::Queue([](QDialog& d) {
        ExpectFits(d, "laptop-project-editor.png");
        static_cast<TDlg_Proj&>(d).CancelBtnClick();
    });
    TriggerAction(*win, "ActProj_View");
}

TEST_F(LaptopProject, TheUnitEditorOfOpenProjectsShowsItsDocuments)
{
    SampleOptions o = Sample("lxps", 8);
    o.openProjects = true;
    ProgramFolder folder(o);
    TmainFrm& w = OpenWorkspace(folder);
    w.showMaximized();
    TModal::Queue([](QDialog& d) {
        auto& dlg = static_cast<TDlg_jwdwxx&>(d);
        ASSERT_TRUE(dlg.bIsOpenProj);
        ExpectFits(d, "laptop-unit-editor-open-projects.png");
        // Every document row is in view: the grid is not clipped.
        QTableView* docs = dlg.Documents->DBGridEh1->View();
        const int last = docs->model()->rowCount() - 1;
        ASSERT_GE(last, 3);
        EXPECT_LE(docs->visualRect(docs->model()->index(last, 1)).bottom(), docs->viewport()->height());
        dlg.CancelBtnClick();
    });
    TriggerAction(w, "ActDw_View");
}

TEST_F(LaptopCatalog, TheCatalogListShowsTenRows) { EXPECT_GE(RowsShown("mlps", &TFrmProApply::DBGridEh_projs, "laptop-catalog.png"), 10.0); }
TEST_F(LaptopProcess, TheProjectListShowsItsRowsAndTheDocumentsTheRest)
{
    RowsShown("ktbg", &TFrmProjectProcess::DBGridEh_projs, "laptop-process.png", true);
    EXPECT_GE(win->Documents->DBGridEh1->RowsInView(), 4.0);
}
TEST_F(LaptopMember, TheMemberListShowsTenRows) { EXPECT_GE(RowsShown("cycj", &TfrmPersonMain::DBGridEh1, "laptop-member.png"), 10.0); }

TEST_F(LaptopUnit, TheUnitListShowsTenRowsAndTheEditorFits)
{
    RowsShown("dwcj", &TfrmOrganizationMain::DBGridEh_Dwxx, "laptop-unit.png", true);
    for (const auto& c : win->Certificates)
        if (c.grid->isVisible()) {
            EXPECT_GE(c.grid->RowsInView(), 3.0) << "certificate rows in view";
        }
    TModal::Queue([](QDialog& d) {
        ExpectFits(d, "laptop-unit-editor.png");
        d.reject();
    });
    TriggerAction(*win, "ActDw_View");
}

// Every window and dialog of every stage, each opened the way the clerk opens it.
TEST_F(LaptopProject, EveryWindowFitsTheScreen)
{
    RowsShown("lxps", &TmainFrm::DBGridEh_projs, "laptop-project.png", true);
    OpenAndCheck("ActProj_New", "laptop-project-new.png");
    OpenAndCheck("ActProj_View", "laptop-project-view.png");
    OpenAndCheck("ActDw_new", "laptop-project-unit-new.png");
    OpenAndCheck("ActDw_View", "laptop-project-unit-view.png");
    OpenAndCheck("ActProj_Imp", "laptop-project-import.png", QStringLiteral("取消"));
    CheckProgressWindow("laptop-project-progress.png");
}

TEST_F(LaptopCatalog, EveryWindowFitsTheScreen)
{
    RowsShown("mlps", &TFrmProApply::DBGridEh_projs, "laptop-catalog.png");
    OpenAndCheck("ActDw_new", "laptop-catalog-new.png");
    OpenAndCheck("ActDw_View", "laptop-catalog-edit.png");
    OpenAndCheck("ActProj_Imp", "laptop-catalog-import.png", QStringLiteral("取消"));
    CheckProgressWindow("laptop-catalog-progress.png");
}

TEST_F(LaptopProcess, EveryWindowFitsTheScreen)
{
    RowsShown("ktbg", &TFrmProjectProcess::DBGridEh_projs, "laptop-process.png", true);
    OpenAndCheck("ActProj_Imp", "laptop-process-import.png", QStringLiteral("取消"));
    CheckProgressWindow("laptop-process-progress.png");
}

TEST_F(LaptopUnit, EveryWindowFitsTheScreen)
{
    RowsShown("dwcj", &TfrmOrganizationMain::DBGridEh_Dwxx, "laptop-unit.png", true);
    OpenAndCheck("ActDw_new", "laptop-unit-new.png");
    OpenAndCheck("ActDw_View", "laptop-unit-edit.png");
    OpenAndCheck("ActProj_Imp", "laptop-unit-import.png", QStringLiteral("取消"));
    CheckProgressWindow("laptop-unit-progress.png");
}

TEST_F(LaptopMember, EveryWindowFitsTheScreen)
{
    RowsShown("cycj", &TfrmPersonMain::DBGridEh1, "laptop-member.png");
    OpenAndCheck("ActDw_new", "laptop-member-new.png");
    OpenAndCheck("ActDw_View", "laptop-member-edit.png");
    OpenAndCheck("ActProj_Imp", "laptop-member-import.png", QStringLiteral("取消"));
    CheckProgressWindow("laptop-member-progress.png");
}
