#pragma once
// Affiliation picker: the affiliation tree; gives back dwls := the entry's code.

#include "ui/common/DropDownForm.h"

class TTreeGrid;

class TDDFdwls : public TDropDownForm {
    Q_OBJECT
public:
    explicit TDDFdwls(QWidget* parent = nullptr);
    TTreeGrid* Tree() const { return m_tree; }

protected:
    void InitForm(const QVariantMap& params) override;
    QVariantMap ReturnParams() const override;

private:
    TTreeGrid* m_tree;
};
