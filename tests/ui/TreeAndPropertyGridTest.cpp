/*
 * Exercises TTreeGrid and TPropertyGrid against the shared table of GridFixture. The tree test
 * binds the table as a tree through id and pid and checks that the current row follows in both
 * directions between tree and table. The property grid fixture gives the table a calculated total
 * and builds one row per kind of editor; its tests write through the editors, relabel, hide and
 * pick rows through a registered drop-down form, and save a screenshot of a data grid beside the
 * property grid.
 */
#include "GridFixture.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DropDownForm.h"
#include "ui/common/MessageBox.h"
#include "ui/common/PropertyGrid.h"
#include "ui/common/TreeGrid.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {
// Adds nothing to GridFixture; it only gives the tree tests a fixture name of their own.
class TreeGridTest : public GridFixture {};

class PropertyGridTest : public GridFixture {
protected:
    // The calculated field must be added while the table is closed for it to take part, hence
    // Close and Open after it; rows are added before SetDataSet, and locating A last makes the
    // grid start on record A.
    PropertyGridTest()
    {
        table.AddCalcField("total");
        // Sums y1 and y2 for the current record; this is how total follows edits to either field.
        table.OnCalcFields = [](TMemTable& t) { t.SetFieldValue("total", t.FieldByName("y1").AsFloat() + t.FieldByName("y2").AsFloat()); };
        table.Close();
        table.Open();
        // The 8 is the row's length limit; the edit test shows a longer text written through the
        // grid is stored whole.
        grid.AddRow(TPropRow::Text("name", "项目名称", 8));
        // WithEmptyChoice adds an empty entry to the dictionary pairs; choosing it writes null.
        grid.AddRow(TPropRow::Dict("dept", "分管部门", {{"01", "科技处"}, {"02", "装备处"}}).WithEmptyChoice());
        grid.AddRow(TPropRow::Make("started", "立项时间（填2020年6月）", TPropKind::Date));
        grid.AddRow(TPropRow::Make("y1", "2026年度", TPropKind::Number));
        grid.AddRow(TPropRow::Make("y2", "2027年度", TPropKind::Number));
        grid.AddRow(TPropRow::Make("total", "总概算（万元）", TPropKind::ReadOnly));
        TPropRow note = TPropRow::Make("note", "备注", TPropKind::Memo);
        note.maxLength = 20;
        grid.AddRow(note);
        // A picker row names the TDropDownForm class to open; its pairs map stored ids to shown
        // text.
        grid.AddRow(TPropRow::Picker("pid", "上级", "TParentPicker", {{"A", "光纤传感研究"}, {"C", "目标识别方法"}}));
        grid.SetDataSet(&table);
        table.Locate("id", "A");
    }
    TPropertyGrid grid;
};

// Drop-down form whose returned parameters are always pid C, so accepting it writes a known value
// without any user choice.
class TParentPicker : public TDropDownForm {
protected:
    QVariantMap ReturnParams() const override { return {{"pid", "C"}}; }
};
} // namespace

TEST_F(TreeGridTest, CurrentRowFollowsBothWays)
{
    // pid is the parent link of id; the table is refreshed before the tree binds to it.
    table.SetTree("id", "pid");
    table.Refresh();
    TTreeGrid tree;
    tree.SetDataSet(&table, "name", "科研目录");
    tree.expandAll();
    tree.show();
    // One top-level row, the root A, under the caption passed to SetDataSet.
    EXPECT_EQ(tree.model()->rowCount(), 1);
    EXPECT_EQ(tree.model()->headerData(0, Qt::Horizontal).toString(), QString("科研目录"));
    // Moving the table moves the tree's current index; D is a leaf.
    table.Locate("id", "D");
    EXPECT_EQ(tree.currentIndex().data().toString(), QString("电池管理系统"));
    EXPECT_FALSE(tree.CurrentHasChildren());
    const QModelIndex root = tree.model()->index(0, 0);
    // And back: setting the tree's index to the root moves the table to A, which has children.
    tree.setCurrentIndex(root);
    EXPECT_EQ(table.FieldByName("id").AsString(), QString("A"));
    EXPECT_TRUE(tree.CurrentHasChildren());
}

TEST_F(PropertyGridTest, EditorsWriteTheRecordAndFollowIt)
{
    EXPECT_EQ(grid.RowText("name"), QString("光纤传感研究"));
    EXPECT_EQ(grid.RowText("dept"), QString("科技处"));
    EXPECT_EQ(grid.RowText("total"), QString("11.5"));
    // A has no parent, so its picker row shows nothing.
    EXPECT_EQ(grid.RowText("pid"), QString());

    grid.SetRowText("name", "一个很长很长的项目名称");
    // Any write through an editor puts the table into Edit; nothing is stored until Post.
    EXPECT_EQ(table.GetState(), TMemTable::State::Edit);
    EXPECT_EQ(table.FieldByName("name").AsString(), QString("一个很长很长的项目名称")) << "over its limit of 8 but never cut";
    // The empty choice's text writes null, not the text itself.
    grid.SetRowText("dept", "<空>");
    EXPECT_TRUE(table.FieldByName("dept").IsNull());
    grid.SetRowText("y2", "");
    EXPECT_TRUE(table.FieldByName("y2").IsNull());
    grid.SetRowText("y1", "4.5");
    // y2 was made null above, so total is y1 alone: 4.5 plus a null gives 4.5, the null adding as
    // zero.
    EXPECT_EQ(grid.RowText("total"), QString("4.5")) << "calculated rows follow";
    // An impossible date, month 13 and day 45, is refused and the field keeps its earlier value.
    grid.SetRowText("started", "2026-13-45");
    EXPECT_EQ(table.FieldByName("started").AsString(), QString("2026-06-01")) << "not a date: unchanged";
    EXPECT_EQ(grid.RowText("started"), QString("2026-06-01"));
    grid.SetRowText("started", "2027-02-03");
    // Post stores the edits; the stored row then holds the new date and the null department.
    table.Post();
    EXPECT_EQ(Stored("A", "started").toString(), QString("2027-02-03"));
    EXPECT_TRUE(Stored("A", "dept").isNull());

    // Locating another record makes every row show that record's values.
    table.Locate("id", "B");
    EXPECT_EQ(grid.RowText("name"), QString("复合材料工艺"));
    EXPECT_EQ(grid.RowText("dept"), QString("装备处"));
}

