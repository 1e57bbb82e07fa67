/*
 * Keeps the dictionary queries on one connection. The constructor only binds each query and sets
 * its SQL, and callers open the queries group by group. FillDictData loads code and name pairs
 * into a picker, and SetDictDm selects the picker item with a given code.
 */
#include "Lookups.h"

TLookups::TLookups(SqliteDb* db) : m_db(db)
{
    // A table of query and SQL pairs lets a single loop bind them all.
    const struct {
        TQuery* query;
        const char* sql;
    } lists[] = {
        {&Qry_catalog, "select * from tbm_kymu order by dm"}, {&Qry_fgbm, "select * from tbm_fgbm order by dm"},
        {&Qry_zy, "select * from tbm_zy order by dm"},        {&Qry_jb, "select * from tbm_xmjb order by dm"},
        {&Qry_xz, "select * from tbm_xmxz order by dm"},      {&Qry_lb, "select * from tbm_xmlb order by dm"},
        {&Qry_dwjb, "select * from tbm_dwjb order by dm"},    {&Qry_dwlb, "select * from tbm_dwlb order by dm"},
        {&Qry_dwls, "select * from tbm_dwls order by dm"},    {&Qry_gydw, "select * from tbm_dwgy order by dm"},
        {&Qry_yjly, "select * from tbm_yjly order by id"},    {&Qry_Xtzd, "select * from tbm_xtzd where 1=1 order by id"},
        {&Qry_lsddw, "select * from tbm_lsddw order by dm"},  {&Qry_dw, "select DWID, DWMC from tjl_dw order by DWMC"},
        {&UniQuery_rylx, "select * from sbdwxx_rylx"},        {&UniQuery_xl, "select * from sbdwxx_xl"},
        {&qryDw_dwxz, "select * from sbdwxx_dwxz"},           {&qryYyzz_zslx, "select * from Sbdwxx_zslx"},
        {&qryBmzz_zsmc, "select * from Sbdwxx_bmzs"},         {&qryBmzz_Zzdj, "select * from Sbdwxx_zzdj"},
        {&qryZltx_zsmc, "select * from Sbdwxx_zlzs"},
    };
    for (const auto& l : lists) {
        l.query->SetConnection(db);
        l.query->SetSQL(QString::fromUtf8(l.sql));
    }
}

QVector<TQuery*> TLookups::FirstGroup()
{
    return {&Qry_catalog, &Qry_fgbm, &Qry_zy, &Qry_jb, &Qry_xz, &Qry_lb, &Qry_dwjb, &Qry_dwlb, &Qry_dwls, &Qry_gydw, &Qry_yjly, &Qry_Xtzd};
}

QVector<TQuery*> TLookups::LaterGroup() { return {&qryDw_dwxz, &qryYyzz_zslx, &qryBmzz_zsmc, &qryBmzz_Zzdj, &qryZltx_zsmc, &Qry_lsddw}; }

void TLookups::CloseFirstGroup()
{
    // UniQuery_xl and UniQuery_rylx sit in neither group but are closed with the first group. The
    // later group stays open.
    for (TQuery* q : FirstGroup())
        q->Close();
    UniQuery_xl.Close();
    UniQuery_rylx.Close();
}

void TLookups::FillDictData(const QString& strSql, TDictList& objList)
{
    // The list is cleared before the query opens, so a query that throws leaves it empty rather
    // than holding old items.
    objList.Clear();
    TQuery q(m_db, strSql);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        objList.Add(q.FieldByName(QStringLiteral("mc")).AsString(), q.FieldByName(QStringLiteral("dm")).AsString());
}

void TLookups::SetDictDm(TDictList& cxCbb, const QString& strDm)
{
    // The index stays -1 when no item matches. Items without a code never match, not even for an
    // empty strDm. The first item with the code wins.
    cxCbb.ItemIndex = -1;
    for (int i = 0; i < cxCbb.Items.size(); ++i) {
        const TDictItem& item = cxCbb.Items.at(i);
        if (item.hasCode && item.code == strDm) {
            cxCbb.ItemIndex = i;
            return;
        }
    }
}
