/*
 * Exercises TMemTable, which loads a query's rows into memory, edits them through Edit,
 * SetFieldValue, Post and Cancel, and writes changes back to the table named by SetUpdateTable,
 * keyed on its key column. The fixture builds a small SQLite table t in a temporary directory. It
 * connects a TMemTable to it, and SetConnection, SetSQL and SetUpdateTable must all come before
 * Open. Stored reads the database directly, so each check sees what was written rather than the
 * in-memory row. The cases also cover bookmarks, calculated fields, ordering in memory, arena
 * storage of large tables, the parent tree and the Qt models.
 */
#include "db/MemTable.h"
#include "db/MemTableModel.h"
#include "db/Query.h"
#include "db/RowArena.h"

#include <QAbstractItemModelTester>
#include <QDate>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Members are destroyed in reverse order of declaration, so the table goes before the connection
// it points to, and the connection goes before the directory that holds its file.
class MemTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Open(dir.filePath("m.db"), true);
        // Rows b and c have pid 'a', which gives a one-level tree under a, and b's amount is null.
        db.ExecScript("create table t (id VARCHAR(36) primary key, name VARCHAR(50), amount FLOAT, pid VARCHAR(36));"
                      "insert into t values ('a', 'alpha', 1.5, null);"
                      "insert into t values ('b', 'beta', null, 'a');"
                      "insert into t values ('c', 'gamma', 3, 'a');");
        table.SetConnection(&db);
        // Ordering by id fixes the record numbers at a=0, b=1 and c=2, and the cases below rely on
        // that, for example SetRecNo(1) lands on b.
        table.SetSQL("select * from t order by id");
        table.SetUpdateTable("t", "id");
    }
    // A missing row reads as the text "<no row>", which cannot be confused with a NULL column
    // value.
    QVariant Stored(const QString& id, const QString& field)
    {
        // Column names cannot be bound as parameters, so the field is spliced into the SQL text
        // while the id is bound.
        TQuery q(&db, QString("select %1 from t where id = ?").arg(field));
        q.SetSQL(q.SQL(), {id});
        q.Open();
        return q.IsEmpty() ? QVariant("<no row>") : q.Fields(0).Value();
    }
    QTemporaryDir dir;
    SqliteDb db;
    TMemTable table;
};
} // namespace

TEST_F(MemTableTest, EditPostWritesBackAndCancelReverts)
{
    table.Open();
    ASSERT_EQ(table.RecordCount(), 3);
    table.SetRecNo(1);
    table.Edit();
    // The value mixes non-ASCII text, both quote kinds, a percent sign and a backslash, so the
    // write-back must carry the text unchanged rather than pasting it into SQL.
    table.SetFieldValue("name", "它's \"b\" 5%\\");
    EXPECT_TRUE(table.Modified());
    table.Post();
    EXPECT_FALSE(table.Modified());
    EXPECT_EQ(Stored("b", "name").toString(), QString("它's \"b\" 5%\\"));

    table.Edit();
    table.SetFieldValue("name", "changed");
    // Cancel restores the value the row had before Edit and writes nothing to the database.
    table.Cancel();
    EXPECT_EQ(table.FieldByName("name").AsString(), QString("它's \"b\" 5%\\"));
    EXPECT_EQ(Stored("b", "name").toString(), QString("它's \"b\" 5%\\"));

    // After Cancel the table is back in browse state, where any SetFieldValue throws.
    EXPECT_THROW(table.SetFieldValue("name", "x"), EDatabaseError) << "browse state must refuse edits";
    table.Edit();
    // Text that is not a number is refused for the FLOAT column, while an empty string is accepted
    // and stored as NULL.
    EXPECT_THROW(table.SetFieldValue("amount", "abc"), EDatabaseError);
    table.SetFieldValue("amount", "");
    table.Post();
    EXPECT_TRUE(Stored("b", "amount").isNull());
}

