/*
 * Turns a vertical header into the grid's row indicator. Each section is drawn as a plain header
 * cell with an optional check box, whose state comes from the IsTicked callback, and an optional
 * 1-based row number. A left click on the box area emits tickClicked instead of selecting the row.
 * Both toggles change the width that sizeHint reports.
 */
#include "GridIndicator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

TGridIndicator::TGridIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionsClickable(true);
    setHighlightSections(true);
    setSectionResizeMode(QHeaderView::Fixed);
}

void TGridIndicator::SetTicksVisible(bool visible)
{
    m_ticks = visible;
    updateGeometries();
    viewport()->update();
}

void TGridIndicator::SetNumbersVisible(bool visible)
{
    m_numbers = visible;
    updateGeometries();
    viewport()->update();
}

QSize TGridIndicator::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    int w = 12;
    if (m_ticks)
        w += 20;
    if (m_numbers)
        w += fontMetrics().horizontalAdvance(QString::number(std::max(count(), 99))) + 6;
    s.setWidth(w);
    return s;
}

void TGridIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    int x = rect.left() + 4;
    if (m_ticks) {
        QStyleOptionButton box;
        box.rect = QRect(x, rect.center().y() - 7, 14, 14);
        // Without an IsTicked callback, every box is drawn unticked.
        box.state = QStyle::State_Enabled | ((IsTicked && IsTicked(logicalIndex)) ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
        x += 20;
    }
    if (m_numbers) {
        painter->setPen(palette().buttonText().color());
        painter->drawText(QRect(x, rect.top(), rect.right() - x - 2, rect.height()), Qt::AlignRight | Qt::AlignVCenter,
                          QString::number(logicalIndex + 1));
    }
}

void TGridIndicator::mousePressEvent(QMouseEvent* e)
{
    const int row = logicalIndexAt(e->position().toPoint());
    // The box is drawn 14 pixels wide starting 4 pixels in, so the 24-pixel limit covers it.
    // Clicks to the right of it go to the base class and select the row.
    if (m_ticks && row >= 0 && e->button() == Qt::LeftButton && e->position().x() < 24) {
        emit tickClicked(row);
        return;
    }
    QHeaderView::mousePressEvent(e);
}
