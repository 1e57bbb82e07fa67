/*
 * Shows a TMemTable through a table view over a filter model over a TMemTableModel, and keeps the
 * table's current record and the view's current row in step both ways; m_syncing stops either side
 * from echoing the other. Ticked rows are held as key strings in m_ticked, so ticks outlive
 * sorting, filtering and reloads; a tick counts as a selection only while its row is shown.
 * m_shown and m_viewOf cache the view-to-data row mapping and are rebuilt by the shared refresh
 * after each reset, insert, remove, layout change or finished filter pass. An optional frozen
 * first-column view, a footer of sums, a quick-search bar and a select-all box sit over or around
 * the main view.
 */
#include "DataGrid.h"

#include "BusyOverlay.h"
#include "DropDownForm.h"
#include "GridDelegate.h"
#include "GridFilterModel.h"
#include "GridFooter.h"
#include "GridHeader.h"
#include "GridIndicator.h"
#include "KelvaraApplication.h"
#include "MessageBox.h"
#include "QuickSearchBar.h"
#include "db/MemTable.h"
#include "db/MemTableModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TDataGrid::TDataGrid(QWidget* parent) : QWidget(parent)
{
    m_filter = new TGridFilterModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("gridView"));
    // The header keeps a pointer to m_columns, as does the delegate below, which is why the
    // destructor removes them before the vector goes.
    m_header = new TGridHeader(&m_columns, m_filter, m_view);
    m_view->setHorizontalHeader(m_header);
    m_indicator = new TGridIndicator(m_view);
    m_view->setVerticalHeader(m_indicator);
    m_view->setModel(m_filter);
    m_delegate = new TGridDelegate(&m_columns, this);
    // The delegate's drop-down button opens the column's drop-down form for the current record.
    m_delegate->OnEditButton = [this](int column) { OpenDropDown(column); };
    m_view->setItemDelegate(m_delegate);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setCornerButtonEnabled(false);
    m_view->setWordWrap(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_indicator->setDefaultSectionSize(m_rowHeight);
    m_header->setSortIndicatorShown(true);
    // Section -1 shows no column as sorted until SortByColumn runs.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    // The indicator asks per painted row, so a tick shows only on a row that is both ticked and
    // shown.
    m_indicator->IsTicked = [this](int viewRow) { return IsRowSelected(DataRowOfView(viewRow)); };

    m_footer = new TGridFooter(&m_columns, m_view, this);
    m_footer->hide();
    // The footer's sums read the table's values of the rows shown directly: one
    // pass for every sum column instead of a model lookup per cell.
    m_footer->SetSums([this](const QVector<int>& columns) {
        QVector<int> fields;
        for (const int column : columns)
            fields << (m_model ? m_model->FieldOfColumn(column) : -1);
        // One running sum per requested column: for columns {2, 5}, sums[0] collects column 2's
        // values and sums[1] collects column 5's. A value that is not a number adds 0.
        QVector<double> sums(columns.size(), 0.0);
        for (int r = 0; m_model && r < m_filter->rowCount(); ++r) {
            // A row the table no longer has (the view is between a reset's
            // start and end) counts nothing, as its empty value would.
            const int dataRow = DataRowOfView(r);
            if (dataRow < 0)
                continue;
            for (int i = 0; i < fields.size(); ++i)
                if (fields.at(i) >= 0)
                    sums[i] += m_table->Value(dataRow, fields.at(i)).toDouble();
        }
        // The footer looks the sums up by column, not by position in the request.
        QHash<int, double> byColumn;
        for (int i = 0; i < columns.size(); ++i)
            byColumn.insert(columns.at(i), sums.at(i));
        return byColumn;
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_search = new TQuickSearchBar(this);
    m_search->hide();
    layout->addWidget(m_search);
    layout->addWidget(m_view, 1);
    connect(m_search, &TQuickSearchBar::searchChanged, this, &TDataGrid::ApplyQuickSearch);
    connect(m_search, &TQuickSearchBar::escaped, this, &TDataGrid::EndQuickSearch);
    layout->addWidget(m_footer);

    m_selectAll = new QCheckBox(this);
    m_selectAll->setObjectName(QStringLiteral("chkboxSelect"));
    m_selectAll->setToolTip(QStringLiteral("全选 / 全不选"));
    m_selectAll->hide();
    // The overlay is a child of the view, so it covers only the rows and titles, not the search
    // bar or footer.
    m_overlay = new TBusyOverlay(m_view);
    m_editTimer = new QTimer(this);
    m_editTimer->setSingleShot(true);
    // Fires one double-click interval after a release on the current cell (see ViewportMouse).
    // Column 0 is edited in the frozen view when that view is shown, because it lies on top of the
    // main view's column 0.
    connect(m_editTimer, &QTimer::timeout, this, [this] {
        if (m_editIndex.isValid() && m_allowEdit) {
            QTableView* view = m_frozen && m_editIndex.column() == 0 && m_frozen->isVisible() ? m_frozen : m_view;
            view->edit(m_editIndex);
        }
    });

    // clicked fires only for the user's clicks, not for SyncSelectAllBox setting the box.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool checked) { checked ? SelectAll() : ClearSelection(); });
    connect(m_indicator, &TGridIndicator::tickClicked, this, [this](int viewRow) {
        const int row = DataRowOfView(viewRow);
        // A click on a row's tick flips that row alone.
        SetRowSelected(row, !IsRowSelected(row));
    });
    // The header flips its own indicator before this signal; the grid keeps the
    // order itself: a new column sorts ascending, the same column alternates.
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int logical) {
        // For an unsortable column, the header's own flip is undone by restoring the grid's column
        // and order.
        if (logical < 0 || logical >= m_columns.size() || !m_columns.at(logical).sortable) {
            m_header->setSortIndicator(m_sortColumn, m_sortOrder);
            return;
        }
        // With column 3 ascending, a click on 3 sorts it descending, and the next click ascending
        // again; a click on 4 always starts ascending.
        const bool again = m_sortColumn == logical && m_sortOrder == Qt::AscendingOrder;
        SortByColumn(logical, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex& i) { emit cellClicked(i.column()); });
    connect(m_view, &QTableView::doubleClicked, this, [this] { emit rowDoubleClicked(); });
    // With no menu set, a right-click does nothing.
    connect(m_view, &QTableView::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (m_menu)
            m_menu->popup(m_view->viewport()->mapToGlobal(pos));
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { CurrentFromView(current); });
    // Does nothing mid-filter (see filtersAboutToChange). The caches are rebuilt first, so the
    // footer, the box and the viewChanged listeners see the rows as they are now.
    auto refresh = [this] {
        if (m_filtering)
            return;
        RebuildShown();
        m_footer->update();
        m_indicator->updateGeometry();
        SyncSelectAllBox();
        PlaceOverlays();
        emit viewChanged();
    };
    // A reset clears the view's current index and can change the columns. So ticks of vanished
    // rows are pruned, widths and visibility are applied again, and the table's current record is
    // selected anew.
    connect(m_filter, &QAbstractItemModel::modelReset, this, [this, refresh] {
        PruneTicks();
        ApplyColumns();
        refresh();
        if (m_table)
            CurrentFromTable(m_table->RecNo());
    });
    // The search bar's count of found rows follows every view change.
    connect(this, &TDataGrid::viewChanged, this, [this] { m_search->ShowFound(VisibleRowCount()); });
    // A filter hides and shows rows range by range: the rows shown are counted
    // once it is done, not after every range (50,000 rows: 20,000 ranges).
    connect(m_filter, &TGridFilterModel::filtersAboutToChange, this, [this] { m_filtering = true; });
    connect(m_filter, &TGridFilterModel::filtersChanged, this, [this, refresh] {
        m_filtering = false;
        refresh();
    });
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, refresh);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, refresh);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, refresh);
    // Edited values change only the sums, so the footer repaints without a refresh.
    connect(m_filter, &QAbstractItemModel::dataChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // The frozen view's one column keeps the main view's column 0 width.
        if (m_frozen && logical == 0)
            m_frozen->setColumnWidth(0, size);
        m_footer->update();
        PlaceOverlays();
    });
    connect(m_header, &QHeaderView::geometriesChanged, this, &TDataGrid::PlaceOverlays);
    // The footer's cells line up under the columns, so it repaints as they scroll sideways.
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    m_view->installEventFilter(this);
    WatchViewport(m_view);
    // Tick changes reach the viewChanged listeners too, such as the search bar count.
    connect(this, &TDataGrid::selectionChanged, this, &TDataGrid::viewChanged);
}

