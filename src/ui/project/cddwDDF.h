#pragma once
// Unit picker: the units by name; accepting links the project it was opened for to
// the chosen unit (one main unit per project) and gives back ZYCDDW := its name.

#include "ui/common/DropDownForm.h"

class QTableWidget;
class TDatabaseOpt;

class TDDFCddw : public TDropDownForm {
    Q_OBJECT
public:
    // Lists and links the units of the data module handed in.
    explicit TDDFCddw(TDatabaseOpt& db, QWidget* parent = nullptr);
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
    TDatabaseOpt& m_db;
    QTableWidget* m_list;
};
