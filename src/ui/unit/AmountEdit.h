#pragma once
// The input of an amount: digits, one decimal point with at most two decimals and a
// leading minus sign; every other typed character is refused as it is typed.

#include <QLineEdit>

class TAmountEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TAmountEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
