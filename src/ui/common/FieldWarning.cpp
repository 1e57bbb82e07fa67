/*
 * Puts a warning text under a line edit. The edit and a hidden label are wrapped in one column
 * widget, which takes the edit's place in its parent's layout. Leaving the edit, or any input it
 * follows, runs the check again and updates the label. The save path gathers every warning below a
 * root whose edit can still be changed into one question; on No it shows each warning and focuses
 * the first edit that warns. Each warning is a child of its edit, so Of can find it and it is
 * destroyed with the edit.
 */
#include "FieldWarning.h"

#include "MessageBox.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
const QString kMaybeMistyped = QStringLiteral("，可能有输入错误");
} // namespace

TFieldWarning::TFieldWarning(QLineEdit* edit, Check check) : QObject(edit), m_edit(edit), m_check(std::move(check))
{
    QWidget* parent = edit->parentWidget();
    // This is read before the edit is moved into the box. An edit hidden on purpose keeps its box
    // hidden, while an edit that is only not yet shown does not.
    const bool hidden = edit->isHidden() && edit->testAttribute(Qt::WA_WState_ExplicitShowHide);
    m_box = new QWidget(parent);
    if (parent && parent->layout())
        delete parent->layout()->replaceWidget(edit, m_box); // searches the nested layouts too
    auto* column = new QVBoxLayout(m_box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    // Adding the edit to the column reparents it into the box, next to its label.
    column->addWidget(edit);
    m_label = new QLabel(m_box);
    m_label->setObjectName(edit->objectName() + QStringLiteral("Warning"));
    m_label->setStyleSheet(QStringLiteral("QLabel { color: #b35900; }"));
    m_label->setWordWrap(true);
    m_label->hide();
    column->addWidget(m_label);
    m_box->setVisible(!hidden);
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::editingFinished, this, &TFieldWarning::Show);
}

TFieldWarning* TFieldWarning::Attach(QLineEdit* edit, Check check) { return new TFieldWarning(edit, std::move(check)); }

TFieldWarning* TFieldWarning::AttachIdentifier(QLineEdit* edit, TIdentifierKind kind)
{
    return Attach(edit, [edit, kind] {
        const QString value = edit->text();
        // The check runs only on a non-empty value, so a blank input never warns here.
        return value.isEmpty() ? QString() : TIdentifierCheck::Finding(kind, TIdentifierCheck::Check(kind, value));
    });
}

// The constructor makes the warning a child of its edit, so a direct-child search finds it.
TFieldWarning* TFieldWarning::Of(const QLineEdit* edit) { return edit->findChild<TFieldWarning*>(QString(), Qt::FindDirectChildrenOnly); }

void TFieldWarning::Follow(QLineEdit* other) { connect(other, &QLineEdit::editingFinished, this, &TFieldWarning::Show); }

QString TFieldWarning::Text() const { return m_check(); }

void TFieldWarning::Show()
{
    const QString text = Text();
    // The suffix is added only to a non-empty text, so a value that is now fine clears and hides
    // the label.
    m_label->setText(text.isEmpty() ? QString() : text + kMaybeMistyped);
    m_label->setVisible(!text.isEmpty());
}

bool TFieldWarning::Applies(QWidget* root) const { return m_edit->isEnabled() && !m_edit->isReadOnly() && m_edit->isVisibleTo(root); }

QString TFieldWarning::Question(QWidget* root)
{
    QStringList warnings;
    // The search is recursive, so inputs in nested panels count too. Warnings on disabled,
    // read-only or hidden inputs are left out.
    for (const TFieldWarning* w : root->findChildren<TFieldWarning*>())
        if (w->Applies(root))
            if (const QString text = w->Text(); !text.isEmpty())
                warnings << text;
    return warnings.isEmpty() ? QString() : warnings.join(QStringLiteral("；")) + kMaybeMistyped + QStringLiteral("。仍要保存吗？");
}

bool TFieldWarning::Confirm(QWidget* root)
{
    const QString question = Question(root);
    if (question.isEmpty() || TMessageBox::Question(root, QStringLiteral("提示"), question))
        return true;
    QLineEdit* first = nullptr;
    // After No, every applicable label is refreshed, so none still shows a warning that its
    // current value no longer gives.
    for (TFieldWarning* w : root->findChildren<TFieldWarning*>()) {
        if (!w->Applies(root))
            continue;
        w->Show();
        if (!first && !w->Text().isEmpty())
            first = w->m_edit;
    }
    if (first)
        first->setFocus();
    return false;
}

bool TFieldWarning::eventFilter(QObject* watched, QEvent* event)
{
    // The label's place shows and hides with its input (a property row shown only in one mode).
    if (watched == m_edit && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        m_box->setVisible(event->type() == QEvent::ShowToParent);
    return QObject::eventFilter(watched, event);
}
