// The project workspace's own check before a package or a review folder: the store,
// duplicate unit names, and for every selected project its unit, its documents and
// its main unit link.

#include "mainUI.h"

#include "db/dbOpt.h"
#include "ui/common/DataGrid.h"

QString TmainFrm::VerifyDB()
{
    TDatabaseOpt& dm = *DatabaseOpt;
    QStringList problems = dm.CheckFiles();
    {
        TQuery q = dm.RunSQL(QStringLiteral("select dwmc from tjl_dw Group by dwmc having count(dwmc) > 1"));
        for (q.First(); !q.Eof(); q.Next())
            problems << QStringLiteral("[存在相同的单位名称]：") + q.Fields(0).AsString();
        q.Close();
    }
    auto exists = [&dm](const QString& sql, const QString& id) {
        TQuery q = dm.RunSQL(sql, {id});
        const bool found = q.Active() && !q.IsEmpty();
        q.Close();
        return found;
    };
    TMemTable& t = dm.Sets.MemTblEh_projs;
    const TControlsDisabled still(t);
    for (const int row : DBGridEh_projs->SelectedRows()) {
        const QString xmid = t.Value(row, QStringLiteral("XMID")).toString();
        const QString xmmc = t.Value(row, QStringLiteral("XMMC")).toString();
        if (exists(QStringLiteral("Select xmmc from tjl_xm where ((ZYCDDW = '') or (ZYCDDW is null)) and xmid=? "), xmid))
            problems << QStringLiteral("[承研单位为空]，项目名称：") + xmmc;
        if (!exists(QStringLiteral("SELECT ID FROM tjl_filesMapping where id=? "), xmid))
            problems << QStringLiteral("[无附件]，项目名称：") + xmmc;
        if (!DocumentsComplete(xmid))
            problems << QStringLiteral("[附件数量不足]，项目名称：") + xmmc + QStringLiteral("；第一承研单位：") +
                            t.Value(row, QStringLiteral("ZYCDDW")).toString();
        if (!exists(QStringLiteral("SELECT XMID FROM tjl_xmMapping where xmid=? "), xmid))
            problems << QStringLiteral("[主要承研单位设置错误]，项目名称：") + xmmc + QStringLiteral("；");
    }
    dm.FindDupFtypeFiles(problems);
    return dm.WriteProblemReport(problems);
}
