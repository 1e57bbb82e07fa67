#pragma once
// The multi-select data grid of every workspace and document panel, over a
// TMemTable: a tick box per row forms the selection (kept by key, so it survives
// filtering and reloading), a select-all box over the indicator column, record
// numbers, a frozen first column, a filter row in the titles, sorting on title
// click, footers, two-level titles, lookup columns, cell buttons, drop-down
// editors, a loading overlay. It is also what the workbook exporter reads.
//
// What the user sees is what every action uses: walks go through RowsShown() or
// SelectedRows(), in the order on screen; a ticked row hidden by a filter keeps its
// tick but takes part in nothing until it is shown again.
//
// The quick search (Ctrl+F in the grid) narrows the rows to those in which any
// shown column contains a text, on top of the title filters; Esc clears it.

#include "reports/GridColumn.h"
#include "reports/GridSource.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QMenu;
class QTableView;
class QTimer;
class TBusyOverlay;
class TGridDelegate;
class TGridFilterModel;
class TGridFooter;
class TGridHeader;
class TGridIndicator;
class TMemTable;
class TMemTableModel;
class TQuickSearchBar;

class TDataGrid : public QWidget, public IGridSource {
    Q_OBJECT
public:
    explicit TDataGrid(QWidget* parent = nullptr);
    ~TDataGrid() override;

    void SetDataSet(TMemTable* table);
    TMemTable* DataSet() const override { return m_table; }
    // Key field whose values identify ticked rows (default: the table's key).
    void SetKeyField(const QString& field) { m_keyField = field; }
    QString KeyField() const { return m_keyField; }

    void SetColumns(const QVector<TGridColumn>& columns);
    const QVector<TGridColumn>& Columns() const { return m_columns; }
    int ColumnByField(const QString& field) const;
    void SetColumnTitle(int column, const QString& title);
    void SetColumnVisible(int column, bool visible);
    void SetColumnWidth(int column, int width);

    void SetRowHeight(int px);
    // The grid is never made lower than it takes to show this many rows (a document
    // list in a small dialog or pane).
    void SetMinimumRows(int rows);
    QSize minimumSizeHint() const override;
    // Rows that fit the grid's current height.
    double RowsInView() const;
    void SetTicksEnabled(bool enabled);
    void SetRecordNumbers(bool visible);
    void SetFilterRowVisible(bool visible);
    void SetFrozenFirstColumn(bool frozen);
    void SetFooterVisible(bool visible, bool bold = false);
    void SetAllowEdit(bool allow);
    void SetContextMenu(QMenu* menu);

    // Rows as shown (after filtering and sorting) and rows of the dataset.
    int VisibleRowCount() const;
    int DataRowOfView(int viewRow) const;
    int ViewRowOfData(int dataRow) const;
    // Whether a dataset row is shown, and the dataset rows in the order on screen.
    // Both hold still while the table's controls are disabled, so a walk can ask
    // them at every row.
    bool IsRowShown(int dataRow) const { return dataRow >= 0 && dataRow < m_viewOf.size() && m_viewOf.at(dataRow) >= 0; }
    QVector<int> RowsShown() const override { return m_shown; }

    // The selection: ticked rows that are shown.
    bool IsRowSelected(int dataRow) const override;
    // Ticked, shown or hidden by a filter.
    bool IsRowTicked(int dataRow) const;
    bool CurrentRowSelected() const;
    void SetRowSelected(int dataRow, bool selected);
    void ToggleCurrentRow();
    void SelectAll(); // every row shown
    void ClearSelection();
    // Selected rows in the order on screen, and their number.
    QVector<int> SelectedRows() const;
    int SelectedCount() const { return int(SelectedRows().size()); }
    // Ticks of rows that a filter hides now.
    int HiddenTickCount() const;
    QStringList SelectedBookmarks() const;
    QCheckBox* SelectAllBox() const { return m_selectAll; }
    // "显示 N / M 条，选中 K 条" for the window's status line.
    QString SummaryText() const;

