#include "Modal.h"

#include <QList>

namespace {
QList<TModal::Script>& Scripts()
{
    static QList<TModal::Script> s;
    return s;
}
} // namespace

int TModal::Exec(QDialog& dialog)
{
    if (Scripts().isEmpty())
        return dialog.exec();
    const Script script = Scripts().takeFirst();
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    script(dialog);
    if (dialog.isVisible())
        dialog.reject();
    if (dialog.isVisible()) // a check kept it open: leave it as a user would, unsaved
        dialog.QDialog::hide();
    return dialog.result();
}

void TModal::Queue(Script script) { Scripts().append(std::move(script)); }
int TModal::Pending() { return int(Scripts().size()); }
void TModal::Reset() { Scripts().clear(); }