TEST_F(MemTableTest, AppendFillsNewRecordAndDeleteRemovesRow)
{
    // OnNewRecord runs inside Append, so the key is already filled before the caller sets any
    // other field.
    table.OnNewRecord = [](TMemTable& t) { t.SetFieldValue("id", "new-id"); };
    table.SetRequired("id");
    table.Open();
    table.Append();
    EXPECT_EQ(table.GetState(), TMemTable::State::Insert);
    EXPECT_EQ(table.FieldByName("id").AsString(), QString("new-id"));
    table.SetFieldValue("name", "delta");
    table.Post();
    EXPECT_EQ(table.RecordCount(), 4);
    // The appended row goes last, which is record number 3 of four counted from zero.
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_EQ(Stored("new-id", "name").toString(), QString("delta"));

    table.Append();
    table.Cancel();
    EXPECT_EQ(table.RecordCount(), 4);

    table.OnNewRecord = nullptr;
    table.Append();
    // Without the handler, id stays empty, and SetRequired makes Post refuse it.
    EXPECT_THROW(table.Post(), EDatabaseError) << "the key is required";
    // The Cancel leaves Insert state so that Locate can move the cursor.
    table.Cancel();

    ASSERT_TRUE(table.Locate("id", "a"));
    table.Delete();
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(Stored("a", "name").toString(), QString("<no row>"));
    // Deleting a, at row 0, makes the row that followed it current.
    EXPECT_EQ(table.FieldByName("id").AsString(), QString("b")) << "the next row becomes current";
}

TEST_F(MemTableTest, PostOfARowDeletedMeanwhileFails)
{
    table.Open();
    // The row disappears behind the table's back, so Post must throw instead of quietly updating
    // nothing.
    db.Exec("delete from t where id = 'a'");
    table.Edit();
    table.SetFieldValue("name", "lost");
    EXPECT_THROW(table.Post(), EDatabaseError);
}

TEST_F(MemTableTest, BookmarksSurviveRefreshAndControlsDeferDataChange)
{
    int changes = 0;
    table.OnDataChange = [&](TMemTable&) { ++changes; };
    table.Open();
    ASSERT_TRUE(table.Locate("name", "gamma"));
    const QString mark = table.Bookmark();
    // Id '0' sorts before 'a', which moves gamma from record 2 to record 3. Refresh must still
    // keep gamma current, and the bookmark must still find it.
    db.Exec("insert into t values ('0', 'first', null, null)");
    table.Refresh();
    EXPECT_EQ(table.RecordCount(), 4);
    EXPECT_EQ(table.FieldByName("name").AsString(), QString("gamma"));
    EXPECT_TRUE(table.GotoBookmark(mark));

    changes = 0;
    // While controls are disabled, the First and Next walk fires no OnDataChange, and
    // EnableControls then fires exactly one.
    table.DisableControls();
    for (table.First(); !table.Eof(); table.Next()) {
    }
    EXPECT_EQ(changes, 0);
    table.EnableControls();
    EXPECT_EQ(changes, 1);
}

TEST_F(MemTableTest, CalculatedFieldsFollowEdits)
{
    // The calculated field is declared before Open so that it is filled as the rows load.
    table.AddCalcField("double_amount");
    table.OnCalcFields = [](TMemTable& t) { t.SetFieldValue("double_amount", t.FieldByName("amount").AsFloat() * 2); };
    table.Open();
    // Row a has amount 1.5, which gives 3.0.
    EXPECT_DOUBLE_EQ(table.FieldByName("double_amount").AsFloat(), 3.0);
    table.Edit();
    table.SetFieldValue("amount", 10);
    // The value is recalculated on each SetFieldValue during the edit, so 10 gives 20.
    EXPECT_DOUBLE_EQ(table.FieldByName("double_amount").AsFloat(), 20.0);
    table.Post(); // the calculated field is not a column: the write must not name it
    EXPECT_DOUBLE_EQ(Stored("a", "amount").toDouble(), 10.0);
}

