/*
 * Writes the rows of a grid to an Excel 97-2003 workbook. Export drives the whole job: it takes
 * the grid's export columns and runs CheckLimits before PrepareTarget, so an oversized export
 * never reaches the file prompt. It then writes the title in row 1 and a multi-level header from
 * FFirstTitleRow (a caption's levels are split on '|'). The data rows, any total rows, column
 * widths and page setup follow before the workbook is saved. WriteHeader sets FLastTitleRow, which
 * Export and FormatSheet then read, and PrepareTarget fills FFileName, which later exports reuse
 * without asking. The public entry points differ only in the TLayout they pass and, for two of
 * them, in setting FFirstTitleRow to 2.
 */
#include "DBGridEhToExcel.h"

#include "ReportCells.h"
#include "ReportPrompts.h"
#include "app/Progress.h"
#include "app/uSysEnv.h"
#include "db/MemTable.h"
#include "db/dbOpt.h"
#include "xls/XlsError.h"
#include "xls/XlsWorkbook.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {
// Marks empty header cells while equal neighbours are merged; no caption holds it.
const QString kEmptyMarker = QStringLiteral("\x01<empty>\x01");

// Right takes precedence over centre; any other alignment, justify included, becomes Left.
TXlsHAlign SheetAlign(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return TXlsHAlign::Right;
    if (a & Qt::AlignHCenter)
        return TXlsHAlign::Centre;
    return TXlsHAlign::Left;
}

// Ends the progress display and restores the cursor on every way out.
struct TExportScope {
    // Export builds this only after PrepareTarget succeeds, so a cancelled prompt never starts the
    // progress display. The destructor also runs when writing or saving throws.
    TExportScope(bool showProgress, int total) { ReportPrompts().BeginExport(showProgress, total); }
    ~TExportScope() { ReportPrompts().EndExport(); }
};

const QHash<QString, QString>& MemberDocuments()
{
    // Maps a lower-case field name to the fragment placed between the member name and the stamp in
    // that column's file name.
    static const QHash<QString, QString> docs{{"sfzsmj", "-身份证扫描件-"},
                                              {"xlzssmj", "-学历证书扫描件-"},
                                              {"pyhtsmj", "-聘用合同扫描件-"},
                                              {"zczssmj", "-职称证书扫描件-"},
                                              {"sbjnzm", "-社保缴纳证明-"}};
    return docs;
}
} // namespace

TDBGridEhToExcel::TDBGridEhToExcel(QObject* owner) : QObject(owner) {}

// A missing file is never in use. For report.xls the lock-file check looks for
// ".~lock.report.xls#" and "~$report.xls". Failing to open the file read-write, for example when
// it is read-only, also counts as in use. ReadWrite does not truncate the file, and it closes when
// f goes out of scope.
bool TDBGridEhToExcel::IsFileInUse(const QString& fName)
{
    const QFileInfo info(fName);
    if (!info.exists())
        return false;
    // Office programs here keep a lock file beside an open document.
    const QString dir = info.absolutePath() + u'/';
    if (QFileInfo::exists(dir + ".~lock." + info.fileName() + "#") || QFileInfo::exists(dir + "~$" + info.fileName()))
        return true;
    QFile f(fName);
    if (!f.open(QIODevice::ReadWrite))
        return true;
    return false;
}

bool TDBGridEhToExcel::PrepareTarget(bool askInUseOnce)
{
    IReportPrompts& ask = ReportPrompts();
    if (FFileName.isEmpty()) {
        // The suggested name is the title, an underscore and a 14-digit timestamp down to the
        // second. A cancelled dialog leaves FFileName empty and stops the export.
        FFileName = ask.SaveFileName(FTitleName + "_" + CurrentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")),
                                     QStringLiteral("Excel文件|*.xls"), QStringLiteral("xls"));
        if (FFileName.isEmpty())
            return false;
    }
    const QString inUse = QStringLiteral("目标文件使用中，请退出目标文件后点击确定继续！");
    if (askInUseOnce) {
        // Asks once; after a retry answer the export goes on without checking the file again.
        if (IsFileInUse(FFileName) && !ask.RetryFileInUse(inUse))
            return false;
    } else {
        // Asks until the file is free or the person declines.
        while (IsFileInUse(FFileName))
            if (!ask.RetryFileInUse(inUse))
                return false;
    }
    // The old file stays until the new one is whole: the workbook is written beside
    // it and takes its place only when saving succeeded.
    if (QFileInfo::exists(FFileName) && !ask.ConfirmOverwrite(QStringLiteral("已存在文件（") + FFileName + QStringLiteral("），是否覆盖？")))
        return false;
    return true;
}

