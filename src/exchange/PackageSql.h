#pragma once
// Small SQL helpers of the package code: identifier quoting, one column of a
// result, the columns of a table and whether a table exists.

#include "db/Query.h"

#include <QStringList>

namespace PackageSql {

// The package's integrity manifest inside expData.db: one row per document entry
// with its size and SHA-256 (hex). Installations that merge only the tables they
// know ignore it.
inline const QString kManifestTable = QStringLiteral("kelvara_manifest");

inline QString Joined(const QStringList& ids) { return ids.join(QLatin1Char(',')); }

inline QString QuotedIdent(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

inline QStringList Column(TQuery& q)
{
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << q.Fields(0).AsString();
    return out;
}

inline QStringList TableColumns(SqliteDb& db, const QString& schema, const QString& table)
{
    TQuery q(&db);
    q.SetSQL(QStringLiteral("select name from pragma_table_info(?, ?)"), {table, schema});
    q.Open();
    return Column(q);
}

inline bool HasTable(SqliteDb& db, const QString& schema, const QString& table)
{
    TQuery q(&db);
    q.SetSQL(QStringLiteral("select count(*) from %1.sqlite_master where type = 'table' and name = ? collate nocase").arg(QuotedIdent(schema)),
             {table});
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

inline bool HasTable(SqliteDb& db, const QString& table)
{
    TQuery q(&db);
    q.SetSQL(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ? collate nocase"), {table});
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

} // namespace PackageSql
