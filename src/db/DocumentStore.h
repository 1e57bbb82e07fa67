#pragma once
// The attachment store as the windows use it: documents as tjl_files rows,
// tjl_filesMapping rows (owner id and document type) and one file per document
// below the store folder. Owner ids are the ids written into tjl_filesMapping.ID.

#include "CertificateKinds.h"
#include "CycleStage.h"
#include "RecordKinds.h"
#include "SqlRunner.h"

// A document of an owner with the label that names it to a person.
struct TLabelledDocument {
    QString ftype, label;
};

class TDocumentStore {
public:
    TDocumentStore(SqliteDb& db, TSqlRunner& sql, const TCycleStage& stage) : m_db(db), m_sql(sql), m_stage(stage) {}

    // Stores a file as the owner's document of a type; the new file id. Throws
    // EStoreError / EDatabaseError, and then nothing of it stays.
    QString AttachFile(const QString& aID, const QString& aFilename, const QString& aFtype);
    // A copy of the owner's document of a type (the wished name with the stored
    // extension), replacing a file of that name; its path. Throws EStoreError when
    // the owner has no such document (ask hasFile first) or it cannot be copied.
    QString ExportFils(const QString& xm_or_dw, const QString& ftype, const QString& aFilename);
    // A copy of the owner's document of a type that never replaces a file: the
    // wished name (its extension replaced as ExportFils does), else the same name
    // numbered "（2）", "（3）"… before the extension. The copy's path; empty when
    // the owner has no such document. Throws EStoreError when it cannot be copied.
    QString ExportFilsAsNew(const QString& xm_or_dw, const QString& ftype, const QString& aFilename);
    // The store file and the stored extension of the owner's document of a type;
    // false when the owner has none (path is empty when its name is not safe).
    // fileId, when asked for, receives the document's FileID.
    bool StoredDocumentOf(const QString& xm_or_dw, const QString& ftype, QString& path, QString& fext, QString* fileId = nullptr);
    bool hasFile(const QString& xm_or_dw, const QString& ftype);
    // The owner has a document of any type.
    bool HasDocuments(const QString& owner);
    // How many documents of a type the owner has; 0 when unreadable.
    int CountDocuments(const QString& owner, const QString& ftype);
    // Every document the stage's checklist asks for is attached to the owner (also
    // when the count cannot be read: nothing is held back then).
    bool StageDocumentsComplete(const QString& owner);
    // The owner's documents, each labelled by its type's name, or by the file's
    // name for a type without one (the free documents).
    QVector<TLabelledDocument> LabelledDocumentsOf(const QString& owner);
    // The owner's stored documents, each labelled by its file name and its place in
    // the owner's list ("<fname>-<n>").
    QVector<TLabelledDocument> NumberedDocumentsOf(const QString& owner);
    // The scans of a unit's certificate records of a kind, in the records' order;
    // each scan is its own owner and type, labelled by the kind's label and its
    // place in the list.
    QVector<TLabelledDocument> CertificateScansOf(const TCertificateKind& kind, const QString& unitId);
    static qint64 GetFileSize(const QString& Filename);
    void DeleteProjFilesBy(const QString& xmid);
    void DeleteProjFilesBy(const QString& xmid, const QString& ftype);
    // Deletes records of a kind with their own rows, certificates and documents in
    // one transaction; the store files go only after the commit. Throws
    // EDatabaseError, and then nothing has changed.
    void DeleteRecords(const TRecordKind& kind, const QStringList& ids);
    // Stores a file as the owner's document of a type and only then removes the
    // type's earlier documents, so a failed store keeps them. The new file id;
    // throws as AttachFile does.
    QString ReplaceProjFile(const QString& aID, const QString& aFilename, const QString& aFtype);
    // Package file lists: lines "XX\FileIDfext=store path", each entry name once.
    void GetAllFilesBy(const QStringList& aProjsList, QStringList& aFilesList);
    void GetAllFilesByDw(const QString& aProjsList, QStringList& aFilesList);
    // Writes every document still held inside the database out to the store.
    void RelesaeAllFiles();
    static void BlobField2File(const QByteArray& aField, const QString& aFilename);

private:
    QString ImportFile(const QString& aFilename);
    QString ExportFile(const QString& AFileID, const QString& aFilename);
    // The store file and extension of a document; false when it has no row.
    bool SourceOf(const QString& AFileID, QString& source, QString& fext);
    QString GetFileIDBy(const QString& xm_or_dw, const QString& ftype);
    // Deletes the document rows of an owner (of one type); the store files they
    // named, for the caller to remove once every row is gone.
    QStringList DeleteFileRowsByID(const QString& id, const QString& ftype = QString());
    void UnmappingFilesByID(const QString& id, const QString& ftype = QString());
    // The store files the document rows of a query name.
    QStringList StoredPaths(const QString& SQL_For_Tjl_Files, const QVariantList& params);
    // Removes store files whose rows are gone.
    static void RemoveStoredFiles(const QStringList& paths);
    void AddFilesOfQuery(const QString& sql, QStringList& aFilesList);

    SqliteDb& m_db;
    TSqlRunner& m_sql;
    const TCycleStage& m_stage;
};