// Returns the first data row. For example, captions "A|B" and "C" starting at row F put A in F and
// B in F+1 for column 1, and C in F for column 2, which gives F+2.
int TDBGridEhToExcel::WriteHeader(TXlsSheet& sheet, const QStringList& captions)
{
    int firstDataRow = FFirstTitleRow;
    for (int c = 1; c <= captions.size(); ++c) {
        int row = FFirstTitleRow;
        QString caption = captions.at(c - 1);
        for (qsizetype bar; (bar = caption.indexOf(u'|')) >= 0; ++row) {
            sheet.SetText(row, c, caption.left(bar));
            sheet.SetHAlign({row, c, row, c}, TXlsHAlign::Centre);
            sheet.SetVAlign({row, c, row, c}, TXlsVAlign::Centre);
            caption = caption.mid(bar + 1);
        }
        sheet.SetText(row, c, caption);
        sheet.SetHAlign({row, c, row, c}, TXlsHAlign::Centre);
        sheet.SetVAlign({row, c, row, c}, TXlsVAlign::Centre);
        firstDataRow = std::max(firstDataRow, row + 1);
    }

    // Equal neighbours on a header line are merged, right to left, so a shared upper
    // caption spans all its sub-columns.
    auto textAt = [&](int r, int c) { return sheet.IsEmpty(r, c) ? kEmptyMarker : sheet.Text(r, c); };
    // Runs from the bottom header line up, so lower levels are merged before the levels above
    // them.
    for (int row = firstDataRow - 1; row >= FFirstTitleRow; --row)
        for (int c = sheet.UsedColumns(); c >= 2; --c) {
            const QString right = textAt(row, c), left = textAt(row, c - 1);
            if (right != kEmptyMarker && left != kEmptyMarker && right == left) {
                sheet.Merge({row, c - 1, row, c});
                sheet.SetHAlign({row, c - 1, row, c}, TXlsHAlign::Centre);
            }
        }
    // FLastTitleRow is where data alignment starts in Export and where the repeated print-title
    // rows end in FormatSheet.
    FLastTitleRow = firstDataRow - 1;

    // A column with fewer caption levels extends its last caption down to the last
    // header line, starting below any merged cell above it.
    for (int c = 1; c <= sheet.UsedColumns(); ++c) {
        int r = FLastTitleRow;
        const bool bottomEmpty = sheet.IsEmpty(FLastTitleRow, c);
        // Climbs from the bottom header line until it meets a merged cell or passes the first
        // title line. In the example above, column 2 climbs past C, and after the increment it
        // merges C from F down to F+1.
        while (!sheet.IsMerged(r, c) && r >= FFirstTitleRow)
            --r;
        ++r;
        if (r <= FLastTitleRow && bottomEmpty) {
            sheet.Merge({r, c, FLastTitleRow, c});
            sheet.SetHAlign({r, c, FLastTitleRow, c}, TXlsHAlign::Centre);
        }
    }
    return firstDataRow;
}

