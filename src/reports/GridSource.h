#pragma once
// What the workbook exporter reads from a grid: its columns (hidden ones too), the
// footer rows, the dataset, the rows shown in their order, each row's display text
// and whether a row is ticked.

#include <QString>
#include <QVector>
#include <Qt>

class TMemTable;

struct TGridColumnInfo {
    QString fieldName;
    QString caption; // levels separated by "|"
    int widthPx = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool footerSum = false;
    QString footerField;
    bool visible = true;
};

class IGridSource {
public:
    virtual ~IGridSource() = default;
    virtual QVector<TGridColumnInfo> ExportColumns() const = 0;
    virtual int FooterRowCount() const = 0;
    virtual TMemTable* DataSet() const = 0;
    // Display text of a column for a dataset row (lookups show their names).
    virtual QString DisplayText(int dataRow, int column) const = 0;
    // Dataset rows in the order the user sees them (filtered and sorted).
    virtual QVector<int> RowsShown() const = 0;
    // Ticked and shown.
    virtual bool IsRowSelected(int dataRow) const = 0;
};
