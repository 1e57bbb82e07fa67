#pragma once
// Local filtering and sorting of a grid: one filter text per column (rows whose
// shown text contains it, ignoring case), and sorting by the stored values.

#include <QHash>
#include <QSortFilterProxyModel>

class TGridFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetFilterText(int column, const QString& text);
    QString FilterText(int column) const { return m_filters.value(column); }
    void ClearFilters();
    bool HasFilters() const { return !m_filters.isEmpty(); }

signals:
    void filtersChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QHash<int, QString> m_filters;
};
