#pragma once
// The flows every stage workspace shares: busy indication on its record grid, the
// selection, the verification prompt, data verification, releasing the stored
// documents, repairing de-watermarked files, making and receiving a submission
// package, deleting the selected records and exporting the review folder. Each
// workspace passes its grid, its record kind and its own check; every walk goes
// over the rows the user sees, in the order on screen.

#include "db/DocumentStore.h"
#include "db/RecordKinds.h"
#include "db/Snapshots.h"

class TFolderLock;
#include <optional>

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QWidget;
class TDatabaseOpt;
class TDataGrid;
class TDBGridEhToExcel;
class TMemTable;
class TReviewFolder;

// A document of a record copied into its review folder: the type and the label
// that names the copy ("<name>-<label>-<stamp>").
using TReviewDocument = TLabelledDocument;

struct TReviewFolderSpec {
    QString folderPrefix{}; // "评审项目" → export/评审项目-<stamp>/
    QString workbookName{}; // file name of the list inside the folder
    QString nameField{};    // names the numbered record folders
    QString busyText{};
    // Writes the workbook of the selected rows (layout of the stage), titled already.
    std::function<void(TDBGridEhToExcel&)> writeWorkbook{};
    // The documents of one record; empty: every mapped document, labelled by its type.
    std::function<QVector<TReviewDocument>(const QString& key)> documents{};
    // A record without documents gets no folder (its number is still used up).
    bool folderOnlyWithDocuments = false;
    // Further copies of a record after its documents, into its folder (ends with
    // "/"), named with its washed name and the export's stamp.
    std::function<void(TReviewFolder& review, const QString& key, const QString& name, const QString& folder, const QString& stamp)> moreDocuments{};
    // The title of the workbook (the workspace's title line).
    QString title{};
};

struct TWorkspaceSetup {
    QWidget* window = nullptr;
    TDataGrid* grid = nullptr;                // the record grid, over the workspace's own table
    ERecordKind kind = ERecordKind::Projects; // key, package, clean-up
    // The workspace's own check before a package or a review folder: report path or empty.
    std::function<QString()> ownCheck{};
    // A guard of the workspace's own instead (it tells the user why it stops):
    // false stops the package or review folder. No clean-up or report then.
    std::function<bool()> guard{};
    // A package made leaves nothing ticked.
    bool clearSelectionAfterPackage = false;
    // Tells what a silent operation wrote and where (the window's status bar).
    std::function<void(const QString&)> note{};
    // After the import dialog: reopen what the workspace shows.
    std::function<void()> afterReceive{};
    // Texts of "delete selected" (%1: the number of records).
    QString deleteQuestion = QStringLiteral("是否删除选中的 %1 个项目？");
    QString deleteBusy = QStringLiteral("删除选定项目...");
    QString deleteDone = QStringLiteral("已删除 %1 个项目！");
};

class TWorkspaceFlows {
public:
    TWorkspaceFlows(TDatabaseOpt& db, TWorkspaceSetup setup) : m_db(db), m(std::move(setup)) {}

    const TRecordKind& Kind() const { return RecordKindOf(m.kind); }
    TMemTable* Table() const;
    // Keys of the selected rows, in the order on screen.
    QStringList SelectedKeys() const;

    void SelectAll();
    void ClearSelection();
    // Keys of the rows shown, in the order on screen, quoted ("'id'"): the selected
    // ones and the others. Rows hidden by a filter are in neither list.
    void SelectionLists(QStringList& selected, QStringList& others) const;
    // A report at path: asks to open it, refreshes the shared sets, and returns false
    // (the running operation stops). No report: true.
    bool VerificationPrompt(const QString& path);
    // A report of warnings only: offers to open it; nothing stops.
    void WarningsPrompt(const QString& path, int warnings);
    // The orphan clean-up, where the record kind has one.
    void CleanOrphans();
    // Clean-up and own check before a package or review folder; false stops it.
    bool GuardBeforeOutput();
    // A guard of the stages that check their selection themselves: nothing
    // selected says none; problems found by check say header + the problems.
    bool SelectionChecked(const QString& none, const QString& header, const std::function<QString()>& check);
    void VerifyData();
    // "数据校验" of the stages without completeness rules: only identifiers that
    // fail their check are told (a clean check stays silent there).
    void VerifyIdentifiers();
    void ReleaseFiles();
    void RepairDecFiles();
    void MakePackage();
    void ReceivePackage();
    // "撤销上次接收/释放/删除": the database and the store as before the last
    // operation that changed many records at once.
    void UndoLast();
    // Deletes the selected records with their documents, all or nothing.
    void DeleteSelected();
    // The review folder of the selected records: a workbook and one numbered folder
    // of document copies per record, in the order on screen.
    void ExportReviewFolder(const TReviewFolderSpec& spec);

    const TWorkspaceSetup& Setup() const { return m; }
    // Tells the user, without a message box, what was written and where.
    void Note(const QString& text) const;
    // The status of a review folder: done (with %1 the records written and %2 the
    // folder), and a warning naming every folder or copy that was not written.
    void ReportReviewFolder(const TReviewFolder& folder, const QString& done) const;

private:
    // True when this process holds the folder lock; else tells the user why not.
    bool FolderFree(const TFolderLock& lock) const;
    // Runs work that closes the shared sets, and opens them again whatever
    // happened, so the window stays usable. Returns what failed, or empty text.
    QString RunThenReopenSets(const std::function<void()>& work);

    TDatabaseOpt& m_db;
    TWorkspaceSetup m;
};
