/*
 * Turns field values into sheet cells, and Write picks the content, number format and alignment by
 * the field's class. Decimals are rounded to two places before writing, and dates become
 * yyyy-MM-dd text whatever form they arrive in.
 */
#include "ReportCells.h"

#include "xls/XlsSheet.h"

#include <QDateTime>
#include <QFileInfo>
#include <cmath>

namespace ReportCells {

double RoundTo2(double value)
{
    // nearbyint rounds ties to even in the default rounding mode: 2.125 → 2.12.
    return std::nearbyint(value * 100.0) / 100.0;
}

QString DateText(const QVariant& value)
{
    // Null or invalid values give an empty text, which Write turns into an unwritten cell.
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    // Text is parsed by its part before the first space or "T", so a time of day is ignored; text
    // matching none of the three formats comes back trimmed but otherwise unchanged.
    const QString text = value.toString().trimmed();
    for (const QString& format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy-M-d")}) {
        const QDate d = QDate::fromString(text.section(u' ', 0, 0).section(u'T', 0, 0), format);
        if (d.isValid())
            return d.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return text;
}

QString FileExt(const QString& fileName)
{
    // Backslashes become slashes first so that the directory part of a Windows path is stripped,
    // and a dot in a folder name is never taken as the extension.
    const QString name = QFileInfo(QString(fileName).replace(u'\\', u'/')).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

void Write(TXlsSheet& sheet, int row, int col, TFieldClass cls, const QVariant& value, const QString& text)
{
    const TXlsRange cell{row, col, row, col};
    switch (cls) {
    case TFieldClass::Text:
        sheet.SetText(row, col, text);
        sheet.SetWrap(cell, true);
        break;
    case TFieldClass::Integer:
        sheet.SetNumber(row, col, double(TField(QString(), value).AsInteger()));
        sheet.SetHAlign(cell, TXlsHAlign::Centre);
        break;
    case TFieldClass::Decimal:
        sheet.SetNumber(row, col, RoundTo2(TField(QString(), value).AsFloat()));
        sheet.SetNumberFormat(cell, QStringLiteral("#,##0.00"));
        sheet.SetHAlign(cell, TXlsHAlign::Right);
        break;
    case TFieldClass::Date: {
        const QString date = DateText(value);
        // An empty date leaves the cell unwritten and unaligned.
        if (!date.isEmpty()) {
            sheet.SetText(row, col, date);
            sheet.SetHAlign(cell, TXlsHAlign::Centre);
        }
        break;
    }
    case TFieldClass::Other:
        // Other classes still write an empty text, so the cell exists but shows nothing.
        sheet.SetText(row, col, QString());
        break;
    }
}
} // namespace ReportCells
