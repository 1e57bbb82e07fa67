#pragma once
// A workspace's record list without a window: a table shown whole, in its own
// order, through the columns the workspace's grid has, with the grid's footer.
// Every row counts as shown and ticked. The command-line companion writes list
// workbooks from it.

#include "GridColumn.h"
#include "GridSource.h"

#include <memory>

class TMemTable;
class TMemTableModel;

class TListSource : public IGridSource {
public:
    TListSource(TMemTable& table, const QVector<TGridColumn>& columns);
    ~TListSource() override;
    TListSource(const TListSource&) = delete;
    TListSource& operator=(const TListSource&) = delete;

    void SetColumnVisible(int column, bool visible) { m_columns[column].visible = visible; }

    QVector<TGridColumnInfo> ExportColumns() const override;
    int FooterRowCount() const override { return 1; }
    TMemTable* DataSet() const override { return &m_table; }
    QString DisplayText(int dataRow, int column) const override;
    QVector<int> RowsShown() const override;
    bool IsRowSelected(int) const override { return true; }

private:
    TMemTable& m_table;
    QVector<TGridColumn> m_columns;
    std::unique_ptr<TMemTableModel> m_model;
};
