/*
 * Draws a one-line footer under a table view, with one cell per column lined up with the header's
 * sections. Each cell shows the column's sum, the row count or fixed text, as its description
 * says. Sums come from m_sumsOf, which reads through the view's model by default. They are cached
 * until a signal of the model the view had at construction marks them stale, and one recompute
 * covers every Sum column at once.
 */
#include "GridFooter.h"

#include "FormatFloat.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableView>

TGridFooter::TGridFooter(const QVector<TGridColumn>* columns, QTableView* view, QWidget* parent) : QWidget(parent), m_columns(columns), m_view(view)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // By default, sums are read through the view's model, so they cover only the rows the view
    // shows.
    m_sumsOf = [this](const QVector<int>& sumColumns) { return SumsThroughModel(sumColumns); };
    // Whatever changes the rows shown or a value: the sums are worked out anew.
    if (const QAbstractItemModel* m = m_view->model()) {
        const auto stale = [this] { m_sumsValid = false; };
        connect(m, &QAbstractItemModel::modelReset, this, stale);
        connect(m, &QAbstractItemModel::layoutChanged, this, stale);
        connect(m, &QAbstractItemModel::rowsInserted, this, stale);
        connect(m, &QAbstractItemModel::rowsRemoved, this, stale);
        connect(m, &QAbstractItemModel::rowsMoved, this, stale);
        connect(m, &QAbstractItemModel::columnsInserted, this, stale);
        connect(m, &QAbstractItemModel::columnsRemoved, this, stale);
        connect(m, &QAbstractItemModel::dataChanged, this, stale);
    }
}

void TGridFooter::SetBold(bool bold)
{
    QFont f = font();
    f.setBold(bold);
    setFont(f);
    updateGeometry();
}

QSize TGridFooter::sizeHint() const { return {100, fontMetrics().height() + 10}; }

QHash<int, double> TGridFooter::SumsThroughModel(const QVector<int>& columns) const
{
    QHash<int, double> sums;
    const QAbstractItemModel* m = m_view->model();
    for (const int column : columns) {
        double sum = 0;
        // Without a model every sum is 0. A cell whose value does not convert to a number adds 0.
        for (int r = 0; m && r < m->rowCount(); ++r)
            sum += m->index(r, column).data(Qt::EditRole).toDouble();
        sums.insert(column, sum);
    }
    return sums;
}

double TGridFooter::Sum(int column) const
{
    // The cache is rebuilt when stale or when asked for a column it lacks, such as one whose
    // footer is not a sum. In that case the column is summed along with the Sum columns.
    if (!m_sumsValid || !m_sums.contains(column)) {
        QVector<int> columns;
        for (int i = 0; i < m_columns->size(); ++i)
            if (m_columns->at(i).footer == TFooterKind::Sum)
                columns << i;
        if (!columns.contains(column))
            columns << column;
        m_sums = m_sumsOf(columns);
        m_sumsValid = true;
    }
    return m_sums.value(column);
}

QString TGridFooter::Text(int column) const
{
    if (column < 0 || column >= m_columns->size())
        return {};
    const TGridColumn& c = m_columns->at(column);
    switch (c.footer) {
    case TFooterKind::Sum:
        return FormatFloat(c.footerFormat, Sum(column));
    case TFooterKind::Count:
        // The count is of the view's model, so with a filtering proxy it counts only the rows
        // shown.
        return QString::number(m_view->model() ? m_view->model()->rowCount() : 0);
    case TFooterKind::Text:
        return c.footerText;
    case TFooterKind::None:
        break;
    }
    return {};
}

void TGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    const QHeaderView* h = m_view->horizontalHeader();
    // Cells start where the viewport starts: after the vertical header when it shows, plus the
    // frame.
    const int x0 = m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() + m_view->frameWidth() : m_view->frameWidth();
    p.setPen(palette().mid().color());
    p.drawLine(0, 0, width(), 0);
    // The frozen first column stays put and is drawn last, over the scrolled ones.
    QVector<int> order;
    for (int i = 0; i < h->count() && i < m_columns->size(); ++i)
        if (!(m_frozen && i == 0))
            order << i;
    if (m_frozen && h->count() > 0)
        order << 0;
    for (int i : order) {
        if (h->isSectionHidden(i))
            continue;
        // The frozen column stays at the left edge whatever the scroll; the others follow their
        // section's position in the viewport.
        const int left = (m_frozen && i == 0) ? x0 : x0 + h->sectionViewportPosition(i);
        if (m_frozen && i == 0)
            p.fillRect(QRect(left, 1, h->sectionSize(0), height()), palette().button());
        const QRect cell(left, 0, h->sectionSize(i), height());
        p.setPen(palette().mid().color());
        // The divider is drawn even for an empty cell, so the footer's lines match the grid's
        // columns.
        p.drawLine(cell.topRight(), cell.bottomRight());
        const QString text = Text(i);
        if (text.isEmpty())
            continue;
        p.setPen(palette().text().color());
        p.drawText(cell.adjusted(4, 0, -4, 0), int(m_columns->at(i).footerAlignment), text);
    }
}
