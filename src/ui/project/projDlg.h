#pragma once
// The project editor: one row of the shared project table, its documents, the
// catalog-derived fields, the main unit link and the checks of a save.

#include "ui/common/RecordEditor.h"

class TDatabaseOpt;
class TDocumentPanel;
class TPropertyGrid;

class TDlg_Proj : public TRecordEditor {
    Q_OBJECT
public:
    // The placeholder owner of a new project's documents.
    static const QString kPlaceholderId;

    // Edits the current row of the data module's project table.
    explicit TDlg_Proj(TDatabaseOpt& db, QWidget* parent = nullptr);

    void SetFieldCaption();
    bool IsModifed() const;
    void DBVertGridEh_projRows1CloseDropDownForm();

    TPropertyGrid* DBVertGridEh_proj;
    TDocumentPanel* Documents;
    QString sNewId;
    QString strOldXmid;

protected:
    bool Save() override;
    void CancelRecord() override;
    void FormShow() override;
    void FormClose() override;

private:
    TDatabaseOpt& m_db;
};
