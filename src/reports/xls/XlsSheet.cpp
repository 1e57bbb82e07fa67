/*
 * Holds a worksheet as rows of cells, numbered from 1 and grown on demand, together with per-cell
 * styles, merged ranges, column widths, row heights and the selection. Writes go through At, which
 * checks bounds, grows the grid and turns an untouched cell into a blank one. Reads go through
 * Cell, which never grows the grid. Range setters check both corners before they change any cell.
 */
#include "XlsSheet.h"

#include "XlsError.h"
#include "XlsStyleTable.h"

#include <cmath>

void TXlsSheet::Check(int row, int col)
{
    if (row < 1 || row > kMaxRows || col < 1 || col > kMaxCols)
        throw EXlsError(QStringLiteral("单元格(%1, %2)超出工作表范围").arg(row).arg(col));
}

TXlsCell& TXlsSheet::At(int row, int col)
{
    Check(row, col);
    // A cell reached for styling alone becomes Blank, not None, so it still counts as present;
    // None remains only in slots added by resizing.
    if (m_rows.size() < row)
        m_rows.resize(row);
    QVector<TXlsCell>& cells = m_rows[row - 1];
    if (cells.size() < col)
        cells.resize(col);
    m_usedCols = std::max(m_usedCols, col);
    TXlsCell& cell = cells[col - 1];
    if (cell.kind == TXlsCell::Kind::None)
        cell.kind = TXlsCell::Kind::Blank;
    return cell;
}

const TXlsCell* TXlsSheet::Cell(int row, int col) const
{
    // Returns null for a cell outside the grown grid or never touched, and grows nothing.
    if (row < 1 || row > m_rows.size() || col < 1 || col > m_rows.at(row - 1).size())
        return nullptr;
    const TXlsCell& cell = m_rows.at(row - 1).at(col - 1);
    return cell.kind == TXlsCell::Kind::None ? nullptr : &cell;
}

template <typename F> void TXlsSheet::ForRange(const TXlsRange& range, F f)
{
    Check(range.row1, range.col1);
    Check(range.row2, range.col2);
    for (int r = range.row1; r <= range.row2; ++r)
        for (int c = range.col1; c <= range.col2; ++c)
            f(At(r, c), r, c);
}

void TXlsSheet::SetText(int row, int col, const QString& text)
{
    if (text.size() > kMaxCellChars)
        throw EXlsError(QStringLiteral("单元格(%1, %2)的文字超过32767个字符").arg(row).arg(col));
    TXlsCell& cell = At(row, col);
    cell.kind = TXlsCell::Kind::Text;
    cell.text = text;
    cell.number = 0;
}

void TXlsSheet::SetNumber(int row, int col, double value)
{
    TXlsCell& cell = At(row, col);
    cell.kind = TXlsCell::Kind::Number;
    // NaN and infinities are stored as 0.
    cell.number = std::isfinite(value) ? value : 0;
    cell.text.clear();
}

QString TXlsSheet::Text(int row, int col) const
{
    const TXlsCell* cell = Cell(row, col);
    if (!cell)
        return {};
    if (cell->kind == TXlsCell::Kind::Number)
        return QString::number(cell->number, 'g', 15);
    return cell->text;
}

bool TXlsSheet::IsEmpty(int row, int col) const
{
    const TXlsCell* cell = Cell(row, col);
    // Empty text counts as empty, like a blank cell; a number, even 0, does not.
    return !cell || cell->kind == TXlsCell::Kind::Blank || (cell->kind == TXlsCell::Kind::Text && cell->text.isEmpty());
}

void TXlsSheet::SetHAlign(const TXlsRange& range, TXlsHAlign align)
{
    ForRange(range, [&](TXlsCell& c, int, int) { c.style.hAlign = align; });
}

void TXlsSheet::SetVAlign(const TXlsRange& range, TXlsVAlign align)
{
    ForRange(range, [&](TXlsCell& c, int, int) { c.style.vAlign = align; });
}

void TXlsSheet::SetWrap(const TXlsRange& range, bool wrap)
{
    ForRange(range, [&](TXlsCell& c, int, int) { c.style.wrap = wrap; });
}

void TXlsSheet::SetNumberFormat(const TXlsRange& range, const QString& format)
{
    // The format id is resolved once for the whole range, before any cell changes.
    const uint16_t id = m_styles->NumberFormatId(format);
    ForRange(range, [&](TXlsCell& c, int, int) { c.style.numFmt = id; });
}