// The grid's columns map to data-set fields by name. A column with no matching field writes a null
// value and is treated as class Other.
void TDBGridEhToExcel::WriteRows(TXlsSheet& sheet, const TLayout& layout, const QVector<TGridColumnInfo>& columns, int& dataRow,
                                 QVector<TTotal>& totals)
{
    TMemTable* ds = FDBGridEh->DataSet();
    const TControlsDisabled still(*ds);
    QVector<int> fieldOf;
    QVector<TFieldClass> classOf;
    for (const TGridColumnInfo& col : columns) {
        const int f = ds->FieldIndex(col.fieldName);
        fieldOf << f;
        classOf << (f >= 0 ? ds->FieldDefs().at(f).cls : TFieldClass::Other);
    }
    const QVector<int> shown = FDBGridEh->RowsShown();
    for (int done = 0; done < shown.size(); ++done) {
        const int row = shown.at(done);
        // done counts every shown row, so the row number given to CheckCellText and the progress
        // count both include rows that are not exported.
        if (FExpAll || FDBGridEh->IsRowSelected(row)) {
            QString memberName;
            for (int i = 0; i < columns.size(); ++i) {
                const int c = i + 1;
                const QVariant value = fieldOf[i] >= 0 ? ds->Value(row, fieldOf[i]) : QVariant();
                const QString text = FDBGridEh->DisplayText(row, i);
                const QString field = columns[i].fieldName.toLower();
                const TFieldClass cls = classOf[i];
                // A cell over the limit throws here, before Save, so the target file is left as it
                // was.
                CheckCellText(text, QString(), done + 1, columns[i].caption);
                if (layout.numbersOnlyWhenShown && (cls == TFieldClass::Integer || cls == TFieldClass::Decimal) && text.isEmpty())
                    continue;
                // Member documents take memberName from the name column, which must come earlier
                // in the columns for them to use it. For a name N, a stamp S and a stored file
                // "x.pdf", the cell becomes N + fragment + S + the extension that
                // ReportCells::FileExt gives for the stored value.
                if (layout.special == TSpecial::Member && cls == TFieldClass::Text) {
                    if (field == QLatin1String("name")) {
                        memberName = TField(QString(), value).AsString();
                        ReportCells::Write(sheet, dataRow, c, cls, value, memberName);
                        continue;
                    }
                    if (MemberDocuments().contains(field)) {
                        // Built by joining, so a "%" in a name or stamp stays as it is.
                        if (!text.isEmpty())
                            ReportCells::Write(sheet, dataRow, c, cls, value,
                                               memberName + MemberDocuments().value(field) + FDateTimeStamp +
                                                   ReportCells::FileExt(TField(QString(), value).AsString()));
                        continue;
                    }
                }
                if (layout.special == TSpecial::Unit && cls == TFieldClass::Text && field == QLatin1String("id"))
                    FUnits.append({text, ds->Value(row, QStringLiteral("dwmc")).toString()});
                ReportCells::Write(sheet, dataRow, c, cls, value, text);
            }
            for (TTotal& t : totals)
                t.sum += TField(QString(), ds->Value(row, t.field)).AsFloat();
            ++dataRow;
        }
        ReportPrompts().Progress(done + 1);
        TProgress::Report(QStringLiteral("导出列表"), done + 1, shown.size(), QStringLiteral("条记录"));
    }
}

void TDBGridEhToExcel::FormatSheet(TXlsSheet& sheet)
{
    // Every used cell is centred vertically and wrapped. Rows are 50 high, except the title row at
    // 60, and borders run from the first header line to the last used row.
    const int rows = sheet.UsedRows(), cols = sheet.UsedColumns();
    if (rows > 0 && cols > 0) {
        sheet.SetVAlign({1, 1, rows, cols}, TXlsVAlign::Centre);
        sheet.SetWrap({1, 1, rows, cols}, true);
        for (int r = 1; r <= rows; ++r)
            sheet.SetRowHeight(r, 50);
        sheet.SetRowHeight(1, 60); // the title line
        if (rows >= FFirstTitleRow)
            sheet.SetBorders({FFirstTitleRow, 1, rows, cols}, TXlsLine::Thick, TXlsLine::Thin);
    }
    TXlsPageSetup& page = sheet.PageSetup();
    page.landscape = true;
    page.titleRowFirst = 1;
    page.titleRowLast = std::max(1, FLastTitleRow);
    // &P and &N are Excel's footer codes for the page number and the page count.
    page.centreFooter = QStringLiteral("第 &P 页，共 &N 页");
    page.fitWide = 1;
    // The page is fitted to one page wide with no limit on height.
    page.fitTall = 0;
    sheet.SetZeroValuesHidden(true);
    sheet.Select(1, 1);
}

