#pragma once
// The data module: owns the one database connection and its parts — statements
// (SqlRunner), dictionaries (Lookups), the shared tables (SharedSets), the
// attachment store (DocumentStore), maintenance (Maintenance) and the stage of the
// review cycle (CycleStage) — and keeps the names the windows call. There is no
// process-wide instance: start-up owns the one module and hands it (or the part a
// piece needs) to the workspace window, which hands it on to its dialogs.
//
// Every failure throws EDatabaseError (or EStoreError for the attachment store)
// with a message for the clerk; questions with a yes/no answer are functions of
// their own (hasUnit, hasFile) and never stand for a failure.

#include "CatalogEntries.h"
#include "CycleStage.h"
#include "DocumentChecklist.h"
#include "DocumentStore.h"
#include "Lookups.h"
#include "Maintenance.h"
#include "ProjectChanges.h"
#include "ProjectRecords.h"
#include "RecordRows.h"
#include "SearchIndex.h"
#include "SharedSets.h"
#include "SqlRunner.h"

class TDatabaseOpt {
public:
    TDatabaseOpt();
    ~TDatabaseOpt();
    TDatabaseOpt(const TDatabaseOpt&) = delete;
    TDatabaseOpt& operator=(const TDatabaseOpt&) = delete;

    // Creation handler: connect, open the shared sets, read the stage, set the
    // date format. Errors pass to the caller; what was done before stays done.
    void DataModuleCreate();
    void openDB();
    void GetSysInfo() { m_stage.Read(UniConn); }

    void OpenDataSet();
    void CloseDataSet();
    void RefreshDataSet();

    // Stage of the review cycle, read once at start-up.
    const QString& g_Gznd() const { return m_stage.Gznd(); }
    int WorkYear() const { return m_stage.WorkYear(); }
    QString WorkYearProblem() const { return m_stage.WorkYearProblem(); }
    const QString& g_jdid() const { return m_stage.JdId(); }
    const QString& g_jdKey() const { return m_stage.JdKey(); }
    const QString& g_jdname() const { return m_stage.JdName(); }
    const TFormatSettings& g_dtFormat() const { return m_stage.DateFormat(); }

    TQuery RunSQL(const QString& strSQL, const QVariantList& params = {}) { return m_sql.RunSQL(strSQL, params); }
    void RunSQLNoSel(const QString& aSQL, const QVariantList& params = {}) { m_sql.RunSQLNoSel(aSQL, params); }
    void RunSQLs(const QStringList& SQLs) { m_sql.RunSQLs(SQLs); }
    QString GetFieldValue(const QString& TableName, const QString& strCondtion, const QString& strField, const QVariantList& params = {})
    {
        return m_sql.GetFieldValue(TableName, strCondtion, strField, params);
    }
    static QString GenGUID() { return TSqlRunner::GenGUID(); }
    void FillDictData(const QString& strSql, TDictList& objList) { Lookups.FillDictData(strSql, objList); }
    static void SetDictDm(TDictList& cxCbb, const QString& strDm) { TLookups::SetDictDm(cxCbb, strDm); }
    bool hasUnit();
    // The undertaking unit of a project; empty when it has none.
    QString GetDwidBy(const QString& xmid);
    // Makes the unit the project's main unit; a project has one, so this replaces
    // an earlier link.
    void LinkProjectToUnit(const QString& xmid, const QString& dwid);
    void FilterProjsBySQL(const QString& WhereStr, const QVariantList& params = {}) { Sets.FilterProjsBySQL(WhereStr, params); }

