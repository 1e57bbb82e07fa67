#pragma once
// Statements run on the one connection in the error styles the callers rely on:
// RunSQL fails silently with a closed result, RunSQLNoSel and RunForIds with false;
// RunSQLs and GetFieldValue throw EDatabaseError.

#include "Query.h"
#include "SqliteDb.h"

#include <QStringList>

class TSqlRunner {
public:
    explicit TSqlRunner(SqliteDb& db) : m_db(db) {}

    // A result of its own for each call, so a nested call cannot overwrite a walk
    // in progress. Closed on failure.
    TQuery RunSQL(const QString& strSQL, const QVariantList& params = {});
    bool RunSQLNoSel(const QString& aSQL, const QVariantList& params = {});
    // Runs every statement in one transaction; on error nothing is committed and
    // the error is thrown.
    void RunSQLs(const QStringList& SQLs);
    // First value of "select strField as value from TableName [where strCondtion]".
    QString GetFieldValue(const QString& TableName, const QString& strCondtion, const QString& strField, const QVariantList& params = {});
    // Runs "prefix (?, ?, …)" over the ids in batches that SQLite accepts.
    bool RunForIds(const QString& prefix, const QStringList& ids);
    static QString GenGUID();
    // A LIKE pattern that matches values starting with text: "%", "_" and the
    // escape character "\" in it match only themselves. Use with "like ? escape '\'".
    static QString LikePrefix(const QString& text);

private:
    SqliteDb& m_db;
};
