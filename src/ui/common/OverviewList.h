#pragma once
// The list part the office's overview windows ("接收记录", "上报情况") share: a
// read-only TDataGrid over an in-memory table of the window's own fields, sorted
// and filtered in its titles like every grid, and its export: the rows shown, in
// their order, written with the list layout of the workbook exporter to
// export/<name>-<stamp>.xls, which is then opened.

#include "reports/GridColumn.h"

#include <QVector>
#include <QWidget>

class TDataGrid;
class TMemTable;
struct TFieldDef;

class TOverviewList : public QWidget {
    Q_OBJECT
public:
    TOverviewList(const QVector<TFieldDef>& fields, const QVector<TGridColumn>& columns, const char* gridName, QWidget* parent = nullptr);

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