void TXlsSheet::SetFont(const TXlsRange& range, int font)
{
    if (!m_styles->ValidFont(font))
        throw EXlsError(QStringLiteral("没有字体%1").arg(font));
    ForRange(range, [&](TXlsCell& c, int, int) { c.style.font = uint8_t(font); });
}

void TXlsSheet::SetBorders(const TXlsRange& range, TXlsLine outline, TXlsLine inside)
{
    // Example for rows 1..2 and columns 1..2: cell (1,1) gets the outline at top and left and the
    // inside line at bottom and right; a single cell gets the outline on all four sides.
    ForRange(range, [&](TXlsCell& c, int r, int col) {
        c.style.top = r == range.row1 ? outline : inside;
        c.style.bottom = r == range.row2 ? outline : inside;
        c.style.left = col == range.col1 ? outline : inside;
        c.style.right = col == range.col2 ? outline : inside;
    });
}

void TXlsSheet::Merge(const TXlsRange& wanted)
{
    Check(wanted.row1, wanted.col1);
    Check(wanted.row2, wanted.col2);
    if (wanted.row2 < wanted.row1 || wanted.col2 < wanted.col1)
        throw EXlsError(QStringLiteral("合并区域无效"));
    // A range that overlaps merged ranges merges with them into their bounding box,
    // as merging does in a spreadsheet; runs of equal neighbours so become one range.
    TXlsRange range = wanted;
    // The scan restarts after each absorbed range, because removal shifts the indices and the
    // grown range may now reach ranges passed earlier. Example: with B1:C1 merged, merging A1:B2
    // yields A1:C2.
    for (bool grown = true; grown;) {
        grown = false;
        for (int i = 0; i < m_merges.size(); ++i) {
            const TXlsRange& m = m_merges.at(i);
            if (m.row1 > range.row2 || m.row2 < range.row1 || m.col1 > range.col2 || m.col2 < range.col1)
                continue;
            range = {std::min(range.row1, m.row1), std::min(range.col1, m.col1), std::max(range.row2, m.row2), std::max(range.col2, m.col2)};
            m_merges.removeAt(i);
            grown = true;
            break;
        }
    }
    // A single cell that touched no merged range is not recorded.
    if (range.row1 == range.row2 && range.col1 == range.col2)
        return;
    m_merges << range;
    // The cell-to-range map is rebuilt from scratch because removals renumber the ranges; each key
    // packs the row above eight bits that hold col-1.
    m_mergedCells.clear();
    for (int i = 0; i < m_merges.size(); ++i) {
        const TXlsRange& m = m_merges.at(i);
        for (int r = m.row1; r <= m.row2; ++r)
            for (int c = m.col1; c <= m.col2; ++c)
                m_mergedCells.insert(quint32(r) << 8 | quint32(c - 1), i);
    }
    // Only the top-left cell keeps its value; every cell of the range keeps a record.
    for (int r = range.row1; r <= range.row2; ++r)
        for (int c = range.col1; c <= range.col2; ++c) {
            TXlsCell& cell = At(r, c);
            if (r != range.row1 || c != range.col1) {
                cell.kind = TXlsCell::Kind::Blank;
                cell.text.clear();
            }
        }
}

bool TXlsSheet::IsMerged(int row, int col) const
{
    return row >= 1 && col >= 1 && col <= kMaxCols && m_mergedCells.contains(quint32(row) << 8 | quint32(col - 1));
}

void TXlsSheet::SetColumnWidth(int col, double characters)
{
    Check(1, col);
    // Stored in 1/256 of a character after clamping to 0..255, so 10.5 becomes 2688.
    m_colWidths[col] = int(std::clamp(characters, 0.0, 255.0) * 256);
}

double TXlsSheet::ColumnWidth(int col) const { return m_colWidths.value(col, 0) / 256.0; }

void TXlsSheet::SetRowHeight(int row, double points)
{
    Check(row, 1);
    // Heights are clamped to 0.1..409 points; an unset row reads as 0.
    m_rowHeights[row] = std::clamp(points, 0.1, 409.0);
}

double TXlsSheet::RowHeight(int row) const { return m_rowHeights.value(row, 0); }

void TXlsSheet::Select(int row, int col)
{
    Check(row, col);
    m_selRow = row;
    m_selCol = col;
}