    void SetFilterText(int column, const QString& text);
    void ClearFilters();
    // A title filter or the quick search hides rows now.
    bool FiltersActive() const;
    // The quick search: its bar (over the grid, shown by Ctrl+F, hidden again by
    // Esc) and its text. A window that shows the bar in a place of its own takes
    // it (the bar then stays shown and the window gives Ctrl+F to it).
    TQuickSearchBar* QuickSearchBar() const { return m_search; }
    TQuickSearchBar* TakeQuickSearchBar();
    QString QuickSearchText() const;
    // Shows the bar if it is the grid's and puts the cursor in its box.
    void StartQuickSearch();
    void SortByColumn(int column, Qt::SortOrder order);
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }

    QString FooterText(int column) const;

    void StartLoading(const QString& text);
    void FinishLoading();
    TBusyOverlay* Overlay() const { return m_overlay; }

    // Opens the column's drop-down form under the current cell; on OK its values
    // go into the current record and are posted.
    void OpenDropDown(int column);
    // A click on a cell as the mouse gives it: makes the row current, raises cellClicked.
    void ClickCell(int viewRow, int column);

    QVector<TGridColumnInfo> ExportColumns() const override;
    int FooterRowCount() const override;
    QString DisplayText(int dataRow, int column) const override;

    QTableView* View() const { return m_view; }
    TGridHeader* Header() const { return m_header; }
    TGridIndicator* Indicator() const { return m_indicator; }
    TGridFooter* Footer() const { return m_footer; }
    TGridFilterModel* FilterModel() const { return m_filter; }

signals:
    void cellClicked(int column);
    void rowDoubleClicked();
    void selectionChanged();
    // The rows shown or the ticks changed: the summary text is new.
    void viewChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString RowKey(int dataRow) const;
    void ApplyColumns();
    void PlaceOverlays();
    void SyncSelectAllBox();
    void PruneTicks();
    void CurrentFromView(const QModelIndex& current);
    void CurrentFromTable(int dataRow);
    // Says why the table refused an edit typed into a cell (the cell shows its
    // stored value again).
    void TellRejectedEdit(int column, const QString& reason);
    void SetupFrozenView();
    void WatchViewport(QTableView* view);
    void RebuildShown();
    bool ViewportMouse(QTableView* view, QEvent* event);
    void ApplyQuickSearch(const QString& text);
    void EndQuickSearch();

    TMemTable* m_table = nullptr;
    TMemTableModel* m_model = nullptr;
    TGridFilterModel* m_filter;
    QTableView* m_view;
    QTableView* m_frozen = nullptr;
    TGridHeader* m_header;
    TGridHeader* m_frozenHeader = nullptr;
    TGridIndicator* m_indicator;
    TGridFooter* m_footer;
    TGridDelegate* m_delegate;
    QCheckBox* m_selectAll;
    TBusyOverlay* m_overlay;
    TQuickSearchBar* m_search;
    bool m_searchTaken = false;
    QPointer<QMenu> m_menu;
    QVector<TGridColumn> m_columns;
    QSet<QString> m_ticked;
    QMetaObject::Connection m_tableRowConnection;
    QVector<int> m_shown;  // dataset rows in view order
    QVector<int> m_viewOf; // view row of each dataset row, -1 when hidden
    // Click on the current cell edits it after the double-click time, unless a
    // double-click (which opens the record editor) comes first.
    QTimer* m_editTimer;
    QPersistentModelIndex m_pressIndex;
    QPersistentModelIndex m_editIndex;
    bool m_pressOnCurrent = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_keyField;
    int m_rowHeight = 25;
    int m_minimumRows = 0;
    bool m_allowEdit = false;
    bool m_syncing = false;
    bool m_filtering = false; // a new filter is hiding and showing rows
};

// A column shown or hidden for the life of the scope; as it was afterwards.
class TColumnVisibility {
public:
    TColumnVisibility(TDataGrid& grid, int column, bool visible) : m_grid(grid), m_column(column), m_was(grid.Columns().at(column).visible)
    {
        m_grid.SetColumnVisible(m_column, visible);
    }
    ~TColumnVisibility() { m_grid.SetColumnVisible(m_column, m_was); }
    TColumnVisibility(const TColumnVisibility&) = delete;
    TColumnVisibility& operator=(const TColumnVisibility&) = delete;

private:
    TDataGrid& m_grid;
    int m_column;
    bool m_was;
};
