#include "Modal.h"

#include <QApplication>
#include <QList>
#include <QPointer>

namespace {
QList<TModal::Script>& Scripts()
{
    static QList<TModal::Script> s;
    return s;
}
} // namespace

namespace {
// Focus goes back to where it was before the window (the grid row), not to the
// first field of the window underneath.
struct TFocusReturn {
    QPointer<QWidget> focus = QApplication::focusWidget();
    ~TFocusReturn()
    {
        if (focus && focus->isVisible()) {
            focus->window()->activateWindow();
            focus->setFocus(Qt::OtherFocusReason);
        }
    }
};
} // namespace

int TModal::Exec(QDialog& dialog)
{
    const TFocusReturn back;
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