TDataGrid::~TDataGrid()
{
    // The views, header and footer read m_columns: they go before it does, and
    // without this grid watching them on their way out.
    m_view->removeEventFilter(this);
    m_view->viewport()->removeEventFilter(this);
    if (m_frozen) {
        m_frozen->removeEventFilter(this);
        m_frozen->viewport()->removeEventFilter(this);
    }
    // Deleting the view also deletes its children: the header, the indicator, the overlay and the
    // frozen view.
    delete m_view;
    delete m_footer;
    delete m_selectAll;
}

void TDataGrid::SetDataSet(TMemTable* table)
{
    m_table = table;
    // The old model is deleted only after the filter has its new source, so the filter never
    // points at a deleted model.
    TMemTableModel* old = m_model;
    // The previous table's current-row signal must stop reaching this grid.
    disconnect(m_tableRowConnection);
    // A new model is made even for the same table; SetColumns relies on this to pass the new
    // columns to the model. A null table leaves the grid empty.
    m_model = table ? new TMemTableModel(table, this) : nullptr;
    if (m_model) {
        m_model->SetEditable(m_allowEdit);
        SetModelColumns(*m_model, m_columns);
        m_tableRowConnection = connect(table, &TMemTable::currentRowChanged, this, &TDataGrid::CurrentFromTable);
        // Told once the editor has closed: a box while it is still open would take
        // its focus and have the same value committed (and refused) again.
        connect(m_model, &TMemTableModel::editRejected, this, &TDataGrid::TellRejectedEdit, Qt::QueuedConnection);
    }
    m_filter->setSourceModel(m_model);
    delete old;
    // The caches first, then the columns, then the current row, which needs both.
    RebuildShown();
    ApplyColumns();
    if (m_table)
        CurrentFromTable(m_table->RecNo());
}

