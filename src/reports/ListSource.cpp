/*
 * Serves a table to the workbook exporter as a grid would. Columns keep their own widths, and
 * cells are read through a model that carries the lookups. Every row of an active table is given
 * in table order.
 */
#include "ListSource.h"

#include "db/MemTable.h"
#include "db/MemTableModel.h"

#include <numeric>

TListSource::TListSource(TMemTable& table, const QVector<TGridColumn>& columns)
    : m_table(table), m_columns(columns), m_model(std::make_unique<TMemTableModel>(&table))
{
    // The cells read as the grid's model reads them: lookups show their names.
    SetModelColumns(*m_model, m_columns);
}

TListSource::~TListSource() = default;

QVector<TGridColumnInfo> TListSource::ExportColumns() const
{
    QVector<TGridColumnInfo> out;
    for (const TGridColumn& c : m_columns)
        out << c.ExportInfo(c.width);
    return out;
}

QString TListSource::DisplayText(int dataRow, int column) const
{
    // A column index outside the column list yields an empty text instead of reaching the model.
    return column >= 0 && column < m_columns.size() ? m_model->DisplayText(dataRow, column) : QString();
}

QVector<int> TListSource::RowsShown() const
{
    // An inactive table yields no rows; otherwise rows run from 0 to RecordCount-1, so 3 records
    // give 0, 1, 2.
    QVector<int> rows(m_table.Active() ? m_table.RecordCount() : 0);
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}
