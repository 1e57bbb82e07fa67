#pragma once
// Submission packages: a zip archive holding the attachment files of the chosen
// records and "expData.db", a pruned copy of the sender's database. TBizExport
// writes them for the five kinds of records; TBizImport opens one (or a bare
// database with a "files" folder beside it) and merges it into the live database.

#include "app/KelvaraError.h"
#include "ZipArchive.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class TDatabaseOpt;

// Failures of package handling, with a message for the user.
class EPackageError : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

class TBizDB {
public:
    TBizDB();
    virtual ~TBizDB();
    TBizDB(const TBizDB&) = delete;
    TBizDB& operator=(const TBizDB&) = delete;

    virtual void Compress() {}
    QString GetDBFile() const;
    QString DBFile() const { return GetDBFile(); }
    // Attaches a private copy of a database file as "cling"; returns the copy's path
    // (empty on failure, with nothing attached).
    QString AttachDBFile(const QString& aDBFile);
    void UnAttachDB();
    // The live table's column names, comma separated, in table order.
    QString GetBizFieldsName(const QString& aTbl_Name) const;
    QString AttachedAlias() const { return FAttDB; }

protected:
    TDatabaseOpt& Db() const;
    QString FAttDB;
    QString FCopyFile; // the private copy attached now
};

class TBizExport : public TBizDB {
public:
    void Compress() override;
    // Identifier lists hold quoted ids ("'id'"), as made by QuotedStr. The package
    // holds exactly the records of expProjs; the list of the others is not needed
    // to prune the copy (rows not shown to the user are in neither list).
    void exportData(const QString& aFileName, const QStringList& expProjs, const QStringList& delProjs);
    void exportMlxmData(const QString& aFileName, const QStringList& expProjs, const QStringList& delProjs);
    void exportTgxmData(const QString& aFileName, const QStringList& expProjs, const QStringList& delProjs);
    void exportSbdwData(const QString& aFileName, const QStringList& expProjs, const QStringList& delProjs);
    void exportXmcyData(const QString& aFileName, const QStringList& expProjs, const QStringList& delProjs);

    void DelDicTbm();
    void DelDwDicSbdwxx();

    // Writes the package of a kind: a copy pruned to exactly the chosen records and
    // the rows they name, and the store files of its document rows.
    void Export(const QString& dataType, const QString& aFileName, const QStringList& expProjs);

private:
    void DropTablesLike(const QString& pattern);
};

class TBizImport : public TBizDB {
public:
    TBizImport();
    ~TBizImport() override;

    // Loads an input; false with LastError() set when it cannot be used. Nothing
    // of the live database changes.
    bool LoadZipFile(const QString& aZipFile, const QString& aDataType);
    bool LoadDBFile(const QString& aDBFile, const QString& aDataType);
    QString LastError() const { return m_lastError; }
    bool Loaded() const { return !FAttDB.isEmpty(); }
    void GetBizTables(const QString& aDataType);
    const QStringList& bizTables() const { return FBizTables; }
    QString DataType() const { return m_dataType; }

    // The incoming list of the data type, its id column and its two shown columns.
    struct ListSpec {
        QString sql, idField, field1, title1, field2, title2;
    };
    static ListSpec ListOf(const QString& aDataType);

    // Removes the unticked records from the incoming copy.
    void DeleteUnselected(const QStringList& unselected);
    // Removes the local copies of the ticked records (with their documents) and
    // merges the incoming tables and documents, all or nothing. Returns the number
    // of documents the package named but did not carry. Throws EPackageError.
    int Receive(const QStringList& selected);
    // The merge on its own (for a copy already cleaned), all or nothing.
    int mergeAllData();

    // Cleaning operations of the five kinds, inside Receive's transaction: local
    // rows go now, their store files only once the transaction has committed.
    void CleanDuplicatedData(const QStringList& selected);
    void CleanDuplicatedDataToML(const QStringList& selected);
    void CleanDuplicatedDataToTGXM(const QStringList& selected);
    void CleanDuplicatedDataToMLCY(const QStringList& selected);
    void CleanDuplicatedDataToSBDW(const QStringList& selected);

private:
    bool Fail(const QString& message);
    void CheckIncoming();
    void CleanByType(const QStringList& selected);
    void CleanSimple(const QString& table, const QStringList& selected);
    void DeleteOwnerDocuments(const QString& ownerId);
    void PruneIncomingFiles(const QString& ownerSet);
    int StageAttachments(const QString& stagingDir, QStringList& placed);
    void MergeTables();

    QStringList FBizTables;
    TZipReader FZip;
    QString FAttDBFile;
    bool FzipFlag = true;
    QString m_dataType;
    QString m_lastError;
    std::unique_ptr<QTemporaryDir> m_unpacked;
    QStringList m_deferredDeletes; // store files of replaced local documents
};