void TDBGridEhToExcel::CheckLimits(const QVector<TGridColumnInfo>& columns, const TLayout& layout) const
{
    if (columns.size() > TXlsSheet::kMaxCols)
        throw EXlsError(
            QStringLiteral("要导出的%1列超过了Excel 97-2003工作表的上限（%2列），请隐藏部分列后导出。").arg(columns.size()).arg(TXlsSheet::kMaxCols));
    // A sheet of this format ends at row 65,536.
    int depth = 1;
    for (const TGridColumnInfo& col : columns)
        depth = std::max(depth, int(col.caption.count(u'|')) + 1);
    qint64 rows = 0;
    for (const int row : FDBGridEh->RowsShown())
        if (FExpAll || FDBGridEh->IsRowSelected(row))
            ++rows;
    // Only a layout that writes totals uses rows after the list.
    int footerRows = 0;
    if (layout.totals == TTotals::WithLabel)
        footerRows = FDBGridEh->FooterRowCount();
    else if (layout.totals == TTotals::Silent)
        footerRows = std::min(1, FDBGridEh->FooterRowCount());
    // For example, first title row 2, depth 2, 65,000 rows and one labelled footer row give 2 + 1
    // + 65,000 + 1 = 65,004, which is within 65,536.
    if (FFirstTitleRow + depth - 1 + rows + footerRows > TXlsSheet::kMaxRows)
        throw EXlsError(QStringLiteral("要导出的%1行超过了Excel 97-2003工作表的上限（%2行），请分批选择后导出。").arg(rows).arg(TXlsSheet::kMaxRows));
}

// Runs one count query per SQL text for each selected unit id and sums the results per text. Each
// SQL text must accept " where sbdwzzdcbId=?" appended, so it can carry no where clause of its
// own. Without an id field, nothing is checked.
void TDBGridEhToExcel::CheckCertificateRows(TDatabaseOpt& db, const QStringList& sqls, const QStringList& titles) const
{
    TMemTable* ds = FDBGridEh->DataSet();
    const int id = ds->FieldIndex(QStringLiteral("id"));
    if (id < 0)
        return;
    QStringList units;
    for (const int row : FDBGridEh->RowsShown())
        if (FExpAll || FDBGridEh->IsRowSelected(row))
            units << ds->Value(row, id).toString();
    for (int s = 0; s < sqls.size(); ++s) {
        qint64 rows = 0;
        for (const QString& unit : std::as_const(units)) {
            TQuery q = db.RunSQL(QStringLiteral("select count(*) from (") + sqls.at(s) + QStringLiteral(" where sbdwzzdcbId=? )"), {unit});
            rows += q.Fields(0).AsInteger();
        }
        // The sheet's title line and its header line come first.
        if (FFirstTitleRow + rows > TXlsSheet::kMaxRows)
            throw EXlsError(QStringLiteral("“%1”要导出的%2行超过了Excel 97-2003工作表的上限（%3行），请分批选择后导出。")
                                .arg(titles.at(s))
                                .arg(rows)
                                .arg(TXlsSheet::kMaxRows));
    }
}

void TDBGridEhToExcel::CheckCellText(const QString& text, const QString& where, int row, const QString& caption)
{
    // section(u'|', -1) names only the lowest caption level: "Cost|Tax" is reported as "Tax".
    if (text.size() > TXlsSheet::kMaxCellChars)
        throw EXlsError(QStringLiteral("%1第 %2 行“%3”的内容有%4个字符，超过了Excel 97-2003单元格的上限（%5个字符），请缩短后再导出。")
                            .arg(where)
                            .arg(row)
                            .arg(caption.section(u'|', -1))
                            .arg(text.size())
                            .arg(TXlsSheet::kMaxCellChars));
}

void TDBGridEhToExcel::WriteTitle(TXlsWorkbook& book, TXlsSheet& sheet, const QString& title, int colCount)
{
    sheet.SetText(1, 1, title);
    sheet.SetHAlign({1, 1, 1, 1}, TXlsHAlign::Centre);
    // The title font is added to the workbook, and the title is merged across every export column
    // when there is more than one.
    sheet.SetFont({1, 1, 1, 1}, book.AddFont({QStringLiteral("宋体"), 16, true}));
    if (colCount > 1)
        sheet.Merge({1, 1, 1, colCount});
}

