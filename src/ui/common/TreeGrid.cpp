/*
 * Keeps a TTreeGrid and its TMemTable on the same row both ways: a change of the table's current
 * row moves the view's current index, and a change of the view's current index sets the table's
 * record number. m_syncing is set for each move, so the echo from the other side is ignored
 * instead of looping. A delegate gives every row the configured height, and Enter on an entry
 * raises the same signal as a double-click when something listens for it.
 */
#include "TreeGrid.h"

#include "KelvaraApplication.h"
#include "db/MemTable.h"
#include "db/MemTableModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QStyledItemDelegate>

namespace {
// Reads the height through a pointer to the grid's field, so SetRowHeight changes every row
// without replacing the delegate.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    RowHeightDelegate(int* height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(*m_height);
        return s;
    }

private:
    int* m_height;
};
} // namespace

TTreeGrid::TTreeGrid(QWidget* parent) : QTreeView(parent)
{
    setItemDelegate(new RowHeightDelegate(&m_rowHeight, this));
    // Every row has the height the delegate gives, so the view may measure one row instead of
    // each.
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(this, &QTreeView::doubleClicked, this, [this] { emit rowDoubleClicked(); });
}

void TTreeGrid::SetDataSet(TMemTable* table, const QString& displayField, const QString& title)
{
    m_table = table;
    auto* old = m_model;
    m_model = new TMemTreeModel(table, displayField, this);
    setModel(m_model);
    // The old model is deleted only after setModel has moved the view onto the new one, so the
    // view never holds a deleted model.
    delete old;
    setHeaderHidden(title.isEmpty());
    m_model->SetTitle(title);
    header()->setDefaultAlignment(Qt::AlignCenter);
    connect(table, &TMemTable::currentRowChanged, this, &TTreeGrid::FromTable);
    // A reset makes new indexes, so the table's current row is shown again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_table)
            FromTable(m_table->RecNo());
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // Skipped while FromTable is moving the index, so the table is not set back to the row it
        // just reported.
        if (m_syncing || !m_table || !current.isValid())
            return;
        m_syncing = true;
        // A failed move of the table is shown to the user instead of escaping the signal handler.
        try {
            m_table->SetRecNo(m_model->RowOfIndex(current));
        } catch (const EDatabaseError& e) {
            ShowApplicationError(e.Message());
        }
        m_syncing = false;
    });
    // Shows the table's current row at once instead of waiting for its next change.
    FromTable(table->RecNo());
}

void TTreeGrid::keyPressEvent(QKeyEvent* event)
{
    // Enter on an entry opens it, as a double-click does, where the tree opens entries;
    // elsewhere it goes on to the dialog (its default button).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the keypad carries KeypadModifier, so it is masked out; Ctrl+Enter or Shift+Enter
    // still go to the view. With no listener on rowDoubleClicked, Enter is never swallowed here.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && currentIndex().isValid() &&
        isSignalConnected(QMetaMethod::fromSignal(&TTreeGrid::rowDoubleClicked))) {
        emit rowDoubleClicked();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TTreeGrid::SetRowHeight(int px)
{
    m_rowHeight = px;
    // Lays the rows out again, since the delegate's size hint changed while no data did.
    doItemsLayout();
}

// With no current record (RecNo below zero) the entry counts as having no children.
bool TTreeGrid::CurrentHasChildren() const { return m_table && m_table->RecNo() >= 0 && !m_table->TreeChildRows(m_table->RecNo()).isEmpty(); }

void TTreeGrid::SelectDataRow(int dataRow)
{
    if (m_table)
        m_table->SetRecNo(dataRow);
}

void TTreeGrid::FromTable(int dataRow)
{
    // Does nothing while the table's controls are disabled, so walks over the table do not drag
    // the view along, and nothing while a change started in the view is under way.
    if (m_syncing || !m_model || !m_table || m_table->ControlsDisabled())
        return;
    const QModelIndex idx = m_model->IndexOfRow(dataRow);
    // A row the model has no index for leaves the view where it was.
    if (!idx.isValid())
        return;
    m_syncing = true;
    setCurrentIndex(idx);
    scrollTo(idx);
    m_syncing = false;
}
