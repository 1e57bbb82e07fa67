/*
 * Routes every box through Show, which either builds and runs a real QMessageBox or, when
 * scripted, records the box and answers it from a queue. The flag, queue and records live in a
 * function-local static Script, so all callers share them. Reset clears the queue and the records
 * but leaves the scripted flag as it is. The convenience methods only choose the icon, buttons and
 * default button.
 */
#include "MessageBox.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <QQueue>

namespace {
struct Script {
    bool scripted = false;
    QQueue<TMessageBox::Button> answers;
    QList<TMessageBox::Record> shown;
};

Script& S()
{
    static Script s;
    return s;
}

QMessageBox::Icon ToQt(TMessageBox::Icon icon)
{
    switch (icon) {
    case TMessageBox::Icon::Information:
        return QMessageBox::Information;
    case TMessageBox::Icon::Warning:
        return QMessageBox::Warning;
    case TMessageBox::Icon::Question:
        return QMessageBox::Question;
    case TMessageBox::Icon::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}
} // namespace

std::function<void(const QString&)> TMessageBox::UnexpectedBox;

TMessageBox::Button TMessageBox::Show(QWidget* parent, Icon icon, const QString& title, const QString& text, Buttons buttons, Button defaultButton)
{
    if (S().scripted) {
        // Queued answers are taken in order by whichever box comes next, notices included. A test
        // must therefore queue one answer for each box shown while the queue is non-empty.
        S().shown.append({title, text, icon, buttons, defaultButton});
        if (!S().answers.isEmpty())
            return S().answers.dequeue();
        // Example: an Ok-only notice with an empty queue returns Ok without reporting. A Yes/No
        // question with an empty queue reports through UnexpectedBox, when it is set, and returns
        // its default.
        if (buttons == QMessageBox::Ok)
            return QMessageBox::Ok; // a notice needs no answer; the record tells what it said
        if (UnexpectedBox)
            UnexpectedBox(QStringLiteral("unexpected message box \"%1\": %2").arg(title, text));
        return defaultButton;
    }
    const std::unique_ptr<QMessageBox> box = Build(parent, icon, title, text, buttons, defaultButton);
    // Focus goes back where it was (the grid row) once the box is gone.
    QPointer<QWidget> focus = QApplication::focusWidget();
    // exec returns the StandardButton that was pressed, which is cast back to Button.
    const Button answer = Button(box->exec());
    if (focus && focus->isVisible()) {
        focus->window()->activateWindow();
        focus->setFocus(Qt::OtherFocusReason);
    }
    return answer;
}

std::unique_ptr<QMessageBox> TMessageBox::Build(QWidget* parent, Icon icon, const QString& title, const QString& text, Buttons buttons,
                                                Button defaultButton)
{
    auto box = std::make_unique<QMessageBox>(ToQt(icon), title, text, buttons, parent);
    box->setDefaultButton(defaultButton);
    // When Cancel is among the buttons, Escape answers Cancel.
    if (buttons.testFlag(QMessageBox::Cancel))
        box->setEscapeButton(QMessageBox::Cancel);
    // The program's Save button saves a copy elsewhere.
    if (buttons.testFlag(QMessageBox::Save))
        box->button(QMessageBox::Save)->setText(QStringLiteral("另存为…"));
    return box;
}

bool TMessageBox::OfferSaveAs(QWidget* parent, const QString& title, const QString& text)
{
    return Show(parent, Icon::Warning, title, text, QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Save;
}

void TMessageBox::Information(QWidget* parent, const QString& title, const QString& text) { Show(parent, Icon::Information, title, text); }

void TMessageBox::Warning(QWidget* parent, const QString& title, const QString& text) { Show(parent, Icon::Warning, title, text); }

void TMessageBox::Error(QWidget* parent, const QString& title, const QString& text) { Show(parent, Icon::Error, title, text); }

bool TMessageBox::Question(QWidget* parent, const QString& title, const QString& text, bool defaultYes)
{
    return Show(parent, Icon::Question, title, text, QMessageBox::Yes | QMessageBox::No, defaultYes ? QMessageBox::Yes : QMessageBox::No) ==
           QMessageBox::Yes;
}

void TMessageBox::SetScripted(bool scripted) { S().scripted = scripted; }
bool TMessageBox::Scripted() { return S().scripted; }
void TMessageBox::QueueAnswer(Button answer) { S().answers.enqueue(answer); }
const QList<TMessageBox::Record>& TMessageBox::Shown() { return S().shown; }
int TMessageBox::PendingAnswers() { return int(S().answers.size()); }

void TMessageBox::Reset()
{
    S().answers.clear();
    S().shown.clear();
}

bool TMessageBox::Refuse(QWidget* parent, const QString& text, QWidget* focus)
{
    Information(parent, QStringLiteral("提示"), text);
    // The focus moves to the named input only after Information returns, because Show has already
    // put the focus back where it was before the box.
    if (focus)
        focus->setFocus();
    return false;
}

TMessageBox::Button TMessageBox::AskToSaveChanges(QWidget* parent)
{
    return Show(parent, Icon::Question, QStringLiteral("提示"), QStringLiteral("是否保存修改？"),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
}

bool TMessageBox::Offer(QWidget* parent, const QString& title, const QString& text)
{
    return Show(parent, Icon::Information, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}
