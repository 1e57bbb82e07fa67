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
#include "ui/common/WorkspaceWindow.h"

#include <QDir>

#include <QFileInfo>
#include <QLineEdit>

void TmainFrm::ActProj_xlsExecute()
{
    // Nothing is exported when the work year cannot be used.
    if (!WorkYearUsable(QStringLiteral("导出项目列表")))
        return;
    // The file goes to the export path under a time-stamped name, such as 科研项目表-<stamp>.xls.
    const QString file = GetExpPath() + QStringLiteral("科研项目表-%1.xls").arg(NameTimeStamp(CurrentDateTime()));
    {
        // The overlay and the exporter live only in this block, so both are gone before the file
        // is opened.
        TBusyScope busy(DBGridEh_projs->Overlay(), QStringLiteral("导出项目列表..."));
        TDBGridEhToExcel exporter(this);
        exporter.SetDBGridEh(DBGridEh_projs);
        exporter.SetTitleName(edt_ProjName->text());
        exporter.SetFileName(file);
        exporter.FExpAll = true;
        exporter.ExportToExcel(FbIsOpenProj);
    }
    // The file is opened only if the export wrote it.
    if (QFileInfo::exists(file))
        TShell::OpenOrTell(this, file);
}

bool TmainFrm::ReviewFolder(TReviewFolderSpec& spec)
{
    if (!WorkYearUsable(QStringLiteral("导出评审项目")))
        return false;
    // The spec is filled only after the work-year check; a false return leaves it untouched.
    spec = {.folderPrefix = QStringLiteral("评审项目"),
            .workbookName = QStringLiteral("评审项目列表.xls"),
            .nameField = QStringLiteral("XMMC"),
            .busyText = QStringLiteral("导出评审项目..."),
            .writeWorkbook = [this](TDBGridEhToExcel& exporter) {
                // The list of a review folder carries the project ids.
                const TColumnVisibility idColumn(*DBGridEh_projs, DBGridEh_projs->ColumnByField(QStringLiteral("XMID")), true);
                exporter.ExportToExcel(true);
            }};
    return true;
}

void TmainFrm::ActExp_UnitFilesExecute()
{
    TDatabaseOpt& dm = Db();
    // The folder is named for the units.
    TReviewFolder folder(dm.Store(), QStringLiteral("承研单位"));
    TBusyScope busy(DBGridEh_dw->Overlay(), QStringLiteral("导出单位附件..."));
    TMemTable& units = dm.Sets.MemTblEh_jwdw;
    // Held while the loop reads unit rows by index.
    const TControlsDisabled still(units);
    // Four document type codes, each with a file name pattern in which %1 is replaced by the
    // unit's name.
    static const QPair<const char*, const char*> kTypes[] = {
        {"02", "%1-承研单位资质调查表"}, {"0201", "%1-质量保证体系认证"}, {"0202", "%1-保密资质"}, {"0203", "%1-其他"}};
    // Only the rows the grid currently shows are exported.
    for (const int row : DBGridEh_dw->RowsShown()) {
        const QString dwid = units.Value(row, QStringLiteral("DWID")).toString();
        const QString dwmc = units.Value(row, QStringLiteral("dwmc")).toString();
        // Washed like every other name, so "/" or ":" in a unit name stays inside the folder.
        const QString unitFolder = folder.AddRecordFolder(dwmc);
        for (const auto& [type, pattern] : kTypes)
            folder.CopyDocument(dwid, QString::fromLatin1(type), unitFolder, QString::fromUtf8(pattern).arg(dwmc));
    }
    // The message gets the number of units and the folder path.
    Flows->ReportReviewFolder(folder, QStringLiteral("已导出 %1 个单位的附件到 %2"));
}
