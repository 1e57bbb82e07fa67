#pragma once
// The dictionaries: code → name lists that the editors' pickers and the grids'
// look-up columns share, and the filling of a picker from a dictionary query.

#include "DictList.h"
#include "Query.h"

#include <QVector>

class TLookups {
public:
    explicit TLookups(SqliteDb* db);

    // Opened in two groups around the shared tables (see TDatabaseOpt::OpenDataSet).
    QVector<TQuery*> FirstGroup();
    QVector<TQuery*> LaterGroup();
    // Closes what a refresh opens again; the later group keeps its rows.
    void CloseFirstGroup();

    // Fills a picker from "select … as dm, … as mc"; throws EDatabaseError.
    void FillDictData(const QString& strSql, TDictList& objList);
    static void SetDictDm(TDictList& cxCbb, const QString& strDm);

    TQuery Qry_catalog, Qry_fgbm, Qry_zy, Qry_jb, Qry_xz, Qry_lb, Qry_dwjb, Qry_dwlb, Qry_dwls, Qry_gydw, Qry_yjly, Qry_Xtzd, Qry_lsddw, Qry_dw;
    TQuery UniQuery_rylx, UniQuery_xl, qryDw_dwxz, qryYyzz_zslx, qryBmzz_zsmc, qryBmzz_Zzdj, qryZltx_zsmc;

private:
    SqliteDb* m_db;
};
