#pragma once
// Cell painting and editing of a DataGrid: button cells (ellipsis, minus,
// picture), drop-down lists for lookup columns, an edit button that opens the
// column's drop-down form, and multi-line memo text.

#include "reports/GridColumn.h"

#include <QStyledItemDelegate>
#include <functional>

// The icon name a button cell shows (open a file, remove it, view it).
QString CellButtonIcon(TCellButton button);

class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TGridDelegate(const QVector<TGridColumn>* columns, QObject* parent = nullptr);
    // Called when the edit button of a drop-down column is pressed.
    std::function<void(int column)> OnEditButton;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The text a cell shows: an amount summed in the footer in the footer's format.
    QString ShownText(const QModelIndex& index) const;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    const QVector<TGridColumn>* m_columns;
};
