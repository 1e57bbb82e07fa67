// The windows on the screen most office laptops have: 1366 × 768 at 125 % scaling,
// that is 1093 × 614 logical pixels. Run by its own CTest entry with the offscreen
// platform configured to that screen (tests/support/laptop-screen.json); skipped
// on any other screen.
#include "CraftedFiles.h"
#include "TriggerAction.h"
#include "WaitFor.h"
#include "WorkspaceFixture.h"
#include "db/RecordKinds.h"
#include "exchange/uDBMgr.h"
#include "reports/ReportPrompts.h"
#include "ui/catalog/fProApply.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DocumentPanel.h"
#include "ui/common/DocumentViewer.h"
#include "ui/common/DropDownForm.h"
#include "ui/common/ProgressForm.h"
#include "ui/common/ProgressWindow.h"
#include "ui/common/RecordEditor.h"
#include "ui/member/PersonMain.h"
#include "ui/process/fProjectProcess.h"
#include "ui/project/dwxxDlg.h"
#include "ui/project/mainUI.h"
#include "ui/project/projDlg.h"
#include "ui/unit/organizationDlg.h"
#include "ui/unit/organizationMain.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <utility>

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
    // free area, its default and close buttons in view (a strip without buttons
    // names none), every document grid with four rows or more in view, and no
    // scrolling inside a scrolling area.
    static void ExpectOnScreen(QWidget& d, const QString& shot, const QString& closeText)
    {
        QTest::qWait(50);
        const std::string name = shot.toStdString();
        const QRect avail = d.screen()->availableGeometry();
        // The offscreen platform draws no title bar: room is kept for one (popups and strips have none).
        const bool titled = !d.windowFlags().testFlag(Qt::FramelessWindowHint) && d.windowType() != Qt::Popup;
        const QRect frame = d.frameGeometry().adjusted(0, titled && d.frameGeometry() == d.geometry() ? -30 : 0, 0, 0);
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
        EXPECT_TRUE(closeText.isEmpty() || closeShown) << name << ": " << closeText.toStdString() << " in view";
        for (TDocumentPanel* p : d.findChildren<TDocumentPanel*>())
            if (p->isVisible()) {
                EXPECT_GE(p->DBGridEh1->RowsInView(), 4.0) << name << ": document rows in view";
            }
        // A value longer than its field shows its start (the field with the cursor aside).
        for (QLineEdit* e : d.findChildren<QLineEdit*>())
            if (e->isVisible() && !e->hasFocus() && e->fontMetrics().horizontalAdvance(e->text()) > e->width() - 8) {
                EXPECT_EQ(e->cursorPosition(), 0) << name << ": " << e->objectName().toStdString() << " shows the end of " << e->text().toStdString();
            }
        const auto scrolls = [](const QAbstractScrollArea* a) { return a->isVisible() && a->verticalScrollBar()->maximum() > 0; };
        for (QAbstractScrollArea* inner : d.findChildren<QAbstractScrollArea*>())
            if (scrolls(inner))
                for (QWidget* up = inner->parentWidget(); up && up != &d; up = up->parentWidget())
                    if (auto* outer = qobject_cast<QAbstractScrollArea*>(up); outer && scrolls(outer)) {
                        ADD_FAILURE() << name << ": " << inner->metaObject()->className() << " " << inner->objectName().toStdString()
                                      << " scrolls inside " << outer->objectName().toStdString() << ", which scrolls too";
                    }
        TWorkspaceFixture<TWindow>::Screenshot(d, shot);
    }
    // A drop-down under a field: inside the screen, its OK and cancel buttons in view.
    static void ExpectDropDownOnScreen(QWidget& popup, QWidget& ok, QWidget& cancel, const QString& shot)
    {
        ExpectOnScreen(popup, shot, QString());
        for (QWidget* b : {&ok, &cancel}) {
            EXPECT_TRUE(b->isVisible() && popup.rect().contains(QRect(b->mapTo(&popup, QPoint(0, 0)), b->size())))
                << shot.toStdString() << ": " << b->objectName().toStdString() << " in view";
        }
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

// The document viewer fits the screen with its whole row of controls, and the page
// and the scan get the rest of it.
TEST_F(LaptopProject, TheViewerFitsWithItsControlsAndShowsThePage)
{
    const QString pdf = out.filePath("申报书.pdf");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(CraftedFiles::PdfPages(3));
    }
    QImage scan(1240, 1754, QImage::Format_RGB32);
    scan.fill(QColor(240, 240, 230));
    ASSERT_TRUE(scan.save(out.filePath("营业执照.jpg")));
    TDocumentViewer viewer({{"申报书", pdf, ".pdf", {}}, {"营业执照", out.filePath("营业执照.jpg"), ".jpg", {}}}, 0);
    TModal::Queue([&](QDialog& d) {
        auto& v = static_cast<TDocumentViewer&>(d);
        ExpectFits(d, "laptop-viewer-pdf.png");
        ASSERT_EQ(v.Shown(), TDocumentViewer::EShown::Pdf);
        for (QWidget* w : std::initializer_list<QWidget*>{v.btnPrevDoc, v.btnNextDoc, v.btnPrevPage, v.lbPage, v.btnNextPage, v.cbZoom, v.btnRotate,
                                                          v.btnOpenWith, v.btnSaveAs})
            EXPECT_TRUE(v.rect().contains(QRect(w->mapTo(&v, QPoint(0, 0)), w->size()))) << w->objectName().toStdString() << " in view";
        EXPECT_GE(v.PdfView->viewport()->height(), 400);
        QTest::mouseClick(v.btnNextDoc, Qt::LeftButton);
        ASSERT_EQ(v.Shown(), TDocumentViewer::EShown::Image);
        QTest::qWait(50);
        Screenshot(v, "laptop-viewer-scan.png");
    });
    TModal::Exec(viewer);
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

namespace {
// Runs a check on the first window of a kind that is up and ready, while a long
// operation keeps the event loop turning; it watches for as long as it lives.
template <class TShown> class TWindowWatch {
public:
    TWindowWatch(std::function<bool(TShown&)> ready, std::function<void(TShown&)> check)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, ready = std::move(ready), check = std::move(check)] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<TShown*>(w); shown && shown->isVisible() && ready(*shown)) {
                    m_timer.stop();
                    m_seen = true;
                    check(*shown);
                    return;
                }
        });
        m_timer.start();
    }
    bool Seen() const { return m_seen; }

