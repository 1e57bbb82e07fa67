/*
 * Builds the shared in-memory tables over one connection and wires their record events. New
 * projects and units get a generated GUID key, and each project's five yearly funding fields are
 * summed into a calculated field that is copied into JFAP_ZGS before a post. A move in either
 * catalog tree reloads the detail query for the current row of MemTblEh_catalog. Filtering
 * rebuilds the project query from ProjsBaseSQL, so a new filter replaces the earlier one rather
 * than adding to it.
 */
#include "SharedSets.h"

#include "SqlRunner.h"

const QString TSharedSets::ProjsBaseSQL = QStringLiteral("SELECT * FROM tjl_xm");

TSharedSets::TSharedSets(SqliteDb* db)
{
    for (TMemTable* t : {&MemTblEh_projs, &MemTblEh_jwdw, &MemTblEh_catalog, &MemTblEh_ML, &MemTblEh_dwls})
        t->SetConnection(db);
    UniQuery_xmml.SetConnection(db);

    // Ordered by catalog entry and unit in memory: see TMemTable::SetOrder.
    MemTblEh_projs.SetSQL(ProjsBaseSQL);
    MemTblEh_projs.SetOrder({QStringLiteral("SSML"), QStringLiteral("ZYCDDW")});
    MemTblEh_projs.SetUpdateTable(QStringLiteral("tjl_xm"), QStringLiteral("XMID"));
    MemTblEh_projs.SetRequired(QStringLiteral("XMID"));
    MemTblEh_projs.AddCalcField(QStringLiteral("JFAP_ZGSCalc"), TFieldClass::Decimal);
    MemTblEh_projs.OnNewRecord = [this](TMemTable& t) { MemTblEh_projsNewRecord(t); };
    MemTblEh_projs.OnCalcFields = [this](TMemTable& t) { MemTblEh_projsCalcFields(t); };
    // Stores the sum OnCalcFields computed, so the JFAP_ZGS written to tjl_xm follows the yearly
    // fields: 10, NULL, 5, 0, 0 posts as 15.
    MemTblEh_projs.BeforePost = [this](TMemTable& t) { MemTblEh_projsBeforePost(t); };

    MemTblEh_jwdw.SetSQL(QStringLiteral("select * from tjl_dw"));
    MemTblEh_jwdw.SetOrder({QStringLiteral("dwmc")});
    MemTblEh_jwdw.SetUpdateTable(QStringLiteral("tjl_dw"), QStringLiteral("DWID"));
    MemTblEh_jwdw.OnNewRecord = [this](TMemTable& t) { MemTblEh_jwdwNewRecord(t); };

    // id is selected twice: as dm, which UniDS_catalogDataChange reads for the detail lookup, and
    // as lsdm, the tree key paired with pid.
    MemTblEh_catalog.SetSQL(QStringLiteral("select id as dm,mlmc as mc,id as lsdm,pid as lsdm_parent from sysgl_zjps_mljbxx order by id"));
    MemTblEh_catalog.SetTree(QStringLiteral("lsdm"), QStringLiteral("lsdm_parent"));
    MemTblEh_catalog.OnDataChange = [this](TMemTable&) { UniDS_catalogDataChange(); };

    MemTblEh_ML.SetSQL(QStringLiteral("SELECT id ,mlmc,pid FROM sysgl_zjps_mljbxx Order by id"));
    MemTblEh_ML.SetTree(QStringLiteral("id"), QStringLiteral("pid"));
    // The handler reads only MemTblEh_catalog, so a move in this tree reloads the detail of
    // MemTblEh_catalog's current row.
    MemTblEh_ML.OnDataChange = [this](TMemTable&) { UniDS_catalogDataChange(); };

    MemTblEh_dwls.SetSQL(QStringLiteral("select * from tbm_dwls order by lsdm"));
    MemTblEh_dwls.SetTree(QStringLiteral("lsdm"), QStringLiteral("lsdm_parent"));
}

void TSharedSets::FilterProjsBySQL(const QString& WhereStr, const QVariantList& params)
{
    // WhereStr is pasted into the text as it is, and only params are bound: "XMID=?" with {id}
    // gives "SELECT * FROM tjl_xm Where XMID=?".
    const QString sql = WhereStr.isEmpty() ? ProjsBaseSQL : ProjsBaseSQL + QStringLiteral(" Where %1").arg(WhereStr);
    MemTblEh_projs.Close();
    MemTblEh_projs.SetSQL(sql, params);
    MemTblEh_projs.Open();
}

void TSharedSets::ReopenProjs()
{
    // A closed table stays closed; reopening reruns the SQL last set, so any filter stays in
    // force.
    if (!MemTblEh_projs.Active())
        return;
    MemTblEh_projs.Close();
    MemTblEh_projs.Open();
}

void TSharedSets::MemTblEh_projsNewRecord(TMemTable& DataSet) { DataSet.SetFieldValue(QStringLiteral("XMID"), TSqlRunner::GenGUID()); }

void TSharedSets::MemTblEh_projsCalcFields(TMemTable& DataSet)
{
    static const QString years[] = {QStringLiteral("JFAP_1ND"), QStringLiteral("JFAP_2ND"), QStringLiteral("JFAP_3ND"), QStringLiteral("JFAP_4ND"),
                                    QStringLiteral("JFAP_5ND")};
    double sum = 0;
    for (const QString& year : years)
        sum += DataSet.FieldByName(year).AsFloat(); // NULL counts as 0
    DataSet.SetFieldValue(QStringLiteral("JFAP_ZGSCalc"), sum);
}

void TSharedSets::MemTblEh_projsBeforePost(TMemTable& DataSet)
{
    DataSet.SetFieldValue(QStringLiteral("JFAP_ZGS"), DataSet.FieldByName(QStringLiteral("JFAP_ZGSCalc")).Value());
}

void TSharedSets::MemTblEh_jwdwNewRecord(TMemTable& DataSet) { DataSet.SetFieldValue(QStringLiteral("DWID"), TSqlRunner::GenGUID()); }

void TSharedSets::UniDS_catalogDataChange()
{
    // Closed first, so when the catalog table is not open the query stays closed instead of
    // showing an earlier entry.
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