void TDataGrid::SetColumns(const QVector<TGridColumn>& columns)
{
    m_columns = columns;
    SetDataSet(m_table); // the model's columns follow the grid's
    // Titles are drawn from m_columns, so the headers only need to know the columns changed.
    m_header->ColumnsChanged();
    if (m_frozenHeader)
        m_frozenHeader->ColumnsChanged();
}

int TDataGrid::ColumnByField(const QString& field) const
{
    // The first column whose field name matches, ignoring case; -1 when none does.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TDataGrid::SetColumnTitle(int column, const QString& title)
{
    // Headers read titles straight from m_columns, so a repaint is enough.
    m_columns[column].title = title;
    m_header->viewport()->update();
    if (m_frozenHeader)
        m_frozenHeader->viewport()->update();
}

void TDataGrid::SetColumnVisible(int column, bool visible)
{
    m_columns[column].visible = visible;
    ApplyColumns();
}

void TDataGrid::SetColumnWidth(int column, int width)
{
    // The width is also kept in m_columns, so ApplyColumns after a reset restores it.
    m_columns[column].width = width;
    m_header->resizeSection(column, width);
}

void TDataGrid::ApplyColumns()
{
    // Bounded by the header's count: columns the model does not yet have are applied at its next
    // reset.
    for (int i = 0; i < m_columns.size() && i < m_header->count(); ++i) {
        m_view->setColumnHidden(i, !m_columns.at(i).visible);
        m_header->resizeSection(i, m_columns.at(i).width);
        if (m_frozen) {
            // The frozen view shows only column 0, at the same width as the main view's.
            m_frozen->setColumnHidden(i, i != 0);
            if (i == 0)
                m_frozen->setColumnWidth(0, m_columns.at(0).width);
        }
    }
    m_header->updateGeometry();
    PlaceOverlays();
}

// The frozen view's rows take the same height, so its rows stay level with the main view's.
void TDataGrid::SetRowHeight(int px)
{
    m_rowHeight = px;
    m_indicator->setDefaultSectionSize(px);
    if (m_frozen)
        m_frozen->verticalHeader()->setDefaultSectionSize(px);
    updateGeometry();
}

void TDataGrid::SetMinimumRows(int rows)
{
    m_minimumRows = rows;
    updateGeometry();
}

// The size needed to show m_minimumRows whole rows; 0 or less adds nothing to the widget's own
// hint.
QSize TDataGrid::minimumSizeHint() const
{
    QSize hint = QWidget::minimumSizeHint();
    if (m_minimumRows <= 0)
        return hint;
    // Frame, titles with the filter row, the horizontal scroll bar when shown, the
    // footer, the rows.
    int height = 2 * m_view->frameWidth() + m_header->sizeHint().height() + m_minimumRows * m_rowHeight;
    if (m_view->horizontalScrollBar()->isVisible())
        height += m_view->horizontalScrollBar()->sizeHint().height();
    if (!m_footer->isHidden())
        height += m_footer->sizeHint().height();
    return {hint.width(), std::max(hint.height(), height)};
}

// Fractional: a 300 px viewport with 24 px rows gives 12.5.
double TDataGrid::RowsInView() const { return m_view->viewport()->height() / double(m_rowHeight); }

void TDataGrid::SetTicksEnabled(bool enabled)
{
    // The indicator's width changes, so the box and frozen view are placed again.
    m_indicator->SetTicksVisible(enabled);
    m_selectAll->setVisible(enabled);
    PlaceOverlays();
}

void TDataGrid::SetRecordNumbers(bool visible)
{
    m_indicator->SetNumbersVisible(visible);
    PlaceOverlays();
}

void TDataGrid::SetFilterRowVisible(bool visible)
{
    m_header->SetFilterRowVisible(visible);
    if (m_frozenHeader)
        m_frozenHeader->SetFilterRowVisible(visible);
    PlaceOverlays();
}

void TDataGrid::SetFrozenFirstColumn(bool frozen)
{
    if (frozen && !m_frozen)
        SetupFrozenView();
    else if (!frozen && m_frozen) {
        // Deleting the frozen view also deletes its header and delegate, its children.
        delete m_frozen;
        m_frozen = nullptr;
        m_frozenHeader = nullptr;
    }
    m_footer->SetFrozenFirstColumn(frozen);
    ApplyColumns();
}

void TDataGrid::SetupFrozenView()
{
    // A second view over the same rows shows only the first column and stays in
    // place over the main view's first column while the rest scrolls.
    m_frozen = new QTableView(m_view);
    m_frozen->setObjectName(QStringLiteral("frozenView"));
    m_frozenHeader = new TGridHeader(&m_columns, m_filter, m_frozen);
    m_frozen->setHorizontalHeader(m_frozenHeader);
    m_frozen->setModel(m_filter);
    // A shared selection model gives both views the same current and selected rows.
    m_frozen->setSelectionModel(m_view->selectionModel());
    // A delegate of its own: a shared one would send the main view's editor
    // close to the frozen view too.
    auto* frozenDelegate = new TGridDelegate(&m_columns, m_frozen);
    frozenDelegate->OnEditButton = m_delegate->OnEditButton;
    m_frozen->setItemDelegate(frozenDelegate);
    m_frozen->verticalHeader()->hide();
    m_frozen->verticalHeader()->setDefaultSectionSize(m_rowHeight);
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_frozen->setEditTriggers(m_view->editTriggers());
    m_frozen->setWordWrap(true);
    m_frozen->setContextMenuPolicy(Qt::CustomContextMenu);
    m_frozenHeader->setSortIndicatorShown(true);
    // The frozen titles start with the main header's sort indicator and filter row.
    m_frozenHeader->setSortIndicator(m_header->sortIndicatorSection(), m_header->sortIndicatorOrder());
    m_frozenHeader->SetFilterRowVisible(m_header->FilterRowVisible());
    // The frozen view is drawn above the main viewport, over its first column.
    m_view->viewport()->stackUnder(m_frozen);
    // Each scroll bar follows the other. setValue emits nothing when the value is unchanged, so
    // the pair does not loop.
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_frozen, &QTableView::clicked, this, [this](const QModelIndex& i) { emit cellClicked(i.column()); });
    connect(m_frozen, &QTableView::doubleClicked, this, [this] { emit rowDoubleClicked(); });
    connect(m_frozen, &QTableView::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (m_menu)
            m_menu->popup(m_frozen->viewport()->mapToGlobal(pos));
    });
    // A click on the frozen title runs the main header's sort handler, and the main indicator is
    // mirrored back.
    connect(m_frozenHeader, &QHeaderView::sectionClicked, m_header, &QHeaderView::sectionClicked);
    connect(m_header, &QHeaderView::sortIndicatorChanged, m_frozenHeader, &QHeaderView::setSortIndicator);
    m_frozen->installEventFilter(this);
    WatchViewport(m_frozen);
    m_frozen->show();
}

