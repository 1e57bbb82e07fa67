/*
 * Builds sample program folders with chosen options and checks what they contain. This covers an
 * intact database, the template document and the export folder. It also checks the store file each
 * document row names, the row counts the options set, and identifier values that fail their check
 * only when asked to. Each test opens the folder's database directly and counts rows with plain
 * SQL, so it tests the generated data rather than any window.
 */
#include "ProgramFolder.h"
#include "db/IdentifierFindings.h"
#include "db/Query.h"
#include "db/dbOpt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
// Reads the first column of the first row, so the SQL must be a single-value select such as
// count(*).
qint64 Count(SqliteDb& db, const QString& sql)
{
    TQuery q(&db, sql);
    q.Open();
    return q.Fields(0).AsInteger();
}

bool IsWordDocument(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // A compound file whose directory names a "WordDocument" stream.
    const QByteArray magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    const QByteArray name = QByteArray("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0", 24);
    // The signature must open the file, and the UTF-16 stream name is searched for across the
    // whole file.
    return bytes.startsWith(magic) && bytes.contains(name);
}
} // namespace

TEST(SampleDb, EveryStageWritesACleanProgramFolder)
{
    // Each stage builds its own folder, and SCOPED_TRACE names the stage in any failure inside the
    // loop.
    for (const char* stage : {"lxps", "mlps", "dwcj", "cycj", "ktbg", "jtys", "qita"}) {
        SCOPED_TRACE(stage);
        SampleOptions o;
        o.stage = stage;
        o.attachKiB = 3;
        ProgramFolder folder(o);
        SqliteDb db;
        db.Open(folder.DbFile());
        TQuery check(&db, "pragma integrity_check");
        check.Open();
        EXPECT_EQ(check.Fields(0).AsString(), QString("ok"));
        EXPECT_TRUE(IsWordDocument(folder.Path() + "db/template.doc"));
        EXPECT_TRUE(QFileInfo(folder.Path() + "export").isDir());
        EXPECT_EQ(Count(db, "select count(*) from sysgl_gcgl_jdcjgl"), 1);
        EXPECT_GE(Count(db, "select count(*) from tbm_psjd where dictkey in ('dwcj','cycj','mlps','lxps')"), 4);
        EXPECT_EQ(Count(db, "select count(*) from sysgl_gcgl_wdxx where id in ('02','0201','0202','0203') and xmzt = '700509'"), 4);
        EXPECT_GE(Count(db, "select count(*) from sysgl_zjps_mljbxx a join sysgl_zjps_mljbxx b on a.pid = b.id "
                            "join sysgl_zjps_mljbxx c on b.pid = c.id"),
                  1)
            << "three catalog levels";
        EXPECT_GT(Count(db, "select count(*) from tjl_files"), 0);
        // Every document row has its file in the store, named FileID + extension
        // in the folder of the id's first two characters.
        TQuery files(&db, "select FileID, fext from tjl_files");
        files.Open();
        // A row with FileID "ab12" and fext ".pdf" must be found at db/files/ab/ab12.pdf.
        for (; !files.Eof(); files.Next()) {
            const QString id = files.FieldByName("FileID").AsString();
            EXPECT_TRUE(QFileInfo(folder.Path() + "db/files/" + id.left(2) + "/" + id + files.FieldByName("fext").AsString()).isFile());
        }
        // The left join finds mapping rows whose FileID has no document row; none may exist.
        EXPECT_EQ(Count(db, "select count(*) from tjl_filesMapping m left join tjl_files f on m.FileID = f.FileID where f.FileID is null"), 0);

        // Created after the folder is built, the data module must report the stage the folder was
        // made for, and a non-empty name for it.
        TDatabaseOpt dm;
        dm.DataModuleCreate();
        EXPECT_EQ(dm.g_jdKey(), QString(stage));
        EXPECT_FALSE(dm.g_jdname().isEmpty());
    }
}

