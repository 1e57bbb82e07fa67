#pragma once
// Field definitions and values shared by read-only results and in-memory tables.

#include <QString>
#include <QVariant>

// What a column holds, as the workbook exporter and the grids need to know it.
enum class TFieldClass { Text, Integer, Decimal, Date, Other };

struct TFieldDef {
    QString name;
    TFieldClass cls = TFieldClass::Other;
    int size = 0;            // maximum text length, 0 when not fixed
    bool calculated = false; // computed by the calculate event, never written back
    bool required = false;
};

// Declared SQL type → field class and text size ("VARCHAR(200)" → Text, 200).
TFieldDef FieldDefFromDecl(const QString& name, const QString& declType, const QVariant& sample = {});

// One field value read from a result or a table row.
class TField {
public:
    TField() = default;
    TField(QString name, QVariant value) : m_name(std::move(name)), m_value(std::move(value)) {}
    QString FieldName() const { return m_name; }
    bool IsNull() const { return m_value.isNull() || !m_value.isValid(); }
    QVariant Value() const { return m_value; }
    QString AsString() const;
    qint64 AsInteger() const;
    double AsFloat() const;
    QByteArray AsBytes() const { return m_value.toByteArray(); }

private:
    QString m_name;
    QVariant m_value;
};