void TDataGrid::SetFooterVisible(bool visible, bool bold)
{
    m_footer->setVisible(visible);
    m_footer->SetBold(bold);
}

void TDataGrid::TellRejectedEdit(int column, const QString& reason)
{
    // An index outside the columns gives an empty caption. A '|' in a title is shown as a space.
    QString caption = column >= 0 && column < m_columns.size() ? m_columns.at(column).title : QString();
    caption.replace(QLatin1Char('|'), QLatin1Char(' '));
    TMessageBox::Warning(this, QStringLiteral("提示"), QStringLiteral("“%1”的修改未保存：%2").arg(caption, reason));
}

void TDataGrid::SetAllowEdit(bool allow)
{
    m_allowEdit = allow;
    if (m_model)
        m_model->SetEditable(allow);
    // A click on the current cell edits it through the grid's own delayed edit
    // (ViewportMouse), which a double-click cancels.
    const auto triggers = allow ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed : QAbstractItemView::NoEditTriggers;
    m_view->setEditTriggers(triggers);
    if (m_frozen)
        m_frozen->setEditTriggers(triggers);
}

void TDataGrid::SetContextMenu(QMenu* menu) { m_menu = menu; }

int TDataGrid::VisibleRowCount() const { return m_filter->rowCount(); }

