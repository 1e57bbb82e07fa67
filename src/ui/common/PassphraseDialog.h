#pragma once
// The optional passphrase that protects the office's receiving key: typed twice,
// hidden; both empty means no passphrase. OK refuses two different entries.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TPassphraseDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPassphraseDialog(QWidget* parent = nullptr);
    QString Passphrase() const;

    QLineEdit* edPassphrase;
    QLineEdit* edAgain;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void OKBtnClick();
};
