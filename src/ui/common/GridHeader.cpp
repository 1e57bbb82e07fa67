/*
 * Draws a horizontal header from the shared column list. paintSection draws each column's own
 * title and a blank filter cell, and paintEvent then draws each group caption once over its run of
 * columns. The filter row is made of line edits parented to the viewport: ColumnsChanged rebuilds
 * them and PlaceEdits moves them when sections resize or move or the viewport changes. The edits
 * write into the filter model, and its filtersChanged signal writes back into them. All heights
 * come from TitleLineHeight, so sizeHint, PlaceEdits and painting stay in agreement.
 */
#include "GridHeader.h"

#include "GridFilterModel.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionHeader>

TGridHeader::TGridHeader(const QVector<TGridColumn>* columns, TGridFilterModel* filter, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_columns(columns), m_filter(filter)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    connect(this, &QHeaderView::sectionResized, this, &TGridHeader::PlaceEdits);
    connect(this, &QHeaderView::sectionMoved, this, &TGridHeader::PlaceEdits);
    connect(this, &QHeaderView::geometriesChanged, this, &TGridHeader::PlaceEdits);
    connect(this, &QHeaderView::sectionCountChanged, this, &TGridHeader::ColumnsChanged);
    // Copies the model's filter texts back into the edits. The blocker keeps setText from firing
    // textChanged, which would call SetFilterText again from inside the model's own change. An
    // edit whose trimmed text already matches is left alone, so spaces the clerk typed stay.
    connect(m_filter, &TGridFilterModel::filtersChanged, this, [this] {
        for (int i = 0; i < m_edits.size(); ++i)
            if (m_edits.at(i) && m_edits.at(i)->text().trimmed() != m_filter->FilterText(i)) {
                const QSignalBlocker block(m_edits.at(i));
                m_edits.at(i)->setText(m_filter->FilterText(i));
            }
    });
}

int TGridHeader::TitleLineHeight() const { return fontMetrics().height() + 8; }

bool TGridHeader::HasGroups() const
{
    for (const auto& c : *m_columns)
        if (!c.Group().isEmpty())
            return true;
    return false;
}

int TGridHeader::TitlesHeight() const { return TitleLineHeight() * (HasGroups() ? 2 : 1); }

QSize TGridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // The height is one or two title lines plus one line for the filter row. With 24-pixel lines,
    // groups present and the filter row shown, it is 72.
    s.setHeight(TitlesHeight() + (m_filterRow ? TitleLineHeight() : 0));
    return s;
}

void TGridHeader::SetFilterRowVisible(bool visible)
{
    m_filterRow = visible;
    // The edits are created or deleted here, and updateGeometries makes the view read the new
    // sizeHint height.
    ColumnsChanged();
    updateGeometries();
}

void TGridHeader::ColumnsChanged()
{
    // m_edits keeps one entry per logical column, null where a column is not filterable. An index
    // into it is therefore the column index that FilterEdit and the textChanged lambdas rely on.
    qDeleteAll(m_edits);
    m_edits.clear();
    if (m_filterRow) {
        for (int i = 0; i < count() && i < m_columns->size(); ++i) {
            QLineEdit* edit = nullptr;
            if (m_columns->at(i).filterable) {
                edit = new QLineEdit(viewport());
                edit->setObjectName(QStringLiteral("filter_%1").arg(m_columns->at(i).fieldName));
                edit->setPlaceholderText(QStringLiteral("筛选"));
                edit->setFrame(false);
                edit->setText(m_filter->FilterText(i));
                connect(edit, &QLineEdit::textChanged, this, [this, i](const QString& t) { m_filter->SetFilterText(i, t); });
            }
            m_edits.append(edit);
        }
    }
    PlaceEdits();
}

void TGridHeader::PlaceEdits()
{
    const int top = TitlesHeight();
    const int h = TitleLineHeight();
    for (int i = 0; i < m_edits.size(); ++i) {
        QLineEdit* e = m_edits.at(i);
        if (!e)
            continue;
        if (isSectionHidden(i)) {
            e->hide();
            continue;
        }
        // sectionViewportPosition already takes scrolling and moved sections into account. The
        // 2-pixel inset keeps the cell frame painted by paintSection visible.
        e->setGeometry(sectionViewportPosition(i) + 2, top + 2, sectionSize(i) - 4, h - 4);
        e->show();
    }
}

bool TGridHeader::viewportEvent(QEvent* e)
{
    // The base class handles the event first. The edits are then placed again after resizes and
    // shows, which can change geometry without any of the connected section signals.
    const bool r = QHeaderView::viewportEvent(e);
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
        PlaceEdits();
    return r;
}

void TGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (logicalIndex < 0 || logicalIndex >= m_columns->size())
        return QHeaderView::paintSection(painter, rect, logicalIndex);
    const TGridColumn& col = m_columns->at(logicalIndex);
    const int line = TitleLineHeight();
    const bool groups = HasGroups();
    // Title cell: the lower line under a group, both lines otherwise.
    QRect titleRect(rect.left(), rect.top(), rect.width(), groups ? 2 * line : line);
    // With groups present, a grouped column's title goes in the lower line at top + line. An
    // ungrouped column spans both lines, since it has no caption above it.
    if (groups && !col.Group().isEmpty())
        titleRect = QRect(rect.left(), rect.top() + line, rect.width(), line);

    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = titleRect;
    opt.section = logicalIndex;
    opt.text = col.Caption();
    opt.textAlignment = Qt::AlignCenter;
    opt.sortIndicator = QStyleOptionHeader::None;
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        opt.sortIndicator = SortArrow(sortIndicatorOrder());
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);

    if (m_filterRow) {
        // Only the filter cell's background and frame are painted here. For filterable columns the
        // viewport's line edit covers this cell; other columns keep an empty cell.
        const QRect filterRect(rect.left(), TitlesHeight(), rect.width(), line);
        painter->fillRect(filterRect, palette().base());
        painter->setPen(palette().mid().color());
        painter->drawRect(filterRect.adjusted(0, 0, -1, -1));
    }
}

void TGridHeader::paintEvent(QPaintEvent* e)
{
    QHeaderView::paintEvent(e);
    if (!HasGroups())
        return;
    // Each group is drawn once across its adjacent visible columns.
    QPainter p(viewport());
    const int line = TitleLineHeight();
    // Walks the sections in visual order, and a hidden section is skipped without ending a run.
    // Example: visual A(g1), B(g1, hidden), C(g1), D(g2) gives one g1 caption from A's left edge
    // to C's right edge, then a g2 caption over D.
    int visual = 0;
    while (visual < count()) {
        const int logical = logicalIndex(visual);
        const QString group = logical < m_columns->size() ? m_columns->at(logical).Group() : QString();
        if (group.isEmpty() || isSectionHidden(logical)) {
            ++visual;
            continue;
        }
        int left = sectionViewportPosition(logical);
        int right = left + sectionSize(logical);
        int next = visual + 1;
        while (next < count()) {
            const int l = logicalIndex(next);
            if (isSectionHidden(l)) {
                ++next;
                continue;
            }
            if (l >= m_columns->size() || m_columns->at(l).Group() != group)
                break;
            right = sectionViewportPosition(l) + sectionSize(l);
            ++next;
        }
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = QRect(left, 0, right - left, line);
        opt.text = group;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &opt, &p, this);
        visual = next;
    }
}

QStyleOptionHeader::SortIndicator TGridHeader::SortArrow(Qt::SortOrder order)
{
    // Ascending points up (smallest first, growing downwards), descending down.
    return order == Qt::AscendingOrder ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
}
