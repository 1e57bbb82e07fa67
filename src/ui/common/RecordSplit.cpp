/*
 * Sizes the splitter pane that holds a record grid to the grid's row count, up to m_maxRows, and
 * gives the rest to the other panes in their current proportions. Resizes, shows and the grid's
 * viewChanged all ask for a fit through FitLater, which runs Fit once after the queued events. A
 * drag by the user, or a restored saved state, sets m_userSized and stops every later fit. A drag
 * also saves the splitter's state under a key made of the window's and the splitter's object
 * names.
 */
#include "RecordSplit.h"

#include "DataGrid.h"
#include "db/MemTable.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace {
// One INI file per user holds the layout state; each call opens it anew.
QSettings LayoutSettings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kelvara"), QStringLiteral("layout")); }
} // namespace

TRecordSplit::TRecordSplit(QSplitter* splitter, TDataGrid* grid, int maxRows)
    : QObject(splitter), m_splitter(splitter), m_grid(grid), m_maxRows(maxRows)
{
    splitter->setChildrenCollapsible(false);
    splitter->installEventFilter(this);
    connect(splitter, &QSplitter::splitterMoved, this, [this] {
        m_userSized = true;
        LayoutSettings().setValue(SettingsKey(), m_splitter->saveState());
    });
    // The rows the list has change with every load, receive and delete.
    connect(grid, &TDataGrid::viewChanged, this, &TRecordSplit::FitLater);
}

QString TRecordSplit::SettingsKey() const
{
    // A window named W with a splitter named S gives "splitters/W.S", so both names must be set
    // and stable for the state to be found again.
    return QStringLiteral("splitters/%1.%2").arg(m_splitter->window()->objectName(), m_splitter->objectName());
}

void TRecordSplit::ForgetAll() { LayoutSettings().remove(QStringLiteral("splitters")); }

bool TRecordSplit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_splitter && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        if (event->type() == QEvent::Show)
            Restore();
        FitLater();
    }
    return QObject::eventFilter(watched, event);
}

void TRecordSplit::Restore()
{
    if (m_restored)
        return;
    m_restored = true;
    const QByteArray state = LayoutSettings().value(SettingsKey()).toByteArray();
    // The restore is tried once, on the first show. Only a stored state that the splitter accepts
    // freezes the split; otherwise the list is fitted as usual.
    if (!state.isEmpty() && m_splitter->restoreState(state))
        m_userSized = true;
}

void TRecordSplit::FitLater()
{
    // Several requests made before the queued call runs collapse into one Fit, and none are made
    // once the user has sized the panes.
    if (m_pending || m_userSized)
        return;
    m_pending = true;
    // Once the layouts have settled.
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        Fit();
    });
}

int TRecordSplit::GridPane() const
{
    for (int i = 0; i < m_splitter->count(); ++i)
        if (m_splitter->widget(i) == m_grid || m_splitter->widget(i)->isAncestorOf(m_grid))
            return i;
    return -1;
}

void TRecordSplit::Fit()
{
    const int pane = GridPane();
    if (m_userSized || !m_grid || pane < 0 || !m_splitter->isVisible())
        return;
    QList<int> sizes = m_splitter->sizes();
    int total = 0;
    for (int s : sizes)
        total += s;
    QWidget* gridPane = m_splitter->widget(pane);
    const QWidget* viewport = m_grid->View()->viewport();
    if (total <= 0 || gridPane->height() <= 0)
        return;
    // Title line, titles, filter row, footer and scroll bar: all but the rows.
    int chrome = gridPane->height() - viewport->height();
    // A lower list may need the horizontal scroll bar it does not show yet.
    const QScrollBar* across = m_grid->View()->horizontalScrollBar();
    // A scroll bar that is about to appear takes height from the rows, so its extent is counted
    // now to leave room for the last row.
    if (!across->isVisible() && m_grid->View()->horizontalHeader()->length() > viewport->width())
        chrome += m_grid->View()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid->View());
    const int rowHeight = m_grid->View()->verticalHeader()->defaultSectionSize();
    const TMemTable* table = m_grid->DataSet();
    const int records = table && table->Active() ? table->RecordCount() : 0;
    // Example: chrome 80, row height 20, 25 records and at most ten rows give 80 + 10 × 20 = 280.
    // An empty list still gets room for one row.
    const int want = chrome + std::clamp(records, 1, m_maxRows) * rowHeight;
    int othersNeed = 0;
    for (int i = 0; i < m_splitter->count(); ++i)
        if (i != pane)
            othersNeed += std::max(m_splitter->widget(i)->minimumSizeHint().height(), m_splitter->widget(i)->minimumHeight());
    // The grid never takes the space the other panes need at their minimum, and never shrinks
    // below its own minimum.
    const int gridSize = std::max(std::min(want, total - othersNeed), gridPane->minimumSizeHint().height());
    // The other panes share the rest as they share it now.
    int othersNow = 0;
    for (int i = 0; i < sizes.size(); ++i)
        if (i != pane)
            othersNow += sizes[i];
    const int rest = total - gridSize;
    int given = 0, last = -1;
    for (int i = 0; i < sizes.size(); ++i) {
        if (i == pane)
            continue;
        // Example: total 600, grid 280, other panes at 100 and 200. The rest, 320, splits into 106
        // and 213, and the last pane takes the 1 lost to rounding, making 214. The 64-bit product
        // keeps large sizes from overflowing.
        sizes[i] = othersNow > 0 ? int(qint64(sizes[i]) * rest / othersNow) : rest;
        given += sizes[i];
        last = i;
    }
    if (last >= 0)
        sizes[last] += rest - given;
    sizes[pane] = gridSize;
    if (sizes != m_splitter->sizes())
        m_splitter->setSizes(sizes);
}