    // Attachment store.
    QString AttachFile(const QString& aID, const QString& aFilename, const QString& aFtype) { return m_store.AttachFile(aID, aFilename, aFtype); }
    QString ExportFils(const QString& xm_or_dw, const QString& ftype, const QString& aFilename)
    {
        return m_store.ExportFils(xm_or_dw, ftype, aFilename);
    }
    bool hasFile(const QString& xm_or_dw, const QString& ftype) { return m_store.hasFile(xm_or_dw, ftype); }
    static qint64 GetFileSize(const QString& Filename) { return TDocumentStore::GetFileSize(Filename); }
    void DeleteProjFilesBy(const QString& xmid) { m_store.DeleteProjFilesBy(xmid); }
    void DeleteProjFilesBy(const QString& xmid, const QString& ftype) { m_store.DeleteProjFilesBy(xmid, ftype); }
    void DeleteUnitFilesBy(const QString& dwid) { m_store.DeleteProjFilesBy(dwid); }
    void DeleteUnitFilesBy(const QString& dwid, const QString& ftype) { m_store.DeleteProjFilesBy(dwid, ftype); }
    void DeleteRecords(const TRecordKind& kind, const QStringList& ids) { m_store.DeleteRecords(kind, ids); }
    QString ReplaceProjFile(const QString& aID, const QString& aFilename, const QString& aFtype)
    {
        return m_store.ReplaceProjFile(aID, aFilename, aFtype);
    }
    TDocumentStore& Store() { return m_store; }
    // The rows of the editors' document lists.
    TDocumentChecklist& Checklist() { return m_checklist; }
    // The catalog entries and their topics.
    TCatalogEntries& Catalog() { return m_catalog; }
    // What the project check asks of projects and units.
    TProjectRecords& Projects() { return m_projects; }
    // The change of a process-stage project.
    TProjectChanges& Changes() { return m_changes; }
    // The editors' record rows by id and the dictionaries' names.
    TRecordRows& Rows() { return m_rows; }
    void GetAllFilesBy(const QStringList& aProjsList, QStringList& aFilesList) { m_store.GetAllFilesBy(aProjsList, aFilesList); }
    void GetAllFilesByDw(const QString& aProjsList, QStringList& aFilesList) { m_store.GetAllFilesByDw(aProjsList, aFilesList); }
    void RelesaeAllFiles() { m_store.RelesaeAllFiles(); }
    static void BlobField2File(const QByteArray& aField, const QString& aFilename) { TDocumentStore::BlobField2File(aField, aFilename); }

    // Maintenance and verification.
    QString VerifyDB(TVerifyCounts* counts = nullptr) { return m_maint.VerifyDB(counts); }
    QString VerifyIdentifiers(TVerifyCounts* counts = nullptr) { return m_maint.VerifyIdentifiers(counts); }
    QString WriteProblemReport(const QStringList& findings) { return m_maint.WriteProblemReport(findings); }
    QStringList CheckFiles() { return m_maint.CheckFiles(); }
    void FindDupFtypeFiles(QStringList& aList) { m_maint.FindDupFtypeFiles(aList); }
    void CleanAloneData() { m_maint.CleanAloneData(); }
    void CompressDB(const QString& aDBName) { m_maint.CompressDB(aDBName); }
    void AddXmmlccdm() { m_maint.AddXmmlccdm(); }
    void UpdateXmmlccdm() { m_maint.UpdateXmmlccdm(); }
    QStringList RepaireDEC_files(const QString& aPath) { return m_maint.RepaireDEC_files(aPath); }

    // "全库查找": the index over every kind of record, kept in step with this
    // connection's writes from the open on.
    TSearchIndex& Search() { return m_search; }

    SqliteDb UniConn;
    TLookups Lookups{&UniConn};
    TSharedSets Sets{&UniConn};

private:
    TSqlRunner m_sql{UniConn};
    TCycleStage m_stage;
    TDocumentStore m_store{UniConn, m_sql, m_stage};
    TDocumentChecklist m_checklist{UniConn};
    TCatalogEntries m_catalog{UniConn};
    TProjectRecords m_projects{UniConn};
    TProjectChanges m_changes{UniConn};
    TRecordRows m_rows{UniConn};
    TMaintenance m_maint{UniConn, m_sql, Sets};
    TSearchIndex m_search{UniConn};
};