// -1 without a model or for a view row outside the filtered rows.
int TDataGrid::DataRowOfView(int viewRow) const
{
    if (!m_model || viewRow < 0 || viewRow >= m_filter->rowCount())
        return -1;
    return m_filter->mapToSource(m_filter->index(viewRow, 0)).row();
}

int TDataGrid::ViewRowOfData(int dataRow) const
{
    // A data row the filter hides maps to an invalid index, whose row is -1.
    if (!m_model || dataRow < 0 || dataRow >= m_model->rowCount())
        return -1;
    return m_filter->mapFromSource(m_model->index(dataRow, 0)).row();
}

QString TDataGrid::RowKey(int dataRow) const
{
    // The key is the grid's m_keyField when set, otherwise the table's key field, otherwise its
    // tree key field.
    if (!m_table || dataRow < 0 || dataRow >= m_table->RecordCount())
        return {};
    QString key = m_keyField;
    if (key.isEmpty())
        key = m_table->KeyField().isEmpty() ? m_table->TreeKeyField() : m_table->KeyField();
    if (key.isEmpty() || m_table->FieldIndex(key) < 0)
        return QStringLiteral("#%1").arg(dataRow);
    // An empty key value means the row cannot be ticked (see IsRowTicked and SetRowSelected).
    return m_table->Value(dataRow, key).toString();
}

void TDataGrid::RebuildShown()
{
    // While a walk has the controls disabled the view is mid-reset: the rows it
    // showed before are still the rows the user sees.
    if (m_table && m_table->ControlsDisabled())
        return;
    const int n = VisibleRowCount();
    m_shown.resize(n);
    // m_viewOf covers every data row, with -1 for the hidden ones. For data rows 0–4 with 1 and 3
    // shown: m_shown = {1, 3}, m_viewOf = {-1, 0, -1, 1, -1}.
    m_viewOf.fill(-1, m_model ? m_model->rowCount() : 0);
    for (int r = 0; r < n; ++r) {
        const int dataRow = DataRowOfView(r);
        m_shown[r] = dataRow;
        if (dataRow >= 0 && dataRow < m_viewOf.size())
            m_viewOf[dataRow] = r;
    }
}

bool TDataGrid::IsRowTicked(int dataRow) const
{
    const QString key = RowKey(dataRow);
    return !key.isEmpty() && m_ticked.contains(key);
}

// A tick on a filtered-out row is kept but not counted as selected.
bool TDataGrid::IsRowSelected(int dataRow) const { return IsRowTicked(dataRow) && IsRowShown(dataRow); }

QVector<int> TDataGrid::SelectedRows() const
{
    QVector<int> rows;
    if (m_ticked.isEmpty())
        return rows;
    // Walks the rows shown, so the result is in view order.
    for (const int dataRow : m_shown)
        if (IsRowTicked(dataRow))
            rows << dataRow;
    return rows;
}

// Ticks on rows the table has but the filter hides; SummaryText mentions them.
int TDataGrid::HiddenTickCount() const
{
    if (!m_table || m_ticked.isEmpty())
        return 0;
    int hidden = 0;
    for (int r = 0; r < m_table->RecordCount(); ++r)
        if (IsRowTicked(r) && !IsRowShown(r))
            ++hidden;
    return hidden;
}

