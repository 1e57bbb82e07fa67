// The windows on the screen most office laptops have: 1366 × 768 at 125 % scaling,
// that is 1093 × 614 logical pixels. Run by its own CTest entry with the offscreen
// platform configured to that screen (tests/support/laptop-screen.json); skipped
// on any other screen.
#include "WaitFor.h"
#include "WorkspaceFixture.h"
#include "ui/catalog/fProApply.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DocumentPanel.h"
#include "ui/member/PersonMain.h"
#include "ui/process/fProjectProcess.h"
#include "ui/project/dwxxDlg.h"
#include "ui/project/mainUI.h"
#include "ui/project/projDlg.h"
#include "ui/unit/organizationDlg.h"
#include "ui/unit/organizationMain.h"

#include <QApplication>
#include <QHeaderView>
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
    double RowsShown(const char* stage, TDataGrid* TWindow::*grid, const QString& shot)
    {
        ProgramFolder folder(this->Sample(stage, 7));
        TWindow& w = this->OpenWorkspace(folder);
        w.showMaximized();
        QTableView* view = (w.*grid)->View();
        const auto rows = [view] { return view->viewport()->height() / double(view->verticalHeader()->defaultSectionSize()); };
        // The layouts settle (slowly under the sanitizers); the count is checked by the caller.
        static_cast<void>(QTest::qWaitFor([&] { return rows() >= 10; }));
        this->Screenshot(w, shot);
        return rows();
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
    EXPECT_GE(RowsShown("lxps", &TmainFrm::DBGridEh_projs, "laptop-project.png"), 10.0);
    TModal::Queue([](QDialog& d) {
        ExpectFits(d, "laptop-project-editor.png");
        static_cast<TDlg_Proj&>(d).CancelBtnClick();
    });
    win->ActProj_ViewExecute();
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
    w.ActDw_ViewExecute();
}

TEST_F(LaptopCatalog, TheCatalogListShowsTenRows) { EXPECT_GE(RowsShown("mlps", &TFrmProApply::DBGridEh_projs, "laptop-catalog.png"), 10.0); }
TEST_F(LaptopProcess, TheProjectListShowsTenRows) { EXPECT_GE(RowsShown("ktbg", &TFrmProjectProcess::DBGridEh_projs, "laptop-process.png"), 10.0); }
TEST_F(LaptopMember, TheMemberListShowsTenRows) { EXPECT_GE(RowsShown("cycj", &TfrmPersonMain::DBGridEh1, "laptop-member.png"), 10.0); }

TEST_F(LaptopUnit, TheUnitListShowsTenRowsAndTheEditorFits)
{
    EXPECT_GE(RowsShown("dwcj", &TfrmOrganizationMain::DBGridEh_Dwxx, "laptop-unit.png"), 10.0);
    TModal::Queue([](QDialog& d) {
        ExpectFits(d, "laptop-unit-editor.png");
        d.reject();
    });
    win->ActDw_ViewExecute();
}
