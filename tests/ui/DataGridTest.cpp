/*
 * Checks the data grid against the shared table of four project rows: columns with lookups,
 * grouped titles and a hidden key, footer sums that follow filters and record changes, ticks kept
 * across filtering and reloading, title-click sorting, cell editing and its refusals, drop-down
 * forms, the busy overlay, ten thousand rows, a change of data set and quick search. The
 * constructor builds eight columns and binds the grid to the table. Each test then drives the grid
 * through its own calls, Qt test events or the table, and reads back what the grid shows. Message
 * boxes run scripted so that a refusal can be read back.
 */
#include "ui/common/DataGrid.h"
#include "GridFixture.h"
#include "WaitFor.h"
#include "ui/common/BusyOverlay.h"
#include "ui/common/DropDownForm.h"
#include "ui/common/GridDelegate.h"
#include "ui/common/GridFilterModel.h"
#include "ui/common/GridFooter.h"
#include "ui/common/GridHeader.h"
#include "ui/common/GridIndicator.h"
#include "ui/common/MessageBox.h"
#include "ui/common/QuickSearchBar.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Typing as a user does, CJK included (QTest::keyClicks takes only ASCII).
void TypeText(QWidget* w, const QString& text)
{
    // Each character goes as its own key click, with Qt::Key_unknown and the character as the
    // event text, so widgets that read the text get non-ASCII input.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A drop-down form of the test's own: a list of names; OK only on a real name.
class TNamePicker : public TDropDownForm {
public:
    // Two real names and a "-" entry, which CanAccept refuses, so OK can be tried on a choice that
    // must not be taken.
    TNamePicker()
    {
        list = new QListWidget(this);
        list->addItems({"甲单位", "乙单位", "-"});
        ContentLayout()->addWidget(list);
    }
    QListWidget* list;
    // Holds the params of the latest InitForm, so a test can see which record values reached the
    // form.
    QVariantMap lastParams;

protected:
    void InitForm(const QVariantMap& params) override { lastParams = params; }
    // Besides the chosen name it returns a key that no column of the table has; the OK test still
    // expects the name to land in the record.
    QVariantMap ReturnParams() const override { return {{"name", list->currentItem()->text()}, {"nosuchfield", 1}}; }
    // OK is taken only with a current item that is not "-"; list row 2 is "-".
    bool CanAccept() const override { return list->currentItem() && list->currentItem()->text() != "-"; }
};

class DataGridTest : public GridFixture {
protected:
    // Column 0 is the name with a centred "合计" text footer, 1 a department shown through a
    // two-code dictionary, 2 and 3 summed amounts whose "|" captions share the group title 经费安排, 4
    // a start date, 5 a read-only memo, 6 a picture button and 7 the hidden id.
    DataGridTest()
    {
        QVector<TGridColumn> cols;
        TGridColumn name = TGridColumn::Field("name", "项目名称", 180);
        name.footer = TFooterKind::Text;
        name.footerText = "合计";
        name.footerAlignment = Qt::AlignCenter;
        cols << name;
        cols << TGridColumn::Field("dept", "分管部门", 90).WithLookup({{"01", "科技处"}, {"02", "装备处"}});
        cols << TGridColumn::Field("y1", "经费安排|2026年度", 80).WithSum();
        cols << TGridColumn::Field("y2", "经费安排|2027年度", 80).WithSum();
        cols << TGridColumn::Field("started", "研究起止时间|立项时间", 90);
        TGridColumn note = TGridColumn::Field("note", "备注", 120);
        note.memo = true;
        note.readOnly = true;
        cols << note;
        cols << TGridColumn::Button("查看", TCellButton::Picture);
        TGridColumn id = TGridColumn::Field("id", "ID", 60);
        id.visible = false;
        cols << id;
        // Set on the list copy before SetColumns, so it reaches the grid; the export test expects
        // only the AlignRight part back.
        cols[2].alignment = Qt::AlignRight | Qt::AlignVCenter;
        grid.SetColumns(cols);
        grid.SetDataSet(&table);
        grid.SetTicksEnabled(true);
        grid.SetRecordNumbers(true);
        grid.SetFilterRowVisible(true);
        grid.SetFooterVisible(true, true);
        grid.SetFrozenFirstColumn(true);
        grid.resize(900, 400);
        grid.show();
    }
    // Maps each view row through DataRowOfView to its table row, so the names come out in the
    // order shown after sorting or filtering.
    QStringList ShownNames()
    {
        QStringList out;
        for (int r = 0; r < grid.VisibleRowCount(); ++r)
            out << table.Value(grid.DataRowOfView(r), "name").toString();
        return out;
    }
    TDataGrid grid;
};
} // namespace

