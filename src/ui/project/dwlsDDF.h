#pragma once
// Affiliation picker: the affiliation tree; gives back dwls := the entry's code.

#include "ui/common/DropDownForm.h"

class TSharedSets;
class TTreeGrid;

class TDDFdwls : public TDropDownForm {
    Q_OBJECT
public:
    // Picks from the shared sets handed in.
    explicit TDDFdwls(TSharedSets& sets, QWidget* parent = nullptr);
    TTreeGrid* Tree() const { return m_tree; }

protected:
    void InitForm(const QVariantMap& params) override;
    QVariantMap ReturnParams() const override;

private:
    TSharedSets& m_sets;
    TTreeGrid* m_tree;
};
