#pragma once
// Statements run on the one connection. Every failure throws EDatabaseError with
// a message for the clerk: what failed (reading or changing the data) and why, in
// Chinese, the technical text of the database in brackets.

#include "Query.h"
#include "SqliteDb.h"

#include <QStringList>

class TSqlRunner {
public:
    explicit TSqlRunner(SqliteDb& db) : m_db(db) {}

    // A result of its own for each call, so a nested call cannot overwrite a walk
    // in progress. Always open.
    TQuery RunSQL(const QString& strSQL, const QVariantList& params = {});
    void RunSQLNoSel(const QString& aSQL, const QVariantList& params = {});
    // Runs every statement in one transaction; on error nothing is committed.
    void RunSQLs(const QStringList& SQLs);
    // First value of "select strField as value from TableName [where strCondtion]".
    QString GetFieldValue(const QString& TableName, const QString& strCondtion, const QString& strField, const QVariantList& params = {});
    // Runs "prefix (?, ?, …)" over the ids in batches that SQLite accepts.
    void RunForIds(const QString& prefix, const QStringList& ids);
    static QString GenGUID();
    // A LIKE pattern that matches values starting with text: "%", "_" and the
    // escape character "\" in it match only themselves. Use with "like ? escape '\'".
    static QString LikePrefix(const QString& text);

private:
    SqliteDb& m_db;
};