// Returns false, writing nothing, when the grid has no active data set or a prompt is cancelled.
// Limit errors throw EXlsError before any prompt appears.
bool TDBGridEhToExcel::Export(const TLayout& layout, const std::function<void(TXlsWorkbook&)>& extraSheets)
{
    if (!FDBGridEh || !FDBGridEh->DataSet() || !FDBGridEh->DataSet()->Active())
        return false;
    QVector<TGridColumnInfo> columns = FDBGridEh->ExportColumns();
    if (layout.dropLastColumn && !columns.isEmpty())
        columns.removeLast();
    const int colCount = int(columns.size());
    CheckLimits(columns, layout);
    if (!PrepareTarget(layout.askInUseOnce))
        return false;

    const TExportScope scope(FShowProgress, int(FDBGridEh->RowsShown().size()));
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet(layout.sheetName);
    WriteTitle(book, sheet, FTitleName, colCount);

    QStringList captions;
    QVector<TTotal> totals;
    for (const TGridColumnInfo& col : columns) {
        captions << col.caption;
        if (col.footerSum && layout.totals != TTotals::None)
            totals.append({col.fieldName, 0});
    }
    int dataRow = WriteHeader(sheet, captions);
    WriteRows(sheet, layout, columns, dataRow, totals);

    if (layout.totals != TTotals::None) {
        // Silent totals use at most one row and never advance dataRow. WithLabel writes one
        // labelled row for each grid footer row.
        const int footerRows = layout.totals == TTotals::Silent ? std::min(1, FDBGridEh->FooterRowCount()) : FDBGridEh->FooterRowCount();
        for (int f = 0; f < footerRows; ++f) {
            for (int i = 0; i < colCount; ++i) {
                if (!columns[i].footerSum)
                    continue;
                for (const TTotal& t : totals)
                    if (t.field.compare(columns[i].footerField, Qt::CaseInsensitive) == 0) {
                        sheet.SetNumber(dataRow, i + 1, t.sum);
                        sheet.SetNumberFormat({dataRow, i + 1, dataRow, i + 1}, QStringLiteral("#,##0.00"));
                        sheet.SetHAlign({dataRow, i + 1, dataRow, i + 1}, TXlsHAlign::Right);
                        break;
                    }
            }
            if (layout.totals == TTotals::WithLabel) {
                sheet.SetText(dataRow, 1, QStringLiteral("合计"));
                ++dataRow;
            }
        }
    }

    for (int i = 0; i < colCount; ++i) {
        const int c = i + 1;
        // The width is truncated: a 125 px column with a factor of 0.1 gives 12.
        sheet.SetColumnWidth(c, std::trunc(columns[i].widthPx * layout.widthFactor));
        // The alignment covers the data rows and the total rows below them.
        if (sheet.UsedRows() >= FLastTitleRow + 1)
            sheet.SetHAlign({FLastTitleRow + 1, c, sheet.UsedRows(), c}, SheetAlign(columns[i].alignment));
    }
    FormatSheet(sheet);
    // Extra sheets are added after the main sheet is formatted and before the workbook is saved.
    if (extraSheets)
        extraSheets(book);
    book.Save(FFileName);
    return true;
}

void TDBGridEhToExcel::ExportToExcel(bool bIsOpenProj)
{
    TLayout layout;
    layout.sheetName = FTitleName;
    layout.widthFactor = 0.1;
    // The last grid column is left out unless bIsOpenProj is set.
    layout.dropLastColumn = !bIsOpenProj;
    Export(layout);
}

void TDBGridEhToExcel::MlExportToExcel()
{
    // The header starts at row 2, right under the title.
    FFirstTitleRow = 2;
    TLayout layout;
    layout.sheetName = FTitleName;
    Export(layout);
}

void TDBGridEhToExcel::JdExportToExcel()
{
    TLayout layout;
    layout.sheetName = FTitleName;
    // No total rows are written.
    layout.totals = TTotals::None;
    Export(layout);
}

void TDBGridEhToExcel::XmcyExportToExcel()
{
    FFirstTitleRow = 2;
    TLayout layout;
    layout.sheetName = FTitleName;
    // The in-use prompt is shown once, a numeric cell whose display text is empty stays blank, and
    // member document columns are named from the member.
    layout.askInUseOnce = true;
    layout.numbersOnlyWhenShown = true;
    layout.totals = TTotals::None;
    layout.special = TSpecial::Member;
    Export(layout);
}
