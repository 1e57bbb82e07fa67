#pragma once
// A workbook written as an Excel 97–2003 (.xls, BIFF8) file: sheets with Unicode
// names, shared-string text, numbers, fonts, alignment, number formats, borders,
// merged ranges, column widths, row heights and the page setup.

#include "XlsSheet.h"
#include "XlsStyleTable.h"

#include <QByteArray>
#include <memory>
#include <vector>

class TXlsWorkbook {
public:
    // The default font is font 0, the unit of column widths.
    explicit TXlsWorkbook(const TXlsFont& defaultFont = {QStringLiteral("宋体"), 11, false});
    ~TXlsWorkbook();

    // Adds a sheet. The name is made valid for a sheet tab: forbidden characters
    // become "_", at most 31 characters, unique ignoring case.
    TXlsSheet& AddSheet(const QString& name);
    int SheetCount() const { return int(m_sheets.size()); }
    TXlsSheet& Sheet(int index) { return *m_sheets.at(size_t(index)); }

    int AddFont(const TXlsFont& font) { return m_styles.AddFont(font); }
    TXlsStyleTable& Styles() { return m_styles; }
    uint16_t NumberFormatId(const QString& format) { return m_styles.NumberFormatId(format); }

    // The complete Workbook stream (without the compound-file container).
    QByteArray WorkbookStream();
    // Writes the .xls file atomically; throws EXlsError with the reason on failure.
    void Save(const QString& fileName);

    static QString ValidSheetName(const QString& wanted, const QStringList& taken);

private:
    QByteArray BuildGlobals(const std::vector<QByteArray>& sheets, class TXlsStringTable& strings);

    TXlsStyleTable m_styles;
    std::vector<std::unique_ptr<TXlsSheet>> m_sheets;
};
