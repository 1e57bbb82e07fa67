#pragma once
// Maintenance and verification: the data problem report, reconciliation of the
// store folder with the document rows, orphan clean-up, compaction, catalog
// hierarchy codes and the repair of de-watermarked copies.

#include "SqlRunner.h"

#include <QHash>
#include <future>
#include <vector>

class TSharedSets;

// A file found in a walk of a folder: its folder (shared by every file of the
// folder, ending in '/') and its name.
struct TFoundFile {
    QString dir, name;
    QString Path() const { return dir + name; }
};
// Files by name without extension.
using TFilesByName = QHash<QString, TFoundFile>;
// A file of the store with the hash of its name without extension, the key the
// document rows are matched on.
struct TStoreFile {
    size_t hash = 0;
    qsizetype keyLength = 0;
    TFoundFile file;
    QStringView Key() const { return QStringView(file.name).first(keyLength); }
};
// The store's files in the order of their hashes; no two share a name without
// extension.
using TStoreFiles = std::vector<TStoreFile>;

// For tests: the hash the store check matches files and document ids on (null:
// the usual one), so that a test can make different names share one.
void SetStoreKeyHashForTesting(size_t (*hash)(QStringView key));

// What a data check found: errors stop a package, warnings (identifiers that
// fail their check) are for the clerk to look at.
struct TVerifyCounts {
    int errors = 0;
    int warnings = 0;
};

class TMaintenance {
public:
    TMaintenance(SqliteDb& db, TSqlRunner& sql, TSharedSets& sets) : m_db(db), m_sql(sql), m_sets(sets) {}

    // The data check: the report of its findings (errors first, then the warning
    // lines), empty when there are none; counts, when given, receives how many of each.
    QString VerifyDB(TVerifyCounts* counts = nullptr);
    // The identifier check alone, for the stages whose records carry identifiers
    // but no completeness rules: the report of its warnings, empty when none.
    QString VerifyIdentifiers(TVerifyCounts* counts = nullptr);
    // The data problem report "数据问题<stamp>.txt" in the export folder (UTF-8, CR LF
    // line ends); empty when there is nothing to report.
    QString WriteProblemReport(const QStringList& findings);
    // Removes store files no row names and rows whose file is gone; returns the
    // findings for the report (a receive still being finished).
    QStringList CheckFiles();
    void FindDupFtypeFiles(QStringList& aList);
    void CleanAloneData();
    void CompressDB(const QString& aDBName);
    void AddXmmlccdm();
    void UpdateXmmlccdm();
    // Puts each de-watermarked copy in place of its store file. A copy that is itself
    // a stored document replaces only a document of the same record and type; the
    // others are left with the original and returned as "path：reason".
    QStringList RepaireDEC_files(const QString& aPath);

private:
    // Starts walking the store folder on another thread (its files in the order
    // of their hashes); throws when the folder is missing.
    std::future<TStoreFiles> WalkStore();
    // With freeing, what the check held is freed on a thread that freeing then
    // waits for.
    QStringList CheckFiles(std::future<TStoreFiles>& walk, std::future<void>* freeing = nullptr);
    // dupTable: a table of (ID, ftype) groups with more than one document, when
    // the caller found them already.
    void FindDupFtypeFiles(QStringList& aList, const QString& dupTable);
    // Why a "DEC_" copy may not replace the file at target; empty when it may.
    QString DecCopyRefusal(const QString& copyId, const QString& originalId, const QString& ext, const QString& target);

    SqliteDb& m_db;
    TSqlRunner& m_sql;
    TSharedSets& m_sets;
};
