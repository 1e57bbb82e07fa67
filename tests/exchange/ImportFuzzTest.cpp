// Mutated packages through the importer, seeded so a failure can be replayed:
// flipped bytes anywhere in the archive, and overwritten bytes in the pages of
// its database (archived again). Whatever each one does, the receiving database
// stays intact, every document row keeps its store file, and a refused or failed
// receive changes nothing. Runs in the sanitized build too (./test.sh --sanitize).
#include "PackageFixture.h"
#include "db/Query.h"
#include "exchange/ZipArchive.h"
#include "exchange/uDBMgr.h"

#include <QFile>
#include <QRandomGenerator>

namespace {
class ImportFuzzTest : public PackageFixture {
protected:
    QString State(const ProgramFolder& folder) { return folder.Fingerprint() + "\n" + folder.StoreFiles().join('\n'); }
    // Integrity, and rows and store files naming each other exactly.
    void ExpectSound(const ProgramFolder& folder)
    {
        SqliteDb d;
        d.Open(folder.DbFile());
        TQuery check(&d, "pragma integrity_check");
        check.Open();
        EXPECT_EQ(check.Fields(0).AsString(), QString("ok"));
        TQuery rows(&d, "select FileID, fext from tjl_files");
        rows.Open();
        QStringList expected, stored;
        for (; !rows.Eof(); rows.Next())
            expected << rows.Fields(0).AsString().left(2) + "/" + rows.Fields(0).AsString() + rows.Fields(1).AsString();
        for (const QString& line : folder.StoreFiles())
            stored << line.section(' ', 0, 0);
        expected.sort();
        EXPECT_EQ(stored, expected);
    }
};
} // namespace

TEST_F(ImportFuzzTest, MutatedPackagesNeverBreakTheReceivingFolder)
{
    ProgramFolder sender(Sample("lxps", 81));
    Open(sender);
    const QString zip = out.filePath("p.zip");
    TBizExport(*dm).exportData(zip, QuotedIds("select XMID from tjl_xm"), {});
    dm.reset();
    const auto entries = Unpack(zip);
    QFile original(zip);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray zipBytes = original.readAll();
    QFile dbFile(entries.last().second);
    ASSERT_TRUE(dbFile.open(QIODevice::ReadOnly));
    const QByteArray dbBytes = dbFile.readAll();

    ProgramFolder receiver(Sample("lxps", 82));
    QRandomGenerator random(20261213);
    int received = 0, refused = 0;
    const int iterations = 200;
    for (int i = 0; i < iterations; ++i) {
        SCOPED_TRACE(i);
        const QString mutated = out.filePath(QString("m%1.zip").arg(i));
        if (i % 2 == 0) {
            QByteArray bytes = zipBytes;
            for (int n = 1 + int(random.bounded(8)); n > 0; --n)
                bytes[int(random.bounded(quint32(bytes.size())))] = char(random.bounded(256));
            QFile f(mutated);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        } else {
            QByteArray bytes = dbBytes;
            // Past the header most of the time, so the pages themselves are tried.
            const int from = random.bounded(4) == 0 ? 0 : 100;
            for (int n = 1 + int(random.bounded(16)); n > 0; --n)
                bytes[from + int(random.bounded(quint32(bytes.size() - from)))] = char(random.bounded(256));
            const QString db = out.filePath(QString("m%1.db").arg(i));
            QFile f(db);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            TZipWriter w(mutated);
            for (int e = 0; e + 1 < entries.size(); ++e)
                w.AddFile(entries[e].first, entries[e].second);
            w.AddFile("expData.db", db);
            w.Close();
        }
        const QString before = State(receiver);
        Open(receiver);
        bool ok = false;
        {
            TBizImport imp(*dm);
            // Refused at the load or at the receive, always with a reason.
            try {
                imp.LoadZipFile(mutated, ERecordKind::Projects);
                imp.Receive({"*"});
                ok = true;
            } catch (const EPackageError& e) {
                EXPECT_FALSE(e.Message().isEmpty());
            }
        }
        dm.reset();
        (ok ? received : refused) += 1;
        if (!ok) {
            EXPECT_EQ(State(receiver), before) << "a failed receive changes nothing";
        }
        ExpectSound(receiver);
        QFile::remove(mutated);
    }
    EXPECT_GT(refused, 0);
    RecordProperty("received", received);
}

