#pragma once
// Numbers shown with a display format of sections "positive;negative;zero", each
// made of '#' and '0' digit places, an optional ',' for thousands separators, a
// '.' before the decimals, and literal text around them ("#,##0.00;-#,##0.00;#").

#include <QString>

QString FormatFloat(const QString& format, double value);
