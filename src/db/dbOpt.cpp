#include "dbOpt.h"

#include "ReceiveJournal.h"

#include "app/uSysEnv.h"

#include <QCoreApplication>
#include <QUuid>

TDatabaseOpt* DatabaseOpt = nullptr;

const QString TDatabaseOpt::ProjsBaseSQL = QStringLiteral("SELECT * FROM tjl_xm");

TDatabaseOpt::TDatabaseOpt()
{
    SqliteDb* db = &UniConn;
    for (TMemTable* t : {&MemTblEh_projs, &MemTblEh_jwdw, &MemTblEh_catalog, &MemTblEh_ML, &MemTblEh_dwls})
        t->SetConnection(db);
    for (TQuery* q : LookupQueries())
        q->SetConnection(db);
    for (TQuery* q : {&Qry_dw, &UniQuery_xmml, &UniQuery_tmp, &qryFieldValue})
        q->SetConnection(db);

    MemTblEh_projs.SetSQL(ProjsBaseSQL + QStringLiteral(" Order by SSML, ZYCDDW"));
    MemTblEh_projs.SetUpdateTable(QStringLiteral("tjl_xm"), QStringLiteral("XMID"));
    MemTblEh_projs.SetRequired(QStringLiteral("XMID"));
    MemTblEh_projs.AddCalcField(QStringLiteral("JFAP_ZGSCalc"), TFieldClass::Decimal);
    MemTblEh_projs.OnNewRecord = [this](TMemTable& t) { MemTblEh_projsNewRecord(t); };
    MemTblEh_projs.OnCalcFields = [this](TMemTable& t) { MemTblEh_projsCalcFields(t); };
    MemTblEh_projs.BeforePost = [this](TMemTable& t) { MemTblEh_projsBeforePost(t); };

    MemTblEh_jwdw.SetSQL(QStringLiteral("select * from tjl_dw \norder by dwmc"));
    MemTblEh_jwdw.SetUpdateTable(QStringLiteral("tjl_dw"), QStringLiteral("DWID"));
    MemTblEh_jwdw.OnNewRecord = [this](TMemTable& t) { MemTblEh_jwdwNewRecord(t); };

    MemTblEh_catalog.SetSQL(QStringLiteral("select id as dm,mlmc as mc,id as lsdm,pid as lsdm_parent from sysgl_zjps_mljbxx order by id"));
    MemTblEh_catalog.SetTree(QStringLiteral("lsdm"), QStringLiteral("lsdm_parent"));
    MemTblEh_catalog.OnDataChange = [this](TMemTable&) { UniDS_catalogDataChange(); };

    MemTblEh_ML.SetSQL(QStringLiteral("SELECT id ,mlmc,pid FROM sysgl_zjps_mljbxx Order by id"));
    MemTblEh_ML.SetTree(QStringLiteral("id"), QStringLiteral("pid"));
    MemTblEh_ML.OnDataChange = [this](TMemTable&) { UniDS_catalogDataChange(); };

    MemTblEh_dwls.SetSQL(QStringLiteral("select * from tbm_dwls order by lsdm"));
    MemTblEh_dwls.SetTree(QStringLiteral("lsdm"), QStringLiteral("lsdm_parent"));

    Qry_catalog.SetSQL(QStringLiteral("select * from tbm_kymu order by dm"));
    Qry_fgbm.SetSQL(QStringLiteral("select * from tbm_fgbm order by dm"));
    Qry_zy.SetSQL(QStringLiteral("select * from tbm_zy order by dm"));
    Qry_jb.SetSQL(QStringLiteral("select * from tbm_xmjb order by dm"));
    Qry_xz.SetSQL(QStringLiteral("select * from tbm_xmxz order by dm"));
    Qry_lb.SetSQL(QStringLiteral("select * from tbm_xmlb order by dm"));
    Qry_dwjb.SetSQL(QStringLiteral("select * from tbm_dwjb order by dm"));
    Qry_dwlb.SetSQL(QStringLiteral("select * from tbm_dwlb order by dm"));
    Qry_dwls.SetSQL(QStringLiteral("select * from tbm_dwls order by dm"));
    Qry_gydw.SetSQL(QStringLiteral("select * from tbm_dwgy order by dm"));
    Qry_yjly.SetSQL(QStringLiteral("select * from tbm_yjly order by id"));
    Qry_Xtzd.SetSQL(QStringLiteral("select * from tbm_xtzd where 1=1 order by id"));
    Qry_lsddw.SetSQL(QStringLiteral("select * from tbm_lsddw order by dm"));
    Qry_dw.SetSQL(QStringLiteral("select DWID, DWMC from tjl_dw order by DWMC"));
    UniQuery_rylx.SetSQL(QStringLiteral("select * from sbdwxx_rylx"));
    UniQuery_xl.SetSQL(QStringLiteral("select * from sbdwxx_xl"));
    qryDw_dwxz.SetSQL(QStringLiteral("select * from sbdwxx_dwxz"));
    qryYyzz_zslx.SetSQL(QStringLiteral("select * from Sbdwxx_zslx"));
    qryBmzz_zsmc.SetSQL(QStringLiteral("select * from Sbdwxx_bmzs"));
    qryBmzz_Zzdj.SetSQL(QStringLiteral("select * from Sbdwxx_zzdj"));
    qryZltx_zsmc.SetSQL(QStringLiteral("select * from Sbdwxx_zlzs"));

    DatabaseOpt = this;
}

