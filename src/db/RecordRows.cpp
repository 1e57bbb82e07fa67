/*
 * Reads and writes rows of a named table through the database the object was built with. Row and
 * Update address a row by its "id" column, and Insert and CountMatching build their statement from
 * the column list given. Table and column names are inserted into the statement text, while every
 * value is bound to a "?".
 */
#include "RecordRows.h"

#include "SqlRunner.h"

TQuery TRecordRows::Row(const QString& table, const QString& id)
{
    // Only the id is bound; the table name becomes part of the statement text.
    return TSqlRunner(m_db).RunSQL(QStringLiteral("select * from %1 where id=? ").arg(table), {id});
}

void TRecordRows::Insert(const QString& table, const QStringList& columns, const QVariantList& values)
{
    // Builds one "?" per column, for example three columns give "?,?,?".
    const QString marks = QStringLiteral("?,").repeated(columns.size()).chopped(1);
    m_db.Exec(QStringLiteral("insert into %1 (%2) values(%3)").arg(table, columns.join(QLatin1Char(',')), marks), values);
}

void TRecordRows::Update(const QString& table, const QString& id, const QStringList& columns, const QVariantList& values)
{
    QStringList assignments;
    for (const QString& column : columns)
        assignments << column + QStringLiteral("=?");
    // The id goes after the values so that it binds to the "?" of the where clause.
    m_db.Exec(QStringLiteral("update %1 set %2 where id=?").arg(table, assignments.join(QLatin1Char(','))), values + QVariantList{id});
}

qint64 TRecordRows::CountMatching(const QString& table, const QList<QPair<QString, QVariant>>& equal, const QString& exceptId)
{
    QStringList conditions;
    QVariantList params;
    for (const auto& [column, value] : equal) {
        conditions << column + QStringLiteral("=?");
        params << value;
    }
    if (!exceptId.isEmpty()) {
        conditions << QStringLiteral("id<>?");
        params << exceptId;
    }
    TQuery q(&m_db);
    // For example, (name, "A") and (zc, "B") with exceptId "7" give "name=? and zc=? and id<>?"
    // bound to A, B and 7.
    q.SetSQL(QStringLiteral("select count(*) from %1 where %2").arg(table, conditions.join(QStringLiteral(" and "))), params);
    q.Open();
    // count(*) always returns a single row, so field 0 holds the result.
    return q.Fields(0).AsInteger();
}

QStringList TRecordRows::DictionaryNames(const QString& table)
{
    QStringList names;
    TQuery q = TSqlRunner(m_db).RunSQL(QStringLiteral("select mc from %1").arg(table));
    // Keeps the rows in the order the unordered select returns them.
    for (q.First(); !q.Eof(); q.Next())
        names << q.Fields(0).AsString();
    return names;
}
