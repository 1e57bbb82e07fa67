/*
 * Builds a temporary SQLite file with table p and four rows that mix nulls, a two-line note,
 * quotes and a percent sign, then opens a memory table on it, keyed by id. Stored reads one column
 * through a query of its own, and AddRows bulk-inserts rows and then refreshes the memory table.
 */
#include "GridFixture.h"

#include "db/Query.h"

GridFixture::GridFixture()
{
    db.Open(dir.filePath("grid.db"), true);
    db.ExecScript("create table p (id VARCHAR(36) primary key, name VARCHAR(200), dept VARCHAR(20), "
                  "y1 FLOAT, y2 FLOAT, started DATE, note VARCHAR(400), pid VARCHAR(36));"
                  "insert into p values ('A', '光纤传感研究', '01', 10.5, 1, '2026-06-01', '第一行\n第二行', null);"
                  "insert into p values ('B', '复合材料工艺', '02', 20, null, '2026-07-01', null, 'A');"
                  "insert into p values ('C', '目标识别方法', '01', 30, 2, null, 'O''Brien \"q\" 100%', 'A');"
                  "insert into p values ('D', '电池管理系统', null, null, 3, '2027-01-01', null, 'C');");
    table.SetConnection(&db);
    table.SetSQL("select * from p order by id");
    table.SetUpdateTable("p", "id");
    table.Open();
}

QVariant GridFixture::Stored(const QString& id, const QString& field)
{
    TQuery q(&db);
    // The field name is pasted into the SQL text and only the id is bound. The value comes from
    // the first field of the first row.
    q.SetSQL(QString("select %1 from p where id = ?").arg(field), {id});
    q.Open();
    return q.Fields(0).Value();
}

void GridFixture::AddRows(int count)
{
    Transaction tr(db);
    // Ids are zero-padded to six digits, so i = 7 gives "Z000007". The new rows sort after A–D
    // under the table's "order by id".
    for (int i = 0; i < count; ++i)
        db.Exec("insert into p (id, name, y1) values (?, ?, ?)", {QString("Z%1").arg(i, 6, 10, QChar('0')), QString("bulk %1").arg(i), 1.0});
    tr.Commit();
    // Without Refresh the memory table keeps only the rows it loaded when it was opened.
    table.Refresh();
}
