// The office's overview windows, reached from the record menu of the workspace
// and fed by real packages received through the real receive: "接收记录" (newest
// first, filtered by unit and by day in the titles, sorted by a click on a title,
// exported to a workbook read back by xlrd, an undone receive marked) and
// "上报情况" (each unit's records, missing documents, last receipt and status,
// silent units from the units table, sorting, filtering, the workbook, the charts
// saved as PNG, a screenshot on the laptop screen).

#include "TriggerAction.h"
#include "WorkspaceFixture.h"
#include "XlsReadBack.h"
#include "ui/common/BoardChart.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridHeader.h"
#include "ui/common/OverviewList.h"
#include "ui/common/ReceiptsWindow.h"
#include "ui/common/Shell.h"
#include "ui/common/SubmissionBoardWindow.h"
#include "ui/project/mainUI.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <map>

namespace {

// Typing as a user does, CJK included (QTest::keyClicks takes only ASCII).
void TypeText(QWidget* w, const QString& text)
{
    // Each character is sent with Key_unknown and the character as text, so a widget that reads
    // the event's text receives it.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Reads a column's display text for the rows in their on-screen order, so filtering and sorting
// show in the result.
QStringList Shown(const TDataGrid& g, const QString& field)
{
    QStringList out;
    for (const int row : g.RowsShown())
        out << g.DisplayText(row, g.ColumnByField(field));
    return out;
}

// The click lands in the middle of the column's header section, 5 px below its top edge.
// sectionViewportPosition allows for a header that has been scrolled.
void ClickTitle(TDataGrid& g, const QString& field)
{
    TGridHeader* h = g.Header();
    const int c = g.ColumnByField(field);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, 5));
}

// Returns the header's filter edit for the column bound to field.
QLineEdit* FilterOf(TDataGrid& g, const QString& field) { return g.Header()->FilterEdit(g.ColumnByField(field)); }

// ReceiveTwo fills the package paths a and b and their unit names, which the tests use after it
// returns.
class OfficeOverviewTest : public TWorkspaceFixture<TmainFrm> {
protected:
    const QDateTime day1{QDate(2026, 12, 10), QTime(9, 15, 0)};

    // Two packages from two senders, received on day1 and on kNow into an office
    // that also expects a unit it has not heard from.
    TmainFrm& ReceiveTwo(ProgramFolder& office)
    {
        // Two packages are made from samples 151 and 152. Each one's unit names are read from its
        // tjl_dw.
        a = MakeProjectPackage(151, out.filePath("甲单位.zip"));
        b = MakeProjectPackage(152, out.filePath("乙单位.zip"));
        unitsA = IdsIn(PackageDb(a), "select dwmc from tjl_dw");
        unitsB = IdsIn(PackageDb(b), "select dwmc from tjl_dw");
        // This unit is in the office's units table but in neither package, so it should show as
        // unreported.
        office.Exec("insert into sysgl_sbdwxx_sbdwzzdcb (id, dwmc, tyshxydm) values ('o1', '静默研究所', '')");
        TmainFrm& w = OpenWorkspace(office);
        // Each receive runs under its own clock, so A's receipt carries day1 and B's carries kNow,
        // which makes B the newest.
        for (const auto& [zip, when] : {std::pair{a, day1}, std::pair{b, kNow}}) {
            SetCurrentDateTimeForTesting(when);
            QueueReceive(zip, ERecordKind::Projects);
            TriggerAction(w, "ActProj_Imp");
            EXPECT_EQ(Texts().last(), "数据已导入！");
        }
        // The clock goes back to kNow. TMessageBox::Reset follows so the receive messages do not
        // carry into the test's checks.
        SetCurrentDateTimeForTesting(kNow);
        TMessageBox::Reset();
        return w;
    }
    QString a, b;
    QStringList unitsA, unitsB;
};

} // namespace

