/*
 * Gtest checks for the grid-to-workbook exporter, run end to end against a live program folder and
 * a real grid. The fixture opens the folder, pins the current time and creates an rpt table with
 * three rows. Grid builds a fresh table and grid over a query, and ProjectGrid supplies two-level
 * captions, a lookup, sums and a hidden column. Export configures one exporter per call, runs the
 * chosen layout and checks the record structure of whatever file results. Tests read the file back
 * through TXlsReadBack, or queue dialog answers and inspect what was shown.
 */
#include "PackageFixture.h"
#include "XlsReadBack.h"
#include "XlsRecordCheck.h"
#include "app/uSysEnv.h"
#include "reports/DBGridEhToExcel.h"
#include "reports/xls/XlsError.h"
#include "ui/common/DataGrid.h"
#include "ui/common/FileDialog.h"
#include "ui/common/MessageBox.h"
#include "ui/common/ReportDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>

#include <QFile>
#include <memory>

namespace {
// Fixed stamp given to every exporter through FDateTimeStamp, so the scan-file names built by the
// member and unit layouts can be compared as exact strings.
const QString kStamp = QStringLiteral("2026-12-12[10：30]");

// A live program folder with a data module, a list table in its database and a
// real grid over it, as a workspace has them.
class WorkbookExportTest : public PackageFixture {
protected:
    WorkbookExportTest() : folder("dwcj")
    {
        Open(folder);
        // Pinning the clock makes the save dialog's proposed name, the title plus this time,
        // predictable in TargetFileQuestions.
        SetCurrentDateTimeForTesting(QDateTime(QDate(2026, 12, 12), QTime(10, 30, 5)));
        // The rows are chosen for edge cases: P1 and P2 hold 2.125 and 2.375 for rounding ties,
        // P2's name has quotes and a percent sign, and P2 and P3 leave numbers, dates, the lookup
        // key and the last column null.
        dm->UniConn.ExecScript("create table rpt (XMID VARCHAR(36) primary key, xmmc VARCHAR(200), fgbm VARCHAR(10), zgs FLOAT, nd1 FLOAT, "
                               "rs INTEGER, lxsj DATE, flag BLOB, TYSHXYDM VARCHAR(18));"
                               "insert into rpt values ('P1', '光纤传感研究', '01', 2.125, 12345.6, 3, '2021-07-07', x'00', '91110000A');"
                               "insert into rpt values ('P2', '复合材料 \"工艺\" 100%', '02', 2.375, 0, null, null, null, '91110000B');"
                               "insert into rpt values ('P3', '目标识别', null, null, 1.5, 7, '2022-01-02', null, null);");
    }
    // Clears the pinned time with an empty QDateTime when each test ends.
    ~WorkbookExportTest() override { SetCurrentDateTimeForTesting({}); }

    // Each call replaces the previous table and grid, so a TDataGrid reference from an earlier
    // call must not be used after the next one. The footer is switched on so the project layouts
    // write their totals line; a test can turn it off on the returned grid.
    TDataGrid& Grid(const QString& sql, const QString& key, const QVector<TGridColumn>& columns)
    {
        table = std::make_unique<TMemTable>();
        // Connection, SQL and Open come in this order, so the dataset has rows before the grid is
        // attached to it.
        table->SetConnection(&dm->UniConn);
        table->SetSQL(sql);
        table->Open();
        grid = std::make_unique<TDataGrid>();
        grid->SetKeyField(key);
        // The dataset is attached before the columns, whose field names refer to it.
        grid->SetDataSet(table.get());
        grid->SetColumns(columns);
        grid->SetFooterVisible(true);
        return *grid;
    }

    // Nine columns. Captions with "|" become two header lines, and equal upper parts merge across,
    // as "经费安排" does over columns 3 and 4.
    TDataGrid& ProjectGrid()
    {
        QVector<TGridColumn> cols;
        cols << TGridColumn::Field("xmmc", "项目名称", 185);
        // Lookup pairs map stored codes to shown names, so cell (4,2) reads "科技处" instead of "01";
        // P3's null code has no pair.
        cols << TGridColumn::Field("fgbm", "分管部门", 90).WithLookup({{"01", "科技处"}, {"02", "装备处"}});
        TGridColumn zgs = TGridColumn::Field("zgs", "经费安排|总概算", 100).WithSum();
        zgs.alignment = Qt::AlignRight;
        // With 100 px and the ×0.1 factor, the width becomes 10 characters.
        TGridColumn nd1 = TGridColumn::Field("nd1", "经费安排|2020年度", 100).WithSum();
        nd1.alignment = Qt::AlignRight;
        // The footer field is given in upper case while the field is "nd1", so the totals must
        // match fields without regard to case.
        nd1.footerField = "ND1";
        cols << zgs << nd1;
        TGridColumn rs = TGridColumn::Field("rs", "人数", 60);
        // Centred here, which reads back as horizontal code 2, against 3 for the right-aligned
        // sums.
        rs.alignment = Qt::AlignHCenter;
        cols << rs << TGridColumn::Field("lxsj", "立项时间", 90) << TGridColumn::Field("flag", "标记", 50);
        TGridColumn id = TGridColumn::Field("XMID", "XMID", 80);
        // Hidden in the grid but still written, as column 8 in the read-back.
        id.visible = false;
        // Last column, written only when ExportToExcel is given true.
        cols << id << TGridColumn::Field("TYSHXYDM", "统一社会信用代码", 120);
        return Grid("select * from rpt order by XMID", "XMID", cols);
    }