TEST_F(DataGridTest, ColumnsLookupsTitlesAndExportView)
{
    // Checks every index and signal the grid's model produces for the rest of the test and fails
    // at once on the first inconsistency.
    QAbstractItemModelTester tester(grid.View()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(grid.VisibleRowCount(), 4);
    EXPECT_EQ(grid.DisplayText(0, 1), QString("科技处"));
    EXPECT_EQ(grid.DisplayText(3, 1), QString());
    EXPECT_EQ(grid.DisplayText(0, 2), QString("10.5"));
    EXPECT_EQ(grid.DisplayText(0, 6), QString()) << "button columns show no text";
    EXPECT_TRUE(grid.Header()->HasGroups());
    // Column 7 is the id, whose visible flag was cleared.
    EXPECT_TRUE(grid.View()->isColumnHidden(7));

    const auto cols = grid.ExportColumns();
    ASSERT_EQ(cols.size(), 8) << "hidden columns are exported too";
    EXPECT_EQ(cols.at(2).caption, QString("经费安排|2026年度"));
    EXPECT_EQ(cols.at(2).widthPx, 80);
    EXPECT_TRUE(cols.at(2).footerSum);
    EXPECT_FALSE(cols.at(0).footerSum);
    // The vertical flag set in the constructor does not come back; only the horizontal one is
    // compared.
    EXPECT_EQ(cols.at(2).alignment, Qt::AlignRight);
    EXPECT_FALSE(cols.at(7).visible);
    EXPECT_EQ(grid.FooterRowCount(), 1);

    // A new title keeps its "|" group form and the export reads the new caption.
    grid.SetColumnTitle(2, "经费安排|2030年度");
    EXPECT_EQ(grid.ExportColumns().at(2).caption, QString("经费安排|2030年度"));
}

TEST_F(DataGridTest, FootersFollowTheRowsShown)
{
    EXPECT_EQ(grid.FooterText(0), QString("合计"));
    // Sums show two decimals with thousands separators, so the four y1 values give 60.50.
    EXPECT_EQ(grid.FooterText(2), QString("60.50"));
    EXPECT_EQ(grid.FooterText(3), QString("6.00"));
    // The filter on the lookup column matches the shown name 装备处, not the code, and the rows left
    // hold 20 in y1.
    grid.SetFilterText(1, "装备");
    EXPECT_EQ(grid.FooterText(2), QString("20.00"));
    EXPECT_EQ(grid.FooterText(3), QString()) << "a zero sum shows empty";
    grid.ClearFilters();
    table.Locate("id", "A");
    table.Edit();
    // Row A held 10.5, so the total goes 60.50 − 10.50 + 1,000,000 = 1,000,050.00.
    table.SetFieldValue("y1", 1000000);
    table.Post();
    EXPECT_EQ(grid.FooterText(2), QString("1,000,050.00"));
    // Rows added, deleted and read again count at once.
    table.Append();
    table.SetFieldValue("id", "N");
    table.SetFieldValue("y1", 0.25);
    table.Post();
    EXPECT_EQ(grid.FooterText(2), QString("1,000,050.25"));
    // Delete removes the current record, the appended N, taking its 0.25 off again.
    table.Delete();
    EXPECT_EQ(grid.FooterText(2), QString("1,000,050.00"));
    // A database change shows only after Refresh; B's y1 goes from 20 to 21, so the total rises by
    // one.
    db.Exec("update p set y1 = 21 where id = 'B'");
    table.Refresh();
    EXPECT_EQ(grid.FooterText(2), QString("1,000,051.00"));

    // The amounts above the totals show like them; other cells as they are.
    auto* delegate = qobject_cast<TGridDelegate*>(grid.View()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QAbstractItemModel* m = grid.View()->model();
    const int a = grid.ViewRowOfData(table.RowOfKey("A"));
    // The delegate formats summed cells like the footer, while text cells show the stored value
    // unchanged.
    EXPECT_EQ(delegate->ShownText(m->index(a, 2)), QString("1,000,000.00"));
    EXPECT_EQ(delegate->ShownText(m->index(a, 0)), table.Value(table.RowOfKey("A"), "name").toString());
}

TEST_F(DataGridTest, TicksSurviveFilteringAndReloadingAndFollowKeys)
{
    QSignalSpy changed(&grid, &TDataGrid::selectionChanged);
    // Space toggles the current row's tick.
    table.Locate("id", "B");
    grid.View()->setFocus();
    QTest::keyClick(grid.View(), Qt::Key_Space);
    EXPECT_TRUE(grid.IsRowSelected(table.RowOfKey("B")));
    // A click in the indicator's tick box toggles that row.
    const QRect r0(0, grid.Indicator()->sectionViewportPosition(0), 20, grid.Indicator()->sectionSize(0));
    QTest::mouseClick(grid.Indicator()->viewport(), Qt::LeftButton, {}, r0.center());
    EXPECT_TRUE(grid.IsRowSelected(table.RowOfKey("A")));
    // Bookmarks are id values, listed A before B.
    EXPECT_EQ(grid.SelectedBookmarks(), (QStringList{"A", "B"}));
    EXPECT_GE(changed.count(), 2);

    // Filtering hides rows but keeps their ticks.
    TypeText(grid.Header()->FilterEdit(0), "目标");
    EXPECT_EQ(ShownNames(), QStringList{"目标识别方法"});
    EXPECT_FALSE(grid.SelectAllBox()->isChecked());
    QTest::mouseClick(grid.SelectAllBox(), Qt::LeftButton);
    EXPECT_TRUE(grid.SelectAllBox()->isChecked());
    // Select all ticks C, the one row shown, so one tick counts and A and B are kept aside as two
    // hidden ticks.
    EXPECT_EQ(grid.SelectedCount(), 1) << "select all ticks the rows shown; hidden ticks take part in nothing";
    EXPECT_EQ(grid.HiddenTickCount(), 2);
    EXPECT_FALSE(grid.IsRowSelected(table.RowOfKey("A")));
    EXPECT_TRUE(grid.IsRowTicked(table.RowOfKey("A")));
    EXPECT_TRUE(grid.SummaryText().startsWith("显示 1 / 4 条，选中 1 条")) << grid.SummaryText().toStdString();
    EXPECT_TRUE(grid.SummaryText().contains("另有 2 条")) << grid.SummaryText().toStdString();
    grid.Header()->FilterEdit(0)->clear();
    EXPECT_EQ(grid.VisibleRowCount(), 4);
    // A, B and C count again; D is unticked, so the select-all box stays clear.
    EXPECT_EQ(grid.SelectedCount(), 3) << "shown again, the ticks count again";
    EXPECT_FALSE(grid.SelectAllBox()->isChecked());

    // Reloading keeps ticks by key; a row that went away loses its tick.
    db.Exec("delete from p where id = 'C'");
    table.Refresh();
    EXPECT_EQ(grid.SelectedBookmarks(), (QStringList{"A", "B"}));
    EXPECT_TRUE(grid.IsRowSelected(table.RowOfKey("B")));

    grid.View()->setFocus();
    // Ctrl+A ticks all three remaining rows and checks the box; clicking the box again clears
    // every tick.
    QTest::keyClick(grid.View(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.SelectedCount(), 3);
    EXPECT_TRUE(grid.SelectAllBox()->isChecked());
    QTest::mouseClick(grid.SelectAllBox(), Qt::LeftButton);
    EXPECT_EQ(grid.SelectedCount(), 0);
}

TEST_F(DataGridTest, SortingOnTitleClickAndCurrentRowFollowing)
{
    // Emitting sectionClicked stands in for a title click: the first click on column 2 sorts
    // ascending by y1, a second one reverses it.
    emit grid.Header()->sectionClicked(2);
    EXPECT_EQ(ShownNames(), (QStringList{"电池管理系统", "光纤传感研究", "复合材料工艺", "目标识别方法"}));
    emit grid.Header()->sectionClicked(2);
    EXPECT_EQ(ShownNames().first(), QString("目标识别方法"));
    EXPECT_EQ(grid.Header()->sortIndicatorOrder(), Qt::DescendingOrder);
    emit grid.Header()->sectionClicked(6); // a button column does not sort
    EXPECT_EQ(grid.Header()->sortIndicatorSection(), 2);

    // Locating C moves the view's current index to wherever sorting put C.
    table.Locate("id", "C");
    EXPECT_EQ(grid.DataRowOfView(grid.View()->currentIndex().row()), table.RowOfKey("C"));
    QSignalSpy clicks(&grid, &TDataGrid::cellClicked);
    // ClickCell moves the table's record to view row 3 and emits cellClicked once, with the column
    // as its first argument.
    grid.ClickCell(3, 6);
    EXPECT_EQ(table.RecNo(), grid.DataRowOfView(3));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 6);
}

TEST_F(DataGridTest, CellEditingWritesExistingRowsOnly)
{
    auto* model = grid.View()->model();
    const QModelIndex name = model->index(0, 0);
    EXPECT_FALSE(model->flags(name) & Qt::ItemIsEditable) << "read-only until editing is allowed";
    grid.SetAllowEdit(true);
    EXPECT_TRUE(model->flags(name) & Qt::ItemIsEditable);
    // setData on an existing row writes straight through to the database, and the row count stays
    // at four, so no row is added.
    EXPECT_TRUE(model->setData(name, "改名"));
    EXPECT_EQ(Stored("A", "name").toString(), QString("改名"));
    EXPECT_EQ(model->rowCount(), 4);

    // A lookup column edits with the dictionary's names and stores the code.
    grid.View()->setCurrentIndex(model->index(3, 1));
    grid.View()->edit(model->index(3, 1));
    auto* box = grid.View()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEditable()) << "list values only";
    EXPECT_EQ(box->itemText(2), QString("装备处"));
    box->setCurrentIndex(2);
    QTest::keyClick(box, Qt::Key_Tab); // leaves the cell: the choice is committed
    // Runs the events queued by leaving the cell before the stored code 02 is read back.
    QApplication::processEvents();
    EXPECT_EQ(Stored("D", "dept").toString(), QString("02"));
    EXPECT_EQ(grid.DisplayText(3, 1), QString("装备处"));
}

// A workspace registers its pickers on its own data module: the instance made for
// an earlier one goes, and the next use makes one from the new factory.
TEST_F(DataGridTest, RegisteringAPickerAgainDropsTheInstanceOfTheEarlierFactory)
{
    // Counts calls to the second factory only; being static, it is reachable from a lambda with no
    // captures.
    static int made = 0;
    TDropDownForm::RegisterClass("TAgainPicker", [] { return new TNamePicker; });
    // A QPointer turns null when its object is deleted, which shows whether the first instance
    // went away.
    const QPointer<TDropDownForm> first = TDropDownForm::GetGlobalRef("TAgainPicker");
    ASSERT_FALSE(first.isNull());
    TDropDownForm::RegisterClass("TAgainPicker", [] {
        ++made;
        return new TNamePicker;
    });
    EXPECT_TRUE(first.isNull()) << "the earlier instance is gone";
    // GetGlobalRef makes an instance from the new factory on first use and returns that same one
    // afterwards.
    TDropDownForm* second = TDropDownForm::GetGlobalRef("TAgainPicker");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(made, 1) << "made by the new factory";
    EXPECT_EQ(TDropDownForm::GetGlobalRef("TAgainPicker"), second) << "one instance again";
    delete second;
}

// A value typed into a cell that the record cannot take is refused, and the clerk
// is told why: a value that does not fit the field, a row the database cannot write.
TEST_F(DataGridTest, RejectedCellEditSaysWhy)
{
    grid.SetAllowEdit(true);
    QTableView* view = grid.View();
    // Clicks the cell, opens its editor with F2, takes the last visible line edit in the viewport,
    // replaces its text by typing and commits with Return.
    const auto typeIntoCell = [&](int viewRow, int column, const QString& text) {
        const QModelIndex cell = view->model()->index(viewRow, column);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::keyClick(view, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        TypeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the editor closes
        QApplication::processEvents(); // then the grid tells
    };
    // Each case gives the view row and column, the key and field they map to, the typed text and
    // the exact warning; the read-only case reopens the database so that the write fails there.
    const struct {
        bool readOnly;
        int viewRow, column;
        QString id, field, typed, message;
    } cases[] = {
        {false, 3, 2, "D", "y1", "abc", "“经费安排 2026年度”的修改未保存：“abc”不是有效的数值（字段 y1）"},
        {true, 0, 4, "A", "started", "2026-06-02",
         "“研究起止时间 立项时间”的修改未保存：数据库文件是只读的，无法写入（attempt to write a readonly database）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Clearing the recorded boxes first leaves Shown() with only this case's messages.
        TMessageBox::Reset();
        TMessageBox::SetScripted(true);
        if (c.readOnly)
            db.Open(dir.filePath("grid.db"), false, true);
        ASSERT_EQ(table.Value(grid.DataRowOfView(c.viewRow), "id").toString(), c.id);
        // Read from the database, not the grid, so the checks compare with what is really stored.
        const QVariant before = Stored(c.id, c.field);
        typeIntoCell(c.viewRow, c.column, c.typed);
        EXPECT_EQ(Stored(c.id, c.field), before);
        EXPECT_EQ(grid.DisplayText(c.viewRow, c.column), before.toString()) << "the cell shows the stored value again";
        ASSERT_EQ(TMessageBox::Shown().size(), 1) << "told once";
        EXPECT_EQ(TMessageBox::Shown().at(0).text, c.message);
        EXPECT_EQ(TMessageBox::Shown().at(0).icon, TMessageBox::Icon::Warning);
    }
}

TEST_F(DataGridTest, DropDownFormWritesIntoTheRecordOnOkOnly)
{
    TDropDownForm::RegisterClass("TNamePicker", [] { return new TNamePicker; });
    // Two lookups give one instance, and an unregistered name gives nullptr.
    ASSERT_EQ(TDropDownForm::GetGlobalRef("TNamePicker"), TDropDownForm::GetGlobalRef("TNamePicker"));
    EXPECT_EQ(TDropDownForm::GetGlobalRef("TUnknown"), nullptr);
    auto* form = static_cast<TNamePicker*>(TDropDownForm::GetGlobalRef("TNamePicker"));
    QVector<TGridColumn> cols = grid.Columns();
    // The picker is attached by name on a copy of the columns, which is then applied again.
    cols[0].dropDownForm = "TNamePicker";
    grid.SetColumns(cols);

    table.Locate("id", "B");
    // B is current, so its values reach InitForm.
    grid.OpenDropDown(0);
    ASSERT_TRUE(form->IsOpen());
    EXPECT_EQ(form->lastParams.value("id").toString(), QString("B")) << "the record's values go in";
    // Row 2 is "-", which CanAccept refuses, so Accept leaves the form open; row 1 then writes
    // 乙单位.
    form->list->setCurrentRow(2);
    form->Accept();
    EXPECT_TRUE(form->IsOpen()) << "OK waits for an acceptable choice";
    form->list->setCurrentRow(1);
    form->Accept();
    EXPECT_FALSE(form->IsOpen());
    EXPECT_EQ(Stored("B", "name").toString(), QString("乙单位"));

    grid.OpenDropDown(0);
    form->list->setCurrentRow(0);
    // Cancel and a plain hide both leave the stored name as it was.
    form->Cancel();
    EXPECT_EQ(Stored("B", "name").toString(), QString("乙单位"));
    grid.OpenDropDown(0);
    form->hide(); // a click outside closes it like a cancel
    EXPECT_EQ(Stored("B", "name").toString(), QString("乙单位"));
    delete form;
}

TEST_F(DataGridTest, LoadingOverlayAndWalksWithControlsDisabled)
{
    {
        // While the scope lives, the overlay is active with its text and the wait cursor is set;
        // leaving the block takes both away.
        TBusyScope busy(grid.Overlay(), "正在加载...");
        EXPECT_TRUE(grid.Overlay()->IsActive());
        EXPECT_EQ(grid.Overlay()->Text(), QString("正在加载..."));
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_FALSE(grid.Overlay()->IsActive());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QAbstractItemModelTester tester(grid.View()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid.SetRowSelected(table.RowOfKey("C"), true);
    QStringList walked;
    // With controls off, the table walks every record; CurrentRowSelected reads the tick of the
    // table's current record, so only C is gathered, and the grid still shows all four rows
    // afterwards.
    table.DisableControls();
    for (table.First(); !table.Eof(); table.Next())
        if (grid.CurrentRowSelected())
            walked << table.FieldByName("id").AsString();
    table.EnableControls();
    EXPECT_EQ(walked, QStringList{"C"});
    EXPECT_EQ(grid.VisibleRowCount(), 4);
}

TEST_F(DataGridTest, TenThousandRowsUseNoWidgetPerRow)
{
    // If the widget count is unchanged after the bottom of the rows is drawn, no row made a
    // widget.
    const int widgetsBefore = int(grid.findChildren<QWidget*>().size());
    AddRows(10000);
    EXPECT_EQ(grid.VisibleRowCount(), 10004);
    grid.View()->scrollToBottom();
    QApplication::processEvents();
    EXPECT_EQ(int(grid.findChildren<QWidget*>().size()), widgetsBefore);
    TypeText(grid.Header()->FilterEdit(0), "bulk 999");
    EXPECT_EQ(grid.VisibleRowCount(), 11); // 999 and 9990–9999
    // Eleven matching rows total 11.00, so each added row holds 1 in y1.
    EXPECT_EQ(grid.FooterText(2), QString("11.00"));
}

TEST_F(DataGridTest, ANewDataSetLeavesTheOldTableBehind)
{
    TMemTable other(&db);
    // Holds only C and D and writes to p by id.
    other.SetSQL("select * from p where id in ('C', 'D') order by id");
    other.SetUpdateTable("p", "id");
    other.Open();
    table.Locate("id", "D");
    grid.SetColumns(grid.Columns()); // reconnects to the same table, once
    grid.SetDataSet(&other);
    ASSERT_EQ(grid.VisibleRowCount(), 2);
    // Locating D in the new table moves the grid's current row to it.
    other.Locate("id", "D");
    const QModelIndex shown = grid.View()->currentIndex();
    ASSERT_EQ(grid.DataRowOfView(shown.row()), other.RowOfKey("D"));
    // Moving the old table must not move the grid any more.
    table.Locate("id", "A");
    EXPECT_EQ(grid.View()->currentIndex().row(), shown.row());
    // Binds the grid to the fixture's table again.
    grid.SetDataSet(&table);
}

TEST_F(DataGridTest, QuickSearchNarrowsTheRowsWithTheTitleFiltersAndEscClearsIt)
{
    TQuickSearchBar* bar = grid.QuickSearchBar();
    QLineEdit* box = bar->Box();
    EXPECT_FALSE(bar->isVisible());
    grid.activateWindow();
    // Waits until the grid is the active window before Ctrl+F is sent.
    EXPECT_SOON(QApplication::activeWindow() == &grid);
    grid.View()->setFocus();
    QTest::keyClick(grid.View(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible()) << "Ctrl+F in the grid opens its search";
    EXPECT_TRUE(box->hasFocus());

    // Case does not matter for Latin; a quote, a % and the text of a lookup are text.
    struct Case {
        QString typed;
        QStringList shown;
    };
    // Each case gives the typed text and the names expected in view order; their count also feeds
    // the summary and the found label.
    const Case cases[] = {
        {"o'bRIEN", {"目标识别方法"}},
        {"100%", {"目标识别方法"}},
        {"科技处", {"光纤传感研究", "目标识别方法"}},             // the name the lookup shows
        {"01", {"光纤传感研究", "复合材料工艺", "电池管理系统"}}, // the dates, not the stored code "01"
        {"D", {}},                                                // only in the hidden id column
        {"材料", {"复合材料工艺"}},
    };
    for (const Case& c : cases) {
        box->clear();
        TypeText(box, c.typed);
        EXPECT_EQ(ShownNames(), c.shown) << c.typed.toStdString();
        EXPECT_TRUE(grid.SummaryText().startsWith(QString("查找“%1”：显示 %2 / 4 条").arg(c.typed).arg(c.shown.size())))
            << grid.SummaryText().toStdString();
        EXPECT_EQ(bar->findChild<QLabel*>("quickSearchFound")->text(), QString("找到 %1 条").arg(c.shown.size()));
    }

    // With a title filter: both must hold. Tick all takes the rows both leave.
    box->clear();
    TypeText(box, "科技处");
    // Both the search and the name filter must match, leaving only C, so select all ticks C alone.
    grid.SetFilterText(0, "目标");
    EXPECT_EQ(ShownNames(), QStringList{"目标识别方法"});
    EXPECT_TRUE(grid.FiltersActive());
    grid.SelectAllBox()->click();
    ASSERT_EQ(grid.SelectedRows(), QVector<int>{table.RowOfKey("C")});

    // Esc clears the search and closes the bar; the title filter stays.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(grid.View()->hasFocus());
    EXPECT_EQ(ShownNames(), QStringList{"目标识别方法"});
    grid.ClearFilters();
    EXPECT_EQ(grid.VisibleRowCount(), 4);
    // With every filter cleared all four rows show again, and C's tick is still the only one.
    EXPECT_EQ(grid.SelectedRows(), QVector<int>{table.RowOfKey("C")});

    // Esc in the grid clears a search as well.
    QTest::keyClick(grid.View(), Qt::Key_F, Qt::ControlModifier);
    TypeText(box, "电池");
    EXPECT_EQ(grid.VisibleRowCount(), 1);
    grid.View()->setFocus();
    QTest::keyClick(grid.View(), Qt::Key_Escape);
    EXPECT_EQ(grid.VisibleRowCount(), 4);
    EXPECT_FALSE(grid.FiltersActive());
}
