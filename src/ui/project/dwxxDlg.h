#pragma once
// The undertaking-unit editor: one row of the shared unit table. In open-project
// mode the unit needs its unified social credit code and carries its documents;
// otherwise it is described by its financial code and classification.

#include "ui/common/RecordEditor.h"

class QGroupBox;
class TDatabaseOpt;
class TDocumentPanel;
class TPropertyGrid;

class TDlg_jwdwxx : public TRecordEditor {
    Q_OBJECT
public:
    static const QString kPlaceholderId;

    // Edits the current row of the data module's unit table.
    explicit TDlg_jwdwxx(TDatabaseOpt& db, QWidget* parent = nullptr);

    TPropertyGrid* DBVertGridEh_dwxx;
    QGroupBox* DocumentGroup;
    TDocumentPanel* Documents;
    bool bIsOpenProj = false;
    QString sNewId;
    QString strOldDwid;

protected:
    bool Save() override;
    void CancelRecord() override;
    void FormShow() override;
    void FormClose() override;

private:
    TDatabaseOpt& m_db;
    QString m_movedTo;
};
