/*
 * Turns one TXlsSheet into the bytes of its worksheet substream. Write emits a fixed run of
 * calculation and print records, then PageRecords for the page setup, one COLINFO per set column
 * width, and DIMENSIONS with the used cell range. Rows follow in blocks of up to 32: the block's
 * ROW records from RowRecord, then the cell records of those rows from CellRecords. WINDOW2,
 * SELECTION, the merged ranges and EOF close the substream. Each cell's style is turned into an XF
 * index and each text into a shared-string index as it is written, so the style and string tables
 * passed in grow with every sheet and can only be written out after all sheets.
 */
#include "XlsSheetWriter.h"

#include "XlsBuffer.h"
#include "XlsSheet.h"
#include "XlsStringTable.h"
#include "XlsStyleTable.h"

#include <cmath>

namespace {
enum : uint16_t {
    kEof = 0x000A,
    kCalcMode = 0x000D,
    kCalcCount = 0x000C,
    kRefMode = 0x000F,
    kIteration = 0x0011,
    kDelta = 0x0010,
    kSaveRecalc = 0x005F,
    kPrintHeaders = 0x002A,
    kPrintGridLines = 0x002B,
    kGridSet = 0x0082,
    kGuts = 0x0080,
    kDefaultRowHeight = 0x0225,
    kWsBool = 0x0081,
    kHeader = 0x0014,
    kFooter = 0x0015,
    kLeftMargin = 0x0026,
    kRightMargin = 0x0027,
    kTopMargin = 0x0028,
    kBottomMargin = 0x0029,
    kHCenter = 0x0083,
    kVCenter = 0x0084,
    kSetup = 0x00A1,
    kDefColWidth = 0x0055,
    kColInfo = 0x007D,
    kDimensions = 0x0200,
    kRow = 0x0208,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kBlank = 0x0201,
    kMulBlank = 0x00BE,
    kWindow2 = 0x023E,
    kSelection = 0x001D,
    kMergedCells = 0x00E5,
};
// Row height in twips (twentieths of a point): 285 is 14.25 points, used as the sheet default and
// for every row without a set height.
constexpr uint16_t kDefaultRowTwips = 285;
constexpr int kRowsPerBlock = 32;
// Each range takes 8 bytes after the record's 2-byte count, so a full record of 1026 ranges holds
// 8210 bytes.
constexpr int kMergesPerRecord = 1026;

// Writes the page-related records in a fixed order: WSBOOL, HEADER, FOOTER, the two centring
// records, the four margins, then SETUP.
void PageRecords(TXlsBuffer& out, const TXlsPageSetup& page)
{
    // Either fit count above zero switches WSBOOL to its fit-to-page value; both counts also go
    // into SETUP as given.
    const bool fit = page.fitWide > 0 || page.fitTall > 0;
    out.U16Record(kWsBool, fit ? 0x05C1 : 0x04C1);
    out.Record(kHeader, QByteArray());
    if (page.centreFooter.isEmpty()) {
        out.Record(kFooter, QByteArray());
    } else {
        TXlsBuffer b;
        // "&C" puts the text in the footer's centre section; cutting it to 253 units keeps prefix
        // and text at 255 units.
        b.UnicodeString(QStringLiteral("&C") + page.centreFooter.left(253));
        out.Record(kFooter, b);
    }
    out.U16Record(kHCenter, 0);
    out.U16Record(kVCenter, 0);
    // Each margin is its own record holding the inches as a 64-bit float, written left, right,
    // top, bottom.
    for (const auto& [id, inches] : {std::pair{kLeftMargin, page.leftMargin}, std::pair{kRightMargin, page.rightMargin},
                                     std::pair{kTopMargin, page.topMargin}, std::pair{kBottomMargin, page.bottomMargin}}) {
        TXlsBuffer m;
        m.F64(inches);
        out.Record(id, m);
    }
    TXlsBuffer s;
    s.U16(9);   // A4
    s.U16(100); // scale, unused when fitting
    s.U16(1);
    s.U16(uint16_t(page.fitWide));
    s.U16(uint16_t(page.fitTall));
    s.U16(page.landscape ? 0x0000 : 0x0002); // bit 1: portrait; paper and orientation initialised
    s.U16(600);
    s.U16(600);
    // Header and footer margins, 0.3 inch each, matching the distance described for the page
    // setup.
    s.F64(0.3);
    s.F64(0.3);
    s.U16(1);
    out.Record(kSetup, s);
}

// r is the 1-based row number; the record stores it zero-based, together with the span of the
// row's non-empty cells and its height.
void RowRecord(TXlsBuffer& out, const TXlsSheet& sheet, int r)
{
    // A row past the stored rows is written only because it has a set height, so it has no cells.
    const QVector<TXlsCell>* cells = r <= sheet.Rows().size() ? &sheet.Rows().at(r - 1) : nullptr;
    int first = -1, last = -1;
    if (cells)
        for (int c = 0; c < cells->size(); ++c)
            if (cells->at(c).kind != TXlsCell::Kind::None) {
                if (first < 0)
                    first = c;
                last = c;
            }
    const double points = sheet.RowHeight(r);
    TXlsBuffer b;
    b.U16(uint16_t(r - 1));
    b.U16(uint16_t(first < 0 ? 0 : first));
    // The span ends one past the last used cell: cells at indices 2 and 5 give 2 and 6; a row with
    // no cells gives 0 and 0.
    b.U16(uint16_t(first < 0 ? 0 : last + 1));
    // A set height is stored in twips, rounded: 12.5 points gives 250.
    b.U16(points > 0 ? uint16_t(std::lround(points * 20)) : kDefaultRowTwips);
    b.U16(0);
    b.U16(0);
    // The flag word differs only by whether a custom height is set.
    b.U32(points > 0 ? 0x000F0140 : 0x000F0100);
    out.Record(kRow, b);
}

// Walks one row left to right: None cells are skipped, text becomes LABELSST with its
// shared-string index, a number becomes NUMBER, and runs of Blank cells are collapsed; row0 is
// zero-based.
void CellRecords(TXlsBuffer& out, const QVector<TXlsCell>& cells, int row0, TXlsStyleTable& styles, TXlsStringTable& strings)
{
    int c = 0;
    while (c < cells.size()) {
        const TXlsCell& cell = cells.at(c);
        switch (cell.kind) {
        case TXlsCell::Kind::None:
            ++c;
            break;
        case TXlsCell::Kind::Text: {
            TXlsBuffer b;
            b.U16(uint16_t(row0));
            b.U16(uint16_t(c));
            b.U16(styles.XfIndex(cell.style));
            b.U32(strings.Add(cell.text));
            out.Record(kLabelSst, b);
            ++c;
            break;
        }
        case TXlsCell::Kind::Number: {
            TXlsBuffer b;
            b.U16(uint16_t(row0));
            b.U16(uint16_t(c));
            b.U16(styles.XfIndex(cell.style));
            b.F64(cell.number);
            out.Record(kNumber, b);
            ++c;
            break;
        }
        case TXlsCell::Kind::Blank: {
            // The run grows while the next cell is also Blank; a None, Text or Number cell ends
            // it.
            int end = c;
            while (end + 1 < cells.size() && cells.at(end + 1).kind == TXlsCell::Kind::Blank)
                ++end;
            TXlsBuffer b;
            b.U16(uint16_t(row0));
            b.U16(uint16_t(c));
            for (int k = c; k <= end; ++k)
                b.U16(styles.XfIndex(cells.at(k).style));
            // A lone blank is a BLANK record; blanks at columns 3, 4 and 5 become one MULBLANK
            // with first column 3, three XF indices and last column 5.
            if (end == c) {
                out.Record(kBlank, b);
            } else {
                b.U16(uint16_t(end));
                out.Record(kMulBlank, b);
            }
            c = end + 1;
            break;
        }
        }
    }
}
} // namespace

