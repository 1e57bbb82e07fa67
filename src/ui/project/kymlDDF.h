#pragma once
// Catalog picker: the shared catalog tree; only a leaf entry can be accepted.
// Gives back SSML := the entry's code.

#include "ui/common/DropDownForm.h"

class TSharedSets;
class TTreeGrid;

class TDDFKyml : public TDropDownForm {
    Q_OBJECT
public:
    // Picks from the shared sets handed in.
    explicit TDDFKyml(TSharedSets& sets, QWidget* parent = nullptr);
    TTreeGrid* Tree() const { return m_tree; }

protected:
    void InitForm(const QVariantMap& params) override;
    QVariantMap ReturnParams() const override;
    bool CanAccept() const override;

private:
    TSharedSets& m_sets;
    TTreeGrid* m_tree;
};
