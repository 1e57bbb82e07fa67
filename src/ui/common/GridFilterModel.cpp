/*
 * Filters and sorts a grid's rows without touching the source. Each per-column filter text and the
 * quick search must all match, ignoring case, in the shown text. Setters refilter only on a real
 * change and wrap the refilter in filtersAboutToChange and filtersChanged. Sorting puts null
 * values first, compares numbers by value and compares everything else by shown text in locale
 * order. An optional decoration callback supplies a picture for one column, by source row.
 */
#include "GridFilterModel.h"

#include <algorithm>

void TGridFilterModel::SetFilterText(int column, const QString& text)
{
    const QString t = text.trimmed();
    // Text is trimmed before comparing, and a missing column reads as empty. Setting the same text
    // again, or clearing a filter that is not set, changes nothing and emits nothing.
    if (t == m_filters.value(column))
        return;
    if (t.isEmpty())
        m_filters.remove(column);
    else
        m_filters.insert(column, t);
    emit filtersAboutToChange();
    invalidateRowsFilter();
    emit filtersChanged();
}

void TGridFilterModel::ClearFilters()
{
    if (m_filters.isEmpty())
        return;
    m_filters.clear();
    emit filtersAboutToChange();
    invalidateRowsFilter();
    emit filtersChanged();
}

void TGridFilterModel::SetQuickSearch(const QString& text, const QVector<int>& columns)
{
    const QString t = text.trimmed();
    // While the search is empty, a change of columns alone does not refilter.
    if (t == m_quick && (t.isEmpty() || columns == m_quickColumns))
        return;
    m_quick = t;
    m_quickColumns = columns;
    emit filtersAboutToChange();
    invalidateRowsFilter();
    emit filtersChanged();
}

bool TGridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!m_quick.isEmpty()) {
        // With a search text but no columns to search, no row matches and every row is hidden.
        const bool found = std::any_of(m_quickColumns.cbegin(), m_quickColumns.cend(), [&](int column) {
            return sourceModel()->index(sourceRow, column, sourceParent).data(Qt::DisplayRole).toString().contains(m_quick, Qt::CaseInsensitive);
        });
        if (!found)
            return false;
    }
    // Every column filter must match its own cell, so filters on several columns narrow the rows
    // together.
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const QModelIndex idx = sourceModel()->index(sourceRow, it.key(), sourceParent);
        if (!idx.data(Qt::DisplayRole).toString().contains(it.value(), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool TGridFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant l = left.data(Qt::EditRole);
    const QVariant r = right.data(Qt::EditRole);
    const bool ln = l.isNull(), rn = r.isNull();
    if (ln || rn)
        return ln && !rn; // empty values first
    const auto numeric = [](const QVariant& v) {
        return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int;
    };
    // Both values must hold numeric types; digits stored as text still compare as text below.
    if (numeric(l) && numeric(r))
        return l.toDouble() < r.toDouble();
    // Lookup columns sort by the name shown, others by the text.
    return QString::localeAwareCompare(left.data(Qt::DisplayRole).toString(), right.data(Qt::DisplayRole).toString()) < 0;
}

void TGridFilterModel::SetDecoration(int column, Decoration decoration)
{
    m_decorated = column;
    m_decoration = std::move(decoration);
    RefreshDecoration();
}

void TGridFilterModel::RefreshDecoration()
{
    // Tells views that the whole decorated column changed, so the callback is asked again for
    // every row shown.
    if (m_decorated >= 0 && rowCount() > 0)
        emit dataChanged(index(0, m_decorated), index(rowCount() - 1, m_decorated), {Qt::DecorationRole});
}

QVariant TGridFilterModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == m_decorated && m_decoration)
        return m_decoration(mapToSource(index).row());
    return QSortFilterProxyModel::data(index, role);
}