TDatabaseOpt::~TDatabaseOpt()
{
    if (DatabaseOpt == this)
        DatabaseOpt = nullptr;
}

QVector<TQuery*> TDatabaseOpt::LookupQueries()
{
    return {&Qry_catalog,   &Qry_fgbm,   &Qry_zy,       &Qry_jb,       &Qry_xz,       &Qry_lb,      &Qry_dwjb,
            &Qry_dwlb,      &Qry_dwls,   &Qry_gydw,     &Qry_yjly,     &Qry_Xtzd,     &Qry_lsddw,   &UniQuery_xl,
            &UniQuery_rylx, &qryDw_dwxz, &qryYyzz_zslx, &qryBmzz_zsmc, &qryBmzz_Zzdj, &qryZltx_zsmc};
}

void TDatabaseOpt::DataModuleCreate()
{
    openDB();
    GetSysInfo();
    g_dtFormat.isSet = true;
    g_dtFormat.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    g_dtFormat.DateSeparator = QLatin1Char('-');
}

void TDatabaseOpt::openDB()
{
    UniConn.Open(GetDBFullName());
    // A receive that a kill or power loss interrupted is finished or undone first.
    TReceiveJournal::Recover(UniConn, GetAttachRootPath(), GetAppPath() + QStringLiteral("db"));
    RemoveStaleTempFiles();
    OpenDataSet();
}

void TDatabaseOpt::GetSysInfo()
{
    try {
        UniQuery_tmp.Close();
        UniQuery_tmp.SetSQL(QStringLiteral("select a.gznd,a.psjd,b.dictvalue as jdmc,b.dictkey from "
                                           "sysgl_gcgl_jdcjgl a left join tbm_psjd b on a.psjd=b.id"));
        UniQuery_tmp.Open();
        g_Gznd = UniQuery_tmp.FieldByName(QStringLiteral("gznd")).AsString();
        g_jdid = UniQuery_tmp.FieldByName(QStringLiteral("psjd")).AsString();
        g_jdKey = UniQuery_tmp.FieldByName(QStringLiteral("dictkey")).AsString();
        g_jdname = UniQuery_tmp.FieldByName(QStringLiteral("jdmc")).AsString();
    } catch (const EDatabaseError&) {
        // An unreadable stage leaves the fields empty: the process report workspace opens.
    }
}

void TDatabaseOpt::OpenDataSet()
{
    // The order matters: a failure leaves every later set closed.
    for (TQuery* q : {&Qry_catalog, &Qry_fgbm, &Qry_zy, &Qry_jb, &Qry_xz, &Qry_lb, &Qry_dwjb, &Qry_dwlb, &Qry_dwls, &Qry_gydw, &Qry_yjly, &Qry_Xtzd})
        q->Open();
    MemTblEh_projs.Open();
    MemTblEh_jwdw.Open();
    MemTblEh_catalog.Open();
    UniQuery_xl.Open();
    UniQuery_rylx.Open();
    MemTblEh_ML.Open();
    for (TQuery* q : {&qryDw_dwxz, &qryYyzz_zslx, &qryBmzz_zsmc, &qryBmzz_Zzdj, &qryZltx_zsmc, &Qry_lsddw})
        q->Open();
}

void TDatabaseOpt::CloseDataSet()
{
    MemTblEh_projs.Close();
    MemTblEh_jwdw.Close();
    MemTblEh_catalog.Close();
    for (TQuery* q : {&Qry_catalog, &Qry_fgbm, &Qry_zy, &Qry_jb, &Qry_xz, &Qry_lb, &Qry_dwjb, &Qry_dwlb, &Qry_dwls, &Qry_gydw, &Qry_yjly, &Qry_Xtzd,
                      &UniQuery_xl, &UniQuery_rylx})
        q->Close();
    // The second catalog tree keeps its rows; only its provider would close.
}

void TDatabaseOpt::RefreshDataSet()
{
    CloseDataSet();
    OpenDataSet();
}

TQuery TDatabaseOpt::RunSQL(const QString& strSQL, const QVariantList& params)
{
    TQuery q(&UniConn);
    q.SetSQL(strSQL, params);
    try {
        q.Open();
    } catch (const EDatabaseError&) {
        q.Close();
    }
    return q;
}

