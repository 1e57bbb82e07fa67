#pragma once
// A read-only result: runs one SELECT with bound parameters and keeps its rows, so
// the caller can walk them (first / next / eof) and read fields by name or position.
// Closed means "not opened or failed".

#include "Field.h"
#include "SqliteDb.h"

#include <QStringList>
#include <QVector>
#include <functional>

// The field definitions of a statement's columns. A column without a declared
// type (an expression) takes its class from its first non-null value, which
// firstValue(column) gives (an invalid QVariant when it has none).
QVector<TFieldDef> StatementFieldDefs(const Statement& st, const std::function<QVariant(int column)>& firstValue);

class TQuery {
public:
    explicit TQuery(SqliteDb* db = nullptr, QString sql = {}) : m_db(db), m_sql(std::move(sql)) {}

    void SetConnection(SqliteDb* db) { m_db = db; }
    void SetSQL(const QString& sql, const QVariantList& params = {});
    QString SQL() const { return m_sql; }
    QVariantList Params() const { return m_params; }

    void Open(); // throws EDatabaseError
    void Close();
    bool Active() const { return m_active; }

    void First() { m_recNo = 0; }
    void Next()
    {
        if (m_recNo < m_rows.size())
            ++m_recNo;
    }
    bool Eof() const { return !m_active || m_recNo >= m_rows.size(); }
    bool IsEmpty() const { return m_rows.isEmpty(); }
    int RecordCount() const { return int(m_rows.size()); }
    int RecNo() const { return m_recNo; }
    void SetRecNo(int row) { m_recNo = row; }

    int FieldCount() const { return int(m_defs.size()); }
    const QVector<TFieldDef>& FieldDefs() const { return m_defs; }
    int FieldIndex(const QString& name) const;     // case-insensitive, -1 when absent
    TField FieldByName(const QString& name) const; // throws when the field does not exist
    TField Fields(int index) const;
    TFieldClass FieldClass(int index) const { return m_defs.at(index).cls; }
    const QVector<QVariantList>& Rows() const { return m_rows; }

private:
    void RequireRow() const;

    SqliteDb* m_db = nullptr;
    QString m_sql;
    QVariantList m_params;
    bool m_active = false;
    int m_recNo = 0;
    QVector<TFieldDef> m_defs;
    QVector<QVariantList> m_rows;
};