TEST_F(PropertyGridTest, RowsCanBeHiddenRelabelledAndPicked)
{
    grid.SetLabel("started", "立项时间（填2026年6月）");
    EXPECT_EQ(grid.Label("started"), QString("立项时间（填2026年6月）"));
    grid.SetRowVisible("y2", false);
    EXPECT_FALSE(grid.RowVisible("y2"));
    grid.SetRowVisible("y2", true);
    EXPECT_TRUE(grid.RowVisible("y2"));
    // A ReadOnly row's editor is a read-only QLineEdit.
    EXPECT_TRUE(static_cast<QLineEdit*>(grid.Editor("total"))->isReadOnly());

    // The picker class must be registered under the row's name before the drop-down opens.
    TDropDownForm::RegisterClass("TParentPicker", [] { return new TParentPicker; });
    QStringList closed;
    // Records each closing as the field name with + for accept or - for cancel, in the order they
    // happen.
    QObject::connect(&grid, &TPropertyGrid::dropDownClosed, [&](const QString& f, bool ok) { closed << f + (ok ? "+" : "-"); });
    grid.show();
    grid.OpenDropDown("pid");
    // Accept writes the form's returned parameters into the record without posting it.
    TDropDownForm::GetGlobalRef("TParentPicker")->Accept();
    EXPECT_EQ(table.FieldByName("pid").AsString(), QString("C"));
    EXPECT_EQ(table.GetState(), TMemTable::State::Edit) << "the editor posts, not the picker";
    EXPECT_EQ(grid.RowText("pid"), QString("目标识别方法"));
    grid.OpenDropDown("pid");
    TDropDownForm::GetGlobalRef("TParentPicker")->Cancel();
    EXPECT_EQ(closed, (QStringList{"pid+", "pid-"}));
    // Cancelling the table drops the picked value, so the stored pid of A stays null.
    table.Cancel();
    EXPECT_TRUE(Stored("A", "pid").isNull());
    // The form is deleted so no instance outlives the test.
    delete TDropDownForm::GetGlobalRef("TParentPicker");
}

// Renders a grid and a property grid to PNG files for a reviewer to look at.
TEST_F(PropertyGridTest, ScreenshotOfGridAndPropertyGrid)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* dataGrid = new TDataGrid(&window);
    QVector<TGridColumn> cols;
    TGridColumn name = TGridColumn::Field("name", "项目名称", 150);
    // A text footer on the first column labels the sum footers of the budget columns.
    name.footer = TFooterKind::Text;
    name.footerText = "合计";
    name.footerAlignment = Qt::AlignCenter;
    cols << name << TGridColumn::Field("dept", "分管部门", 80).WithLookup({{"01", "科技处"}, {"02", "装备处"}})
         << TGridColumn::Field("y1", "经费安排|2026年度", 80).WithSum() << TGridColumn::Field("y2", "经费安排|2027年度", 80).WithSum()
         << TGridColumn::Field("started", "研究起止时间|立项时间", 90) << TGridColumn::Button("查看", TCellButton::Picture);
    dataGrid->SetColumns(cols);
    dataGrid->SetDataSet(&table);
    dataGrid->SetTicksEnabled(true);
    dataGrid->SetRecordNumbers(true);
    dataGrid->SetFilterRowVisible(true);
    dataGrid->SetFooterVisible(true, true);
    dataGrid->SetFrozenFirstColumn(true);
    dataGrid->SetRowHeight(30);
    // Rows 0 and 2 are selected so the picture shows selected and unselected rows side by side.
    dataGrid->SetRowSelected(0, true);
    dataGrid->SetRowSelected(2, true);
    layout->addWidget(dataGrid, 3);
    grid.setParent(&window);
    layout->addWidget(&grid, 2);
    window.resize(1100, 420);
    window.show();
    // A short wait lets the event loop lay out and paint the window before it is grabbed.
    QTest::qWait(50);

    // build/test-artifacts, beside the test programs' folder.
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../test-artifacts");
    QDir().mkpath(folder);
    const QImage image = window.grab().toImage();
    EXPECT_TRUE(image.save(folder + "/grid-and-property-grid.png"));
    // Wider than 1000 pixels shows the 1100-pixel width took effect.
    EXPECT_GT(image.width(), 1000);
    // Something other than the background was drawn in the title area (CJK titles need a font).
    const QImage header = dataGrid->grab(QRect(60, 2, 300, 40)).toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < header.height(); ++y)
        for (int x = 0; x < header.width(); ++x)
            colours.insert(header.pixel(x, y));
    EXPECT_GT(colours.size(), 4);
    // The fixture's grid is detached before window is destroyed, since as a child it would be
    // deleted by window while the fixture still owns it.
    grid.setParent(nullptr);
}