TEST_F(OfficeOverviewTest, ReceiptsAreListedNewestFirstFilteredSortedMarkedWhenUndoneAndExported)
{
    ProgramFolder office("lxps");
    TmainFrm& w = ReceiveTwo(office);
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActUndo"); // takes the second receive back
    QString onlyB;
    // A unit name found only in B, so filtering by it leaves only B's receipt. If there are
    // several, the last one is kept.
    for (const QString& u : unitsB)
        if (!unitsA.contains(u))
            onlyB = u;
    ASSERT_FALSE(onlyB.isEmpty());

    bool ran = false;
    TModal::Queue([&](QDialog& d) {
        ran = true;
        auto& rw = dynamic_cast<TReceiptsWindow&>(d);
        TDataGrid& g = *rw.List->Grid();
        EXPECT_EQ(Shown(g, "file_name"), QStringList({"乙单位.zip", "甲单位.zip"})) << "newest first";
        EXPECT_EQ(Shown(g, "received_at"), QStringList({"2026-12-12 10:30:05", "2026-12-10 09:15:00"}));
        const QStringList states = Shown(g, "state");
        EXPECT_TRUE(states.at(0).startsWith("已撤销（")) << states.at(0).toStdString();
        EXPECT_EQ(states.at(1), "有效");
        const qint64 projectsA = CountIn(PackageDb(a), "select count(*) from tjl_xm");
        // The bottom row is A's receipt, so its counts must match package A.
        EXPECT_EQ(Shown(g, "new_records").last(), QString::number(projectsA));
        EXPECT_EQ(Shown(g, "documents_written").last(), QString::number(CountIn(PackageDb(a), "select count(*) from tjl_files")));

        // Each filter is typed, checked and then cleared, so the next one starts from all rows.
        struct Filter {
            const char* field;
            QString text;
            QStringList files;
        } filters[] = {
            {"units", onlyB, {"乙单位.zip"}},
            {"received_at", "2026-12-10", {"甲单位.zip"}},
            {"received_at", "2000-01-01", {}},
        };
        for (const Filter& f : filters) {
            SCOPED_TRACE(f.text.toStdString());
            TypeText(FilterOf(g, f.field), f.text);
            EXPECT_EQ(Shown(g, "file_name"), f.files);
            FilterOf(g, f.field)->clear();
        }
        ClickTitle(g, "received_at");
        EXPECT_EQ(Shown(g, "file_name"), QStringList({"甲单位.zip", "乙单位.zip"})) << "a click on the title sorts, oldest first";

        QTest::mouseClick(rw.btnExport, Qt::LeftButton);
        ASSERT_FALSE(TShell::Opened().isEmpty());
        const TXlsReadBack x(TShell::Opened().last());
        ASSERT_TRUE(x.Error().isEmpty()) << x.Error().toStdString();
        EXPECT_EQ(x.Text(1, 1), "接收记录");
        // Workbook columns start at 1 and grid columns at 0, hence the + 1. Row 1 is the title,
        // rows 2 and 3 the two header lines, and rows 4 and 5 the data.
        const int fileColumn = g.ColumnByField("file_name") + 1;
        EXPECT_EQ(x.Text(2, fileColumn), "上报数据文件");
        EXPECT_EQ(x.Text(2, g.ColumnByField("new_records") + 1), "记录");
        EXPECT_EQ(x.Text(3, g.ColumnByField("new_records") + 1), "新增");
        EXPECT_EQ(x.Rows(), 5) << "title, two header lines, the two receipts";
        EXPECT_EQ(x.Text(4, fileColumn), "甲单位.zip") << "in the order on screen";
        EXPECT_EQ(x.Value(4, g.ColumnByField("new_records") + 1).toDouble(), double(projectsA));
        EXPECT_TRUE(x.Text(5, g.ColumnByField("state") + 1).startsWith("已撤销"));
    });
    TriggerAction(w, "ActReceipts");
    EXPECT_TRUE(ran);
}

