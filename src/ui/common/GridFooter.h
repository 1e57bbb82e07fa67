#pragma once
// The footer row under a DataGrid: per column a sum of the rows shown (with a
// display format), their count, or a fixed text; aligned with the columns.

#include "reports/GridColumn.h"

#include <QWidget>

class QTableView;

class TGridFooter : public QWidget {
    Q_OBJECT
public:
    TGridFooter(const QVector<TGridColumn>* columns, QTableView* view, QWidget* parent = nullptr);
    void SetBold(bool bold);
    void SetFrozenFirstColumn(bool frozen) { m_frozen = frozen; }
    // What the footer cell of a column shows now.
    QString Text(int column) const;
    double Sum(int column) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const QVector<TGridColumn>* m_columns;
    QTableView* m_view;
    bool m_frozen = false;
};