QString TDataGrid::SummaryText() const
{
    // An inactive table counts as 0 records.
    const int total = m_table && m_table->Active() ? m_table->RecordCount() : 0;
    QString text = QuickSearchText().isEmpty() ? QString() : QStringLiteral("查找“%1”：").arg(QuickSearchText());
    // For example "显示 12 / 40 条，选中 3 条", prefixed with the search text while a quick search is
    // active.
    text += QStringLiteral("显示 %1 / %2 条，选中 %3 条").arg(VisibleRowCount()).arg(total).arg(SelectedCount());
    if (const int hidden = HiddenTickCount())
        text += QStringLiteral("（另有 %1 条已勾选但被筛选隐藏，不参与操作）").arg(hidden);
    return text;
}

bool TDataGrid::CurrentRowSelected() const { return m_table && IsRowSelected(m_table->RecNo()); }

void TDataGrid::SetRowSelected(int dataRow, bool selected)
{
    const QString key = RowKey(dataRow);
    // An unkeyable row or an unchanged state does nothing and emits nothing.
    if (key.isEmpty() || m_ticked.contains(key) == selected)
        return;
    if (selected)
        m_ticked.insert(key);
    else
        m_ticked.remove(key);
    m_indicator->viewport()->update();
    SyncSelectAllBox();
    emit selectionChanged();
}

void TDataGrid::ToggleCurrentRow()
{
    if (m_table && m_table->RecNo() >= 0)
        SetRowSelected(m_table->RecNo(), !CurrentRowSelected());
}

void TDataGrid::SelectAll()
{
    // Only rows shown are added; ticks already on hidden rows are kept. It emits even when nothing
    // changed.
    for (int r = 0; r < VisibleRowCount(); ++r)
        m_ticked.insert(RowKey(DataRowOfView(r)));
    m_indicator->viewport()->update();
    SyncSelectAllBox();
    emit selectionChanged();
}

void TDataGrid::ClearSelection()
{
    // Clears the ticks on hidden rows as well.
    m_ticked.clear();
    m_indicator->viewport()->update();
    SyncSelectAllBox();
    emit selectionChanged();
}

QStringList TDataGrid::SelectedBookmarks() const
{
    // Every tick, hidden rows included, sorted so the order does not depend on the set.
    QStringList out(m_ticked.cbegin(), m_ticked.cend());
    out.sort();
    return out;
}

void TDataGrid::PruneTicks()
{
    // A closed table is being reloaded: its ticks wait for the rows to come back.
    if (!m_table || m_ticked.isEmpty() || m_table->ControlsDisabled() || !m_table->Active())
        return;
    QSet<QString> present;
    // The keys of every row now in the table; ticks for any other key are dropped, with a signal
    // only when some were.
    for (int r = 0; r < m_table->RecordCount(); ++r)
        present.insert(RowKey(r));
    const int before = int(m_ticked.size());
    m_ticked.intersect(present);
    if (m_ticked.size() != before)
        emit selectionChanged();
}

void TDataGrid::SyncSelectAllBox()
{
    // Checked only when at least one row is shown and every row shown is selected.
    bool all = VisibleRowCount() > 0;
    for (int r = 0; all && r < VisibleRowCount(); ++r)
        all = IsRowSelected(DataRowOfView(r));
    // Blocked, so that setting the box is not handled as the user's choice.
    const QSignalBlocker block(m_selectAll);
    m_selectAll->setChecked(all);
}

void TDataGrid::SetFilterText(int column, const QString& text)
{
    m_filter->SetFilterText(column, text);
    SyncSelectAllBox();
    emit viewChanged();
}

void TDataGrid::ClearFilters()
{
    m_search->Box()->clear();
    m_filter->ClearFilters();
    SyncSelectAllBox();
    emit viewChanged();
}

bool TDataGrid::FiltersActive() const { return m_filter->HasFilters() || !m_filter->QuickSearch().isEmpty(); }

QString TDataGrid::QuickSearchText() const { return m_filter->QuickSearch(); }

TQuickSearchBar* TDataGrid::TakeQuickSearchBar()
{
    // Once taken, the bar is never hidden by the grid again; StartQuickSearch and EndQuickSearch
    // leave it shown.
    m_searchTaken = true;
    m_search->SetDocked();
    m_search->show();
    return m_search;
}

