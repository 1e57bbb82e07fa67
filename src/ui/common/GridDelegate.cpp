/*
 * Paints and edits grid cells from the column descriptions the delegate points at. It does not own
 * them and reads them on every call; a column outside them gets the default behaviour. Button
 * columns paint as a push button and get no editor. Summed amount columns show in their footer's
 * format. Drop-down form columns edit in a read-only line edit whose trailing action calls
 * OnEditButton with the column. Lookup columns edit in a combo box of codes shown by name.
 */
#include "GridDelegate.h"

#include "Actions.h"
#include "FormatFloat.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionButton>

QString CellButtonIcon(TCellButton button)
{
    // These are theme icon names looked up through TIcons; None gives an empty name.
    switch (button) {
    case TCellButton::Ellipsis:
        return QStringLiteral("document-open");
    case TCellButton::Minus:
        return QStringLiteral("list-remove");
    case TCellButton::Picture:
        return QStringLiteral("document-print-preview");
    case TCellButton::None:
        break;
    }
    return {};
}

TGridDelegate::TGridDelegate(const QVector<TGridColumn>* columns, QObject* parent) : QStyledItemDelegate(parent), m_columns(columns) {}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int c = index.column();
    if (c < 0 || c >= m_columns->size() || m_columns->at(c).button == TCellButton::None) {
        QStyleOptionViewItem opt(option);
        if (c >= 0 && c < m_columns->size()) {
            const TGridColumn& col = m_columns->at(c);
            // An amount summed in the footer shows like its total (two decimals).
            if (col.footer == TFooterKind::Sum && !col.footerFormat.isEmpty()) {
                // The item is drawn here rather than by the base paint, so that the formatted text
                // set below is the text that gets drawn.
                initStyleOption(&opt, index);
                opt.displayAlignment = col.alignment;
                opt.text = ShownText(index);
                const QWidget* w = option.widget;
                (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
                return;
            }
            opt.displayAlignment = col.alignment;
            if (col.memo)
                opt.features |= QStyleOptionViewItem::WrapText;
        }
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    // A flat push button drawn in the cell; a click on it raises the grid's cell click.
    QStyledItemDelegate::paint(painter, option, QModelIndex());
    QStyleOptionButton b;
    b.rect = option.rect.adjusted(3, 3, -3, -3);
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    b.icon = TIcons::Get(CellButtonIcon(m_columns->at(c).button));
    b.iconSize = QSize(16, 16);
    // The button is drawn without a widget, so its look comes from the application style rather
    // than the view's.
    QApplication::style()->drawControl(QStyle::CE_PushButton, &b, painter);
}

QString TGridDelegate::ShownText(const QModelIndex& index) const
{
    const int c = index.column();
    const QString text = index.data(Qt::DisplayRole).toString();
    if (c < 0 || c >= m_columns->size())
        return text;
    const TGridColumn& col = m_columns->at(c);
    const QVariant value = index.data(Qt::EditRole);
    bool number = false;
    const double v = value.toDouble(&number);
    // A null value keeps its shown text instead of showing 0 in the footer's format, and so does
    // text that is not a number.
    if (col.footer == TFooterKind::Sum && !col.footerFormat.isEmpty() && number && !value.isNull())
        return FormatFloat(col.footerFormat, v);
    return text;
}

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int c = index.column();
    if (c < 0 || c >= m_columns->size())
        return QStyledItemDelegate::createEditor(parent, option, index);
    const TGridColumn& col = m_columns->at(c);
    // Returning no editor keeps button and read-only cells from entering edit mode.
    if (col.button != TCellButton::None || col.readOnly)
        return nullptr;
    if (!col.dropDownForm.isEmpty()) {
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(true);
        QAction* open = edit->addAction(TIcons::Get(QStringLiteral("go-down")), QLineEdit::TrailingPosition);
        open->setObjectName(QStringLiteral("editButton"));
        // Only the column is captured; the handler finds the row from the grid's current cell.
        connect(open, &QAction::triggered, this, [this, c] {
            if (OnEditButton)
                OnEditButton(c);
        });
        return edit;
    }
    if (col.hasLookup) {
        auto* box = new QComboBox(parent);
        box->setEditable(!col.listValuesOnly);
        box->setMaxVisibleItems(col.dropDownRows);
        // The empty first item stands for no value, and a stored code that is not in the list also
        // selects it.
        box->addItem(QString(), QString());
        for (const QString& code : col.lookupCodes)
            box->addItem(col.lookup.value(code), code);
        return box;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const int i = box->findData(index.data(Qt::EditRole).toString());
        // findData gives -1 for an unknown code, so the box falls back to the blank item.
        box->setCurrentIndex(std::max(0, i));
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && edit->isReadOnly()) {
        edit->setText(index.data(Qt::DisplayRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        QString code = box->currentData().toString();
        // In an editable box, text that differs from the selected item's name is stored as typed,
        // not as a code.
        if (box->isEditable() && box->currentText() != box->itemText(box->currentIndex()))
            code = box->currentText(); // free text in a column that allows it
        // An empty code is stored as null rather than as an empty string.
        model->setData(index, code.isEmpty() ? QVariant() : QVariant(code), Qt::EditRole);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && edit->isReadOnly())
        return; // the drop-down form writes its own values
    QStyledItemDelegate::setModelData(editor, model, index);
}
