#pragma once
// Message boxes of every window go through here. In tests the boxes are scripted:
// answers are queued ahead, every box shown is recorded, and a question that
// nobody answered ahead fails the test through the unexpected-box handler.

#include <QList>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

class TMessageBox {
public:
    enum class Icon { Information, Warning, Question, Error };
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    struct Record {
        QString title;
        QString text;
        Icon icon;
        Buttons buttons;
        Button defaultButton;
    };

    static Button Show(QWidget* parent, Icon icon, const QString& title, const QString& text, Buttons buttons = QMessageBox::Ok,
                       Button defaultButton = QMessageBox::Ok);
    // The box Show puts on the screen.
    static std::unique_ptr<QMessageBox> Build(QWidget* parent, Icon icon, const QString& title, const QString& text, Buttons buttons,
                                              Button defaultButton);
    static void Information(QWidget* parent, const QString& title, const QString& text);
    static void Warning(QWidget* parent, const QString& title, const QString& text);
    static void Error(QWidget* parent, const QString& title, const QString& text);
    // Yes/No question; true for Yes. Questions that may lose work default to No.
    static bool Question(QWidget* parent, const QString& title, const QString& text, bool defaultYes = false);
    // A check that failed: says why ("提示"), puts the focus on the input named, and
    // gives false for the check to return.
    static bool Refuse(QWidget* parent, const QString& text, QWidget* focus);
    // "是否保存修改？" before an editor with changed fields closes: Yes saves, No drops
    // the changes, Cancel goes back to the editor.
    static Button AskToSaveChanges(QWidget* parent);
    // A warning that offers only "另存为…" (the Save button) or Cancel, Cancel the
    // default; true for "另存为…".
    static bool OfferSaveAs(QWidget* parent, const QString& title, const QString& text);
    // Yes/No offer under the information icon ("…是否立即查看？"); true for Yes, No the default.
    static bool Offer(QWidget* parent, const QString& title, const QString& text);

    // Test support.
    static void SetScripted(bool scripted);
    static bool Scripted();
    static void QueueAnswer(Button answer);
    static const QList<Record>& Shown();
    static void Reset(); // forget answers and records; every test's clean-up calls it
    static int PendingAnswers();
    static std::function<void(const QString&)> UnexpectedBox;
};
