#pragma once
// The document checklist of a record editor: the document types the record must or
// may carry, each with its attached file, and buttons to add (or replace), remove
// and view a file, plus free "其他文档" rows. Every change goes to the database and
// the attachment store at once; the list is rebuilt from the database afterwards.
//
// A new record keeps its documents under the editor's placeholder id until it is
// saved (MoveToRecord) or left unsaved (DiscardNewDocuments).

#include <QGroupBox>
#include <functional>

class QToolButton;
class TDataGrid;
class TMemTable;
class TQuery;

struct TDocumentPanelSetup {
    enum class Checklist {
        Stage,     // the stage's document list without unit types
        UnitTypes, // every unit document type
    };
    QString caption;
    QString placeholderId; // constant of punctuation characters no generated id can equal
    Checklist checklist = Checklist::Stage;
    bool orderByWdsx = false;
    // The name that viewed copies carry (the editor's catalog entry, unit name, ...).
    std::function<QString()> viewName;
    // A row of its own after the checklist, shown while SetExtraRow(true): the
    // process stage's change document ("9009", "变更内容").
    QString extraType, extraLabel;
};

class TDocumentPanel : public QGroupBox {
    Q_OBJECT
public:
    // Columns of the list grid.
    enum Column { ColXmxh, ColWdlx, ColFname, ColFext, ColAdd, ColDel, ColView };

    TDocumentPanel(const TDocumentPanelSetup& setup, QWidget* parent = nullptr);
    ~TDocumentPanel() override;

    // Opens the panel on a record: a new one works under the placeholder id.
    void SetRecord(const QString& recordId, bool isNew);
    bool IsNewRecord() const { return !sNewId.isEmpty(); }
    // The id documents are attached to now.
    QString Owner() const { return IsNewRecord() ? sNewId : m_recordId; }

    void RefreshFileData(const QString& ownerId);
    // Shows (or drops) the extra row at the next rebuild.
    void SetExtraRow(bool shown) { m_extraRow = shown; }
    bool ExtraRow() const { return m_extraRow; }
    void SetEditData(TMemTable& list, const QString& ownerId);
    void DBGridEh1CellClick(int column);
    void spdBtnFileAddClick();
    void spdBtnFileDelClick();

    // Saving a new record: its documents move from the placeholder to the record.
    void MoveToRecord(const QString& recordId);
    // Leaving a new record unsaved: the documents under the placeholder go.
    void DiscardNewDocuments();

    TMemTable* FFileDataClient;
    TDataGrid* DBGridEh1;
    QToolButton* spdBtnFileAdd;
    QToolButton* spdBtnFileDel;
    QString sNewId;

private:
    void AddFile();
    void RemoveFile(const QString& question);
    void ViewFile();
    QString Field(const QString& name) const;

    TDocumentPanelSetup m_setup;
    QString m_recordId;
    bool m_extraRow = false;
    std::unique_ptr<TQuery> UniQuery_xmfile;
};
