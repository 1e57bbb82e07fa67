#pragma once
// Column titles of a DataGrid: two-level titles ("group|title") with each group
// drawn once over its adjacent columns, sort markers, and a filter row of one
// line edit per filterable column under the titles.

#include "reports/GridColumn.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyleOptionHeader>
#include <QVector>

class TGridFilterModel;

class TGridHeader : public QHeaderView {
    Q_OBJECT
public:
    TGridHeader(const QVector<TGridColumn>* columns, TGridFilterModel* filter, QWidget* parent = nullptr);

    void SetFilterRowVisible(bool visible);
    bool FilterRowVisible() const { return m_filterRow; }
    QLineEdit* FilterEdit(int column) const { return m_edits.value(column); }
    void ColumnsChanged(); // rebuilds the filter edits after the columns changed
    int TitleLineHeight() const;
    bool HasGroups() const;

    QSize sizeHint() const override;
    // The arrow drawn for a sort order.
    static QStyleOptionHeader::SortIndicator SortArrow(Qt::SortOrder order);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    void PlaceEdits();
    int TitlesHeight() const;

    const QVector<TGridColumn>* m_columns;
    TGridFilterModel* m_filter;
    QVector<QLineEdit*> m_edits;
    bool m_filterRow = false;
};
