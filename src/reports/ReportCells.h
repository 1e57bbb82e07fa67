#pragma once
// Sheet cells written from field values by the field's class: text (wrapped),
// integer (centred), decimal (two places, ties to even, "#,##0.00", right), date
// ("yyyy-mm-dd" text, centred, nothing when null), anything else an empty text.

#include "db/Field.h"

class TXlsSheet;

namespace ReportCells {
double RoundTo2(double value);
QString DateText(const QVariant& value);
// Extension with its dot of a file name ("" when it has none).
QString FileExt(const QString& fileName);
void Write(TXlsSheet& sheet, int row, int col, TFieldClass cls, const QVariant& value, const QString& text);
} // namespace ReportCells
