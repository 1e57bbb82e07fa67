// The unit layout of the workbook exporter: the unit list and one sheet per kind of
// certificate, whose lines are grouped by the exported units.

#include "DBGridEhToExcel.h"

#include "ReportCells.h"
#include "db/dbOpt.h"
#include "xls/XlsWorkbook.h"

namespace {
// FillSheet compares sheet names with this title to choose how released document names are built
// on the audit sheet.
const QString kAuditSheet = QStringLiteral("财务审计报表");
}

void TDBGridEhToExcel::SbdwExportToExcel(TDatabaseOpt& db, const QString& sqlYyzz, const QString& sqlBmzz, const QString& sqlZltx,
                                         const QString& sqlCwzk, const TTextItems& sColYyzzList, const TTextItems& sColBmzzList,
                                         const TTextItems& sColZltxList, const TTextItems& sColCwzkList)
{
    // Row 1 holds the title, so the header starts on row 2.
    FFirstTitleRow = 2;
    TLayout layout;
    layout.sheetName = QStringLiteral("申报单位资质调查表");
    layout.askInUseOnce = true;
    layout.totals = TTotals::Silent;
    layout.special = TSpecial::Unit;
    // FUnits is emptied here and again at the end, so units from an earlier export never reach
    // these certificate sheets.
    FUnits.clear();
    // The four certificate queries are checked before Export runs, so an oversized sheet is
    // refused before anything is written.
    CheckCertificateRows(
        db, {sqlYyzz, sqlBmzz, sqlZltx, sqlCwzk},
        {QStringLiteral("营业执照/事业单位法人证书"), QStringLiteral("保密资质证书"), QStringLiteral("质量管理体系证书"), kAuditSheet});
    Export(layout, [&](TXlsWorkbook& book) {
        FillSheet(db, QStringLiteral("营业执照/事业单位法人证书"), book, sqlYyzz, sColYyzzList, FUnits);
        FillSheet(db, QStringLiteral("保密资质证书"), book, sqlBmzz, sColBmzzList, FUnits);
        FillSheet(db, QStringLiteral("质量管理体系证书"), book, sqlZltx, sColZltxList, FUnits);
        FillSheet(db, kAuditSheet, book, sqlCwzk, sColCwzkList, FUnits);
    });
    FUnits.clear();
}

void TDBGridEhToExcel::FillSheet(TDatabaseOpt& db, const QString& sTitle, TXlsWorkbook& myXlsApplication, const QString& strSql,
                                 const TTextItems& sColList, const TTextItems& dwSelList)
{
    // A title with a slash is cut at it for the sheet name, because sheet names cannot hold "/";
    // "营业执照/事业单位法人证书" names its sheet "营业执照", while row 1 keeps the full title.
    const int slash = int(sTitle.indexOf(u'/'));
    TXlsSheet& sheet = myXlsApplication.AddSheet(slash >= 0 ? sTitle.left(slash) : sTitle);
    const int colCount = int(sColList.size());
    WriteTitle(myXlsApplication, sheet, sTitle, colCount);
    QStringList captions;
    for (const TTextItem& item : sColList)
        captions << item.text;
    int dataRow = WriteHeader(sheet, captions);
    const int firstDataRow = dataRow;

    for (const TTextItem& unit : dwSelList) {
        // The unit id is bound, never spliced into the statement.
        TQuery q = db.RunSQL(strSql + QStringLiteral(" where sbdwzzdcbId=? "), {unit.text});
        // recNo restarts at 1 for each unit and numbers that unit's documents.
        int recNo = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            ++recNo;
            for (int f = 0; f < q.FieldCount(); ++f) {
                const TField field = q.Fields(f);
                TFieldClass cls = q.FieldClass(f);
                QString text = field.AsString();
                if (field.FieldName().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
                    cls = TFieldClass::Text;
                    // The name under which the unit workspace releases the document;
                    // joined, so a "%" in a name or a licence type stays as it is.
                    const QString kind = sheet.Name() == kAuditSheet ? sTitle : q.Fields(0).AsString();
                    // For example, unit object "U", kind "K", second record, stamp "S" and file
                    // "a.pdf" give "U-K2-S.pdf".
                    text = unit.object + "-" + kind + QString::number(recNo) + "-" + FDateTimeStamp + ReportCells::FileExt(text);
                }
                // The reported row counts data lines from 1 across all units of the sheet, and
                // fields beyond the caption list are named by their field names.
                CheckCellText(text, QStringLiteral("“%1”表").arg(sTitle), dataRow - firstDataRow + 1,
                              f < colCount ? sColList.at(f).text : field.FieldName());
                // Field f goes to sheet column f+1, so the query's fields must come in caption
                // order.
                ReportCells::Write(sheet, dataRow, f + 1, cls, field.Value(), text);
            }
            ++dataRow;
        }
    }

    for (int i = 0; i < colCount; ++i) {
        bool ok = false;
        int width = sColList[i].object.toInt(&ok);
        // A width that is not a number falls back to 100 pixels, which becomes a sheet width of
        // 13.
        if (!ok)
            width = 100;
        sheet.SetColumnWidth(i + 1, width * 0.13);
        // With no data lines the range starts at the last header row, and the UsedRows check keeps
        // it from running backwards.
        const int from = dataRow > firstDataRow ? FLastTitleRow + 1 : FLastTitleRow;
        if (sheet.UsedRows() >= from)
            sheet.SetHAlign({from, i + 1, sheet.UsedRows(), i + 1}, TXlsHAlign::Left);
    }
    FormatSheet(sheet);
}
