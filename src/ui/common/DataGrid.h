#pragma once
// The multi-select data grid of every workspace and document panel, over a
// TMemTable: a tick box per row forms the selection (kept by key, so it survives
// filtering and reloading), a select-all box over the indicator column, record
// numbers, a frozen first column, a filter row in the titles, sorting on title
// click, footers, two-level titles, lookup columns, cell buttons, drop-down
// editors, a loading overlay. It is also what the workbook exporter reads.

#include "GridColumn.h"
#include "reports/GridSource.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QMenu;
class QTableView;
class TBusyOverlay;
class TGridDelegate;
class TGridFilterModel;
class TGridFooter;
class TGridHeader;
class TGridIndicator;
class TMemTable;
class TMemTableModel;

class TDataGrid : public QWidget, public IGridSource {
    Q_OBJECT
public:
    explicit TDataGrid(QWidget* parent = nullptr);
    ~TDataGrid() override;

    void SetDataSet(TMemTable* table);
    TMemTable* DataSet() const override { return m_table; }
    // Key field whose values identify ticked rows (default: the table's key).
    void SetKeyField(const QString& field) { m_keyField = field; }

    void SetColumns(const QVector<TGridColumn>& columns);
    const QVector<TGridColumn>& Columns() const { return m_columns; }
    int ColumnByField(const QString& field) const;
    void SetColumnTitle(int column, const QString& title);
    void SetColumnVisible(int column, bool visible);
    void SetColumnWidth(int column, int width);

    void SetRowHeight(int px);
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

    // The selection: ticked rows.
    bool IsRowSelected(int dataRow) const override;
    bool CurrentRowSelected() const;
    void SetRowSelected(int dataRow, bool selected);
    void ToggleCurrentRow();
    void SelectAll();      // every row shown
    void ClearSelection();
    int SelectedCount() const { return int(m_ticked.size()); }
    QStringList SelectedBookmarks() const;
    QCheckBox* SelectAllBox() const { return m_selectAll; }

    void SetFilterText(int column, const QString& text);
    void ClearFilters();
    void SortByColumn(int column, Qt::SortOrder order);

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
    void SetupFrozenView();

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
    QPointer<QMenu> m_menu;
    QVector<TGridColumn> m_columns;
    QSet<QString> m_ticked;
    QString m_keyField;
    int m_rowHeight = 25;
    bool m_allowEdit = false;
    bool m_syncing = false;
};