    // A new exporter on every call keeps settings from leaking between exports. all maps to
    // FExpAll, where false exports only ticked rows. run chooses the layout and may query the
    // exporter while it is still alive.
    QString Export(IGridSource& source, const std::function<void(TDBGridEhToExcel&)>& run, bool all = true, const QString& name = "list.xls")
    {
        const QString file = out.filePath(name);
        TDBGridEhToExcel exporter;
        exporter.SetDBGridEh(&source);
        exporter.SetTitleName("2021年度项目汇总");
        exporter.SetFileName(file);
        exporter.FExpAll = all;
        exporter.FDateTimeStamp = kStamp;
        run(exporter);
        // The structure check runs only when a file exists, because cancelled or refused exports
        // write none; the path is returned either way.
        if (QFile::exists(file)) {
            // CheckXlsStructure returns a list of problems, so an empty list means none were
            // found.
            EXPECT_EQ(CheckXlsStructure(file), QStringList());
        }
        return file;
    }

    // A file of three bytes standing where a workbook is to go.
    QString OldFile(const QString& name)
    {
        // Tests compare against the three bytes "old", by size or by content, to tell whether an
        // export replaced the file. If open fails, no file exists, and the callers' size
        // assertions catch that.
        const QString path = out.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("old");
        return path;
    }

