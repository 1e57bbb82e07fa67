#pragma once
// Rows of the program's own record tables (members, units, certificate records)
// as their editors read and write them by id, and the names of a dictionary table.
// Table and column names come from the program, never from input; every value is
// bound.

#include "Query.h"
#include "SqliteDb.h"

#include <QList>
#include <QPair>
#include <QStringList>

class TRecordRows {
public:
    explicit TRecordRows(SqliteDb& db) : m_db(db) {}

    // Every column of the row of an id; closed when it cannot be read.
    TQuery Row(const QString& table, const QString& id);
    // Inserts a row: each column with the value at its place. Throws EDatabaseError.
    void Insert(const QString& table, const QStringList& columns, const QVariantList& values);
    // Sets the columns of the row of an id to the values at their places. Throws
    // EDatabaseError.
    void Update(const QString& table, const QString& id, const QStringList& columns, const QVariantList& values);
    // How many rows carry every one of the values in its column, the row of
    // exceptId (when given) not counted. Throws EDatabaseError.
    qint64 CountMatching(const QString& table, const QList<QPair<QString, QVariant>>& equal, const QString& exceptId = QString());
    // The names (mc) of a dictionary table in its own order; none when unreadable.
    QStringList DictionaryNames(const QString& table);

private:
    SqliteDb& m_db;
};
