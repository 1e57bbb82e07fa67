#pragma once
// The data module: owns the one database connection, the shared tables that several
// windows show at once, the dictionary queries, the scratch executors, the id
// generator and the stage fields of the review cycle.
//
// Error styles, which callers rely on: RunSQL fails silently with a closed result,
// RunSQLNoSel and GenGUID silently with false / empty text; RunSQLs, GetFieldValue,
// FillDictData and opening or closing the shared sets throw EDatabaseError.

#include "DictList.h"
#include "MemTable.h"
#include "Query.h"
#include "RecordKinds.h"
#include "SqliteDb.h"

#include <QStringList>

// Date conversion settings the windows pass when turning text into dates.
struct TFormatSettings {
    bool isSet = false;
    QString ShortDateFormat;
    QChar DateSeparator;
};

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
    void GetSysInfo();

    void OpenDataSet();
    void CloseDataSet();
    void RefreshDataSet();

    // A result of its own for each call, so a nested call cannot overwrite a walk
    // in progress. Closed on failure.
    TQuery RunSQL(const QString& strSQL, const QVariantList& params = {});
    bool RunSQLNoSel(const QString& aSQL, const QVariantList& params = {});
    // Runs every statement in one transaction; on error nothing is committed and
    // the error is thrown.
    void RunSQLs(const QStringList& SQLs);
    // First value of "select strField as value from TableName [where strCondtion]".
    QString GetFieldValue(const QString& TableName, const QString& strCondtion, const QString& strField, const QVariantList& params = {});
    QString GenGUID();
    void FillDictData(const QString& strSql, TDictList& objList);
    static void SetDictDm(TDictList& cxCbb, const QString& strDm);
    bool hasUnit();
    QString GetDwidBy(const QString& xmid);
    void FilterProjsBySQL(const QString& WhereStr, const QVariantList& params = {});

    // Attachment store. Owner ids are the ids written into tjl_filesMapping.ID.
    QString AttachFile(const QString& aID, const QString& aFilename, const QString& aFtype);
    QString ExportFils(const QString& xm_or_dw, const QString& ftype, const QString& aFilename);
    bool hasFile(const QString& xm_or_dw, const QString& ftype);
    static qint64 GetFileSize(const QString& Filename);
    void DeleteProjFilesBy(const QString& xmid);
    void DeleteProjFilesBy(const QString& xmid, const QString& ftype);
    void DeleteUnitFilesBy(const QString& dwid) { DeleteProjFilesBy(dwid); }
    void DeleteUnitFilesBy(const QString& dwid, const QString& ftype) { DeleteProjFilesBy(dwid, ftype); }
    // Deletes records of a kind with their own rows, certificates and documents in
    // one transaction; the store files go only after the commit. Throws
    // EDatabaseError, and then nothing has changed.
    void DeleteRecords(const TRecordKind& kind, const QStringList& ids);
    // Stores a file as the owner's document of a type and only then removes the
    // type's earlier documents, so a failed store keeps them. New file id, or empty.
    QString ReplaceProjFile(const QString& aID, const QString& aFilename, const QString& aFtype);
    // Package file lists: lines "XX\FileIDfext=store path", each entry name once.
    void GetAllFilesBy(const QStringList& aProjsList, QStringList& aFilesList);
    void GetAllFilesByDw(const QString& aProjsList, QStringList& aFilesList);
    void RelesaeAllFiles();
    static void BlobField2File(const QByteArray& aField, const QString& aFilename);

    // Maintenance and verification.
    QString VerifyDB();
    // The data problem report "数据问题<stamp>.txt" in the export folder (UTF-8, CR LF
    // line ends); empty when there is nothing to report.
    QString WriteProblemReport(const QStringList& findings);
    void CheckFiles();
    void FindDupFtypeFiles(QStringList& aList);
    void CleanAloneData();
    void CompressDB(const QString& aDBName);
    void AddXmmlccdm();
    void UpdateXmmlccdm();
    void RepaireDEC_files(const QString& aPath);

    // Event handlers of the shared tables.
    void MemTblEh_projsNewRecord(TMemTable& DataSet);
    void MemTblEh_projsCalcFields(TMemTable& DataSet);
    void MemTblEh_projsBeforePost(TMemTable& DataSet);
    void MemTblEh_jwdwNewRecord(TMemTable& DataSet);
    void UniDS_catalogDataChange();

    SqliteDb UniConn;

    // Stage of the review cycle, read once at start-up.
    QString g_Gznd;
    QString g_jdid;
    QString g_jdKey;
    QString g_jdname;
    TFormatSettings g_dtFormat;

    // Shared in-memory tables.
    TMemTable MemTblEh_projs;
    TMemTable MemTblEh_jwdw;
    TMemTable MemTblEh_catalog;
    TMemTable MemTblEh_ML;
    TMemTable MemTblEh_dwls; // opened by the unit editor for the affiliation picker

    // Lookup queries (code → name lists).
    TQuery Qry_catalog, Qry_fgbm, Qry_zy, Qry_jb, Qry_xz, Qry_lb, Qry_dwjb, Qry_dwlb, Qry_dwls, Qry_gydw, Qry_yjly, Qry_Xtzd, Qry_lsddw, Qry_dw;
    TQuery UniQuery_rylx, UniQuery_xl, qryDw_dwxz, qryYyzz_zslx, qryBmzz_zsmc, qryBmzz_Zzdj, qryZltx_zsmc;
    // Detail of the current catalog entry.
    TQuery UniQuery_xmml;

    // Scratch executors.
    TQuery UniQuery_tmp;
    TQuery qryFieldValue;

    static const QString ProjsBaseSQL;

private:
    QVector<TQuery*> LookupQueries();
    QString ImportFile(const QString& aFilename);
    QString ExportFile(const QString& AFileID, const QString& aFilename);
    QString GetFileIDBy(const QString& xm_or_dw, const QString& ftype);
    void DeleteFilesByID(const QString& id, const QString& ftype = QString());
    void UnmappingFilesByID(const QString& id, const QString& ftype = QString());
    void DeleteFilesFromDisk(const QString& SQL_For_Tjl_Files, const QVariantList& params);
    void AddFilesOfQuery(const QString& sql, QStringList& aFilesList);
    void NumberSubtree(const QString& id, const QString& code);
    // Runs "prefix (?, ?, …)" over the ids in batches that SQLite accepts.
    bool RunForIds(const QString& prefix, const QStringList& ids);
};

// The process-wide data module, assigned before its creation handler runs.
extern TDatabaseOpt* DatabaseOpt;
