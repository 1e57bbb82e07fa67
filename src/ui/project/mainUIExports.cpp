// Exports of the project workspace: the project list workbook, the review folder of
// the selected projects and the qualification documents of every unit.

#include "mainUI.h"

#include "app/uSysEnv.h"
#include "db/dbOpt.h"
#include "reports/DBGridEhToExcel.h"
#include "reports/ReviewFolder.h"
#include "ui/common/BusyOverlay.h"
#include "ui/common/DataGrid.h"
#include "ui/common/Shell.h"

#include <QFileInfo>
#include <QLineEdit>

void TmainFrm::ActProj_xlsExecute()
{
    const QString file = GetExpPath() + QStringLiteral("科研项目表-%1.xls").arg(NameTimeStamp(CurrentDateTime()));
    {
        TBusyScope busy(DBGridEh_projs->Overlay(), QStringLiteral("导出项目列表..."));
        TDBGridEhToExcel exporter(this);
        exporter.SetDBGridEh(DBGridEh_projs);
        exporter.SetTitleName(edt_ProjName->text());
        exporter.SetFileName(file);
        exporter.FExpAll = true;
        exporter.ExportToExcel(FbIsOpenProj);
    }
    if (QFileInfo::exists(file))
        TShell::OpenOrTell(this, file);
}

void TmainFrm::ActProjs_reviewExecute()
{
    TDatabaseOpt& dm = *DatabaseOpt;
    dm.CleanAloneData();
    if (!Flows->VerificationPrompt(VerifyDB()))
        return;
    TReviewFolder folder(QStringLiteral("评审项目"));
    const int idColumn = DBGridEh_projs->ColumnByField(QStringLiteral("XMID"));
    TBusyScope busy(DBGridEh_projs->Overlay(), QStringLiteral("导出评审项目..."));
    DBGridEh_projs->SetColumnVisible(idColumn, true);
    struct TRestore {
        TDataGrid* grid;
        int column;
        ~TRestore() { grid->SetColumnVisible(column, false); }
    } restore{DBGridEh_projs, idColumn};
    {
        TDBGridEhToExcel exporter(this);
        exporter.SetDBGridEh(DBGridEh_projs);
        exporter.SetTitleName(edt_ProjName->text());
        exporter.SetFileName(folder.Path() + QStringLiteral("评审项目列表.xls"));
        exporter.FExpAll = false;
        exporter.ExportToExcel(true);
    }
    TMemTable& t = dm.MemTblEh_projs;
    t.DisableControls();
    const QString stamp = CurrentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (int row = 0; row < t.RecordCount(); ++row) {
        if (!DBGridEh_projs->IsRowSelected(row))
            continue;
        const QString xmid = t.Value(row, QStringLiteral("XMID")).toString();
        const QString name = WashFileName(t.Value(row, QStringLiteral("XMMC")).toString().trimmed());
        const QString projectFolder = folder.AddRecordFolder(name);
        struct TDoc {
            QString ftype, label;
        };
        QVector<TDoc> docs;
        TQuery& q = dm.RunSQL(QStringLiteral("select a.FileID,a.ftype,b.fname,b.fext,c.wdlx from tjl_filesMapping a left join tjl_files b "
                                             "on a.FileID=b.FileID left join sysgl_gcgl_wdxx c on a.ftype=c.id where a.ID=? "),
                              {xmid});
        for (q.First(); !q.Eof(); q.Next()) {
            const QString wdlx = q.FieldByName(QStringLiteral("wdlx")).AsString();
            docs.append({q.FieldByName(QStringLiteral("ftype")).AsString(), wdlx.isEmpty() ? q.FieldByName(QStringLiteral("fname")).AsString() : wdlx});
        }
        q.Close();
        for (const TDoc& d : docs)
            TReviewFolder::CopyDocument(xmid, d.ftype, projectFolder + WashFileName(name + "-" + d.label + "-" + stamp));
    }
    t.EnableControls();
}

void TmainFrm::ActExp_UnitFilesExecute()
{
    TDatabaseOpt& dm = *DatabaseOpt;
    TReviewFolder folder(QStringLiteral("承研单位"));
    TBusyScope busy(DBGridEh_dw->Overlay(), QStringLiteral("导出单位附件..."));
    TMemTable& units = dm.MemTblEh_jwdw;
    units.DisableControls();
    static const QPair<const char*, const char*> kTypes[] = {
        {"02", "%1-承研单位资质调查表"}, {"0201", "%1-质量保证体系认证"}, {"0202", "%1-保密资质"}, {"0203", "%1-其他"}};
    for (int row = 0; row < units.RecordCount(); ++row) {
        const QString dwid = units.Value(row, QStringLiteral("DWID")).toString();
        const QString dwmc = units.Value(row, QStringLiteral("dwmc")).toString();
        // Washed like every other name, so "/" or ":" in a unit name stays inside the folder.
        const QString unitFolder = folder.AddRecordFolder(dwmc);
        for (const auto& [type, pattern] : kTypes)
            TReviewFolder::CopyDocument(dwid, QString::fromLatin1(type), unitFolder + WashFileName(QString::fromUtf8(pattern).arg(dwmc)));
    }
    units.EnableControls();
}