private:
    QTimer m_timer;
    bool m_seen = false;
};

template <class TShown> TShown* VisibleWindow(const std::function<bool(TShown&)>& which = {})
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<TShown*>(w); shown && shown->isVisible() && (!which || which(*shown)))
            return shown;
    return nullptr;
}

// One stage's workspace and how its windows are opened.
struct TStageWindows {
    const char* stage;    // sample of the stage
    ERecordKind dataType; // its packages
    std::function<QWidget*(TDatabaseOpt&)> make;
    QStringList editors; // actions that open an editor
    // The record list on which Enter opens the current record's editor; null: none.
    std::function<QAbstractItemView*(QWidget&)> records;
    // Completes the sample's records so that a package of them may be made: SQL,
    // and whether every record gets the documents of the checklist it lacks.
    const char* complete = nullptr;
    bool checklistDocuments = false;
};

class LaptopWindows : public LaptopScreen<QWidget> {
protected:
    // A package of every record of another office of the stage.
    QString Package(const TStageWindows& s)
    {
        ProgramFolder sender(Sample(s.stage, 31));
        Open(sender);
        const TRecordKind& kind = RecordKindOf(s.dataType);
        const QString zip = out.filePath(QString::fromLatin1(s.stage) + ".zip");
        TBizExport(*dm).Export(kind.kind, zip, QuotedIds("select " + kind.keyField + " from " + kind.mainTable));
        dm.reset();
        return zip;
    }
    // The button a line edit shows for one of its actions, as the clerk clicks it.
    static void ClickFieldButton(QAction* a)
    {
        auto* field = qobject_cast<QLineEdit*>(a->parent());
        ASSERT_TRUE(field);
        for (QWidget* up = field->parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up))
                area->ensureWidgetVisible(field);
        for (QToolButton* b : field->findChildren<QToolButton*>())
            if (b->defaultAction() == a) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        a->trigger();
    }
    // Every drop-down under a window's fields: each picker, and the first long-text
    // box and calendar.
    static void CheckDropDowns(QWidget& w, const QString& shot)
    {
        bool memo = false, calendar = false;
        for (QAction* a : w.findChildren<QAction*>()) {
            if (!qobject_cast<QLineEdit*>(a->parent()) || !static_cast<QWidget*>(a->parent())->isVisible())
                continue;
            const QString field = a->parent()->objectName().remove(QStringLiteral("editor_"));
            SCOPED_TRACE(field.toStdString());
            if (a->objectName() == QLatin1String("editButton")) {
                ClickFieldButton(a);
                TDropDownForm* form = VisibleWindow<TDropDownForm>();
                ASSERT_TRUE(form) << "the picker opens";
                ExpectDropDownOnScreen(*form, *form->OkButton(), *form->CancelButton(), shot + "-picker-" + field + ".png");
                QTest::mouseClick(form->CancelButton(), Qt::LeftButton);
            } else if (a->objectName() == QLatin1String("memoButton") && !std::exchange(memo, true)) {
                ClickFieldButton(a);
                QFrame* box = VisibleWindow<QFrame>([](QFrame& f) { return f.findChild<QPlainTextEdit*>(QStringLiteral("memoText")) != nullptr; });
                ASSERT_TRUE(box) << "the long-text box opens";
                auto* buttons = box->findChild<QDialogButtonBox*>();
                ExpectDropDownOnScreen(*box, *buttons->button(QDialogButtonBox::Ok), *buttons->button(QDialogButtonBox::Cancel),
                                       shot + "-memo-" + field + ".png");
                QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            } else if (a->objectName() == QLatin1String("calendarButton") && !std::exchange(calendar, true)) {
                ClickFieldButton(a);
                QCalendarWidget* days = VisibleWindow<QCalendarWidget>();
                ASSERT_TRUE(days) << "the calendar opens";
                ExpectOnScreen(*days, shot + "-calendar-" + field + ".png", QString());
                QTest::keyClick(days, Qt::Key_Escape);
            }
        }
    }
    // The next modal window: checked on the screen with its drop-downs, then `more`
    // runs on it, and it is closed as the clerk closes it.
    static void Expect(const QString& shot, const QString& closeText, std::function<void(QDialog&)> more = {})
    {
        TModal::Queue([shot, closeText, more](QDialog& d) {
            ExpectOnScreen(d, shot + ".png", closeText);
            CheckDropDowns(d, shot);
            if (more)
                more(d);
            if (!d.isVisible())
                return;
            if (auto* editor = qobject_cast<TRecordEditor*>(&d))
                editor->CancelBtnClick();
            else
                d.reject();
        });
    }
    // A progress window that comes up while `run` works: on the screen, centred on
    // the workspace, its cancel button in view once it may be pressed.
    void ExpectProgress(const QString& shot, const std::function<void()>& run)
    {
        const QPoint centre = win->frameGeometry().center();
        const TWindowWatch<TProgressWindow> watch([](TProgressWindow& p) { return p.CancelButton()->isVisible(); },
                                                  [shot, centre](TProgressWindow& p) {
                                                      ExpectOnScreen(p, shot, QStringLiteral("取消"));
                                                      EXPECT_LE((p.frameGeometry().center() - centre).manhattanLength(), 40)
                                                          << "centred on its window";
                                                  });
        run();
        EXPECT_TRUE(watch.Seen()) << shot.toStdString() << ": no progress window came up";
    }
    void Trigger(const char* action)
    {
        TriggerAction(*win, QString::fromLatin1(action));
        EXPECT_EQ(TModal::Pending(), 0) << action << " opened no window";
    }
};

