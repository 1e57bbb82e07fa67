/*
 * Records the texts of the watched inputs at Take, and Changed compares them with the texts as
 * they are now.
 */
#include "InputSnapshot.h"

#include <QComboBox>
#include <QLineEdit>

void TInputSnapshot::Watch(const QList<QWidget*>& inputs)
{
    for (QWidget* w : inputs)
        m_inputs << w;
    Take();
}

void TInputSnapshot::Take() { m_taken = Texts(); }

QStringList TInputSnapshot::Texts() const
{
    QStringList texts;
    // An input that has been destroyed, or is neither a line edit nor a combo box, counts as an
    // empty text. This keeps each position aligned with the snapshot.
    for (const QPointer<QWidget>& w : m_inputs) {
        if (auto* edit = qobject_cast<QLineEdit*>(w.data()))
            texts << edit->text();
        else if (auto* box = qobject_cast<QComboBox*>(w.data()))
            texts << box->currentText();
        else
            texts << QString();
    }
    return texts;
}
