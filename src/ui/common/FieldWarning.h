#pragma once
// Warnings beside an editor's inputs: a value the clerk may keep but should look
// at again (a resident ID number or credit code whose check fails, an age that
// does not fit the ID number's birth date). As the clerk leaves the input the
// warning shows under it; the editor's save, once its own checks have passed,
// asks one question about every warning left ("统一社会信用代码校验位不符，可能有
// 输入错误。仍要保存吗？", No the default). Empty inputs warn of nothing: they are
// the editor's own checks' business.

#include "app/IdentifierCheck.h"

#include <QObject>
#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

class TFieldWarning : public QObject {
    Q_OBJECT
public:
    // The warning about the input's value ("身份证号校验位不符"), empty when none.
    using Check = std::function<QString()>;

    // Checks the input as the clerk leaves it. Call once the input is in its
    // layout: the input with its warning label under it (object name: the
    // input's + "Warning") take its place; the label hides and shows with it.
    static TFieldWarning* Attach(QLineEdit* edit, Check check);
    // An input of a resident ID number or a unified social credit code.
    static TFieldWarning* AttachIdentifier(QLineEdit* edit, TIdentifierKind kind);
    static TFieldWarning* Of(const QLineEdit* edit);

    // Checks again when the clerk leaves another input (the age follows the ID number).
    void Follow(QLineEdit* other);
    // The warning about the input's value now, empty when none.
    QString Text() const;
    QLabel* Label() const { return m_label; }
    // The label says what Text() says.
    void Show();

    // The save's question about the inputs below root the clerk can change whose
    // values warn; empty when none does.
    static QString Question(QWidget* root);
    // True when nothing warns or the clerk keeps the values (Yes); No shows each
    // warning and puts the focus on the first input that warns.
    static bool Confirm(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFieldWarning(QLineEdit* edit, Check check);
    bool Applies(QWidget* root) const;

    QLineEdit* m_edit;
    Check m_check;
    QWidget* m_box = nullptr;
    QLabel* m_label = nullptr;
};