const std::vector<TStageWindows>& Stages()
{
    static const std::vector<TStageWindows> stages = {
        {"lxps",
         ERecordKind::Projects,
         [](TDatabaseOpt& db) { return new TmainFrm(db); },
         {"ActProj_New", "ActDw_new", "ActDw_View"},
         [](QWidget& w) { return static_cast<TmainFrm&>(w).DBGridEh_projs->View(); }},
        {"mlps",
         ERecordKind::Catalog,
         [](TDatabaseOpt& db) { return new TFrmProApply(db); },
         {"ActDw_new"},
         [](QWidget& w) { return static_cast<TFrmProApply&>(w).DBGridEh_projs->View(); },
         "update sysgl_zjps_mljbxx set xtzd = '1', jynr = '内容', sbbm = '1', sbdw = '单位', kssj = '2026-01-01', jtsj = '2026-12-31', "
         "mljf = 10, xmxz = '1', fgbm = '1'",
         true},
        {"ktbg", ERecordKind::ProcessProjects, [](TDatabaseOpt& db) { return new TFrmProjectProcess(db); }, {}, {}},
        {"dwcj",
         ERecordKind::Units,
         [](TDatabaseOpt& db) { return new TfrmOrganizationMain(db); },
         {"ActDw_new"},
         [](QWidget& w) { return static_cast<TfrmOrganizationMain&>(w).DBGridEh_Dwxx->View(); }},
        {"cycj",
         ERecordKind::Members,
         [](TDatabaseOpt& db) { return new TfrmPersonMain(db); },
         {"ActDw_new"},
         [](QWidget& w) { return static_cast<TfrmPersonMain&>(w).DBGridEh1->View(); }},
    };
    return stages;
}
} // namespace