TEST_F(ImportFuzzTest, NullKeysAndRandomTicksBringExactlyTheTickedRecords)
{
    const QString zip = MakeProjectPackage(83, out.filePath("p.zip"));
    const auto entries = Unpack(zip);
    // Columns that name rows; any of them may be NULL in a package made by hand.
    const struct {
        const char* table;
        const char* column;
    } keys[] = {{"tjl_filesMapping", "ID"}, {"tjl_filesMapping", "FileID"}, {"tjl_xmMapping", "DWID"}, {"tjl_xm", "XMID"}};
    QRandomGenerator random(20261227);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // Some rows of some key columns set to NULL (tjl_xm's key is NOT NULL in
        // the schema: its table is made again without the constraint first).
        QString sql = "create table x2 as select * from tjl_xm; drop table tjl_xm; alter table x2 rename to tjl_xm;";
        for (int n = 1 + int(random.bounded(4)); n > 0; --n) {
            const auto& k = keys[random.bounded(int(std::size(keys)))];
            sql += QString("update %1 set %2 = NULL where rowid % %3 = %4;").arg(k.table, k.column).arg(2 + random.bounded(4)).arg(random.bounded(2));
        }
        auto files = entries;
        const QString db = out.filePath(QString("n%1.db").arg(i));
        QFile::copy(files.last().second, db);
        Python("import sqlite3,sys\nc=sqlite3.connect(sys.argv[1])\nc.executescript(sys.argv[2])\nc.commit()\n", {db, sql});
        files.last().second = db;
        const QString mutated = out.filePath(QString("n%1.zip").arg(i));
        WriteZip(mutated, files);

        ProgramFolder receiver("lxps", false);
        Open(receiver);
        QStringList ticked;
        {
            TBizImport imp(*dm);
            ASSERT_NO_THROW(imp.LoadZipFile(mutated, ERecordKind::Projects));
            TQuery list = dm->RunSQL(TBizImport::ListOf(ERecordKind::Projects).sql);
            QList<qint64> untick;
            for (list.First(); !list.Eof(); list.Next()) {
                EXPECT_FALSE(list.FieldByName("XMID").IsNull()) << "a row without a key is not offered";
                if (random.bounded(2) == 0)
                    untick << list.FieldByName("kelvara_rowid").AsInteger();
                else
                    ticked << list.FieldByName("XMID").AsString();
            }
            imp.DeleteUnselected(untick);
            try {
                imp.Receive({"*"});
            } catch (const EPackageError& e) {
                ADD_FAILURE() << e.Message().toStdString();
            }
        }
        dm.reset();
        ticked.sort();
        const QString here = receiver.DbFile();
        EXPECT_EQ(IdsIn(here, "select XMID from tjl_xm"), ticked);
        // Documents only of the ticked projects and of the units the package links to them.
        QString quoted = ticked.isEmpty() ? QString("''") : "'" + ticked.join("','") + "'";
        const QStringList owners =
            IdsIn(db, QString("select XMID from tjl_xm where XMID in (%1) union select DWID from tjl_xmMapping where XMID in (%1) "
                              "and DWID is not null")
                          .arg(quoted));
        for (const QString& owner : IdsIn(here, "select distinct ID from tjl_filesMapping"))
            EXPECT_TRUE(owners.contains(owner)) << owner.toStdString();
        for (const auto& k : keys)
            EXPECT_EQ(CountIn(here, QString("select count(*) from %1 where %2 is null").arg(k.table, k.column)), 0) << k.table << "." << k.column;
        EXPECT_EQ(CountIn(here, "select count(*) from tjl_files where FileID not in (select FileID from tjl_filesMapping where FileID is not null)"),
                  0);
        ExpectSound(receiver);
    }
}