void TDataGrid::StartQuickSearch()
{
    if (!m_searchTaken)
        m_search->show();
    m_search->Box()->setFocus(Qt::ShortcutFocusReason);
    m_search->Box()->selectAll();
}

void TDataGrid::ApplyQuickSearch(const QString& text)
{
    // The columns the clerk sees now are the ones searched.
    QVector<int> columns;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).visible)
            columns << i;
    m_filter->SetQuickSearch(text, columns);
    SyncSelectAllBox();
    emit viewChanged();
}

void TDataGrid::EndQuickSearch()
{
    if (!m_searchTaken)
        m_search->hide();
    m_view->setFocus(Qt::OtherFocusReason);
}

void TDataGrid::SortByColumn(int column, Qt::SortOrder order)
{
    // Remembered for the header click handler, which decides the next order from them.
    m_sortColumn = column;
    m_sortOrder = order;
    m_filter->sort(column, order);
    m_header->setSortIndicator(column, order);
}

QString TDataGrid::FooterText(int column) const { return m_footer->Text(column); }

void TDataGrid::StartLoading(const QString& text) { m_overlay->Start(text); }
void TDataGrid::FinishLoading() { m_overlay->Finish(); }

void TDataGrid::CurrentFromView(const QModelIndex& current)
{
    // Ignores the changes the grid makes itself while it follows the table.
    if (m_syncing || !m_table || !current.isValid())
        return;
    const int dataRow = m_filter->mapToSource(current).row();
    if (dataRow == m_table->RecNo())
        return;
    m_syncing = true;
    // If the table throws on the move, its Cancel runs and the error message is shown.
    try {
        m_table->SetRecNo(dataRow);
    } catch (const EDatabaseError& e) {
        m_table->Cancel();
        ShowApplicationError(e.Message());
    }
    m_syncing = false;
}

