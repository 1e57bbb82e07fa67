/*
 * Picks the format section for the value's sign or zero, then lays the value out in that section's
 * digit pattern between its literal prefix and suffix. An empty format gives a plain number with
 * up to 15 significant digits.
 */
#include "FormatFloat.h"

#include <QStringList>
#include <cmath>

namespace {
QString FormatSection(const QString& section, double value)
{
    // Split into literal prefix, the number pattern and literal suffix.
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return section;
    const QString prefix = section.left(first);
    const QString pattern = section.mid(first, last - first + 1);
    const QString suffix = section.mid(last + 1);
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString decPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const bool thousands = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int decimals = int(decPart.size());
    const int minDec = int(decPart.count(QLatin1Char('0')));

    // The value is rounded to the number of decimal places in the pattern; the sign is handled by
    // the caller.
    QString digits = QString::number(std::fabs(value), 'f', decimals);
    QString whole = digits, frac;
    if (decimals > 0) {
        whole = digits.section(QLatin1Char('.'), 0, 0);
        frac = digits.section(QLatin1Char('.'), 1, 1);
    }
    // Trailing zeros are trimmed down to the number of '0' places. For example, "#,##0.0#" with
    // 1234.5 gives digits "1234.50", then frac "5" and whole "1,234", so the result is "1,234.5".
    while (frac.size() > minDec && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // With no '0' before the point, a zero whole part is dropped: "#.##" with 0.5 gives ".5".
    if (whole == QLatin1String("0") && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend(QLatin1Char('0'));
    if (thousands)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    QString number = whole;
    if (!frac.isEmpty())
        number += QLatin1Char('.') + frac;
    return prefix + number + suffix;
}
} // namespace

QString FormatFloat(const QString& format, double value)
{
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    const QStringList sections = format.split(QLatin1Char(';'));
    if (value == 0.0 && sections.size() >= 3)
        return FormatSection(sections.at(2), 0.0);
    if (value < 0 && sections.size() >= 2)
        return FormatSection(sections.at(1), value); // the section carries its own sign
    const QString text = FormatSection(sections.at(0), value);
    // Without a negative section, the first section's text gets a leading '-'.
    return value < 0 ? QLatin1Char('-') + text : text;
}
