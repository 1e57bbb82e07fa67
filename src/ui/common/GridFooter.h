#pragma once
// The footer row under a DataGrid: per column a sum of the rows shown (with a
// display format), their count, or a fixed text; aligned with the columns.

#include "reports/GridColumn.h"

#include <QHash>
#include <QWidget>
#include <functional>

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
    // The sums of these columns over the rows shown, in their order on screen. By
    // default read through the view's model; a grid that can read its rows
    // directly hands a quicker way that gives the same sums.
    using TSums = std::function<QHash<int, double>(const QVector<int>& columns)>;
    void SetSums(TSums sums) { m_sumsOf = std::move(sums); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The sums are worked out once for every sum column, and again only after the
    // rows shown or their values changed (every paint and every scroll asks).
    QHash<int, double> SumsThroughModel(const QVector<int>& columns) const;
    const QVector<TGridColumn>* m_columns;
    QTableView* m_view;
    bool m_frozen = false;
    TSums m_sumsOf;
    mutable QHash<int, double> m_sums;
    mutable bool m_sumsValid = false;
};
