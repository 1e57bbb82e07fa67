#pragma once
// A one-column tree over a tree-mode TMemTable (key / parent key; a row whose
// parent names no row is a root). The view's current row and the table's current
// row follow each other.

#include <QTreeView>

class TMemTable;
class TMemTreeModel;

class TTreeGrid : public QTreeView {
    Q_OBJECT
public:
    explicit TTreeGrid(QWidget* parent = nullptr);

    void SetDataSet(TMemTable* table, const QString& displayField, const QString& title = QString());
    TMemTable* DataSet() const { return m_table; }
    TMemTreeModel* TreeModel() const { return m_model; }
    void SetRowHeight(int px);
    // Whether the current entry has child entries (a branch rather than a leaf).
    bool CurrentHasChildren() const;
    void SelectDataRow(int dataRow);

signals:
    // A double-click on an entry, or Enter on the current one.
    void rowDoubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FromTable(int dataRow);
    TMemTable* m_table = nullptr;
    TMemTreeModel* m_model = nullptr;
    int m_rowHeight = 25;
    bool m_syncing = false;
};