// The table keeps its rows packed; every value must read back as SQLite gave it
// (what a query reads) and as code set it, whatever its type.
TEST_F(MemTableTest, RowsReadBackExactlyWhatTheDatabaseAndEditsHold)
{
    // The rows cover NULLs, an empty text with a zero and an empty blob, text cast from raw bytes,
    // an integer in an untyped column, a very large double, and non-ASCII text with a doubled
    // quote.
    db.ExecScript("create table v (id VARCHAR(36) primary key, txt VARCHAR(50), num FLOAT, raw);"
                  "insert into v values ('1', null, null, null);"
                  "insert into v values ('2', '', 0, X'');"
                  "insert into v values ('3', cast(X'EFBBBF6869' as text), -2.5, X'00FF10');"
                  "insert into v values ('4', cast(X'61FF62E4B8' as text), 7, 42);"
                  "insert into v values ('5', '中文😀 ''x''', 1e300, 'raw text');");
    TMemTable v(&db);
    v.SetSQL("select * from v order by id");
    v.SetUpdateTable("v", "id");
    v.AddCalcField("label", TFieldClass::Text);
    v.OnCalcFields = [](TMemTable& t) { t.SetFieldValue("label", t.FieldByName("txt").AsString() + "|" + t.FieldByName("id").AsString()); };
    v.Open();
    TQuery q(&db, "select * from v order by id");
    q.Open();
    ASSERT_EQ(v.RecordCount(), q.RecordCount());
    // Every cell must match TQuery in type as well as value. Null-ness is checked separately
    // because QVariant equality treats a null QString or QByteArray as equal to an empty one.
    for (int r = 0; r < q.RecordCount(); ++r) {
        for (int f = 0; f < q.FieldCount(); ++f) {
            const QVariant want = q.Rows().at(r).at(f);
            const QVariant got = v.Value(r, f);
            EXPECT_EQ(got.typeId(), want.typeId()) << r << "/" << f;
            EXPECT_EQ(got, want) << r << "/" << f;
            if (want.typeId() == QMetaType::QString) {
                EXPECT_EQ(got.toString().isNull(), want.toString().isNull()) << r << "/" << f;
            }
            if (want.typeId() == QMetaType::QByteArray) {
                EXPECT_EQ(got.toByteArray().isNull(), want.toByteArray().isNull()) << r << "/" << f;
            }
        }
        // For row '1' the txt value is null, so the label is "|1".
        EXPECT_EQ(v.Value(r, "label").toString(), q.Rows().at(r).at(1).toString() + "|" + q.Rows().at(r).at(0).toString());
    }
    // Locate compares the stored text, where the doubled quote of the SQL literal is a single
    // quote, and finds id '5' at row 4.
    ASSERT_TRUE(v.Locate("txt", "中文😀 'x'"));
    EXPECT_EQ(v.RecNo(), 4);
    EXPECT_EQ(v.RowOfKey("2"), 1);

    // Values of any type set by code, a number over a text and back.
    v.SetRecNo(2);
    // Row 2 is id '3'. Its untyped raw column gets a date, its FLOAT column gets an integer, and
    // txt gets a null string.
    v.Edit();
    v.SetFieldValue("raw", QDate(2026, 5, 8));
    v.SetFieldValue("num", 3);
    v.SetFieldValue("txt", QString());
    v.Post();
    EXPECT_EQ(v.Value(2, "raw"), QVariant(QDate(2026, 5, 8)));
    // The integer 3 set into the FLOAT column reads back as a Double.
    EXPECT_EQ(v.Value(2, "num").typeId(), QMetaType::Double);
    EXPECT_EQ(v.Value(2, "num").toDouble(), 3.0);
    // The label is recalculated from the now-null txt, which gives "|3".
    EXPECT_EQ(v.Value(2, "label").toString(), QString("|3"));
    EXPECT_TRUE(v.Value(2, "txt").toString().isNull());
    v.Edit();
    // The same cell that held a date now holds a bool, and it must report Bool rather than keep
    // the earlier type.
    v.SetFieldValue("raw", true);
    v.Post();
    EXPECT_EQ(v.Value(2, "raw"), QVariant(true));
    EXPECT_EQ(v.Value(2, "raw").typeId(), QMetaType::Bool);
    // Row 3, id '4', keeps SQLite's integer 42 as a qlonglong.
    EXPECT_EQ(v.Value(3, "raw"), QVariant(qlonglong(42)));
    EXPECT_EQ(v.Value(1, "raw").toByteArray(), QByteArray());
}

