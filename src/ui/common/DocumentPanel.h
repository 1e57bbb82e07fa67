#pragma once
// The document checklist of a record editor: the document types the record must or
// may carry, each with its attached file, and buttons to add (or replace), remove
// and view a file, plus free "其他文档" rows. Every change goes to the database and
// the attachment store at once; the list is rebuilt from the database afterwards.
//
// A new record keeps its documents under the editor's placeholder id until it is
// saved (MoveToRecord) or left unsaved (DiscardNewDocuments).
//
// Configured with storeOnSave, nothing goes to the store at once: a chosen file
// waits in its row (its full path as the name) until the record's save calls
// StorePending; closing the editor first stores nothing.

#include "db/DocumentChecklist.h"

#include <QGroupBox>
#include <functional>

class QToolButton;
class TDatabaseOpt;
class TDataGrid;
class TMemTable;
class TQuery;

struct TDocumentPanelSetup {
    using Checklist = EChecklist;
    QString caption;
    QString placeholderId; // constant of punctuation characters no generated id can equal
    Checklist checklist = Checklist::Stage;
    bool orderByWdsx = false;
    // The name that viewed copies carry (the editor's catalog entry, unit name, ...).
    std::function<QString()> viewName;
    // A row of its own after the checklist, shown while SetExtraRow(true): the
    // process stage's change document ("9009", "变更内容").
    QString extraType, extraLabel;
    // How the types of free documents start (new ones too), and a type that is
    // never a free one (empty: none).
    QString newTypePrefix = QStringLiteral("ZZ");
    QString freeExcept;
    bool storeOnSave = false;
    // Only the file name and the action cells are shown.
    bool namesOnly = false;
    // A free row was added (the unit editor enables its Save button).
    std::function<void()> rowAdded;
    // The record editors say beside the list that documents are stored at once,
    // whatever their OK or close does.
    bool storedAtOnceNote = false;
};

class TDocumentPanel : public QGroupBox {
    Q_OBJECT
public:
    // Columns of the list grid.
    enum Column { ColXmxh, ColWdlx, ColFname, ColFext, ColAdd, ColDel, ColView };
    static const QString kStoredAtOnceNote;

    // The documents are read from and stored in the data module handed in.
    TDocumentPanel(TDatabaseOpt& db, const TDocumentPanelSetup& setup, QWidget* parent = nullptr);
    ~TDocumentPanel() override;

    // Opens the panel on a record: a new one works under the placeholder id.
    void SetRecord(const QString& recordId, bool isNew);
    bool IsNewRecord() const { return !sNewId.isEmpty(); }
    // The id documents are attached to now.
    QString Owner() const { return IsNewRecord() ? sNewId : FRecordId; }

    void RefreshFileData(const QString& ownerId);
    // Shows (or drops) the extra row at the next rebuild.
    void SetExtraRow(bool shown) { FExtraRow = shown; }
    bool ExtraRow() const { return FExtraRow; }
    void SetEditData(TMemTable& list, const QString& ownerId);
    void DBGridEh1CellClick(int column);
    void spdBtnFileAddClick();
    void spdBtnFileDelClick();

    // Saving a new record: its documents move from the placeholder to the record.
    void MoveToRecord(const QString& recordId);
    // Leaving a new record unsaved: the documents under the placeholder go.
    void DiscardNewDocuments();
    // Stores every chosen file waiting in the list under the owner, each in place of
    // the owner's earlier document of its type. A file that cannot be stored is
    // named in a message and keeps waiting; false then.
    bool StorePending(const QString& owner);

    TMemTable* FFileDataClient;
    TDataGrid* DBGridEh1;
    QToolButton* spdBtnFileAdd;
    QToolButton* spdBtnFileDel;
    QString sNewId;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitColumns();
    void AddFile();
    void RemoveFile(const QString& question);
    void ViewFile();
    // storeOnSave: a chosen file waits in its row; the "删除" cell and the remove button.
    void ChooseForLater();
    void DropRow();
    void RemoveKeepingRow();
    bool RowIsStored() const;
    QString Field(const QString& name) const;

    TDatabaseOpt& m_db;
    TDocumentPanelSetup FSetup;
    QString FRecordId;
    bool FExtraRow = false;
    int FTypeWidth = 200;
    std::unique_ptr<TQuery> UniQuery_xmfile;
    // Per list row: the stored document its thumbnail is made from.
    struct TThumbSource {
        QString fileId, path, fext;
    };
    QVector<TThumbSource> FThumbs;
    void FindThumbnails();
};
