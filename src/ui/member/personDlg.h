#pragma once
// The person editor: one project team member with the catalog item it belongs to,
// personal data, member type (the group leader rule), the credit code of its
// organisation and five scans stored at once under the member's id. The row is
// written by "确定" with bound statements.

#include "ui/common/InputSnapshot.h"

#include <QDialog>
#include <QVector>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDatabaseOpt;
class TMemTable;
class TPropertyGrid;
class TScanField;

class TfrmPersonDlg : public QDialog {
    Q_OBJECT
public:
    // Edits a member of the data module handed in.
    explicit TfrmPersonDlg(TDatabaseOpt& db, QWidget* parent = nullptr);
    ~TfrmPersonDlg() override;

    // Loads a member (id) or prepares a new one (empty id); the caption starts with the catalog name.
    void init(const QString& catalogName, const QString& memberId);
    QString MemberId() const { return FstrRyid.isEmpty() ? FstrRyidNew : FstrRyid; }

    void edtRylxChange();
    void DBVertGridEh_ssmlRows0CloseDropDownForm();
    bool DataCheck();
    void btnOkClick();
    void btnCloseClick() { reject(); }
    TScanField* Scan(const QString& ftype) const;

    std::unique_ptr<TMemTable> FmlDataClient;
    bool FBisAddFinshed = false;
    QString FstrRyid;
    QString FstrRyidNew;

    TPropertyGrid* DBVertGridEh_ssml;
    QLineEdit* cmbSSml;
    QLineEdit *edtXm, *edtSfzh, *edtLxfs, *edtZc, *edtNl, *edtZy, *edtTyshxydm;
    QComboBox *edtRylx, *edtXl;
    QVector<TScanField*> Scans;
    QLabel *lblSfzh, *lblLxfs;
    QPushButton *btnOk, *btnClose;

public:
    void done(int result) override;

private:
    void FormClose();
    TDatabaseOpt& m_db;
    bool FClosed = false;
    TInputSnapshot FInputs; // as loaded: closing asks about typed changes
};