    // Opened in the constructor and held for the whole test.
    ProgramFolder folder;
    std::unique_ptr<TMemTable> table;
    std::unique_ptr<TDataGrid> grid;
};

TEST_F(WorkbookExportTest, ProjectListHeaderDataTotalsAndPageSetup)
{
    TDataGrid& g = ProjectGrid();
    TXlsReadBack x(Export(g, [](TDBGridEhToExcel& e) { e.ExportToExcel(false); }));
    ASSERT_EQ(x.Error(), "");
    EXPECT_EQ(x.SheetNames(), QStringList{"2021年度项目汇总"});
    EXPECT_EQ(x.Cols(), 8) << "without open-project mode the last column is left out";
    EXPECT_EQ(x.Text(1, 1), "2021年度项目汇总");
    EXPECT_EQ(x.Format(1, 1).h, 2);
    // Captions without "|" merge down across both header lines; the title merges across all
    // exported columns.
    EXPECT_EQ(x.Merged(), QStringList({"R1C1:R1C8", "R2C1:R3C1", "R2C2:R3C2", "R2C3:R2C4", "R2C5:R3C5", "R2C6:R3C6", "R2C7:R3C7", "R2C8:R3C8"}));
    EXPECT_EQ(x.Text(2, 3), "经费安排");
    EXPECT_EQ(x.Text(3, 3), "总概算");
    EXPECT_EQ(x.Text(3, 4), "2020年度");
    EXPECT_EQ(x.Text(2, 8), "XMID") << "hidden columns are exported";

    // Data from row 4, in dataset order.
    EXPECT_EQ(x.Text(4, 1), "光纤传感研究");
    EXPECT_EQ(x.Text(5, 1), "复合材料 \"工艺\" 100%");
    EXPECT_EQ(x.Text(4, 2), "科技处") << "lookup columns show their names";
    // zgs is stored as 2.125 and 2.375, and reads back as 2.12 and 2.38, so ties round to the even
    // last digit.
    EXPECT_EQ(x.Value(4, 3).toDouble(), 2.12);
    EXPECT_EQ(x.Value(5, 3).toDouble(), 2.38) << "ties round to even";
    EXPECT_EQ(x.Value(4, 4).toDouble(), 12345.6);
    EXPECT_EQ(x.Format(4, 4).fmt, "#,##0.00");
    EXPECT_EQ(x.Value(4, 5).toDouble(), 3.0);
    EXPECT_EQ(x.Text(4, 6), "2021-07-07");
    EXPECT_EQ(x.Value(4, 6).typeId(), QMetaType::QString) << "a date is written as text";
    EXPECT_FALSE(x.Value(5, 6).isValid()) << "a null date leaves its cell empty";
    // flag is a BLOB, so even P1's byte gives an empty text.
    EXPECT_EQ(x.Value(4, 7).toString(), "") << "other types give an empty text";
    EXPECT_EQ(x.Text(6, 8), "P3");

    // Totals: "合计" in the first column, sums (footer field in other letter case too).
    EXPECT_EQ(x.Rows(), 7);
    EXPECT_EQ(x.Text(7, 1), "合计");
    // 2.125 + 2.375 gives 4.5; P3's null zgs adds nothing.
    EXPECT_EQ(x.Value(7, 3).toDouble(), 4.5);
    // nd1 sums to 12345.6 + 0 + 1.5, compared with a tolerance because of floating-point addition.
    EXPECT_NEAR(x.Value(7, 4).toDouble(), 12347.1, 1e-9);
    EXPECT_EQ(x.Format(7, 4).fmt, "#,##0.00");

    // Alignment after the grid column, widths ×0.1 truncated, rows 50 pt, borders.
    EXPECT_EQ(x.Format(4, 1).h, 1);
    // The read-back uses codes 1 left, 2 centred and 3 right, following each grid column's
    // alignment.
    EXPECT_EQ(x.Format(4, 3).h, 3);
    EXPECT_EQ(x.Format(4, 5).h, 2);
    EXPECT_EQ(x.Format(2, 1).h, 2);
    EXPECT_EQ(x.Format(4, 1).v, 1);
    EXPECT_TRUE(x.Format(4, 5).wrap);
    // 185 px × 0.1 = 18.5, truncated to 18.
    EXPECT_EQ(x.ColumnWidthChars(1), 18.0);
    EXPECT_EQ(x.ColumnWidthChars(3), 10.0);
    // Header, data and totals rows all share the 50-point height; only the title row differs.
    for (int r = 2; r <= 7; ++r)
        EXPECT_EQ(x.RowHeightPoints(r), 50.0) << r;
    // The title reads as a title on paper; the body keeps its font.
    EXPECT_EQ(x.RowHeightPoints(1), 60.0);
    EXPECT_TRUE(x.Format(1, 1).bold);
    // Font heights are in twentieths of a point, so this is 16 pt, and the body's 11 × 20 is 11
    // pt.
    EXPECT_EQ(x.Format(1, 1).fontHeight, 16 * 20);
    EXPECT_FALSE(x.Format(4, 1).bold);
    EXPECT_EQ(x.Format(4, 1).fontHeight, 11 * 20);
    EXPECT_EQ(x.Format(4, 1).font, "宋体");
    EXPECT_EQ(x.Format(1, 1).top, 0) << "the title row has no border";
    // The frame uses style 5 on the outer edges from the header down, while inner data edges use
    // style 1, as the checks on (4,4) and (7,8) show.
    EXPECT_EQ(x.Format(2, 1).top, 5);
    EXPECT_EQ(x.Format(2, 1).left, 5);
    EXPECT_EQ(x.Format(4, 4).left, 1);
    EXPECT_EQ(x.Format(7, 8).bottom, 5);
    EXPECT_EQ(x.Format(7, 8).right, 5);
    // The title and both header lines repeat on each printed page.
    EXPECT_EQ(x.PrintTitleRows(), "1-3");
    EXPECT_FALSE(x.ShowZeros());

    // Open-project mode exports the last column too.
    TXlsReadBack open(Export(
        g, [](TDBGridEhToExcel& e) { e.ExportToExcel(true); }, true, "open.xls"));
    // With true, TYSHXYDM becomes column 9, and the title merge grows to match.
    EXPECT_EQ(open.Cols(), 9);
    EXPECT_EQ(open.Text(2, 9), "统一社会信用代码");
    EXPECT_EQ(open.Text(4, 9), "91110000A");
    EXPECT_TRUE(open.Merged().contains("R1C1:R1C9"));
}

// With FExpAll false, only ticked rows are written, in dataset order and not in tick order.
TEST_F(WorkbookExportTest, OnlyTickedRowsWhenNotExportingAll)
{
    TDataGrid& g = ProjectGrid();
    TXlsReadBack none(Export(
        g, [](TDBGridEhToExcel& e) { e.ExportToExcel(true); }, false, "none.xls"));
    // Even with no ticked rows the totals line is written, with zero sums.
    ASSERT_EQ(none.Rows(), 4) << "title, two header lines and the totals line";
    EXPECT_EQ(none.Text(4, 1), "合计");
    EXPECT_EQ(none.Value(4, 3).toDouble(), 0.0);

    // Rows are ticked out of order, 2 before 0, yet the output still lists P1 before P3.
    g.SetRowSelected(2, true);
    g.SetRowSelected(0, true);
    const int before = table->RecNo();
    TXlsReadBack two(Export(
        g, [](TDBGridEhToExcel& e) { e.ExportToExcel(true); }, false, "two.xls"));
    EXPECT_EQ(two.Text(4, 1), "光纤传感研究");
    EXPECT_EQ(two.Text(5, 1), "目标识别");
    EXPECT_EQ(two.Text(6, 1), "合计");
    // 12345.6 + 1.5 from P1 and P3; P2's 0 is not ticked.
    EXPECT_EQ(two.Value(6, 4).toDouble(), 12347.1);
    // Walking the ticked rows must leave the dataset's current record and the ticks as they were.
    EXPECT_EQ(table->RecNo(), before) << "the grid keeps its position";
    EXPECT_TRUE(g.IsRowSelected(0));
}

TEST_F(WorkbookExportTest, SingleLevelCaptionsAndEqualNeighbours)
{
    // Two neighbours share the single-level caption "名称", so they merge across row 2.
    QVector<TGridColumn> cols{TGridColumn::Field("xmmc", "名称", 100), TGridColumn::Field("fgbm", "名称", 100),
                              TGridColumn::Field("lxsj", "立项时间", 100)};
    TDataGrid& g = Grid("select * from rpt order by XMID", "XMID", cols);
    g.SetFooterVisible(false);
    TXlsReadBack x(Export(g, [&](TDBGridEhToExcel& e) {
        e.ExportToExcel(true);
        // One header line gives a last title row of 2; it is read inside run while the exporter
        // still exists.
        EXPECT_EQ(e.LastTitleRow(), 2);
    }));
    EXPECT_EQ(x.Merged(), QStringList({"R1C1:R1C3", "R2C1:R2C2"}));
    EXPECT_EQ(x.Text(3, 1), "光纤传感研究") << "data from row 3";
    EXPECT_EQ(x.PrintTitleRows(), "1-2");
    // Title, one header line and three data rows; with the footer hidden, no totals line is
    // written.
    EXPECT_EQ(x.Rows(), 5) << "no footer, no totals line";
}

// The catalog and process layouts use a width factor of 0.13 instead of 0.1.
TEST_F(WorkbookExportTest, CatalogAndProcessLayouts)
{
    QVector<TGridColumn> cols{TGridColumn::Field("xmmc", "目录名称", 200), TGridColumn::Field("zgs", "经费安排|目录经费", 100).WithSum(),
                              TGridColumn::Field("lxsj", "研究起止时间|立项时间", 100)};
    TDataGrid& g = Grid("select * from rpt order by XMID", "XMID", cols);
    TXlsReadBack ml(Export(
        g,
        [](TDBGridEhToExcel& e) {
            // Set to 4 here, yet the checks find the header from row 2 and the totals in row 7.
            e.SetFirstTitleRow(4);
            e.MlExportToExcel();
        },
        true, "ml.xls"));
    EXPECT_EQ(ml.Text(2, 2), "经费安排") << "the catalog layout starts its header in row 2";
    EXPECT_EQ(ml.Text(3, 3), "立项时间");
    EXPECT_EQ(ml.Text(7, 1), "合计");
    EXPECT_EQ(ml.Value(7, 2).toDouble(), 4.5);
    // 200 × 0.13 = 26.
    EXPECT_EQ(ml.ColumnWidthChars(1), 26.0) << "200 px × 0.13, truncated";
    EXPECT_EQ(ml.Cols(), 3) << "every column";

    TXlsReadBack jd(Export(
        g, [](TDBGridEhToExcel& e) { e.JdExportToExcel(); }, true, "jd.xls"));
    // Title, two header lines and three data rows, with no totals.
    EXPECT_EQ(jd.Rows(), 6) << "no totals line";
    EXPECT_EQ(jd.Text(6, 1), "目标识别");
    // 100 × 0.13 = 13.
    EXPECT_EQ(jd.ColumnWidthChars(2), 13.0);
}

TEST_F(WorkbookExportTest, MemberLayoutNamesTheReleasedDocuments)
{
    // Scan columns hold file names, and only their extension survives into the export. M2's name
    // carries a "%s", and the expected text shows it copied as is.
    dm->UniConn.ExecScript("create table mem (id VARCHAR(36) primary key, name VARCHAR(50), age INTEGER, sfzsmj VARCHAR(200), "
                           "xlzssmj VARCHAR(200), zc VARCHAR(50));"
                           "insert into mem values ('M1', '张三', 35, 'scan.final.JPG', null, '研究员');"
                           "insert into mem values ('M2', '李%s四', null, null, 'd:\\docs\\x.pdf', null);");
    QVector<TGridColumn> cols{TGridColumn::Field("name", "姓名", 80), TGridColumn::Field("age", "年龄", 50),
                              TGridColumn::Field("sfzsmj", "身份证扫描件", 150), TGridColumn::Field("xlzssmj", "学历证书扫描件", 150),
                              TGridColumn::Field("zc", "职称", 60)};
    TDataGrid& g = Grid("select * from mem order by id", "id", cols);
    // SelectAll ticks both rows, because Export is called with all false.
    g.SelectAll();
    TXlsReadBack x(Export(
        g,
        [](TDBGridEhToExcel& e) {
            e.SetFirstTitleRow(3);
            e.XmcyExportToExcel();
        },
        false));
    ASSERT_EQ(x.Error(), "");
    EXPECT_EQ(x.Text(2, 1), "姓名");
    EXPECT_EQ(x.Text(3, 1), "张三");
    EXPECT_EQ(x.Value(3, 2).toDouble(), 35.0);
    // The scan cell becomes name, column caption and stamp joined by "-", then the extension from
    // the last dot with its case kept: "scan.final.JPG" gives ".JPG".
    EXPECT_EQ(x.Text(3, 3), "张三-身份证扫描件-" + kStamp + ".JPG");
    EXPECT_FALSE(x.Value(3, 4).isValid()) << "no scan, no name";
    EXPECT_FALSE(x.Value(4, 2).isValid()) << "an empty numeric display stays empty, not 0";
    // A path with backslashes still gives just ".pdf".
    EXPECT_EQ(x.Text(4, 4), "李%s四-学历证书扫描件-" + kStamp + ".pdf");
    EXPECT_EQ(x.Text(3, 5), "研究员");
    EXPECT_EQ(x.Rows(), 4) << "no totals";
    // 150 × 0.13 = 19.5, truncated to 19.
    EXPECT_EQ(x.ColumnWidthChars(3), 19.0);
}

TEST_F(WorkbookExportTest, UnitLayoutWritesFourCertificateSheetsGroupedByUnit)
{
    // dwxh orders the grid as U2, U1, U3; U3 is never ticked, so its licence Y4 must not appear.
    dm->UniConn.ExecScript(
        "insert into sysgl_sbdwxx_sbdwzzdcb (id, dwmc, dwxh) values ('U1', '甲研究所', 2), ('U2', '乙公司%d', 1), ('U3', '丙厂', 3);"
        "insert into sysgl_sbdwxx_yyzz (id, zslx, yyqx, file, sbdwzzdcbId) values "
        "('Y1', '营业执照', '长期', 'a.pdf', 'U1'), ('Y2', '事业单位法人证书', '2030', 'b.PNG', 'U1'), "
        "('Y3', '营业执照', '2028', 'c.jpg', 'U2'), ('Y4', '营业执照', '2029', 'd.pdf', 'U3');"
        "insert into sysgl_sbdwxx_zltxrzzs (id, zsmc, fzrq, file, sbdwzzdcbId) values ('Z1', 'ISO9001', '2024-03-05', 'z.pdf', 'U2');"
        "insert into sysgl_sbdwxx_cwsjbb (id, zcze, file, sbdwzzdcbId) values ('C1', 1.005, 'r.xlsx', 'U1');");
    TGridColumn id = TGridColumn::Field("id", "id", 50);
    id.visible = false;
    QVector<TGridColumn> cols{id, TGridColumn::Field("dwmc", "单位名称", 200), TGridColumn::Field("dwxh", "序号", 60).WithSum()};
    // Ordered by dwxh, so grid row 0 is U2 and row 1 is U1, as the inline notes say.
    TDataGrid& g = Grid("select * from sysgl_sbdwxx_sbdwzzdcb order by dwxh", "id", cols);
    g.SetRowSelected(0, true); // U2
    g.SetRowSelected(1, true); // U1
    const QString file = Export(
        g,
        [this](TDBGridEhToExcel& e) {
            // Four certificate queries, each followed by its (caption, width) pairs. Widths are
            // strings: "abc" is not a number and counts as 100 px.
            e.SbdwExportToExcel(*dm, "select zslx,yyqx,file from sysgl_sbdwxx_yyzz ", "select zsmc,zsbh from sysgl_sbdwxx_bmzzzs ",
                                "select zsmc,fzrq,file from sysgl_sbdwxx_zltxrzzs ", "select zcze,file from sysgl_sbdwxx_cwsjbb ",
                                {{"证书类型", "120"}, {"有效期", "abc"}, {"扫描件", "200"}}, {{"证书名称", "100"}, {"证书编号", "100"}},
                                {{"证书名称", "100"}, {"发证日期", "100"}, {"扫描件", "100"}}, {{"资产总额", "100"}, {"审计报告", "100"}});
        },
        false);
    TXlsReadBack x(file);
    ASSERT_EQ(x.Error(), "");
    // The main sheet comes first, then one sheet per certificate query, in argument order.
    EXPECT_EQ(x.SheetNames(), QStringList({"申报单位资质调查表", "营业执照", "保密资质证书", "质量管理体系证书", "财务审计报表"}));

    // Main sheet: the ticked units, sums on the line after them without "合计".
    EXPECT_EQ(x.Text(1, 1), "2021年度项目汇总");
    EXPECT_EQ(x.Text(3, 2), "乙公司%d");
    EXPECT_EQ(x.Text(4, 2), "甲研究所");
    // dwxh sums 1 + 2 for the two ticked units; the hidden id column in front holds no "合计".
    EXPECT_EQ(x.Value(5, 3).toDouble(), 3.0);
    EXPECT_FALSE(x.Value(5, 1).isValid());

    const int lic = 1;
    EXPECT_EQ(x.Text(1, 1, lic), "营业执照/事业单位法人证书");
    EXPECT_EQ(x.Merged(lic), QStringList({"R1C1:R1C3"}));
    EXPECT_EQ(x.Text(2, 3, lic), "扫描件");
    // The name is unit, certificate name plus the line's number within its unit, and stamp. U1's
    // second line therefore ends in "2".
    EXPECT_EQ(x.Text(3, 3, lic), "乙公司%d-营业执照1-" + kStamp + ".jpg") << "grouped by the units in grid order";
    EXPECT_EQ(x.Text(4, 3, lic), "甲研究所-营业执照1-" + kStamp + ".pdf");
    EXPECT_EQ(x.Text(5, 3, lic), "甲研究所-事业单位法人证书2-" + kStamp + ".PNG");
    EXPECT_EQ(x.Rows(lic), 5) << "the unit that is not ticked has no lines";
    EXPECT_EQ(x.Format(3, 2, lic).h, 1);
    // 120 × 0.13 = 15.6, kept as a fraction; column widths are stored in 1/256 of a character,
    // hence the tolerance.
    EXPECT_NEAR(x.ColumnWidthChars(1, lic), 15.6, 1.0 / 256) << "120 px × 0.13, not truncated";
    EXPECT_DOUBLE_EQ(x.ColumnWidthChars(2, lic), 13.0) << "a width that is no number counts as 100 px";

    const int secrecy = 2;
    // No rows in the secrecy table, so the sheet ends after its single header line.
    EXPECT_EQ(x.Rows(secrecy), 2) << "no lines: title and header only";
    EXPECT_EQ(x.Format(2, 1, secrecy).h, 1) << "its last header line is left-aligned";

    const int quality = 3;
    EXPECT_EQ(x.Text(3, 2, quality), "2024-03-05");
    // The quality sheet uses zsmc as the name part, so "ISO9001" gets the line number 1 appended.
    EXPECT_EQ(x.Text(3, 3, quality), "乙公司%d-ISO90011-" + kStamp + ".pdf");

    const int audit = 4;
    EXPECT_EQ(x.Value(3, 1, audit).toDouble(), 1.0);
    EXPECT_EQ(x.Text(3, 2, audit), "甲研究所-财务审计报表1-" + kStamp + ".xlsx");
    // Certificate sheets have one header line under the title, so print titles span rows 1 and 2.
    EXPECT_EQ(x.PrintTitleRows(audit), "1-2");
}

// Dialogs are driven by queued answers; Shown() records what each one was asked.
TEST_F(WorkbookExportTest, TargetFileQuestions)
{
    TDataGrid& g = ProjectGrid();
    TDBGridEhToExcel exporter;
    exporter.SetDBGridEh(&g);
    exporter.SetTitleName("项目列表");

    // No file name: the save dialog proposes title + time stamp; cancel ends quietly.
    TFileDialog::QueueFileName("");
    // The queued empty name acts as cancel, so nothing is written and no message follows.
    exporter.ExportToExcel(true);
    ASSERT_EQ(TFileDialog::Shown().size(), 1);
    EXPECT_EQ(TFileDialog::Shown().at(0).initialName, "项目列表_20261212103005");
    EXPECT_EQ(TFileDialog::Shown().at(0).filter, "Excel文件|*.xls");
    EXPECT_TRUE(TMessageBox::Shown().isEmpty());
    const QString target = out.filePath("chosen");
    // The chosen name has no extension, and the exporter adds ".xls".
    TFileDialog::QueueFileName(target);
    exporter.ExportToExcel(true);
    EXPECT_TRUE(QFile::exists(target + ".xls"));
    // Clears the dialog records, so later parts count from zero.
    TFileDialog::Reset();

    // An existing file: No keeps it, Yes replaces it.
    const QString file = OldFile("exists.xls");
    // Three bytes from OldFile, so any larger size means it was overwritten.
    ASSERT_EQ(QFileInfo(file).size(), 3);
    exporter.SetFileName(file);
    // No must keep the file, and the question defaults to No.
    TMessageBox::QueueAnswer(QMessageBox::No);
    exporter.ExportToExcel(true);
    EXPECT_EQ(QFileInfo(file).size(), 3);
    ASSERT_EQ(TMessageBox::Shown().size(), 1);
    EXPECT_EQ(TMessageBox::Shown().at(0).text, "已存在文件（" + file + "），是否覆盖？");
    EXPECT_EQ(TMessageBox::Shown().at(0).title, "提示");
    EXPECT_EQ(TMessageBox::Shown().at(0).icon, TMessageBox::Icon::Question);
    EXPECT_EQ(TMessageBox::Shown().at(0).defaultButton, QMessageBox::No);
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    exporter.ExportToExcel(true);
    EXPECT_GT(QFileInfo(file).size(), 3);

    // In use (an office lock file beside it): asked until free or cancelled.
    const QString lock = out.filePath(".~lock.exists.xls#");
    // A lock file named ".~lock.<name>#" beside the target marks it as in use.
    QFile(lock).open(QIODevice::WriteOnly);
    EXPECT_TRUE(TDBGridEhToExcel::IsFileInUse(file));
    EXPECT_FALSE(TDBGridEhToExcel::IsFileInUse(out.filePath("nothing.xls")));
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    // Ok repeats the check while the lock remains; Cancel then ends it, so the warning is shown
    // twice and nothing is written.
    TMessageBox::QueueAnswer(QMessageBox::Ok);
    TMessageBox::QueueAnswer(QMessageBox::Cancel);
    const QDateTime written = QFileInfo(file).lastModified();
    exporter.ExportToExcel(true);
    ASSERT_EQ(TMessageBox::Shown().size(), 2);
    EXPECT_EQ(TMessageBox::Shown().at(0).text, "目标文件使用中，请退出目标文件后点击确定继续！");
    EXPECT_EQ(TMessageBox::Shown().at(0).title, "注意");
    EXPECT_EQ(TMessageBox::Shown().at(0).icon, TMessageBox::Icon::Warning);
    EXPECT_EQ(TMessageBox::Shown().at(0).buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(QFileInfo(file).lastModified(), written);

    // The member and unit layouts ask once; OK goes on.
    TMessageBox::Reset();
    // The lock file still exists, so the two answers cover the single in-use warning and the
    // overwrite question; the member layout goes on after Ok.
    TMessageBox::SetScripted(true);
    TMessageBox::QueueAnswer(QMessageBox::Ok);
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    g.SelectAll();
    exporter.XmcyExportToExcel();
    EXPECT_EQ(TMessageBox::Shown().size(), 2);
    TXlsReadBack x(file);
    EXPECT_EQ(x.Error(), "");
}

// A closed dataset ends the export quietly, with no file and no dialog. A missing folder must
// raise EXlsError.
TEST_F(WorkbookExportTest, ClosedDatasetAndUnwritableTarget)
{
    TDataGrid& g = ProjectGrid();
    TDBGridEhToExcel exporter;
    exporter.SetDBGridEh(&g);
    exporter.SetTitleName("项目列表");
    exporter.SetFileName(out.filePath("closed.xls"));
    table->Close();
    exporter.ExportToExcel(true);
    EXPECT_FALSE(QFile::exists(out.filePath("closed.xls")));
    EXPECT_TRUE(TFileDialog::Shown().isEmpty());

    table->Open();
    exporter.SetFileName(out.filePath("no-such-folder/list.xls"));
    // The folder does not exist, so saving fails and must throw.
    EXPECT_THROW(exporter.ExportToExcel(true), EXlsError) << "a failed save is reported, not passed over";

    // More rows than a sheet of this format holds: refused before the old file is touched.
    dm->UniConn.Exec("insert into rpt (XMID, xmmc) with recursive n(i) as (select 1 union all select i + 1 from n where i < 65600) "
                     "select 'R' || i, 'x' from n");
    // 65,600 inserted rows plus the three fixture rows make 65,603.
    table->Refresh();
    ASSERT_EQ(table->RecordCount(), 65603);
    const QString old = OldFile("old.xls");
    ASSERT_EQ(QFileInfo(old).size(), 3);
    exporter.SetFileName(old);
    exporter.FExpAll = true;
    // No overwrite answer is queued, so the limit must be checked before the overwrite question is
    // asked.
    try {
        exporter.ExportToExcel(true);
        FAIL() << "65,603 rows were written";
    } catch (const EXlsError& e) {
        EXPECT_EQ(e.Message(), "要导出的65603行超过了Excel 97-2003工作表的上限（65536行），请分批选择后导出。");
    }
    // Still three bytes, so the refusal came before the file was touched.
    EXPECT_EQ(QFileInfo(old).size(), 3);
}
// An export that fails after the user agreed to overwrite leaves the old file as it
// was; limits are checked as the layout writes (no totals line where none is
// written) and for the certificate sheets before anything is written.
TEST_F(WorkbookExportTest, AFailedOverwriteKeepsTheOldFileAndLimitsFollowTheLayout)
{
    // unchanged reads the whole file, which is stricter than comparing sizes.
    TDataGrid& g = ProjectGrid();
    const QString old = OldFile("keep.xls");
    const auto unchanged = [&old] {
        QFile f(old);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "old";
    };
    TDBGridEhToExcel exporter;
    exporter.SetDBGridEh(&g);
    exporter.SetTitleName("项目列表");
    exporter.SetFileName(old);
    exporter.FExpAll = true;

    // A cell over 32,767 characters, named by the grid's row and column caption.
    dm->UniConn.Exec("update rpt set xmmc = ? where XMID = 'P2'", {QString("长").repeated(40000)});
    // P2 is the second grid row, and xmmc's caption is "项目名称", both of which the message names.
    table->Refresh();
    // Yes agrees to overwrite, yet the failure later must still leave "old" in place.
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    try {
        exporter.ExportToExcel(true);
        FAIL() << "a 40,000-character cell was written";
    } catch (const EXlsError& e) {
        EXPECT_EQ(e.Message(), "第 2 行“项目名称”的内容有40000个字符，超过了Excel 97-2003单元格的上限（32767个字符），请缩短后再导出。");
    }
    EXPECT_EQ(TMessageBox::Shown().last().text, "已存在文件（" + old + "），是否覆盖？");
    EXPECT_TRUE(unchanged());
    // Restored, so the row-count checks below are not refused for this cell.
    dm->UniConn.Exec("update rpt set xmmc = 'x' where XMID = 'P2'");

    // 65,533 rows under a title and two header lines fill a sheet exactly: the
    // process layout (no totals) writes them, the project layout's totals line does not fit.
    dm->UniConn.Exec("insert into rpt (XMID, xmmc) with recursive n(i) as (select 1 union all select i + 1 from n where i < 65530) "
                     "select 'R' || i, 'x' from n");
    // 65,530 plus 3 rows, with the title and two header lines, fill 65,536 rows exactly. The
    // totals line would need row 65,537.
    table->Refresh();
    ASSERT_EQ(table->RecordCount(), 65533);
    // No answer is queued, so the refusal comes before any question.
    EXPECT_THROW(exporter.ExportToExcel(true), EXlsError) << "refused before the overwrite question";
    EXPECT_TRUE(unchanged());
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    // The process layout writes no totals, so the same rows fit, and the queued Yes replaces the
    // old file.
    exporter.JdExportToExcel();
    EXPECT_EQ(CheckXlsStructure(old), QStringList());
    EXPECT_FALSE(unchanged()) << "the list replaced the old file";
    table->Close();

    // A certificate sheet longer than a sheet: refused before the file is touched.
    const QString old2 = OldFile("units.xls");
    // The fixture is built afresh for each test, so U1 is inserted again here.
    dm->UniConn.Exec("insert into sysgl_sbdwxx_sbdwzzdcb (id, dwmc, dwxh) values ('U1', '甲研究所', 1)");
    // 65,535 licences plus a title and one header line need 65,537 rows, one over the limit.
    dm->UniConn.Exec("insert into sysgl_sbdwxx_yyzz (id, zslx, sbdwzzdcbId) with recursive n(i) as (select 1 union all select i + 1 "
                     "from n where i < 65535) select 'Y' || i, '营业执照', 'U1' from n");
    TGridColumn id = TGridColumn::Field("id", "id", 50);
    TDataGrid& units = Grid("select * from sysgl_sbdwxx_sbdwzzdcb", "id", {id, TGridColumn::Field("dwmc", "单位名称", 200)});
    TDBGridEhToExcel unitExporter;
    unitExporter.SetDBGridEh(&units);
    unitExporter.SetTitleName("单位");
    unitExporter.SetFileName(old2);
    unitExporter.FExpAll = true;
    // Refused before any sheet is written; no overwrite answer is queued.
    try {
        unitExporter.SbdwExportToExcel(*dm, "select zslx from sysgl_sbdwxx_yyzz ", "select zsmc from sysgl_sbdwxx_bmzzzs ",
                                       "select zsmc from sysgl_sbdwxx_zltxrzzs ", "select zcze from sysgl_sbdwxx_cwsjbb ", {{"证书类型", "100"}},
                                       {{"证书名称", "100"}}, {{"证书名称", "100"}}, {{"资产总额", "100"}});
        FAIL() << "65,535 licences were written";
    } catch (const EXlsError& e) {
        EXPECT_EQ(e.Message(), "“营业执照/事业单位法人证书”要导出的65535行超过了Excel 97-2003工作表的上限（65536行），请分批选择后导出。");
    }
    QFile f(old2);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
}
} // namespace

// CreateProcessForm builds the progress window only once: the second call keeps the first form and
// its maximum of 40.
TEST(ReportProgressWindow, BuiltOnceFramedAndCentred)
{
    TReportDialogs dialogs;
    dialogs.CreateProcessForm(nullptr, 40);
    TProgressForm* form = dialogs.ProcessForm();
    ASSERT_NE(form, nullptr);
    dialogs.CreateProcessForm(nullptr, 99);
    EXPECT_EQ(dialogs.ProcessForm(), form) << "built once";
    EXPECT_EQ(form->size(), QSize(300, 30));
    EXPECT_TRUE(form->isVisible());
    // The gauge starts at 0 with the maximum from the first call.
    EXPECT_EQ(form->Gauge()->maximum(), 40);
    EXPECT_EQ(form->Gauge()->value(), 0);
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(224, 229, 233));
    EXPECT_EQ(form->findChild<QLabel*>()->text(), "正在导出Excel，请稍候......");
    // Progress sets the gauge value directly.
    dialogs.Progress(12);
    EXPECT_EQ(form->Gauge()->value(), 12);
    // EndExport removes the form, so ProcessForm returns null afterwards.
    dialogs.EndExport();
    EXPECT_EQ(dialogs.ProcessForm(), nullptr);
}

