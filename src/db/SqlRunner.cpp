#include "SqlRunner.h"

#include <QCoreApplication>
#include <QUuid>

TQuery TSqlRunner::RunSQL(const QString& strSQL, const QVariantList& params)
{
    TQuery q(&m_db);
    q.SetSQL(strSQL, params);
    try {
        q.Open();
    } catch (const EDatabaseError&) {
        q.Close();
    }
    return q;
}

bool TSqlRunner::RunSQLNoSel(const QString& aSQL, const QVariantList& params)
{
    try {
        m_db.Exec(aSQL, params);
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

void TSqlRunner::RunSQLs(const QStringList& SQLs)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    if (SQLs.isEmpty())
        return;
    Transaction tr(m_db); // rolls back when a statement fails
    m_db.ExecScript(SQLs.join(QLatin1Char('\n')));
    tr.Commit();
}

QString TSqlRunner::GetFieldValue(const QString& TableName, const QString& strCondtion, const QString& strField, const QVariantList& params)
{
    QString sql = QStringLiteral("select ") + strField + QStringLiteral(" as value from ") + TableName;
    if (!strCondtion.isEmpty())
        sql += QStringLiteral(" where ") + strCondtion;
    TQuery q(&m_db);
    q.SetSQL(sql, params);
    q.Open();
    return q.FieldByName(QStringLiteral("value")).AsString();
}

bool TSqlRunner::RunForIds(const QString& prefix, const QStringList& ids)
{
    constexpr int batch = 500;
    bool ok = true;
    for (int i = 0; i < ids.size(); i += batch) {
        const QStringList part = ids.mid(i, batch);
        QVariantList params;
        for (const QString& id : part)
            params << id;
        const QString marks = QStringLiteral("?,").repeated(part.size()).chopped(1);
        ok = RunSQLNoSel(prefix + QLatin1Char('(') + marks + QLatin1Char(')'), params) && ok;
    }
    return ok;
}

QString TSqlRunner::GenGUID()
{
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        return {};
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString TSqlRunner::LikePrefix(const QString& text)
{
    QString pattern;
    pattern.reserve(text.size() + 1);
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern + QLatin1Char('%');
}
