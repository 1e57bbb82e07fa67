/*
 * Exercises SqliteDb and TQuery directly on files in a temporary folder. Open refuses a missing
 * file without creating it, and refuses a file that is not a database. Values of every kind bind
 * and read back, and each column gets a type class from its declared type. A Transaction left
 * without a commit rolls back when it goes out of scope, and QuotedStr doubles a single quote.
 */
#include "db/SqliteDb.h"
#include "db/Query.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SqliteDb, RefusesMissingAndNonDatabaseFiles)
{
    QTemporaryDir dir;
    SqliteDb db;
    // Without the second argument Open must not create the file; with true, as in the later tests,
    // a t.db that does not exist yet is made.
    EXPECT_THROW(db.Open(dir.filePath("absent.db")), EDatabaseError);
    EXPECT_FALSE(QFile::exists(dir.filePath("absent.db"))) << "opening must not create the file";

    QFile junk(dir.filePath("junk.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_THROW(db.Open(junk.fileName()), EDatabaseError);
    EXPECT_FALSE(db.IsOpen());
}

TEST(SqliteDb, BindsEveryValueKindAndReadsTypeClasses)
{
    QTemporaryDir dir;
    SqliteDb db;
    db.Open(dir.filePath("t.db"), true);
    db.Exec("create table t (a VARCHAR(20), b INTEGER, c FLOAT, d DATE, e BLOB)");
    const QByteArray blob("\x00\x01\xff", 3);
    db.Exec("insert into t values (?,?,?,?,?)", {QString("它's \"q\" 100%\\"), 42, 2.5, QDate(2026, 2, 3), blob});
    db.Exec("insert into t values (?,?,?,?,?)", {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    TQuery q(&db, "select a, b, c, d, e, b + 1 as calc from t order by rowid");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("A").AsString(), QString("它's \"q\" 100%\\"));
    EXPECT_EQ(q.FieldByName("b").AsInteger(), 42);
    EXPECT_DOUBLE_EQ(q.FieldByName("c").AsFloat(), 2.5);
    EXPECT_EQ(q.FieldByName("d").AsString(), QString("2026-02-03"));
    EXPECT_EQ(q.FieldByName("e").AsBytes(), blob);
    // Classes follow the declared types (VARCHAR Text, INTEGER Integer, FLOAT Decimal, DATE Date,
    // BLOB Other), the computed b + 1 is Integer, and VARCHAR(20) gives a field size of 20.
    const TFieldClass expected[] = {TFieldClass::Text, TFieldClass::Integer, TFieldClass::Decimal,
                                    TFieldClass::Date, TFieldClass::Other,   TFieldClass::Integer};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(q.FieldClass(i), expected[i]) << i;
    EXPECT_EQ(q.FieldDefs().at(0).size, 20);
    q.Next();
    EXPECT_TRUE(q.FieldByName("a").IsNull());
    // A NULL float reads as an empty string, not as 0.
    EXPECT_EQ(q.FieldByName("c").AsString(), QString());
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_THROW(q.FieldByName("nosuch"), EDatabaseError);
}

TEST(SqliteDb, TransactionRollsBackUnlessCommitted)
{
    QTemporaryDir dir;
    SqliteDb db;
    db.Open(dir.filePath("t.db"), true);
    db.Exec("create table t (a)");
    {
        // The Transaction is destroyed without a commit, so the insert is rolled back and the
        // count below stays 0.
        Transaction tr(db);
        db.Exec("insert into t values (1)");
    }
    EXPECT_FALSE(db.InTransaction());
    TQuery q(&db, "select count(*) from t");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
    EXPECT_EQ(QuotedStr("a'b"), QString("'a''b'"));
}