// Every window and dialog of every stage, each opened the way the clerk opens it:
// editors (by their action, the current record by Enter on its row) with their
// drop-downs, the import dialog and its review of a real package, the progress
// windows of making a package and of receiving one, and the workbook export strip.
TEST_F(LaptopWindows, EveryWindowFitsTheScreen)
{
    for (const TStageWindows& s : Stages()) {
        SCOPED_TRACE(s.stage);
        const QString shot = QStringLiteral("laptop-%1").arg(QString::fromLatin1(s.stage));
        const QString zip = Package(s);
        ProgramFolder folder(Sample(s.stage, 9));
        if (s.complete)
            folder.Exec(QString::fromUtf8(s.complete));
        Open(folder);
        if (s.checklistDocuments) {
            const TRecordKind& kind = RecordKindOf(s.dataType);
            for (const QString& id : Ids("select " + kind.keyField + " from " + kind.mainTable))
                for (const QString& type :
                     Ids("select wdid from sysgl_gcgl_jdwdzjb where wdid not in (select ftype from tjl_filesMapping where ID = '" + id + "')"))
                    ASSERT_FALSE(dm->AttachFile(id, MakeFile(type + ".pdf"), type).isEmpty());
        }
        win.reset(s.make(*dm));
        win->showMaximized();
        win->activateWindow();
        QTest::qWait(100);
        CheckDropDowns(*win, shot);

        for (const QString& action : s.editors) {
            Expect(shot + "-" + action, QStringLiteral("关闭"));
            Trigger(action.toLatin1().constData());
        }
        if (s.records) {
            QAbstractItemView* list = s.records(*win);
            Expect(shot + "-enter", QStringLiteral("关闭"));
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Return);
            EXPECT_EQ(TModal::Pending(), 0) << "Enter on a record opened no editor";
        }

        // Making a package of every record.
        TFileDialog::Reset();
        TFileDialog::QueueFileName(out.filePath(shot + "-made.zip"));
        Trigger("ActSelectAll");
        QTest::qWait(50); // the tool bar follows the ticks when idle
        ExpectProgress(shot + "-package-progress.png", [&] { Trigger("ActProj_Exp"); });

        // The workbook export strip.
        ReportPrompts().BeginExport(true, 10);
        TProgressForm* strip = VisibleWindow<TProgressForm>();
        EXPECT_TRUE(strip) << "the export strip is shown";
        if (strip) {
            ExpectOnScreen(*strip, shot + "-export-progress.png", QString());
            EXPECT_LE((strip->frameGeometry().center() - win->frameGeometry().center()).manhattanLength(), 40) << "centred on its window";
        }
        ReportPrompts().EndExport();

        // The import dialog, its review of the package, and the receive's progress.
        Expect(shot + "-import", QStringLiteral("取消"), [&](QDialog& d) {
            auto& dlg = static_cast<TDlg_ImpProjs&>(d);
            TFileDialog::QueueFileName(zip);
            QTest::mouseClick(dlg.bnFile, Qt::LeftButton);
            ASSERT_GT(dlg.DBGridEh_Imp->View()->model()->rowCount(), 0) << "the package's records are listed";
            ExpectOnScreen(d, shot + "-import-review.png", QStringLiteral("取消"));
            EXPECT_EQ(dlg.DBGridEh_Imp->View()->horizontalScrollBar()->maximum(), 0) << "the review shows every column, how each record compares too";
            dlg.findChild<QAction*>("N1")->trigger(); // 全选
            ExpectProgress(shot + "-receive-progress.png", [&] { QTest::mouseClick(dlg.OKBtn, Qt::LeftButton); });
        });
        Trigger("ActProj_Imp");
        win.reset();
    }
}