// A table put in order in memory has its rows as SQLite's ORDER BY gives them,
// rows alike in the order read.
TEST_F(MemTableTest, OrderInMemoryIsTheOrderOfSqlite)
{
    db.ExecScript("create table o (id INTEGER primary key, a VARCHAR(20), b);");
    const QVariantList as = {QVariant(), "", "a", "ab", "b", "B", "中文", "中", "😀", "\uFF5E", "a\u00e9", 5, 4.5, QByteArray("\x01", 1),
                             // alike in their first eight bytes, apart after them
                             "abcdefgh", "abcdefghX", "abcdefgh\u00e9", "abcdefg", "abcdefghB", "abcdefghAAA", QByteArray("abcdefgh\x00", 9)};
    const QVariantList bs = {QVariant(), 1, 2.5, "x", "", QByteArray("z")};
    int id = 0;
    Transaction tr(db);
    // Two rounds insert every (a, b) pair twice, so ties must keep the order in which the rows
    // were read.
    for (int round = 0; round < 2; ++round)
        for (const QVariant& a : as)
            for (const QVariant& b : bs)
                db.Exec("insert into o values (?, ?, ?)", {++id % 2 ? id : 1000 - id, a, b});
    tr.Commit();
    TMemTable o(&db);
    o.SetSQL("select * from o");
    // The order names "A" for column a, so looking up the field must not depend on case.
    o.SetOrder({"A", "b"});
    o.Open();
    // Id is the rowid here, so the trailing rowid puts equal rows in the order "select * from o"
    // reads them.
    TQuery q(&db, "select id from o order by a, b, rowid");
    q.Open();
    ASSERT_EQ(o.RecordCount(), q.RecordCount());
    int differ = 0;
    for (int r = 0; r < q.RecordCount(); ++r)
        differ += o.Value(r, 0) != q.Rows().at(r).at(0);
    EXPECT_EQ(differ, 0);
}

// A table of several megabytes: its rows live in arena blocks, read back and
// edited like any other, and the blocks go when the table closes.
TEST_F(MemTableTest, LargeTableRowsReadBackEditAndFreeTheirBlocks)
{
    db.ExecScript("create table big (id INTEGER primary key, k, body);");
    Transaction tr(db);
    // There are 3000 rows with bodies of more than 1000 characters each, a few megabytes in all,
    // so the rows span several arena blocks.
    for (int i = 0; i < 3000; ++i)
        db.Exec("insert into big values (?, ?, ?)", {i, QString::number(i % 7), QString(1000 + i % 50, QChar(u'a' + i % 26)) + QString::number(i)});
    tr.Commit();
    // The count is taken before the table exists, so the final check only shows whether this
    // table's blocks were all released.
    const size_t before = TRowArena::BlocksInUse();
    {
        TMemTable big(&db);
        big.SetSQL("select * from big");
        big.SetOrder({"k"});
        big.SetUpdateTable("big", "id");
        big.Open();
#ifndef Q_OS_WIN
        EXPECT_GE(TRowArena::BlocksInUse(), before + 2);
#endif
        // This matches SetOrder({"k"}), where ties keep read order, which is id order because id
        // is the rowid.
        TQuery q(&db, "select id, k, body from big order by k, id");
        q.Open();
        ASSERT_EQ(big.RecordCount(), q.RecordCount());
        int differ = 0;
        for (int r = 0; r < q.RecordCount(); ++r)
            for (int c = 0; c < 3; ++c)
                differ += big.Value(r, c) != q.Rows().at(r).at(c);
        EXPECT_EQ(differ, 0);

        big.SetRecNo(2000);
        const QVariant id = big.Value(2000, 0);
        big.Edit();
        // A long body is replaced by a single character, while the row's id must stay as it was.
        big.SetFieldValue("body", "短");
        big.Post();
        EXPECT_EQ(big.Value(2000, 2).toString(), QString("短"));
        EXPECT_EQ(big.Value(2000, 0), id);
        // Closing and reopening reloads the rows. Leaving the scope then destroys the table, which
        // must return every block it took.
        big.Close();
        big.Open();
    }
    EXPECT_EQ(TRowArena::BlocksInUse(), before);
}

