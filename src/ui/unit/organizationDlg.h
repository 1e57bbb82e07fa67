#pragma once
// The organisation editor: one declaring unit's basic record with its required
// questionnaire scan ("SBDW") and optional other documents on the left, its four
// kinds of certificate records on the right. The unit's row, its documents and its
// certificate records are written to the database by the editor itself, each with
// its own Save; statements bind their values.

#include "ui/common/InputSnapshot.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TCertificateTab;
class TDatabaseOpt;
class TDocumentPanel;
class TScanField;

class TfrmOrganizationDlg : public QDialog {
    Q_OBJECT
public:
    // Edits a unit of the data module handed in.
    explicit TfrmOrganizationDlg(TDatabaseOpt& db, QWidget* parent = nullptr);
    ~TfrmOrganizationDlg() override;

    // Loads a unit (id) or prepares a new one (empty id).
    void init(const QString& unitId);
    // The unit's working key: the new id for a new unit.
    QString UnitId() const { return FbIsNew ? FstrDwIdNew : FstrDwId; }
    QString GetGuid() const;

    bool DataCheck();
    void btnSaveClick();
    void btnDownloadClick();
    void chkOtherFileClick();
    void btnCloseClick() { reject(); }
    TCertificateTab* Tab(const QString& key) const;

    bool FbIsNew = false;
    bool FbIsExistsId = false;
    QString FstrDwId;
    QString FstrDwIdNew;

    QLineEdit *edtDwxh, *edtDwmc, *edtDwbc, *edtTyshxydm, *edtFddbr, *edtDwdz, *edtKhyh, *edtZhmc, *edtZh, *edtLxr, *edtLxdh;
    QComboBox* cmbDwxz;
    TScanField* edtDwfile;
    QPushButton* btnDownload;
    QCheckBox* chkOtherFile;
    TDocumentPanel* pnlOtherFile;
    QPushButton *btnSave, *btnClose;
    QTabWidget* PageControl1;
    QVector<TCertificateTab*> Tabs;

    void done(int result) override;

private:
    TDatabaseOpt& m_db;
    void LoadUnit();
    void SetEditData();
    void FormClose();
    bool FClosed = false;
    TInputSnapshot FInputs; // as loaded or last saved: closing asks about typed changes
};