TEST_F(OfficeOverviewTest, TheBoardShowsEachUnitsStatusSortsFiltersExportsAndSavesItsCharts)
{
    ProgramFolder office("lxps");
    TmainFrm& w = ReceiveTwo(office);
    // What the office holds, unit by unit, read here with SQL of the test's own.
    struct Expected {
        int records = 0, missing = 0;
    };
    // The silent unit is seeded with zero records and zero missing, since the query only returns
    // units with projects.
    std::map<QString, Expected> expected{{"静默研究所", {}}};
    {
        TQuery q(&dm->UniConn);
        // For each unit: the count of its projects, and the sum over them of the required document
        // types minus the distinct required types present. A project with 3 required types and 2
        // present adds 1 missing.
        q.SetSQL("select d.dwmc, count(*), sum((select count(*) from sysgl_gcgl_jdwdzjb) - (select count(distinct f.ftype) from tjl_filesMapping f "
                 "where f.ID = x.XMID and f.ftype in (select wdid from sysgl_gcgl_jdwdzjb))) from tjl_xm x join tjl_xmMapping m on m.XMID = x.XMID "
                 "join tjl_dw d on d.DWID = m.DWID group by d.DWID");
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            expected[q.Fields(0).AsString()] = {int(q.Fields(1).AsInteger()), int(q.Fields(2).AsInteger())};
    }
    QStringList incomplete;
    for (const auto& [name, e] : expected)
        if (e.missing > 0)
            incomplete << name;
    incomplete.sort();
    ASSERT_FALSE(incomplete.isEmpty()) << "the samples lack a document somewhere";
    // There must be at least one complete unit besides the silent one, or a status mix-up could
    // pass unnoticed.
    ASSERT_LT(incomplete.size() + 1, int(expected.size())) << "and some units are complete";

    const QString png = out.filePath("上报图表.png");
    bool ran = false;
    TModal::Queue([&](QDialog& d) {
        ran = true;
        auto& bw = dynamic_cast<TSubmissionBoardWindow&>(d);
        TDataGrid& g = *bw.List->Grid();
        ASSERT_EQ(g.VisibleRowCount(), int(expected.size()));
        const QStringList names = Shown(g, "unit"), statuses = Shown(g, "status"), records = Shown(g, "records"), missing = Shown(g, "missing"),
                          last = Shown(g, "last_receipt");
        for (int i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names.at(i).toStdString());
            ASSERT_TRUE(expected.count(names.at(i)));
            const Expected& e = expected.at(names.at(i));
            EXPECT_EQ(records.at(i), QString::number(e.records));
            EXPECT_EQ(missing.at(i), QString::number(e.missing));
            // The status follows from the counts: no records, some missing, or complete.
            EXPECT_EQ(statuses.at(i), e.records == 0 ? "未上报" : e.missing > 0 ? "已上报但有缺项" : "已上报");
            const bool fromB = unitsB.contains(names.at(i)), fromA = unitsA.contains(names.at(i));
            // A unit in both packages shows B's later time.
            EXPECT_EQ(last.at(i), fromB ? "2026-12-12 10:30:05" : fromA ? "2026-12-10 09:15:00" : "");
        }
        EXPECT_TRUE(bw.lblSummary->text().contains(QString("未上报 1 个"))) << bw.lblSummary->text().toStdString();
        EXPECT_TRUE(bw.lblSummary->text().contains(QString("已上报但有缺项 %1 个").arg(incomplete.size()))) << bw.lblSummary->text().toStdString();

        ClickTitle(g, "records");
        EXPECT_EQ(Shown(g, "unit").first(), "静默研究所") << "fewest records first";
        ClickTitle(g, "records");
        EXPECT_EQ(Shown(g, "unit").last(), "静默研究所") << "a second click turns the order";

        TypeText(FilterOf(g, "status"), "有缺项");
        QStringList shownIncomplete = Shown(g, "unit");
        shownIncomplete.sort();
        EXPECT_EQ(shownIncomplete, incomplete);
        QTest::mouseClick(bw.btnExport, Qt::LeftButton);
        ASSERT_FALSE(TShell::Opened().isEmpty());
        const TXlsReadBack x(TShell::Opened().last());
        ASSERT_TRUE(x.Error().isEmpty()) << x.Error().toStdString();
        EXPECT_EQ(x.Text(1, 1), "上报情况（项目）");
        // Data starts on row 4. Blank rows below are skipped rather than ending the loop.
        const int first = 4; // title, two header lines
        QStringList exported;
        for (int r = first; r <= x.Rows(); ++r) {
            if (x.Text(r, 1).isEmpty())
                continue;
            exported << x.Text(r, 1);
            EXPECT_EQ(x.Text(r, g.ColumnByField("status") + 1), "已上报但有缺项");
            EXPECT_EQ(int(x.Value(r, g.ColumnByField("missing") + 1).toDouble()), expected.at(x.Text(r, 1)).missing);
        }
        exported.sort();
        EXPECT_EQ(exported, incomplete) << "the rows shown, and only those";
        FilterOf(g, "status")->clear();

        TFileDialog::QueueFileName(png);
        QTest::mouseClick(bw.btnSaveChart, Qt::LeftButton);
        const QImage saved(png);
        // The chart image is saved at a fixed 1400 × 560, whatever the window's size.
        EXPECT_EQ(saved.size(), QSize(1400, 560));
        EXPECT_TRUE(bw.lblNote->text().contains("已保存图表")) << bw.lblNote->text().toStdString();
        Screenshot(d, "submission-board.png");
    });
    TriggerAction(w, "ActSubmissionBoard");
    EXPECT_TRUE(ran);
}

// On the screen of most office laptops (1366 × 768 at 125 %, the CTest entry
// LaptopScreen) the board fits the screen and its charts are kept as pictures to
// look at.
class LaptopOverviewTest : public OfficeOverviewTest {
protected:
    void SetUp() override
    {
        // 1366 × 768 at 125 % gives 1092.8 × 614.4 logical pixels, which Qt reports as 1093 × 614.
        if (QGuiApplication::primaryScreen()->geometry().size() != QSize(1093, 614))
            GTEST_SKIP() << "needs the laptop screen (ctest entry LaptopScreen)";
    }
};

TEST_F(LaptopOverviewTest, TheBoardAndItsChartsFitTheLaptopScreen)
{
    ProgramFolder office("lxps");
    TmainFrm& w = ReceiveTwo(office);
    bool ran = false;
    TModal::Queue([&](QDialog& d) {
        ran = true;
        auto& bw = dynamic_cast<TSubmissionBoardWindow&>(d);
        // A short wait lets the window finish its layout before sizes are measured.
        QTest::qWait(50);
        // availableGeometry leaves out the space the desktop reserves, so the board must fit what
        // remains.
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_LE(d.frameGeometry().width(), free.width());
        EXPECT_LE(d.frameGeometry().height(), free.height());
        EXPECT_TRUE(bw.btnSaveChart->isVisible());
        EXPECT_GE(bw.Chart->height(), 150) << "the charts keep room to be read";
        Screenshot(d, "submission-board-laptop.png");
        // The charts are written next to the test binary, in test-artifacts, for a person to look
        // at.
        bw.Chart->SaveImage(QCoreApplication::applicationDirPath() + "/../test-artifacts/submission-charts.png");
    });
    TriggerAction(w, "ActSubmissionBoard");
    EXPECT_TRUE(ran);
}