TEST(SampleDb, OpenModeYearAndSizes)
{
    SampleOptions o;
    o.openProjects = true;
    o.year = "2031";
    o.projects = 40;
    o.units = 7;
    o.catalogLeaves = 30;
    o.attachments = 150;
    o.attachKiB = 5;
    ProgramFolder folder(o);
    SqliteDb db;
    db.Open(folder.DbFile());
    // With openProjects set, every row of tbm_xmxz must have a name containing 开放.
    EXPECT_EQ(Count(db, "select count(*) from tbm_xmxz where mc not like '%开放%'"), 0);
    EXPECT_EQ(Count(db, "select count(*) from sysgl_gcgl_jdcjgl where gznd = '2031'"), 1);
    EXPECT_EQ(Count(db, "select count(*) from tjl_xm"), 40);
    EXPECT_EQ(Count(db, "select count(*) from tjl_dw"), 7);
    EXPECT_EQ(Count(db, "select count(*) from tjl_xmMapping"), 40);
    EXPECT_EQ(Count(db, "select count(*) from tjl_files"), 150);
    // Every project must join through its mapping to a unit whose code and name it carries, so all
    // 40 match.
    EXPECT_EQ(Count(db, "select count(*) from tjl_xm x join tjl_xmMapping m on x.XMID = m.XMID join tjl_dw d on d.DWID = m.DWID "
                        "where x.TYSHXYDM = d.tyshxydm and x.ZYCDDW = d.dwmc"),
              40);
    TQuery q(&db, "select FileID, fext from tjl_files limit 1");
    q.Open();
    const QString id = q.Fields(0).AsString();
    // attachKiB 5 means the first store file must reach 5 × 1024 = 5120 bytes.
    EXPECT_GE(QFileInfo(folder.Path() + "db/files/" + id.left(2) + "/" + id + ".pdf").size(), 5 * 1024);
}

TEST(SampleDb, TenTimesScalesRecordsAndDocumentsButNotTheCatalog)
{
    // The expected values pin the scaled record and document counts, with the attachment size and
    // catalog size left as the base sample set them.
    const SampleOptions o = TenTimes(LargeSample(20000, 50));
    EXPECT_EQ(o.projects, 50000);
    EXPECT_EQ(o.units, 20000);
    EXPECT_EQ(o.attachments, 200000);
    EXPECT_EQ(o.attachKiB, 50);
    EXPECT_EQ(o.catalogLeaves, 400);
    EXPECT_EQ(TenTimes(SampleOptions()).attachments, -1); // what each record needs, still
}

TEST(SampleDb, IdentifiersPassTheirCheckUnlessWrongOnesAreAskedFor)
{
    // Each case lists its failing values as table.column#rowid, in the order the columns and rows
    // are read.
    const struct {
        const char* stage;
        bool wrong;
        QStringList failing;
    } cases[] = {
        {"lxps", false, {}},
        {"cycj", false, {}},
        {"lxps", true, {"tjl_dw.tyshxydm#1"}},
        // Members take their organisation's code in turn: the first and the third
        // have the first organisation's wrong one.
        {"cycj",
         true,
         {"sysgl_sbdwxx_sbdwzzdcb.tyshxydm#1", "sysgl_sbdwxx_xmzcy.sfzh#1", "sysgl_sbdwxx_xmzcy.tyshxydm#1", "sysgl_sbdwxx_xmzcy.tyshxydm#3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stage) + (c.wrong ? " wrong" : ""));
        SampleOptions o = ProgramFolder::Small(c.stage);
        o.wrongIdentifiers = c.wrong;
        ProgramFolder folder(o);
        SqliteDb db;
        db.Open(folder.DbFile());
        QStringList failing;
        int checked = 0;
        // Every value of every identifier column is checked. A failing one is recorded and must
        // fail only with the reason 校验位不符.
        for (const TIdentifierColumn& col : IdentifierColumns()) {
            const QString name = QString("%1.%2").arg(col.table, col.column);
            TQuery q(&db, QString("select rowid, %1 from %2 order by rowid").arg(col.column, col.table));
            q.Open();
            for (; !q.Eof(); q.Next(), ++checked) {
                const TIdentifierVerdict v = TIdentifierCheck::Check(col.kind, q.Fields(1).AsString());
                if (!v.IsValid()) {
                    failing << name + "#" + q.Fields(0).AsString();
                    EXPECT_EQ(v.reason, "校验位不符") << name.toStdString();
                }
            }
        }
        // Requiring at least three checked values keeps empty columns from making the comparison
        // pass trivially.
        EXPECT_GE(checked, 3);
        EXPECT_EQ(failing, c.failing);
    }
}
