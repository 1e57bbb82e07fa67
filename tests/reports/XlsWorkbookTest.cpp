/*
 * Writes workbooks through TXlsWorkbook and TXlsSheet, then reopens each saved file with
 * TXlsReadBack to compare texts, numbers, formats, merges, borders, sizes and page setup. Every
 * save also passes through CheckXlsStructure, which must report no problems and fills record and
 * sector counts for the tests to assert on. The tests cover a formatted two-sheet book and a book
 * large enough to need DIFAT sectors and split string tables. They also cover characters beyond
 * the basic plane at every string-record boundary, and the inputs the writer refuses or repairs.
 */
#include "reports/xls/XlsWorkbook.h"
#include "XlsReadBack.h"
#include "XlsRecordCheck.h"
#include "reports/xls/XlsError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class XlsWorkbookTest : public ::testing::Test {
protected:
    // Saves, runs the structural check and returns the path, so each test can go straight on to
    // reading the file back.
    QString Save(TXlsWorkbook& book, const QString& name = "book.xls")
    {
        const QString path = m_dir.filePath(name);
        book.Save(path);
        EXPECT_EQ(CheckXlsStructure(path, &m_stats), QStringList());
        return path;
    }
    QTemporaryDir m_dir;
    // Filled by CheckXlsStructure inside Save and read by the tests only after a Save.
    TXlsRecordStats m_stats;
};

