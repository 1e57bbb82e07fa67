#pragma once
// The in-memory tables that several windows show at once (projects, units, the
// catalog trees, unit affiliations) with their record events, and the detail of
// the current catalog entry.

#include "MemTable.h"
#include "Query.h"

class TSharedSets {
public:
    explicit TSharedSets(SqliteDb* db);
    TSharedSets(const TSharedSets&) = delete;
    TSharedSets& operator=(const TSharedSets&) = delete;

    // Shows only the projects that match a where clause (empty: all of them).
    void FilterProjsBySQL(const QString& WhereStr, const QVariantList& params = {});
    // Reopens the project table when it is open, so it takes up a new column.
    void ReopenProjs();

    void MemTblEh_projsNewRecord(TMemTable& DataSet);
    void MemTblEh_projsCalcFields(TMemTable& DataSet);
    void MemTblEh_projsBeforePost(TMemTable& DataSet);
    void MemTblEh_jwdwNewRecord(TMemTable& DataSet);
    void UniDS_catalogDataChange();

    TMemTable MemTblEh_projs;
    TMemTable MemTblEh_jwdw;
    TMemTable MemTblEh_catalog;
    TMemTable MemTblEh_ML;
    TMemTable MemTblEh_dwls; // opened by the unit editor for the affiliation picker
    // Detail of the current catalog entry.
    TQuery UniQuery_xmml;

    static const QString ProjsBaseSQL;
};
