/*
 * Reads, counts and numbers catalog entries and their topics, building a statement runner or query
 * on the shared database for each call; OpenForEditing and OpenAllTopics reopen objects the caller
 * owns instead.
 */
#include "CatalogEntries.h"

#include "SqlRunner.h"

TQuery TCatalogEntries::Entry(const QString& id)
{
    return TSqlRunner(m_db).RunSQL(QStringLiteral("select * from sysgl_zjps_mljbxx where id=? "), {id});
}

TQuery TCatalogEntries::Names() { return TSqlRunner(m_db).RunSQL(QStringLiteral("select id,mlmc from sysgl_zjps_mljbxx")); }

qint64 TCatalogEntries::CountNamed(const QString& sbdw, const QString& name)
{
    const TQuery q = TSqlRunner(m_db).RunSQL(QStringLiteral("select count(*) from sysgl_zjps_mljbxx where sbdw = ? and mlmc = ?"), {sbdw, name});
    return q.Fields(0).AsInteger();
}

QString TCatalogEntries::NextNumber()
{
    // The cast makes xh compare as a number, so "10" beats "9". On an empty table max has no
    // value, which reads as empty text, and numbering starts at "1". Example: a largest xh of 7
    // gives "8".
    const TQuery q = TSqlRunner(m_db).RunSQL(QStringLiteral("select max(cast(xh as int)) from sysgl_zjps_mljbxx"));
    if (q.IsEmpty() || q.Fields(0).AsString().isEmpty())
        return QStringLiteral("1");
    return QString::number(q.Fields(0).AsInteger() + 1);
}

void TCatalogEntries::OpenForEditing(TMemTable& table, const QString& id)
{
    // Closing first lets a table that is already open be pointed at another entry.
    table.Close();
    table.SetConnection(&m_db);
    table.SetUpdateTable(QStringLiteral("sysgl_zjps_mljbxx"), QStringLiteral("id"));
    // "where 1<>1" returns the columns but no row, so a new entry can be appended and written back
    // by id.
    if (id.isEmpty())
        table.SetSQL(QStringLiteral("select * from sysgl_zjps_mljbxx  where 1<>1"));
    else
        table.SetSQL(QStringLiteral("select * from sysgl_zjps_mljbxx  where id=? "), {id});
    table.Open();
}

TQuery TCatalogEntries::TopicsOf(const QString& field)
{
    TQuery q(&m_db);
    q.SetSQL(QStringLiteral("select * from tbm_xtzd where yjlyid=? order by id"), {field});
    q.Open();
    return q;
}

void TCatalogEntries::OpenAllTopics(TQuery& topics)
{
    // Only the statement changes; the query keeps the connection the caller gave it.
    topics.Close();
    topics.SetSQL(QStringLiteral("select * from tbm_xtzd where 1=1 order by id"));
    topics.Open();
}