TEST_F(XlsWorkbookTest, CellsFormatsMergesAndPageSetupReadBack)
{
    TXlsWorkbook book;
    TXlsSheet& s = book.AddSheet("项目汇总");
    // A 16-point size is stored in twentieths of a point, which is why the read-back expects 320.
    const int bold = book.AddFont({"黑体", 16, true});
    s.SetText(1, 1, "2021年度项目申报汇总");
    s.Merge({1, 1, 1, 3});
    s.SetHAlign({1, 1, 1, 1}, TXlsHAlign::Centre);
    s.SetFont({1, 1, 1, 1}, bold);
    s.SetText(2, 1, "项目名称");
    s.SetText(2, 2, "经费安排");
    s.SetText(3, 2, "总概算");
    s.SetText(3, 3, "2021年度");
    s.Merge({2, 2, 2, 3});
    s.Merge({2, 1, 3, 1});
    s.SetText(4, 1, "Café \"quoted\" ä");
    s.SetNumber(4, 2, 12345.6);
    s.SetNumber(4, 3, 0);
    s.SetNumberFormat({4, 2, 4, 3}, "#,##0.00");
    s.SetHAlign({4, 2, 4, 3}, TXlsHAlign::Right);
    s.SetVAlign({1, 1, 4, 3}, TXlsVAlign::Centre);
    s.SetWrap({4, 1, 4, 1}, true);
    s.SetBorders({2, 1, 4, 3}, TXlsLine::Thick, TXlsLine::Thin);
    s.SetColumnWidth(1, 30);
    s.SetColumnWidth(3, 12.5);
    s.SetRowHeight(4, 50);
    s.SetZeroValuesHidden(true);
    s.PageSetup().landscape = true;
    s.PageSetup().fitWide = 1;
    s.PageSetup().titleRowFirst = 1;
    s.PageSetup().titleRowLast = 3;
    s.PageSetup().centreFooter = "第 &P 页，共 &N 页";
    // Each '/', ':', '[' and ']' in this name comes back as '_'.
    TXlsSheet& second = book.AddSheet("营业执照/事业单位: [x]");
    second.SetText(1, 1, "second");
    second.SetNumberFormat({2, 1, 2, 1}, "0.000\"元\"");
    second.SetNumber(2, 1, 1.5);

    TXlsReadBack x(Save(book));
    ASSERT_EQ(x.Error(), "");
    // Code page 1200 marks the workbook's strings as UTF-16.
    EXPECT_EQ(x.codePage(), 1200);
    EXPECT_EQ(x.SheetNames(), QStringList({"项目汇总", "营业执照_事业单位_ _x_"}));
    EXPECT_EQ(x.Text(1, 1), "2021年度项目申报汇总");
    EXPECT_EQ(x.Text(4, 1), "Café \"quoted\" ä");
    EXPECT_EQ(x.Value(4, 2).toDouble(), 12345.6);
    EXPECT_EQ(x.Value(4, 3).toDouble(), 0.0);
    EXPECT_FALSE(x.Value(3, 1).isValid()); // merged cell below the caption is blank
    // The expected list is ordered by top-left cell, not by the order in which Merge was called.
    EXPECT_EQ(x.Merged(), QStringList({"R1C1:R1C3", "R2C1:R3C1", "R2C2:R2C3"}));

    const TXlsCellFormat title = x.Format(1, 1);
    // Horizontal alignment reads back as 2 for Centre and 3 for Right, and vertical alignment as 1
    // for Centre.
    EXPECT_EQ(title.h, 2);
    EXPECT_EQ(title.font, "黑体");
    EXPECT_EQ(title.fontHeight, 320);
    EXPECT_TRUE(title.bold);
    EXPECT_FALSE(title.isStyle);
    const TXlsCellFormat amount = x.Format(4, 2);
    EXPECT_EQ(amount.fmt, "#,##0.00");
    EXPECT_EQ(amount.h, 3);
    EXPECT_EQ(amount.v, 1);
    // A cell given no font reads back with the workbook's default font, the name shown here.
    EXPECT_EQ(amount.font, "宋体");
    EXPECT_TRUE(x.Format(4, 1).wrap);
    EXPECT_FALSE(x.Format(4, 2).wrap);
    // Thick outline, thin lines inside, on every cell of the range (merged ones too).
    struct B {
        int r, c, left, right, top, bottom;
    };
    // Border codes are 5 for thick and 1 for thin. In range {2,1,4,3}, corner (2,1) is thick on
    // its left and top, corner (4,3) is thick on its right and bottom, and the inner cell (3,2) is
    // thin on all four sides.
    for (const B& b : {B{2, 1, 5, 1, 5, 1}, B{3, 1, 5, 1, 1, 1}, B{2, 3, 1, 5, 5, 1}, B{3, 2, 1, 1, 1, 1}, B{4, 3, 1, 5, 1, 5}}) {
        const TXlsCellFormat f = x.Format(b.r, b.c);
        EXPECT_EQ(QList<int>({f.left, f.right, f.top, f.bottom}), QList<int>({b.left, b.right, b.top, b.bottom})) << b.r << "," << b.c;
    }
    // Row 1 lies above the bordered range, so its top edge reads back as 0, meaning no line.
    EXPECT_EQ(x.Format(1, 1).top, 0);
    EXPECT_EQ(x.ColumnWidthChars(1), 30.0);
    EXPECT_EQ(x.ColumnWidthChars(3), 12.5);
    EXPECT_EQ(x.RowHeightPoints(4), 50.0);
    EXPECT_TRUE(x.RowHeightCustom(4));
    // Zero hiding was set only on the first sheet, and only the first sheet is selected.
    EXPECT_FALSE(x.ShowZeros(0));
    EXPECT_TRUE(x.ShowZeros(1));
    EXPECT_TRUE(x.Selected(0));
    EXPECT_FALSE(x.Selected(1));
    // Title rows 1 to 3 were set on the first sheet only, so the second sheet reads back empty.
    EXPECT_EQ(x.PrintTitleRows(0), "1-3");
    EXPECT_EQ(x.PrintTitleRows(1), "");
    // The third argument picks the sheet by zero-based index.
    EXPECT_EQ(x.Format(2, 1, 1).fmt, "0.000\"元\"");
}

