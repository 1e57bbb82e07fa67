#pragma once
// Unit picker: the units by name; accepting links the project it was opened for to
// the chosen unit (one main unit per project) and gives back ZYCDDW := its name.

#include "ui/common/DropDownForm.h"

class QTableWidget;

class TDDFCddw : public TDropDownForm {
    Q_OBJECT
public:
    explicit TDDFCddw(QWidget* parent = nullptr);
    QTableWidget* List() const { return m_list; }
    QString FcurXMID;
    // The unit under the cursor.
    QString CurrentDwid() const;
    void SelectDwid(const QString& dwid);

protected:
    void InitForm(const QVariantMap& params) override;
    QVariantMap ReturnParams() const override;
    void OnAccept() override;

private:
    void Fill();
    QTableWidget* m_list;
};
