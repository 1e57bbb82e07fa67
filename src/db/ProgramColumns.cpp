/*
 * Adds and fills the derived column mlccdm on the catalog table and on tjl_xm. AddMissing alters a
 * schema's tables that lack a listed column. Fill numbers the catalog tree depth-first, where each
 * entry's code is its parent's code plus a segment for its position among its siblings. It then
 * copies each entry's code to the tjl_xm rows whose ssml names that entry.
 */
#include "ProgramColumns.h"

#include "Query.h"

namespace ProgramColumns {

namespace {
// Segments are four digits with leading zeros below 10000, so 7 gives "0007"; from 10000 on, the
// plain number is used.
QString Segment(int n) { return n < 10000 ? QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) : QString::number(n); }

// An empty list means the schema has no such table.
QStringList ColumnsOf(SqliteDb& db, const QString& schema, const QString& table)
{
    QStringList names;
    Statement q(db, QStringLiteral("select name from pragma_table_info(?, ?)"));
    q.Bind({table, schema});
    while (q.Step())
        names << q.Text(0);
    return names;
}

// The child list is read before recursing, and its statement is closed by then, so deep trees
// never keep a query open per level.
void NumberSubtree(SqliteDb& db, Statement& set, const QString& id, const QString& code)
{
    QStringList children;
    {
        Statement q(db, QStringLiteral("select id from sysgl_zjps_mljbxx where pid = ?"));
        q.Bind({id});
        while (q.Step())
            children << q.Text(0);
    }
    // The third child of root "0001" gets the code "00010003".
    int n = 0;
    for (const QString& child : std::as_const(children)) {
        const QString childCode = code + Segment(++n);
        set.Bind({childCode, child});
        set.Step();
        set.Reset();
        NumberSubtree(db, set, child, childCode);
    }
}
} // namespace

const QList<TColumn>& All()
{
    static const QList<TColumn> columns = {{QStringLiteral("sysgl_zjps_mljbxx"), QStringLiteral("mlccdm"), QStringLiteral("VARCHAR(50)")},
                                           {QStringLiteral("tjl_xm"), QStringLiteral("mlccdm"), QStringLiteral("VARCHAR(50)")}};
    return columns;
}

bool IsOne(const QString& table, const QString& column)
{
    for (const TColumn& c : All())
        if (c.table.compare(table, Qt::CaseInsensitive) == 0 && c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A table is listed once for each column added to it.
QStringList AddMissing(SqliteDb& db, const QString& schema)
{
    QStringList changed;
    for (const TColumn& c : All()) {
        const QStringList have = ColumnsOf(db, schema, c.table);
        if (have.isEmpty() || have.contains(c.name, Qt::CaseInsensitive))
            continue; // no such table here, or the column is there
        db.Exec(QStringLiteral("alter table %1.%2 add %3 %4").arg(schema, c.table, c.name, c.type));
        changed << c.table;
    }
    return changed;
}

// Entries whose parent chain loops back on itself have no root above them and keep their old code.
void Fill(SqliteDb& db)
{
    // Roots: entries whose parent is no entry (none, empty or dangling).
    QStringList roots;
    {
        Statement q(db, QStringLiteral("select id from sysgl_zjps_mljbxx where coalesce(pid, '') not in "
                                       "(select id from sysgl_zjps_mljbxx where id is not null)"));
        while (q.Step())
            roots << q.Text(0);
    }
    // Only codes that differ are written: a folder whose codes are right stays
    // untouched, so opening it does not count as a change (undo compares states).
    Statement set(db, QStringLiteral("update sysgl_zjps_mljbxx set mlccdm = ?1 where id = ?2 and mlccdm is not ?1"));
    int n = 0;
    for (const QString& id : std::as_const(roots)) {
        const QString code = Segment(++n);
        set.Bind({code, id});
        set.Step();
        set.Reset();
        NumberSubtree(db, set, id, code);
    }
    // Subtracting nothing: a tjl_xm row whose ssml matches no entry gets a null code, and IS NOT
    // compares nulls so that unchanged rows are skipped.
    db.Exec(QStringLiteral("update main.tjl_xm set mlccdm = (select mlccdm from main.sysgl_zjps_mljbxx where id = tjl_xm.ssml) "
                           "where mlccdm is not (select mlccdm from main.sysgl_zjps_mljbxx where id = tjl_xm.ssml)"));
}

} // namespace ProgramColumns
