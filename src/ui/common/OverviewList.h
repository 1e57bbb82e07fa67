#pragma once
// The list part the office's overview windows ("接收记录", "上报情况") share: a
// read-only TDataGrid over an in-memory table of the window's own fields, sorted
// and filtered in its titles like every grid, and its export: the rows shown, in
// their order, written with the list layout of the workbook exporter to
// export/<name>-<stamp>.xls, which is then opened.

#include "reports/GridColumn.h"

#include <QVector>
#include <QWidget>
#include <functional>

#include "db/Field.h"

#include <span>

class TDataGrid;
class TMemTable;

// One column of an overview list: its field, its title ("group|title"), width and
// class (whole numbers are right-aligned and sort as numbers).
struct TOverviewColumn {
    const char* field;
    const char* title;
    int width;
    TFieldClass cls;
};

class TOverviewList : public QWidget {
    Q_OBJECT
public:
    // The columns' fields make the table; adjust shows a column differently (a footer, hidden).
    TOverviewList(std::span<const TOverviewColumn> columns, const char* gridName, const std::function<void(QVector<TGridColumn>&)>& adjust = {},
                  QWidget* parent = nullptr);

    TDataGrid* Grid() const { return m_grid; }
    TMemTable& Table() const { return *m_table; }
    // Replaces the rows (values in the order of the fields).
    void SetRows(const QVector<QVariantList>& rows);
    // Writes the workbook titled title; its path, or empty after telling why not.
    QString Export(const QString& title, const QString& fileName);

private:
    TMemTable* m_table;
    TDataGrid* m_grid;
};