// LibreOffice reads what xlrd cannot show: print titles, landscape, fit to one page
// wide, the page footer, hidden zeros and the selected cell; its PDF shows the
// header rows repeated on every page. Skipped where LibreOffice is not installed.
TEST_F(WorkbookExportTest, LibreOfficeOpensTheListWithItsPageSetup)
{
    if (QStandardPaths::findExecutable("soffice").isEmpty() || QStandardPaths::findExecutable("pdfinfo").isEmpty())
        GTEST_SKIP() << "needs libreoffice-calc-nogui and poppler-utils";
    // Forty extra rows, inserted in one transaction, push the list past one printed page.
    Transaction tr(dm->UniConn);
    for (int i = 0; i < 40; ++i)
        dm->UniConn.Exec("insert into rpt (XMID, xmmc, zgs) values (?, ?, ?)",
                         {QString("Q%1").arg(i, 3, 10, QChar('0')), QString("课题%1").arg(i), i});
    tr.Commit();
    TDataGrid& g = ProjectGrid();
    const QString file = Export(g, [](TDBGridEhToExcel& e) { e.ExportToExcel(true); });
    // Kept in build/test-artifacts for a look by eye.
    const QString artifacts = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../test-artifacts");
    QDir().mkpath(artifacts);
    QFile::remove(artifacts + "/project-list.xls");
    QFile::copy(file, artifacts + "/project-list.xls");

    QProcess p;
    p.start("/usr/bin/python3", {QStringLiteral(KELVARA_SOURCE_DIR "/scripts/xls_libreoffice_check.py"), file});
    // Waits up to 600000 ms, ten minutes, for the conversion.
    ASSERT_TRUE(p.waitForFinished(600000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The script prints one JSON object holding the sheet settings, the PDF page count and the
    // text of each page.
    const QJsonObject r = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const QJsonObject sheet = r.value("sheets").toArray().at(0).toObject();
    EXPECT_EQ(sheet.value("name").toString(), "2021年度项目汇总");
    // Only the range suffix is checked, so the sheet-name prefix may be written in any form.
    EXPECT_TRUE(sheet.value("print_titles").toString().endsWith("!$1:$3")) << sheet.value("print_titles").toString().toStdString();
    EXPECT_EQ(sheet.value("orientation").toString(), "landscape");
    EXPECT_EQ(sheet.value("fit_to_page").toString(), "true");
    EXPECT_EQ(sheet.value("fit_width").toString(), "1");
    EXPECT_EQ(sheet.value("fit_height").toString(), "0");
    // Standard footer codes: &C for the centre section, &P for the page and &N for the page count.
    EXPECT_EQ(sheet.value("footer").toString(), "&C第 &P 页，共 &N 页");
    // Readers report hidden zeros as either "false" or "0".
    EXPECT_TRUE(QStringList({"false", "0"}).contains(sheet.value("show_zeros").toString()));
    EXPECT_EQ(sheet.value("active_cell").toString(), "A1");
    // Page margins with room for the footer, as every reader needs them written.
    const QJsonObject margins = sheet.value("margins").toObject();
    // Margins in inches, each compared to 0.01.
    for (const auto& [side, inches] :
         {std::pair{"left", 0.5}, std::pair{"right", 0.5}, std::pair{"top", 0.75}, std::pair{"bottom", 0.75}, std::pair{"footer", 0.3}})
        EXPECT_NEAR(margins.value(side).toString().toDouble(), inches, 0.01) << side;
    const int pages = r.value("pdf_pages").toInt();
    ASSERT_GT(pages, 1);
    EXPECT_TRUE(r.value("pdf_landscape").toBool());
    const QJsonArray texts = r.value("pdf_page_texts").toArray();
    for (int i = 0; i < texts.size(); ++i) {
        const QString page = texts.at(i).toString();
        EXPECT_TRUE(page.contains("2021年度项目汇总") && page.contains("经费安排")) << "header rows repeat on page " << i + 1;
        // Every page must carry its own number and the same total, which shows the footer's fields
        // were filled in on each page.
        EXPECT_TRUE(page.contains(QString("第 %1 页，共 %2 页").arg(i + 1).arg(pages))) << page.toStdString();
    }
}