// active marks the sheet as selected and displayed in WINDOW2; the cell pass also adds to styles
// and strings.
QByteArray TXlsSheetWriter::Write(const TXlsSheet& sheet, bool active, TXlsStyleTable& styles, TXlsStringTable& strings)
{
    TXlsBuffer out;
    out.Bof(0x0010);
    out.U16Record(kCalcMode, 1);
    out.U16Record(kCalcCount, 100);
    out.U16Record(kRefMode, 1);
    out.U16Record(kIteration, 0);
    {
        TXlsBuffer b;
        b.F64(0.001);
        out.Record(kDelta, b);
    }
    out.U16Record(kSaveRecalc, 1);
    out.U16Record(kPrintHeaders, 0);
    out.U16Record(kPrintGridLines, 0);
    out.U16Record(kGridSet, 1);
    {
        TXlsBuffer b;
        b.Zeros(8);
        out.Record(kGuts, b);
    }
    {
        TXlsBuffer b;
        b.U16(0);
        b.U16(kDefaultRowTwips);
        out.Record(kDefaultRowHeight, b);
    }
    PageRecords(out, sheet.PageSetup());
    out.U16Record(kDefColWidth, 8);
    // One COLINFO per set width, with first and last column the same; the key is 1-based and the
    // width already in 1/256 characters.
    for (auto it = sheet.ColumnWidths().cbegin(); it != sheet.ColumnWidths().cend(); ++it) {
        TXlsBuffer b;
        b.U16(uint16_t(it.key() - 1));
        b.U16(uint16_t(it.key() - 1));
        b.U16(uint16_t(it.value()));
        // XF 15, the default cell XF, for the column.
        b.U16(15);
        b.U16(0x0002); // user-set width
        b.U16(0);
        out.Record(kColInfo, b);
    }

    // Used range of the cell records.
    int firstRow = -1, lastRow = -1, firstCol = TXlsSheet::kMaxCols, lastCol = -1;
    // Blank cells count as used, so formatting alone widens the range; firstCol starts at kMaxCols
    // so the first min always takes.
    for (int r = 0; r < sheet.Rows().size(); ++r) {
        const QVector<TXlsCell>& cells = sheet.Rows().at(r);
        for (int c = 0; c < cells.size(); ++c)
            if (cells.at(c).kind != TXlsCell::Kind::None) {
                if (firstRow < 0)
                    firstRow = r;
                lastRow = r;
                firstCol = std::min(firstCol, c);
                lastCol = std::max(lastCol, c);
            }
    }
    {
        TXlsBuffer b;
        // A sheet without any cell gets an all-zero DIMENSIONS body.
        if (firstRow < 0) {
            b.Zeros(14);
        } else {
            // Firsts are zero-based, lasts one past the end: cells only in B2:D3 give rows 1 to 3
            // and columns 1 to 4.
            b.U32(uint32_t(firstRow));
            b.U32(uint32_t(lastRow + 1));
            b.U16(uint16_t(firstCol));
            b.U16(uint16_t(lastCol + 1));
            b.U16(0);
        }
        out.Record(kDimensions, b);
    }

    // Rows in blocks: the ROW records of up to 32 rows, then their cells.
    int lastRowNumber = int(sheet.Rows().size());
    // A row with a set height beyond the stored rows still needs a ROW record, so the scan runs to
    // the larger of the two.
    if (!sheet.RowHeights().isEmpty())
        lastRowNumber = std::max(lastRowNumber, sheet.RowHeights().lastKey());
    QVector<int> rows;
    for (int r = 1; r <= lastRowNumber; ++r) {
        const bool hasCells = r <= sheet.Rows().size() && !sheet.Rows().at(r - 1).isEmpty();
        // Only rows with cells or a custom height are listed; a stored row with no cells and no
        // height gets no ROW record.
        if (hasCells || sheet.RowHeight(r) > 0)
            rows << r;
    }
    // 70 listed rows give blocks 0–31, 32–63 and 64–69, each with all its ROW records before its
    // cells, in the same row order.
    for (int i = 0; i < rows.size(); i += kRowsPerBlock) {
        const int end = std::min<int>(int(rows.size()), i + kRowsPerBlock);
        for (int k = i; k < end; ++k)
            RowRecord(out, sheet, rows.at(k));
        for (int k = i; k < end; ++k)
            if (rows.at(k) <= sheet.Rows().size())
                CellRecords(out, sheet.Rows().at(rows.at(k) - 1), rows.at(k) - 1, styles, strings);
    }

    {
        uint16_t flags = 0x00B6; // gridlines, headings, zeros shown, automatic grid colour, outline symbols
        // Clearing 0x0010 drops the zeros-shown flag from that set.
        if (sheet.ZeroValuesHidden())
            flags &= ~0x0010;
        if (active)
            flags |= 0x0600; // selected and displayed
        TXlsBuffer b;
        b.U16(flags);
        b.U16(0);
        b.U16(0);
        b.U16(0x40);
        b.U16(0);
        b.U16(0);
        b.U16(0);
        b.U32(0);
        out.Record(kWindow2, b);
    }
    {
        // The active cell and a single selected range of just that cell both come from Select,
        // converted to zero-based, with the range's columns stored as single bytes.
        TXlsBuffer b;
        b.U8(3);
        b.U16(uint16_t(sheet.SelectedRow() - 1));
        b.U16(uint16_t(sheet.SelectedCol() - 1));
        b.U16(0);
        b.U16(1);
        b.U16(uint16_t(sheet.SelectedRow() - 1));
        b.U16(uint16_t(sheet.SelectedRow() - 1));
        b.U8(uint8_t(sheet.SelectedCol() - 1));
        b.U8(uint8_t(sheet.SelectedCol() - 1));
        out.Record(kSelection, b);
    }
    const QVector<TXlsRange>& merges = sheet.MergedRanges();
    // Ranges go out in records of at most 1026, each led by its count: 2500 ranges give 1026, 1026
    // and 448; with no merges there is no record.
    for (int i = 0; i < merges.size(); i += kMergesPerRecord) {
        const int end = std::min<int>(int(merges.size()), i + kMergesPerRecord);
        TXlsBuffer b;
        b.U16(uint16_t(end - i));
        for (int k = i; k < end; ++k) {
            const TXlsRange& m = merges.at(k);
            b.U16(uint16_t(m.row1 - 1));
            b.U16(uint16_t(m.row2 - 1));
            b.U16(uint16_t(m.col1 - 1));
            b.U16(uint16_t(m.col2 - 1));
        }
        out.Record(kMergedCells, b);
    }
    out.Record(kEof, QByteArray());
    return out.Data();
}
