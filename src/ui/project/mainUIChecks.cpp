// The project workspace's own check before a package or a review folder: the store,
// duplicate unit names, and for every selected project its unit, its documents and
// its main unit link.

#include "mainUI.h"

#include "db/dbOpt.h"
#include "ui/common/DataGrid.h"

QString TmainFrm::VerifyDB()
{
    TDatabaseOpt& dm = Db();
    QStringList problems = dm.CheckFiles();
    for (const QString& name : dm.Projects().DuplicateUnitNames())
        problems << QStringLiteral("[存在相同的单位名称]：") + name;
    TMemTable& t = dm.Sets.MemTblEh_projs;
    const TControlsDisabled still(t);
    for (const int row : DBGridEh_projs->SelectedRows()) {
        const QString xmid = t.Value(row, QStringLiteral("XMID")).toString();
        const QString xmmc = t.Value(row, QStringLiteral("XMMC")).toString();
        if (dm.Projects().LacksMainUnitName(xmid))
            problems << QStringLiteral("[承研单位为空]，项目名称：") + xmmc;
        if (!dm.Store().HasDocuments(xmid))
            problems << QStringLiteral("[无附件]，项目名称：") + xmmc;
        if (!DocumentsComplete(xmid))
            problems << QStringLiteral("[附件数量不足]，项目名称：") + xmmc + QStringLiteral("；第一承研单位：") +
                            t.Value(row, QStringLiteral("ZYCDDW")).toString();
        if (!dm.Projects().HasUnitLink(xmid))
            problems << QStringLiteral("[主要承研单位设置错误]，项目名称：") + xmmc + QStringLiteral("；");
    }
    dm.FindDupFtypeFiles(problems);
    return dm.WriteProblemReport(problems);
}
