#pragma once
// Local filtering and sorting of a grid: one filter text per column (rows whose
// shown text contains it, ignoring case), the quick search (rows in which any of
// the columns searched contains its text, ignoring case), both together, and
// sorting by the stored values.

#include <QHash>
#include <QSortFilterProxyModel>
#include <functional>

class TGridFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetFilterText(int column, const QString& text);
    QString FilterText(int column) const { return m_filters.value(column); }
    void ClearFilters();
    bool HasFilters() const { return !m_filters.isEmpty(); }
    // The quick search over these columns (the ones shown when it was typed); an
    // empty text turns it off.
    void SetQuickSearch(const QString& text, const QVector<int>& columns);
    QString QuickSearch() const { return m_quick; }
    // A picture beside the text of a column's cells (a document's thumbnail), by
    // the row of the source; none while unset or null. Refreshed by RefreshDecoration.
    using Decoration = std::function<QVariant(int sourceRow)>;
    void SetDecoration(int column, Decoration decoration);
    void RefreshDecoration();
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    // Around the rows a new filter hides and shows (one removal or insertion per
    // range of rows): a view that sums up the rows shown waits for the second.
    void filtersAboutToChange();
    void filtersChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QHash<int, QString> m_filters;
    QString m_quick;
    QVector<int> m_quickColumns;
    int m_decorated = -1;
    Decoration m_decoration;
};