void TDataGrid::CurrentFromTable(int dataRow)
{
    // While the table's controls are disabled the view is mid-reset, so it is not moved.
    if (m_syncing || m_table == nullptr || m_table->ControlsDisabled())
        return;
    const int viewRow = ViewRowOfData(dataRow);
    // A record the filter hides leaves the view's current row as it is.
    if (viewRow < 0)
        return;
    m_syncing = true;
    int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0;
    // The current column is kept, stepping right past hidden columns: if column 2 is hidden and 3
    // shown, column 3 is used. The last column is taken even when hidden.
    while (column < m_columns.size() - 1 && m_view->isColumnHidden(column))
        ++column;
    m_view->selectionModel()->setCurrentIndex(m_filter->index(viewRow, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

void TDataGrid::OpenDropDown(int column)
{
    if (column < 0 || column >= m_columns.size() || !m_table || m_table->RecNo() < 0)
        return;
    // The form is found by the column's dropDownForm name; a column without one does nothing.
    TDropDownForm* form = TDropDownForm::GetGlobalRef(m_columns.at(column).dropDownForm);
    if (!form)
        return;
    m_view->setFocus(); // closes an open cell editor first
    const QModelIndex idx = m_filter->index(ViewRowOfData(m_table->RecNo()), column);
    const QRect r = m_view->visualRect(idx);
    // Pops up under the cell, at the cell's width, with the current record's values; on OK the
    // returned values are written back to the record.
    form->Popup(m_view->viewport()->mapToGlobal(r.bottomLeft()), r.width(), RecordValues(*m_table), [this](bool ok, const QVariantMap& values) {
        if (!ok || !m_table)
            return;
        try {
            WriteValuesToRecord(*m_table, values, true);
        } catch (const EDatabaseError& e) {
            m_table->Cancel();
            ShowApplicationError(e.Message());
        }
    });
}

// Makes the cell current and emits cellClicked as a mouse click would; an invalid cell does
// nothing.
void TDataGrid::ClickCell(int viewRow, int column)
{
    const QModelIndex idx = m_filter->index(viewRow, column);
    if (!idx.isValid())
        return;
    m_view->setCurrentIndex(idx);
    emit cellClicked(column);
}

QVector<TGridColumnInfo> TDataGrid::ExportColumns() const
{
    QVector<TGridColumnInfo> out;
    for (int i = 0; i < m_columns.size(); ++i) {
        const TGridColumn& c = m_columns.at(i);
        // A shown column reports its live width; a hidden one, whose section width is 0, reports
        // its stored width.
        out << c.ExportInfo(i < m_header->count() && !m_header->isSectionHidden(i) ? m_header->sectionSize(i) : c.width);
    }
    return out;
}

int TDataGrid::FooterRowCount() const { return m_footer->isVisibleTo(const_cast<TDataGrid*>(this)) ? 1 : 0; }

QString TDataGrid::DisplayText(int dataRow, int column) const
{
    return m_model && column >= 0 && column < m_columns.size() ? m_model->DisplayText(dataRow, column) : QString();
}

void TDataGrid::PlaceOverlays()
{
    const int frame = m_view->frameWidth();
    const int indicatorWidth = m_indicator->isHidden() ? 0 : m_indicator->sizeHint().width();
    // The box is centred on the indicator's width and the first title line: with a 40 px indicator
    // and a 16 px box, it sits 12 px in.
    if (m_selectAll->isVisibleTo(this)) {
        const QSize box = m_selectAll->sizeHint();
        const int lineHeight = m_header->TitleLineHeight();
        m_selectAll->setGeometry(m_view->x() + frame + std::max(0, (indicatorWidth - box.width()) / 2),
                                 m_view->y() + frame + std::max(0, (lineHeight - box.height()) / 2), box.width(), box.height());
        m_selectAll->raise();
    }
    if (m_frozen) {
        // The frozen view starts right of the indicator, is as wide as column 0 and as tall as the
        // titles and rows.
        m_frozen->setGeometry(indicatorWidth + frame, frame, m_view->columnWidth(0), m_view->viewport()->height() + m_header->height());
        m_frozen->horizontalHeader()->setFixedHeight(m_header->height());
    }
}

void TDataGrid::WatchViewport(QTableView* view) { view->viewport()->installEventFilter(this); }

// A press on the cell that is already current, released on the same cell, starts the delayed edit;
// a double-click stops it. Only the left button counts, and the event always goes on to the view.
bool TDataGrid::ViewportMouse(QTableView* view, QEvent* event)
{
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QModelIndex at = view->indexAt(mouse->position().toPoint());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_editTimer->stop();
        m_pressIndex = at;
        m_pressOnCurrent = at.isValid() && at == view->currentIndex();
        break;
    case QEvent::MouseButtonRelease:
        if (m_allowEdit && m_pressOnCurrent && at.isValid() && at == m_pressIndex) {
            m_editIndex = at;
            m_editTimer->start(QApplication::doubleClickInterval());
        }
        m_pressOnCurrent = false;
        break;
    case QEvent::MouseButtonDblClick:
        m_editTimer->stop();
        m_pressOnCurrent = false;
        break;
    default:
        break;
    }
    return false;
}

bool TDataGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The event's type first: views being torn down still send events, and only a
    // live view may be asked for its viewport.
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
        if (watched == m_view->viewport())
            return ViewportMouse(m_view, event);
        if (m_frozen && watched == m_frozen->viewport())
            return ViewportMouse(m_frozen, event);
    }
    // The box and frozen view are placed again when the view is resized or shown.
    if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        PlaceOverlays();
    // Ctrl+F in a grid whose bar is its own opens that bar, before any shortcut of
    // the window around it.
    if ((watched == m_view || watched == m_frozen) && !m_searchTaken && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Find)) {
        event->accept();
        if (type == QEvent::KeyPress)
            StartQuickSearch();
        return true;
    }
    // Keys reach the view only while no cell editor has the focus.
    if ((watched == m_view || watched == m_frozen) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Space flips the current row's tick, but only while ticks are shown.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && m_indicator->TicksVisible()) {
            ToggleCurrentRow();
            return true;
        }
        // Escape clears an active quick search; without one it goes on as usual.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !QuickSearchText().isEmpty()) {
            m_search->Box()->clear();
            EndQuickSearch();
            return true;
        }
        // Select-all ticks every row shown instead of selecting cells.
        if (key->matches(QKeySequence::SelectAll) && m_indicator->TicksVisible()) {
            SelectAll();
            return true;
        }
        // Enter on a row opens it, as a double-click does, where the grid opens rows;
        // elsewhere it goes on to the dialog (its default button).
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Only when something listens to rowDoubleClicked and the table has a current record. A
        // keypad Enter counts the same as Return.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_table && m_table->Active() && m_table->RecNo() >= 0 &&
            isSignalConnected(QMetaMethod::fromSignal(&TDataGrid::rowDoubleClicked))) {
            emit rowDoubleClicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
