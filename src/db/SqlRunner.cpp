/*
 * Wraps the connection's calls so that every failure is thrown again as an EDatabaseError whose
 * message StatementFailureText builds from the statement and the original message. It also
 * provides batched id statements, new record ids and escaped LIKE prefixes. Each method runs at
 * once on the shared SqliteDb, and none keeps state between calls.
 */
#include "SqlRunner.h"

#include "DatabaseErrorText.h"

#include <QCoreApplication>
#include <QUuid>

namespace {
EDatabaseError Failure(const QString& sql, const EDatabaseError& e) { return EDatabaseError(StatementFailureText(sql, e.Message())); }
} // namespace

TQuery TSqlRunner::RunSQL(const QString& strSQL, const QVariantList& params)
{
    TQuery q(&m_db);
    q.SetSQL(strSQL, params);
    try {
        q.Open();
    } catch (const EDatabaseError& e) {
        throw Failure(strSQL, e);
    }
    return q;
}

void TSqlRunner::RunSQLNoSel(const QString& aSQL, const QVariantList& params)
{
    try {
        m_db.Exec(aSQL, params);
    } catch (const EDatabaseError& e) {
        throw Failure(aSQL, e);
    }
}

void TSqlRunner::RunSQLs(const QStringList& SQLs)
{
    // Pending events run before the batch, even when the list is empty.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    if (SQLs.isEmpty())
        return;
    try {
        Transaction tr(m_db); // rolls back when a statement fails
        // The statements are joined by newlines into one script, so each must end in its own
        // semicolon for ExecScript to split them.
        m_db.ExecScript(SQLs.join(QLatin1Char('\n')));
        tr.Commit();
    } catch (const EDatabaseError& e) {
        throw Failure(SQLs.first(), e);
    }
}

QString TSqlRunner::GetFieldValue(const QString& TableName, const QString& strCondtion, const QString& strField, const QVariantList& params)
{
    QString sql = QStringLiteral("select ") + strField + QStringLiteral(" as value from ") + TableName;
    if (!strCondtion.isEmpty())
        sql += QStringLiteral(" where ") + strCondtion;
    return RunSQL(sql, params).FieldByName(QStringLiteral("value")).AsString();
}

void TSqlRunner::RunForIds(const QString& prefix, const QStringList& ids)
{
    // 500 ids per statement keeps the bound parameters well under SQLite's limit on host
    // parameters; 1,200 ids run as batches of 500, 500 and 200.
    constexpr int batch = 500;
    for (int i = 0; i < ids.size(); i += batch) {
        const QStringList part = ids.mid(i, batch);
        QVariantList params;
        for (const QString& id : part)
            params << id;
        // This makes one mark per id without the trailing comma, so 3 ids give "?,?,?".
        const QString marks = QStringLiteral("?,").repeated(part.size()).chopped(1);
        RunSQLNoSel(prefix + QLatin1Char('(') + marks + QLatin1Char(')'), params);
    }
}

QString TSqlRunner::GenGUID()
{
    const QUuid id = QUuid::createUuid();
    // A null UUID means no random value was available, and it is refused rather than used as an
    // id.
    if (id.isNull())
        throw EDatabaseError(QStringLiteral("无法生成新的记录编号（系统没有提供随机数）"));
    // The id is upper-case hex in 8-4-4-4-12 groups, with no braces.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString TSqlRunner::LikePrefix(const QString& text)
{
    QString pattern;
    pattern.reserve(text.size() + 1);
    for (const QChar c : text) {
        // Each wildcard and the escape character itself get a backslash before them, so "a_b"
        // becomes "a\_b%".
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern + QLatin1Char('%');
}
