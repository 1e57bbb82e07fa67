/*
 * Maps a declared SQL column type to a field class and text size, and turns a stored value into
 * text, an integer or a double. FieldDefFromDecl tests substrings of the upper-cased declared
 * type, and when no type is declared it falls back to the sample value's type. TField's readers
 * give an empty string, 0 or 0.0 for a null or invalid value.
 */
#include "Field.h"

#include <QRegularExpression>

TFieldDef FieldDefFromDecl(const QString& name, const QString& declType, const QVariant& sample)
{
    TFieldDef def;
    def.name = name;
    const QString t = declType.trimmed().toUpper();
    static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)"));
    if (t.isEmpty()) {
        // Expressions carry no declared type; the first value tells what they hold.
        switch (sample.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            def.cls = TFieldClass::Integer;
            break;
        case QMetaType::Double:
            def.cls = TFieldClass::Decimal;
            break;
        case QMetaType::QString:
            def.cls = TFieldClass::Text;
            break;
        default:
            def.cls = TFieldClass::Other;
        }
        return def;
    }
    // Date is tested first, so "DATETIME" counts as Date. INT is tested before CHAR, so a type
    // that names both counts as Integer.
    if (t.startsWith(QLatin1String("DATE")) || t == QLatin1String("TIMESTAMP") || t == QLatin1String("TIME"))
        def.cls = TFieldClass::Date;
    else if (t.contains(QLatin1String("INT")))
        def.cls = TFieldClass::Integer;
    else if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
        def.cls = TFieldClass::Text;
    else if (t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("DOUB")) ||
             t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL")))
        def.cls = TFieldClass::Decimal;
    else
        def.cls = TFieldClass::Other;
    // Only Text keeps the size. "VARCHAR(200)" gives 200, while "DECIMAL(10,2)" matches 10 but
    // stays at size 0 as Decimal.
    const auto m = sizeRe.match(t);
    if (m.hasMatch() && def.cls == TFieldClass::Text)
        def.size = m.captured(1).toInt();
    return def;
}

QString TField::AsString() const
{
    if (IsNull())
        return {};
    if (m_value.typeId() == QMetaType::Double) {
        // Shortest text that reads back as the same number (12 rather than 12.000000).
        return QString::number(m_value.toDouble(), 'g', 15);
    }
    return m_value.toString();
}

qint64 TField::AsInteger() const
{
    if (IsNull())
        return 0;
    bool ok = false;
    const qint64 v = m_value.toLongLong(&ok);
    if (ok)
        return v;
    return qint64(m_value.toDouble());
}

double TField::AsFloat() const { return IsNull() ? 0.0 : m_value.toDouble(); }
