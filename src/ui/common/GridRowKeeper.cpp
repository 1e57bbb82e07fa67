/*
 * Watches the splitter and the grid's viewport for resizes and shows. One event-loop turn later,
 * it moves height from the other splitter panes into the pane holding the grid, until the grid
 * shows the wanted number of rows or the other panes reach the floor. The keeper is a child of the
 * splitter, so it is destroyed with it. The grid and viewport are held through QPointer, and Fit
 * returns once either is gone.
 */
#include "GridRowKeeper.h"

#include "DataGrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QTimer>

TGridRowKeeper::TGridRowKeeper(QSplitter* splitter, TDataGrid* grid, int minRows, int paneFloor)
    : QObject(splitter), m_splitter(splitter), m_grid(grid), m_minRows(minRows), m_floor(paneFloor)
{
    splitter->installEventFilter(this);
    m_viewport = grid->View()->viewport();
    m_viewport->installEventFilter(this); // the grid's own size settles later
    // The other panes may shrink to the floor (their own minimum could be more).
    for (int i = 0; i < splitter->count(); ++i)
        if (!splitter->widget(i)->isAncestorOf(grid) && splitter->widget(i) != grid)
            splitter->widget(i)->setMinimumHeight(paneFloor);
}

bool TGridRowKeeper::eventFilter(QObject* watched, QEvent* event)
{
    // Compared by address only: the watched widget may be going away.
    const bool mine = watched == m_splitter || watched == m_viewport.data();
    if (mine && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QTimer::singleShot(0, this, &TGridRowKeeper::Fit); // once the layouts have settled
    return QObject::eventFilter(watched, event);
}

void TGridRowKeeper::Fit()
{
    if (!m_grid || !m_viewport)
        return;
    int gridPane = -1;
    for (int i = 0; i < m_splitter->count(); ++i)
        if (m_splitter->widget(i) == m_grid || m_splitter->widget(i)->isAncestorOf(m_grid))
            gridPane = i;
    if (gridPane < 0 || !m_grid->isVisible())
        return;
    const int rowHeight = m_grid->View()->verticalHeader()->defaultSectionSize();
    // Example: 10 rows of 30 pixels need 300, so a viewport of 220 leaves need = 80. With sizes
    // [200, 240, 150], the grid in pane 1 and a floor of 60, pane 0 gives min(80, 140) = 80,
    // giving [120, 320, 150].
    int need = m_minRows * rowHeight - m_grid->View()->viewport()->height();
    if (need <= 0)
        return;
    const QList<int> before = m_splitter->sizes();
    QList<int> sizes = before;
    for (int i = 0; i < sizes.size() && need > 0; ++i) {
        if (i == gridPane)
            continue;
        const int give = std::min(need, std::max(0, sizes[i] - m_floor));
        sizes[i] -= give;
        sizes[gridPane] += give;
        need -= give;
    }
    // setSizes resizes the panes, which brings Fit back through the event filter. When no pane can
    // give any height, the sizes stay equal and no further round starts.
    if (sizes != before)
        m_splitter->setSizes(sizes);
}

QScrollArea* TGridRowKeeper::Scrollable(QWidget* contents)
{
    auto* area = new QScrollArea;
    area->setObjectName(contents->objectName() + QStringLiteral("_scroll"));
    area->setWidget(contents);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}
