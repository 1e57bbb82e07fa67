#include "AmountEdit.h"

#include "db/CertificateKinds.h"

#include <QKeyEvent>

void TAmountEdit::keyPressEvent(QKeyEvent* e)
{
    // Keys without text (arrows, Home, Delete, shortcuts) go through; so does backspace.
    const QString typed = e->text();
    if (typed.size() == 1 && typed.at(0).isPrint() && !AmountKeyAccepted(text(), cursorPosition(), typed.at(0))) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}