TEST_F(XlsWorkbookTest, LargeWorkbookSpansDifatSectorsContinuedStringsAndManyMergeRecords)
{
    // A sheet holds at most 65,536 rows, so 70,000 rows take two sheets.
    TXlsWorkbook book;
    const int rows = 35000;
    for (int part = 0; part < 2; ++part) {
        TXlsSheet& s = book.AddSheet(QString("大表%1").arg(part + 1));
        for (int r = 1; r <= rows; ++r) {
            const int n = part * rows + r;
            s.SetText(r, 1, QString("项目%1").arg(n));
            s.SetText(r, 2, QString("承担单位%1号研究所").arg(n % 977));
            s.SetText(r, 3, QString("row %1").arg(n));
            s.SetNumber(r, 4, n * 1.25);
            s.SetNumber(r, 5, -n);
            s.SetNumber(r, 6, n % 7);
        }
        // The border range reaches column 8, past the six filled columns, so cells with no value
        // carry borders too. The read-back of (rows, 8) on the second sheet checks one of them.
        s.SetBorders({1, 1, rows, 8}, TXlsLine::Thick, TXlsLine::Thin);
    }
    TXlsSheet& s = book.Sheet(0);
    // 1500 merged ranges on one sheet do not fit one merged-cells record, so the stats expect
    // exactly two.
    for (int r = 1; r <= 1500; ++r) {
        s.SetText(r, 7, "合并");
        s.Merge({r, 7, r, 8});
    }
    // Row 65537 is one past the 65,536-row limit.
    EXPECT_THROW(s.SetText(65537, 1, "past the last row"), EXlsError);
    TXlsSheet& t = book.AddSheet("长文字");
    // Each text is longer than the 8224 bytes one record carries: 5000 CJK units take 10000 bytes,
    // the Latin text at least 9000, and the mixed text 15003 units.
    const QString cjk = QString("研").repeated(5000);
    const QString latin = QString("x").repeated(9000);
    const QString mixed = QString("ab中").repeated(5001);
    t.SetText(1, 1, cjk);
    t.SetText(2, 1, latin);
    t.SetText(3, 1, mixed);

    const QString path = Save(book);
    // A compound-file header lists at most 109 FAT sectors, so more FAT sectors than that require
    // DIFAT sectors.
    EXPECT_GT(m_stats.fatSectors, 109);
    EXPECT_GT(m_stats.difatSectors, 0);
    EXPECT_GT(m_stats.sstRecords, 10);
    EXPECT_EQ(m_stats.mergedRecords, 2);

    TXlsReadBack x(path);
    ASSERT_EQ(x.Error(), "");
    // Mismatches are counted rather than asserted one by one, so a fault gives one failure instead
    // of one per row.
    int wrong = 0;
    for (int part = 0; part < 2; ++part) {
        ASSERT_EQ(x.Rows(part), rows);
        for (int r = 1; r <= rows; ++r) {
            const int n = part * rows + r;
            if (x.Text(r, 1, part) != QString("项目%1").arg(n) || x.Text(r, 2, part) != QString("承担单位%1号研究所").arg(n % 977) ||
                x.Text(r, 3, part) != QString("row %1").arg(n) || x.Value(r, 4, part).toDouble() != n * 1.25 || x.Value(r, 5, part).toDouble() != -n)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(x.Merged(0).size(), 1500);
    EXPECT_EQ(x.Format(rows, 8, 1).bottom, 5);
    EXPECT_EQ(x.Text(1, 1, 2), cjk);
    EXPECT_EQ(x.Text(2, 1, 2), latin);
    EXPECT_EQ(x.Text(3, 1, 2), mixed);
}

// Characters beyond the basic plane placed so that a string-table record ends at
// every position around them: no pair is split between two records, every reader
// gets the texts back, and sheet names keep whole characters.
TEST_F(XlsWorkbookTest, CharactersBeyondTheBasicPlaneSurviveEveryRecordBoundary)
{
    TXlsWorkbook book;
    const QString fullName = QString("名单").repeated(14) + "表𠮷"; // 31 units, the last two a pair
    TXlsSheet& s = book.AddSheet(fullName);
    // Thirty CJK units plus a surrogate pair make 32 units, so the whole pair must go for the name
    // to fit 31.
    book.AddSheet(QString("表").repeated(30) + "😀");
    QStringList texts;
    const QString astral = QString("𠮷😀").repeated(20);
    // Each filler moves the next record boundary by one code unit (two bytes).
    const int firstRoom = (8224 - 8 - 3) / 2;
    for (int shift = 0; shift < 12; ++shift) {
        // Odd shifts use 4106 − shift filler units and even shifts 4094 − shift, so the astral run
        // after each filler meets the next record boundary at a different offset.
        texts << QString("填").repeated(shift % 2 ? firstRoom - shift : 4096 - 2 - shift) << astral + QString::number(shift);
    }
    for (int i = 0; i < texts.size(); ++i)
        s.SetText(i + 1, 1, texts.at(i));
    const QString path = Save(book);
    // More than six string-table records shows that the long fillers really do cross record
    // boundaries.
    EXPECT_GT(m_stats.sstRecords, 6);
    TXlsReadBack x(path);
    ASSERT_EQ(x.Error(), "");
    EXPECT_EQ(x.SheetNames(), (QStringList{fullName, QString("表").repeated(30)}));
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(x.Text(i + 1, 1), texts.at(i)) << i;
}

TEST_F(XlsWorkbookTest, RefusesWhatWouldBreakTheFileAndReportsAFailedSave)
{
    TXlsWorkbook book;
    TXlsSheet& s = book.AddSheet("a");
    s.SetText(1, 1, "keeps");
    s.SetText(3, 3, "cleared");
    s.Merge({1, 1, 2, 2});
    s.Merge({2, 2, 3, 3}); // overlaps: both become one range
    EXPECT_EQ(s.MergedRanges().size(), 1);
    // Both ranges join into their bounding box, 1,1 to 3,3, so (3,1), which is in neither range,
    // is merged too. The top-left text is kept and the text at (3,3) is cleared.
    EXPECT_TRUE(s.IsMerged(3, 1));
    EXPECT_EQ(s.Text(1, 1), "keeps");
    EXPECT_TRUE(s.IsEmpty(3, 3));
    // Rows count from 1 and columns stop at 256, so row 0 and column 257 throw. So does a font
    // index that this book never returned from AddFont.
    EXPECT_THROW(s.SetText(0, 1, "x"), EXlsError);
    EXPECT_THROW(s.SetNumber(1, 257, 1), EXlsError);
    EXPECT_THROW(s.SetFont({1, 1, 1, 1}, 4), EXlsError);
    s.Merge({5, 5, 5, 5}); // one cell: nothing to merge
    EXPECT_EQ(s.MergedRanges().size(), 1);

    struct Case {
        QString wanted;
        QStringList taken;
        QString expected;
    };
    // An empty name becomes Sheet1, quotes are stripped and long names are cut to 31 units. A name
    // taken in any letter case gets "(2)", and each forbidden character becomes '_'. In the last
    // case, 27 units, a pair and "x" are taken, so "(2)" is added; the cut to 31 would split the
    // pair, leaving 27 units plus "(2)".
    for (const Case& c : {Case{"", {}, "Sheet1"}, Case{"'引号'", {}, "引号"}, Case{QString("长").repeated(40), {}, QString("长").repeated(31)},
                          Case{"Sheet", {"SHEET"}, "Sheet(2)"}, Case{"a/b\\c?d*e[f]g:h", {}, "a_b_c_d_e_f_g_h"},
                          // Cut where a character ends: a pair beyond the basic plane is kept or dropped whole.
                          Case{QString("表").repeated(30) + "😀", {}, QString("表").repeated(30)},
                          Case{QString("表").repeated(29) + "😀", {}, QString("表").repeated(29) + "😀"},
                          Case{QString("表").repeated(27) + "𠮷x", {QString("表").repeated(27) + "𠮷x"}, QString("表").repeated(27) + "(2)"}})
        EXPECT_EQ(TXlsWorkbook::ValidSheetName(c.wanted, c.taken), c.expected) << c.wanted.toStdString();

    // The folder does not exist, so Save must throw with the fixed message prefix and must leave
    // no file at the target.
    const QString target = m_dir.filePath("missing-folder/book.xls");
    try {
        book.Save(target);
        FAIL() << "save into a missing folder succeeded";
    } catch (const EXlsError& e) {
        EXPECT_TRUE(e.Message().startsWith("无法保存文件（")) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(target));
}
} // namespace