TEST_F(MemTableTest, TreeRootsForMissingEmptyDanglingSelfAndCyclicParents)
{
    // The parents are an empty string, a key with no row, the row itself, a two-row cycle, and c
    // for a grandchild.
    db.ExecScript("insert into t values ('d', 'empty parent', null, '');"
                  "insert into t values ('e', 'dangling', null, 'zz');"
                  "insert into t values ('f', 'self', null, 'f');"
                  "insert into t values ('g', 'cycle1', null, 'h');"
                  "insert into t values ('h', 'cycle2', null, 'g');"
                  "insert into t values ('i', 'grandchild', null, 'c');");
    table.SetTree("id", "pid");
    table.Open();
    QStringList roots;
    for (int r : table.TreeRootRows())
        roots << table.Value(r, "id").toString();
    roots.sort();
    // Rows b, c and i hang under a real parent. One row of the g/h cycle must become a root so
    // that the cycle stays reachable.
    EXPECT_EQ(roots.size(), 5) << roots.join(',').toStdString(); // a, d, e, f and one of the cycle
    EXPECT_TRUE(roots.contains("a") && roots.contains("d") && roots.contains("e") && roots.contains("f"));
    const int c = table.RowOfKey("c");
    EXPECT_EQ(table.TreeParentRow(c), table.RowOfKey("a"));
    // The children of a are b and c.
    EXPECT_EQ(table.TreeChildRows(table.RowOfKey("a")).size(), 2);
    EXPECT_EQ(table.TreeChildRows(c), QVector<int>{table.RowOfKey("i")});

    TMemTreeModel model(&table, "name");
    // With Fatal mode, any inconsistent signal or index from the model aborts the test from here
    // to the end.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 5);
    const QModelIndex gi = model.IndexOfRow(table.RowOfKey("i"));
    EXPECT_EQ(model.data(gi).toString(), QString("grandchild"));
    EXPECT_EQ(model.RowOfIndex(gi.parent()), c);
    // Changing the shape of the tree keeps the model consistent.
    table.SetRecNo(table.RowOfKey("i"));
    table.Edit();
    // Clearing pid makes i a root, which gives six top rows, and deleting it brings the count back
    // to five.
    table.SetFieldValue("pid", "");
    table.Post();
    EXPECT_EQ(model.rowCount(), 6);
    table.Delete();
    EXPECT_EQ(model.rowCount(), 5);
}

TEST_F(MemTableTest, TableModelShowsLookupsAndWritesEdits)
{
    table.Open();
    TMemTableModel model(&table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Row 1, b, stores pid 'a'. DisplayRole shows the lookup text, while EditRole returns the
    // stored key.
    model.SetLookup("pid", {{"a", "Alpha parent"}});
    model.SetEditable(true);
    const int pid = model.ColumnOf("pid");
    EXPECT_EQ(model.data(model.index(1, pid)).toString(), QString("Alpha parent"));
    EXPECT_EQ(model.data(model.index(1, pid), Qt::EditRole).toString(), QString("a"));
    // Row 2 is c, and setData writes through to the database at once.
    EXPECT_TRUE(model.setData(model.index(2, model.ColumnOf("name")), "renamed"));
    EXPECT_EQ(Stored("c", "name").toString(), QString("renamed"));
    // A value the column cannot take makes setData return false instead of throwing.
    EXPECT_FALSE(model.setData(model.index(2, model.ColumnOf("amount")), "not a number"));

    // Appending and deleting through the table must show up as row changes in the model.
    table.Append();
    table.SetFieldValue("id", "z");
    table.Post();
    EXPECT_EQ(model.rowCount(), 4);
    table.Delete();
    EXPECT_EQ(model.rowCount(), 3);
    table.Refresh();
    // Once the table is closed, the model has no rows.
    table.Close();
    EXPECT_EQ(model.rowCount(), 0);
}
