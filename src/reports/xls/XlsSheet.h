#pragma once
// One worksheet of a workbook being written: cells (text or number), their
// formatting, merged ranges, column widths, row heights and the page setup.
//
// Rows and columns count from 1, as a sheet addresses its cells (A1 = row 1,
// column 1). Formatting a cell that holds nothing makes it a formatted empty cell,
// so borders and alignment reach every cell of a range, merged ones included.

#include "XlsStyle.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QVector>

struct TXlsRange {
    int row1 = 1, col1 = 1, row2 = 1, col2 = 1;
    bool Contains(int r, int c) const { return r >= row1 && r <= row2 && c >= col1 && c <= col2; }
};

struct TXlsCell {
    enum class Kind : uint8_t { None, Blank, Text, Number };
    Kind kind = Kind::None;
    TXlsStyle style;
    double number = 0;
    QString text;
};

struct TXlsPageSetup {
    bool landscape = false;
    int fitWide = 0; // 0 with fitTall 0: no fitting
    int fitTall = 0;
    int titleRowFirst = 0; // rows repeated at the top of each page; 0 = none
    int titleRowLast = 0;
    QString centreFooter;
    // Page margins in inches; the header and footer sit 0.3 inch from the edge,
    // inside the top and bottom margins.
    double leftMargin = 0.5, rightMargin = 0.5, topMargin = 0.75, bottomMargin = 0.75;
};

class TXlsStyleTable;

class TXlsSheet {
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxCols = 256;
    static constexpr int kMaxCellChars = 32767;

    // The sheet's number formats and fonts come from the workbook's style table.
    TXlsSheet(TXlsStyleTable* styles, QString name) : m_styles(styles), m_name(std::move(name)) {}

    QString Name() const { return m_name; }

    // Values.
    void SetText(int row, int col, const QString& text);
    void SetNumber(int row, int col, double value);
    QString Text(int row, int col) const; // a number reads as its shortest text
    bool IsEmpty(int row, int col) const;
    const TXlsCell* Cell(int row, int col) const;

    // Formatting of every cell of a range.
    void SetHAlign(const TXlsRange& range, TXlsHAlign align);
    void SetVAlign(const TXlsRange& range, TXlsVAlign align);
    void SetWrap(const TXlsRange& range, bool wrap);
    void SetNumberFormat(const TXlsRange& range, const QString& format);
    void SetFont(const TXlsRange& range, int font);
    // Outline of the range in one line style, the lines between its cells in another.
    void SetBorders(const TXlsRange& range, TXlsLine outline, TXlsLine inside);

    // Merged ranges; a range of one cell is not merged, one that overlaps merged
    // ranges joins them; only the top-left cell keeps its value.
    void Merge(const TXlsRange& range);
    bool IsMerged(int row, int col) const;
    const QVector<TXlsRange>& MergedRanges() const { return m_merges; }

    void SetColumnWidth(int col, double characters);
    double ColumnWidth(int col) const; // 0 = default
    void SetRowHeight(int row, double points);
    double RowHeight(int row) const; // 0 = default

    // Last row and column that hold a value or formatting (0 on an empty sheet).
    int UsedRows() const { return int(m_rows.size()); }
    int UsedColumns() const { return m_usedCols; }

    TXlsPageSetup& PageSetup() { return m_page; }
    const TXlsPageSetup& PageSetup() const { return m_page; }
    void SetZeroValuesHidden(bool hidden) { m_zerosHidden = hidden; }
    bool ZeroValuesHidden() const { return m_zerosHidden; }
    void Select(int row, int col);
    int SelectedRow() const { return m_selRow; }
    int SelectedCol() const { return m_selCol; }

    const QVector<QVector<TXlsCell>>& Rows() const { return m_rows; }
    const QMap<int, int>& ColumnWidths() const { return m_colWidths; } // column → 1/256 characters
    const QMap<int, double>& RowHeights() const { return m_rowHeights; }

private:
    TXlsCell& At(int row, int col);
    template <typename F> void ForRange(const TXlsRange& range, F f);
    static void Check(int row, int col);

    TXlsStyleTable* m_styles;
    QString m_name;
    QVector<QVector<TXlsCell>> m_rows;
    int m_usedCols = 0;
    QVector<TXlsRange> m_merges;
    QHash<quint32, int> m_mergedCells; // row << 8 | col → merge index
    QMap<int, int> m_colWidths;
    QMap<int, double> m_rowHeights;
    TXlsPageSetup m_page;
    bool m_zerosHidden = false;
    int m_selRow = 1, m_selCol = 1;
};
