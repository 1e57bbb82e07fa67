#pragma once
// Maintenance and verification: the data problem report, reconciliation of the
// store folder with the document rows, orphan clean-up, compaction, catalog
// hierarchy codes and the repair of de-watermarked copies.

#include "SqlRunner.h"

class TSharedSets;

class TMaintenance {
public:
    TMaintenance(SqliteDb& db, TSqlRunner& sql, TSharedSets& sets) : m_db(db), m_sql(sql), m_sets(sets) {}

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

private:
    void NumberSubtree(const QString& id, const QString& code);

    SqliteDb& m_db;
    TSqlRunner& m_sql;
    TSharedSets& m_sets;
};
