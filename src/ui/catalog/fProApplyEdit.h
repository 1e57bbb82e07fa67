#pragma once
// The catalog editor: one entry of sysgl_zjps_mljbxx through a query of its own,
// the topics of its research field, its number and year given on saving, and its
// documents. It checks nothing: the workspace's check does before any export.

#include "ui/common/RecordEditor.h"

#include <memory>

class TDatabaseOpt;
class TDocumentPanel;
class TMemTable;
class TPropertyGrid;

class TFrmProApplyEdit : public TRecordEditor {
    Q_OBJECT
public:
    // The placeholder owner of a new entry's documents.
    static const QString kPlaceholderId;

    // Edits an entry of the data module handed in.
    explicit TFrmProApplyEdit(TDatabaseOpt& db, QWidget* parent = nullptr);
    ~TFrmProApplyEdit() override;

    // Loads the entry of an id, or starts a new one (empty id).
    void init(const QString& id);
    // The next sequence number: the largest numeric xh + 1, "1" for none.
    QString GetNextXh();
    // The topics of the entry's current research field.
    void RefreshTopics();

    TPropertyGrid* DBVertGridEh_proj;
    TDocumentPanel* Documents;
    std::unique_ptr<TMemTable> UniQuery_xmml;
    QString strOldGuid;
    bool FbIsNew = false;
    QString sNewId;

protected:
    bool Save() override;
    void CancelRecord() override;
    const TMemTable* EditedTable() const override { return UniQuery_xmml.get(); }
    // Every way of closing: what a new entry left under the placeholder goes.
    void FormClose() override;

private:
    TDatabaseOpt& m_db;
};