bool TDatabaseOpt::RunSQLNoSel(const QString& aSQL, const QVariantList& params)
{
    try {
        UniConn.Exec(aSQL, params);
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

void TDatabaseOpt::RunSQLs(const QStringList& SQLs)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    if (SQLs.isEmpty())
        return;
    Transaction tr(UniConn); // rolls back when a statement fails
    UniConn.ExecScript(SQLs.join(QLatin1Char('\n')));
    tr.Commit();
}

QString TDatabaseOpt::GetFieldValue(const QString& TableName, const QString& strCondtion, const QString& strField, const QVariantList& params)
{
    QString sql = QStringLiteral("select ") + strField + QStringLiteral(" as value from ") + TableName;
    if (!strCondtion.isEmpty())
        sql += QStringLiteral(" where ") + strCondtion;
    qryFieldValue.Close();
    qryFieldValue.SetSQL(sql, params);
    qryFieldValue.Open();
    return qryFieldValue.FieldByName(QStringLiteral("value")).AsString();
}

QString TDatabaseOpt::GenGUID()
{
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        return {};
    return id.toString(QUuid::WithoutBraces).toUpper();
}

void TDatabaseOpt::FillDictData(const QString& strSql, TDictList& objList)
{
    objList.Clear();
    UniQuery_tmp.Close();
    UniQuery_tmp.SetSQL(strSql);
    UniQuery_tmp.Open();
    for (UniQuery_tmp.First(); !UniQuery_tmp.Eof(); UniQuery_tmp.Next())
        objList.Add(UniQuery_tmp.FieldByName(QStringLiteral("mc")).AsString(), UniQuery_tmp.FieldByName(QStringLiteral("dm")).AsString());
}

void TDatabaseOpt::SetDictDm(TDictList& cxCbb, const QString& strDm)
{
    cxCbb.ItemIndex = -1;
    for (int i = 0; i < cxCbb.Items.size(); ++i) {
        const TDictItem& item = cxCbb.Items.at(i);
        if (item.hasCode && item.code == strDm) {
            cxCbb.ItemIndex = i;
            return;
        }
    }
}

bool TDatabaseOpt::hasUnit()
{
    TQuery q = RunSQL(QStringLiteral("Select count(*) from tjl_dw"));
    const bool result = q.Active() && q.Fields(0).AsInteger() > 0;
    q.Close();
    return result;
}

QString TDatabaseOpt::GetDwidBy(const QString& xmid)
{
    TQuery q = RunSQL(QStringLiteral("select dwid from tjl_xmMapping where xmid = ? "), {xmid});
    QString result;
    if (q.Active() && !q.IsEmpty())
        result = q.FieldByName(QStringLiteral("DWID")).AsString();
    q.Close();
    return result;
}

void TDatabaseOpt::FilterProjsBySQL(const QString& WhereStr, const QVariantList& params)
{
    const QString sql = WhereStr.isEmpty() ? ProjsBaseSQL + QStringLiteral(" Order by SSML, ZYCDDW")
                                           : ProjsBaseSQL + QStringLiteral(" Where %1 Order by SSML, ZYCDDW").arg(WhereStr);
    MemTblEh_projs.Close();
    MemTblEh_projs.SetSQL(sql, params);
    MemTblEh_projs.Open();
}

void TDatabaseOpt::MemTblEh_projsNewRecord(TMemTable& DataSet) { DataSet.SetFieldValue(QStringLiteral("XMID"), GenGUID()); }

void TDatabaseOpt::MemTblEh_projsCalcFields(TMemTable& DataSet)
{
    double sum = 0;
    for (int i = 1; i <= 5; ++i)
        sum += DataSet.FieldByName(QStringLiteral("JFAP_%1ND").arg(i)).AsFloat(); // NULL counts as 0
    DataSet.SetFieldValue(QStringLiteral("JFAP_ZGSCalc"), sum);
}

void TDatabaseOpt::MemTblEh_projsBeforePost(TMemTable& DataSet)
{
    DataSet.SetFieldValue(QStringLiteral("JFAP_ZGS"), DataSet.FieldByName(QStringLiteral("JFAP_ZGSCalc")).Value());
}

void TDatabaseOpt::MemTblEh_jwdwNewRecord(TMemTable& DataSet) { DataSet.SetFieldValue(QStringLiteral("DWID"), GenGUID()); }

void TDatabaseOpt::UniDS_catalogDataChange()
{
    UniQuery_xmml.Close();
    if (!MemTblEh_catalog.Active())
        return;
    const QString dm = MemTblEh_catalog.FieldByName(QStringLiteral("dm")).AsString();
    UniQuery_xmml.SetSQL(QStringLiteral("select *,ly.yjlymc,xt.xtzd as xtzdmc,zy.mc as zymc,bm.mc as bmmc,xz.mc as xzmc,lb.mc as "
                                        "xmlbmc from sysgl_zjps_mljbxx a  left join tbm_yjly ly on a.yjly=ly.id  left join tbm_Xtzd "
                                        "xt on a.Xtzd=xt.id  left join tbm_zy zy on a.mlzy=zy.dm  left join tbm_dwls bm on "
                                        "a.sbbm=bm.dm  left join tbm_xmlb lb on a.xmlb=lb.dm  left join tbm_xmxz xz on a.xmxz=xz.dm "
                                        "where a.id=? "),
                         {dm});
    UniQuery_xmml.Open();
}
