/*
 * Builds a dialog with two hidden-echo line edits for a passphrase and its repetition, and OK and
 * Cancel buttons. OK goes through OKBtnClick, which accepts only when both texts match; Cancel
 * rejects at once. Callers read Passphrase() after an accepted result.
 */
#include "PassphraseDialog.h"

#include "MessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPassphraseDialog::TPassphraseDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PassphraseDialog"));
    setWindowTitle(QStringLiteral("收件密钥的口令"));
    auto* note = new QLabel(QStringLiteral("可以为收件密钥设置口令（可不填）。设置后，每次接收加密的上报数据都要输入这个口令；\n"
                                           "口令忘记后，收件密钥无法再使用，发给本单位的上报数据将无法解密。"),
                            this);
    note->setWordWrap(true);
    edPassphrase = new QLineEdit(this);
    edPassphrase->setObjectName(QStringLiteral("edPassphrase"));
    edAgain = new QLineEdit(this);
    edAgain->setObjectName(QStringLiteral("edPassphraseAgain"));
    for (QLineEdit* e : {edPassphrase, edAgain})
        e->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    OKBtn->setDefault(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("口令："), edPassphrase);
    form->addRow(QStringLiteral("再输入一次："), edAgain);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The button box's own accepted signal is not connected, so the accept role alone never closes
    // the dialog; OKBtnClick decides.
    connect(OKBtn, &QPushButton::clicked, this, &TPassphraseDialog::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Only the first field is returned; after an accepted result it equals the second.
QString TPassphraseDialog::Passphrase() const { return edPassphrase->text(); }

void TPassphraseDialog::OKBtnClick()
{
    // An exact text comparison: two empty fields pass and give an empty passphrase.
    if (edPassphrase->text() != edAgain->text()) {
        TMessageBox::Refuse(this, QStringLiteral("两次输入的口令不一致，请重新输入。"), edAgain);
        return;
    }
    // Reached only when both fields match.
    accept();
}
