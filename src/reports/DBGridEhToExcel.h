#pragma once
// Writes the list a workspace shows in a grid to a printable .xls workbook: a
// merged title line, the column captions as a multi-level header with merged
// cells, one line per exported row typed by the field's class, totals, widths from
// the grid, borders and a landscape page setup that repeats the header on every
// page. One exporter per export: configure, call one layout, free.

#include "GridSource.h"

#include <QObject>
#include <QVector>

class TXlsSheet;
class TXlsWorkbook;

// One item of a caption list or of the list of exported units: a text and the
// value attached to it (a column width in pixels, a unit name).
struct TTextItem {
    QString text;
    QString object;
};
using TTextItems = QVector<TTextItem>;

class TDatabaseOpt;

class TDBGridEhToExcel : public QObject {
    Q_OBJECT
public:
    explicit TDBGridEhToExcel(QObject* owner = nullptr);

    void SetDBGridEh(IGridSource* grid) { FDBGridEh = grid; }
    void SetFileName(const QString& fileName) { FFileName = fileName; }
    void SetTitleName(const QString& title) { FTitleName = title; }
    void SetFirstTitleRow(int row) { FFirstTitleRow = row; }
    void SetShowProgress(bool show) { FShowProgress = show; }
    QString FileName() const { return FFileName; }
    int LastTitleRow() const { return FLastTitleRow; }

    // The general layout (project lists); without bIsOpenProj the last column is left out.
    void ExportToExcel(bool bIsOpenProj);
    void MlExportToExcel();   // catalog list
    void JdExportToExcel();   // process-report list
    void XmcyExportToExcel(); // member list with the released document names
    // Unit list with one sheet per kind of certificate.
    // The certificate rows are read from db.
    void SbdwExportToExcel(TDatabaseOpt& db, const QString& sqlYyzz, const QString& sqlBmzz, const QString& sqlZltx, const QString& sqlCwzk,
                           const TTextItems& sColYyzzList, const TTextItems& sColBmzzList, const TTextItems& sColZltxList,
                           const TTextItems& sColCwzkList);

    // False when the file does not exist; true when it cannot be opened for writing
    // or an office program's lock file sits beside it.
    static bool IsFileInUse(const QString& fName);

    bool FExpAll = false;
    QString FDateTimeStamp;

private:
    enum class TTotals { None, WithLabel, Silent };
    enum class TSpecial { None, Member, Unit };
    struct TLayout {
        QString sheetName;
        double widthFactor = 0.13;
        bool dropLastColumn = false;
        bool askInUseOnce = false;
        bool numbersOnlyWhenShown = false;
        TTotals totals = TTotals::WithLabel;
        TSpecial special = TSpecial::None;
    };
    struct TTotal {
        QString field;
        double sum = 0;
    };

    bool PrepareTarget(bool askInUseOnce);
    // Refuses, before the target is touched, a list longer or wider than a sheet holds.
    void CheckLimits(const QVector<TGridColumnInfo>& columns, const TLayout& layout) const;
    // The unit layout's certificate sheets, checked the same way.
    void CheckCertificateRows(TDatabaseOpt& db, const QStringList& sqls, const QStringList& titles) const;
    // Refuses a cell text longer than a cell holds, naming it as the user sees it.
    static void CheckCellText(const QString& text, const QString& where, int row, const QString& caption);
    // Row 1: the list's title in a larger bold font.
    static void WriteTitle(TXlsWorkbook& book, TXlsSheet& sheet, const QString& title, int colCount);
    // Writes the main sheet of a layout; returns false when the export ended early.
    bool Export(const TLayout& layout, const std::function<void(TXlsWorkbook&)>& extraSheets = {});
    void WriteRows(TXlsSheet& sheet, const TLayout& layout, const QVector<TGridColumnInfo>& columns, int& dataRow, QVector<TTotal>& totals);
    // Header lines from FFirstTitleRow with horizontal and vertical merging; returns
    // the first data row and sets FLastTitleRow.
    int WriteHeader(TXlsSheet& sheet, const QStringList& captions);
    void FormatSheet(TXlsSheet& sheet);
    void FillSheet(TDatabaseOpt& db, const QString& sTitle, TXlsWorkbook& myXlsApplication, const QString& strSql, const TTextItems& sColList,
                   const TTextItems& dwSelList);

    IGridSource* FDBGridEh = nullptr;
    QString FFileName;
    QString FTitleName;
    int FFirstTitleRow = 2;
    int FLastTitleRow = 0;
    bool FShowProgress = false;
    TTextItems FUnits; // exported units of the unit layout
};
