/*
 * Tests database maintenance on the fixture's dm object. VerifyDB checks the data and writes a
 * report file; CheckFiles reconciles store files with tjl_files rows. Orphan cleanup, folder
 * hierarchy codes, compaction and the repair of DEC_ copies are tested as well. The fixture pins
 * the current time for the whole test so report names are predictable, and helpers build projects,
 * attach documents and write raw files under the attach root. StoreFiles lists what is in the
 * store so each step can compare it with what should remain.
 */
#include "db/Maintenance.h"
#include "StoreFixture.h"
#include "app/uSysEnv.h"
#include "db/AttachStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
class MaintenanceTest : public StoreFixture {
protected:
    // Fixing the clock makes the timestamp in the report name predictable; the destructor passes a
    // null QDateTime so the fixed time does not carry into later tests.
    MaintenanceTest() { SetCurrentDateTimeForTesting(QDateTime(QDate(2026, 12, 12), QTime(9, 5))); }
    ~MaintenanceTest() override { SetCurrentDateTimeForTesting(QDateTime()); }

    // SSML is always 'none'. The tjl_xmMapping row to a unit is written only when dwid is given,
    // and VerifyDB reports a project without one, as P5 shows below.
    void Project(const QString& id, const QString& name, const QString& unitName, const QString& dwid = QString())
    {
        dm.RunSQLNoSel("insert into tjl_xm (XMID, XMMC, ZYCDDW, SSML) values (?, ?, ?, 'none')", {id, name, unitName});
        if (!dwid.isEmpty())
            dm.RunSQLNoSel("insert into tjl_xmMapping (XMID, DWID) values (?, ?)", {id, dwid});
    }
    // The source file is named from owner and type, and each call attaches a new document, so two
    // calls with the same arguments give two documents of one type.
    QString Doc(const QString& owner, const QString& ftype) { return dm.AttachFile(owner, UserFile(owner + ftype + ".pdf"), ftype); }
    // A project passes VerifyDB with a unit mapping and one document each of types 01, 0101 and
    // 0102; P4 below swaps 0102 for 0103 and is reported.
    void CompleteProject(const QString& id, const QString& name)
    {
        Project(id, name, "单位甲", "U1");
        for (const char* t : {"01", "0101", "0102"})
            Doc(id, t);
    }
    // Lists files, hidden ones included, exactly one folder below the root as folder/name, sorted;
    // files in the root itself or deeper down are not listed.
    QStringList StoreFiles()
    {
        QStringList out;
        QDir root(GetAttachRootPath());
        for (const QString& sub : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& f : QDir(root.filePath(sub)).entryList(QDir::Files | QDir::Hidden))
                out << sub + "/" + f;
        out.sort();
        return out;
    }
    // The ASSERT returns only from this helper, so a failed open still lets the caller continue.
    void Touch(const QString& relative, const QByteArray& content = "x")
    {
        const QString path = GetAttachRootPath() + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
};
} // namespace

TEST_F(MaintenanceTest, CleanDataGivesNoReport)
{
    dm.RunSQLNoSel("insert into tjl_dw (DWID, dwmc) values ('U1', '单位甲')");
    CompleteProject("P1", "项目一");
    // One unit and one complete project: VerifyDB returns an empty string and writes nothing to
    // the export folder.
    EXPECT_EQ(dm.VerifyDB(), QString());
    EXPECT_TRUE(QDir(GetExpPath()).entryList(QDir::Files).isEmpty());
}

TEST_F(MaintenanceTest, ReportListsEveryRuleInOrderThenDuplicateBlocks)
{
    // U1 and U2 share a name, which triggers the duplicate unit name line.
    dm.RunSQLNoSel("insert into tjl_dw (DWID, dwmc) values ('U1', '单位甲'), ('U2', '单位甲'), ('U3', '单位丙')");
    CompleteProject("P1", "完整项目");
    Project("P2", "无承研单位项目", "", "U3");
    // The comma operator runs the three Doc calls in order; their results are discarded.
    Doc("P2", "01"), Doc("P2", "0101"), Doc("P2", "0102");
    Project("P3", "无附件项目", "单位丙", "U3");
    Project("P4", "附件不足项目", "单位丙", "U3");
    Doc("P4", "01"), Doc("P4", "0101"), Doc("P4", "0103");
    Project("P5", "未设主要单位项目", "单位丙");
    Doc("P5", "01"), Doc("P5", "0101"), Doc("P5", "0102");
    Project("P6", "重复附件项目", "单位丙", "U3");
    const QString first = Doc("P6", "01");
    // Two type 01 documents of P6 trigger both the re-import line and the duplicate block below.
    const QString second = Doc("P6", "01");
    Doc("P6", "0101");

    const QString report = dm.VerifyDB();
    EXPECT_EQ(report, GetExpPath() + "数据问题2026-12-12[09：05].txt");
    QByteArray bytes = ReadAll(report);
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // After every CR LF pair is removed, no bare LF may remain.
    EXPECT_FALSE(bytes.replace("\r\n", "").contains('\n')) << "every line ends with CR LF";
    QStringList lines = QString::fromUtf8(ReadAll(report)).split("\r\n");
    // Splitting on the final CR LF leaves an empty last element, which is dropped.
    lines.removeLast();
    const QStringList head = {
        "[存在相同的单位名称]：单位甲",
        "[承研单位为空]，项目名称：无承研单位项目",
        "[无附件]，项目名称：无附件项目",
        "[附件数量不足]，项目名称：附件不足项目；第一承研单位：单位丙",
        "[主要承研单位设置错误]，项目名称：未设主要单位项目；",
        "[需重新导入附件]，项目名称：重复附件项目；第一承研单位：单位丙",
    };
    // Six rule lines plus a block of twelve: the opening line, project, type, two groups of four
    // lines, the closing line.
    ASSERT_GE(lines.size(), head.size() + 12);
    EXPECT_EQ(lines.mid(0, head.size()), head);

    const QStringList block = lines.mid(head.size());
    EXPECT_EQ(block.first(), QString(48, '>'));
    EXPECT_EQ(block.at(1), QString("项目名称：重复附件项目"));
    EXPECT_EQ(block.at(2), QString("文档类型：立项报告"));
    QStringList ids;
    // i takes 3 and 7. Each group is a delete statement naming the FileID, the store path, the
    // file's last modified time, then a separator.
    for (int i = 3; i < 11; i += 4) {
        EXPECT_TRUE(block.at(i).startsWith("  SQL语句：delete from tjl_files where FileID = '"));
        // section('\'', 1, 1) takes the text between the first two quotes, which is the FileID.
        ids << block.at(i).section('\'', 1, 1);
        EXPECT_EQ(block.at(i + 1), "  文档路径：" + StorePath(ids.last(), ".pdf"));
        EXPECT_EQ(block.at(i + 2), "  最后修改时间：" + NameTimeStamp(QFileInfo(StorePath(ids.last(), ".pdf")).lastModified()));
        EXPECT_EQ(block.at(i + 3), QString("  *****************"));
    }
    // The order of the two groups is not fixed, so both lists are sorted before comparing.
    ids.sort();
    QStringList both = {first, second};
    both.sort();
    EXPECT_EQ(ids, both);
    // The closing line has 49 '<', one more than the 48 '>' that open the block.
    EXPECT_EQ(block.at(11), QString(49, '<'));
    EXPECT_EQ(block.size(), 12);

    EXPECT_EQ(dm.VerifyDB(), report) << "a second run in the same minute overwrites";
}

TEST_F(MaintenanceTest, AnOwnerHasTwoDocumentsOfATypeExactlyWhenTheirRowsGroupTogether)
{
    dm.RunSQLNoSel("insert into tjl_dw (DWID, dwmc) values ('U1', '单位甲')");
    CompleteProject("P1", "项目一");
    // This re-import line for P1 shows that VerifyDB found two documents of one type.
    const QString line = "[需重新导入附件]，项目名称：项目一；第一承研单位：单位甲";
    // The types of two rows of one owner, as SQL, and whether they are a pair.
    const struct {
        const char* first;
        const char* second;
        bool pair;
    } cases[] = {
        {"NULL", "NULL", true},           // NULL groups with NULL
        {"'0199'", "'0199'", true},       // the same text
        {"'0199'", "x'30313939'", false}, // the same bytes as a blob are another group
        {"NULL", "''", false},            // no type is not an empty one
        {"'0199'", "'0199 '", false},     // a trailing space counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        // The two values are pasted as SQL literals, so NULL, a blob and a string with a trailing
        // space reach ftype unchanged.
        dm.RunSQLNoSel(QString("insert into tjl_filesMapping (FileID, ID, ftype) values ('X1', 'P1', %1), ('X2', 'P1', %2)").arg(c.first, c.second));
        const QString report = dm.VerifyDB();
        const QStringList lines = report.isEmpty() ? QStringList() : QString::fromUtf8(ReadAll(report)).split("\r\n");
        EXPECT_EQ(lines.contains(line), c.pair);
        // A plain GROUP BY ID, ftype must give the same answer, so VerifyDB's pairing follows
        // SQLite grouping in each case.
        EXPECT_EQ(Count("select count(*) from (select 1 from tjl_filesMapping group by ID, ftype having count(*) > 1)") > 0, c.pair);
        // The extra mappings and any report are removed so each case starts from P1's three
        // documents alone.
        dm.RunSQLNoSel("delete from tjl_filesMapping where FileID in ('X1', 'X2')");
        for (const QString& f : QDir(GetExpPath()).entryList(QDir::Files))
            QFile::remove(GetExpPath() + f);
    }
}

TEST_F(MaintenanceTest, VerifyStopsOnAFailingRule)
{
    Touch("AA/AA.pdf");
    dm.RunSQLNoSel("insert into tjl_files (FileID, fext) values ('AA', '.pdf')");
    // Dropping tjl_xmMapping makes a rule query fail; VerifyDB must throw and leave no report.
    dm.RunSQLNoSel("drop table tjl_xmMapping");
    EXPECT_THROW(dm.VerifyDB(), EDatabaseError);
    EXPECT_TRUE(QDir(GetExpPath()).entryList(QDir::Files).isEmpty());
}

TEST_F(MaintenanceTest, CheckFilesReconcilesStoreAndRows)
{
    // Rows but an empty store: nothing is deleted.
    dm.RunSQLNoSel("insert into tjl_files (FileID, fname, fext) values ('AA-1', 'a', '.pdf'), ('BB-2', 'b', '.pdf')");
    // With an empty store no row is deleted, although none has a file.
    dm.CheckFiles();
    EXPECT_EQ(Count("select count(*) from tjl_files"), 2);

    // A described file stays, a stray file and a de-watermarked copy go, a row without file goes.
    Touch("AA/AA-1.pdf");
    Touch("CC/CC-stray.doc");
    // DEC_ plus a described file's name counts as a copy to remove, not as the document.
    Touch("AA/DEC_AA-1.pdf");
    dm.CheckFiles();
    EXPECT_EQ(StoreFiles(), QStringList{"AA/AA-1.pdf"});
    EXPECT_EQ(Count("select count(*) from tjl_files"), 1);

    // Two files that differ only in extension: an error naming both, before anything changes.
    const auto sameName = [&](const char* a, const char* b) {
        // In both cases below, the first path sorts before the second.
        return QString("附件目录中有两个同名文件（仅扩展名不同），请先处理：\n%1\n%2").arg(GetAttachRootPath() + a, GetAttachRootPath() + b);
    };
    const auto checkError = [&] {
        try {
            dm.CheckFiles();
        } catch (const EStoreError& e) {
            return e.Message();
        }
        return QString();
    };
    Touch("AA/AA-1.doc");
    Touch("DD/DD-stray.txt");
    EXPECT_EQ(checkError(), sameName("AA/AA-1.doc", "AA/AA-1.pdf"));
    // The error comes before any removal: DD-stray.txt, which would otherwise go, is still
    // present.
    EXPECT_EQ(StoreFiles(), (QStringList{"AA/AA-1.doc", "AA/AA-1.pdf", "DD/DD-stray.txt"}));

    // The same name in two folders is the same error.
    QFile::remove(GetAttachRootPath() + "AA/AA-1.doc");
    Touch("ZZ/AA-1.txt");
    EXPECT_EQ(checkError(), sameName("AA/AA-1.pdf", "ZZ/AA-1.txt"));
    QFile::remove(GetAttachRootPath() + "ZZ/AA-1.txt");

    // Strays anywhere go: in the store folder itself, deeper down, hidden.
    Touch("root-stray.pdf");
    Touch("EE/deep/er/stray.pdf");
    Touch("FF/.hidden");
    dm.CheckFiles();
    EXPECT_EQ(StoreFiles(), QStringList{"AA/AA-1.pdf"});
    for (const char* gone : {"root-stray.pdf", "EE/deep/er/stray.pdf", "FF/.hidden"})
        EXPECT_FALSE(QFile::exists(GetAttachRootPath() + gone)) << gone;
    EXPECT_EQ(Count("select count(*) from tjl_files"), 1);

    // A link to a document counts as the document; a link to a folder outside the
    // store is not walked into, so nothing out there is removed.
    QTemporaryDir outside;
    for (const char* name : {"doc.pdf", "stray.txt"}) {
        QFile f(outside.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    dm.RunSQLNoSel("insert into tjl_files (FileID, fname, fext) values ('GG-7', 'g', '.pdf')");
    ASSERT_TRUE(QDir().mkpath(GetAttachRootPath() + "GG"));
    ASSERT_TRUE(QFile::link(outside.filePath("doc.pdf"), GetAttachRootPath() + "GG/GG-7.pdf"));
    ASSERT_TRUE(QFile::link(outside.path(), GetAttachRootPath() + "HH"));
    dm.CheckFiles();
    EXPECT_EQ(Count("select count(*) from tjl_files where FileID = 'GG-7'"), 1);
    EXPECT_TRUE(QFile::exists(outside.filePath("stray.txt")));
    EXPECT_TRUE(QFile::exists(outside.filePath("doc.pdf")));
    // Removing HH deletes only the link, so later steps do not see the outside folder.
    ASSERT_TRUE(QFile::remove(GetAttachRootPath() + "HH"));

    // Files but no rows: every file goes.
    dm.RunSQLNoSel("delete from tjl_files");
    dm.CheckFiles();
    EXPECT_TRUE(StoreFiles().isEmpty());

    ASSERT_TRUE(QDir(GetAttachRootPath()).removeRecursively());
    // Without the attach root, CheckFiles throws EStoreError.
    EXPECT_THROW(dm.CheckFiles(), EStoreError);
}

TEST_F(MaintenanceTest, CheckFilesMatchesNamesNotHashes)
{
    // Names and ids are matched by a hash first: with every name sharing one
    // hash, or names of one length sharing one, the check still keeps and removes
    // exactly what it would otherwise.
    struct Reset {
        // The guard clears the hash override when the test ends, even after a failed ASSERT.
        ~Reset() { SetStoreKeyHashForTesting(nullptr); }
    } reset;
    using Hash = size_t (*)(QStringView);
    // With a constant hash every key collides; with the length as hash, A1, B2, C3, D4, X9 and Y8
    // all collide as well.
    for (const Hash hash : {Hash([](QStringView) { return size_t(7); }), Hash([](QStringView key) { return size_t(key.size()); })}) {
        SetStoreKeyHashForTesting(hash);
        dm.RunSQLNoSel("delete from tjl_files");
        dm.RunSQLNoSel("insert into tjl_files (FileID, fname, fext) values ('A1', 'a', '.pdf'), ('B2', 'b', '.pdf'), ('C3', 'c', '.pdf'), "
                       "('D4', 'd', '.pdf')");
        // A1 and B2 match exactly, C3 matches its row by name under another extension, D4 has no
        // file, and X9, Y8 and Z have no row.
        for (const char* file : {"A1/A1.pdf", "B2/B2.pdf", "C3/C3.doc", "X9/X9.pdf", "Y8/Y8", "Z/Z.txt"})
            Touch(file);
        dm.CheckFiles();
        EXPECT_EQ(StoreFiles(), (QStringList{"A1/A1.pdf", "B2/B2.pdf", "C3/C3.doc"}));
        // Files without rows go, and D4's row goes because it has no file.
        EXPECT_EQ(Value("select group_concat(FileID) from (select FileID from tjl_files order by FileID)"), QString("A1,B2,C3"));

        // Q/B2.txt shares B2's name in another folder; the duplicate check must still see it when
        // hashes collide.
        Touch("Q/B2.txt");
        EXPECT_THROW(dm.CheckFiles(), EStoreError);
        ASSERT_TRUE(QFile::remove(GetAttachRootPath() + "Q/B2.txt"));
        // The store is emptied and recreated so the next hash starts clean.
        ASSERT_TRUE(QDir(GetAttachRootPath()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(GetAttachRootPath()));
    }
}

TEST_F(MaintenanceTest, DuplicateReportNeedsTheStoreFile)
{
    Project("P1", "项目", "单位", "U1");
    const QString a = Doc("P1", "0101");
    Doc("P1", "0101");
    QFile::remove(StorePath(a, ".pdf"));
    QStringList list;
    // The duplicate list needs each store file, so a missing one makes FindDupFtypeFiles throw
    // EStoreError.
    EXPECT_THROW(dm.FindDupFtypeFiles(list), EStoreError);
}

TEST_F(MaintenanceTest, CleanAloneDataRemovesOrphansButKeepsUnitsNotYetChosen)
{
    dm.RunSQLNoSel("insert into tjl_dw (DWID, dwmc) values ('U1', '用到的'), ('U2', '没人用的')");
    Project("P1", "项目", "用到的", "U1");
    // GONE is a mapping to a project that does not exist.
    dm.RunSQLNoSel("insert into tjl_xmMapping (XMID, DWID) values ('GONE', 'U2')");
    Doc("P1", "01");
    Doc("U2", "02");
    Doc("NOBODY", "01");
    dm.RunSQLNoSel("insert into tjl_filesMapping (FileID, ID, ftype) values ('NO-ROW', 'P1', '0101')");
    // NOBODY's document has an owner that exists nowhere; NO-ROW maps a missing document; UNMAPPED
    // has a row but no mapping.
    dm.RunSQLNoSel("insert into tjl_files (FileID, fname, fext) values ('UNMAPPED', 'u', '.pdf')");
    dm.CleanAloneData();
    // Only P1's mapping to U1 remains.
    EXPECT_EQ(Count("select count(*) from tjl_xmMapping"), 1);
    // A unit no project has chosen yet is the clerk's work in progress: it stays,
    // with its documents.
    EXPECT_EQ(Value("select group_concat(DWID) from (select DWID from tjl_dw order by DWID)"), QString("U1,U2"));
    EXPECT_EQ(Value("select group_concat(ID) from (select ID from tjl_filesMapping order by ID)"), QString("P1,U2"));
    // P1's and U2's documents keep their rows; NOBODY's and UNMAPPED go.
    EXPECT_EQ(Count("select count(*) from tjl_files"), 2);
}

TEST_F(MaintenanceTest, HierarchyCodes)
{
    dm.AddXmmlccdm();
    dm.AddXmmlccdm(); // the columns exist now: silently nothing
    dm.RunSQLNoSel("delete from sysgl_zjps_mljbxx");
    // Three roots with a NULL, an empty and a dangling parent, two children of R1, a grandchild
    // under C2, and a two-folder cycle with old codes.
    dm.RunSQLs({"insert into sysgl_zjps_mljbxx (id, mlmc, pid) values ('R1', 'null parent', NULL);",
                "insert into sysgl_zjps_mljbxx (id, mlmc, pid) values ('R2', 'empty parent', '');",
                "insert into sysgl_zjps_mljbxx (id, mlmc, pid) values ('R3', 'dangling parent', 'missing');",
                "insert into sysgl_zjps_mljbxx (id, mlmc, pid) values ('C1', 'child', 'R1');",
                "insert into sysgl_zjps_mljbxx (id, mlmc, pid) values ('C2', 'child', 'R1');",
                "insert into sysgl_zjps_mljbxx (id, mlmc, pid) values ('G1', 'grandchild', 'C2');",
                "insert into sysgl_zjps_mljbxx (id, mlmc, pid, mlccdm) values ('Y1', 'cycle', 'Y2', 'old1');",
                "insert into sysgl_zjps_mljbxx (id, mlmc, pid, mlccdm) values ('Y2', 'cycle', 'Y1', 'old2');",
                "insert into tjl_xm (XMID, SSML, MLCCDM) values ('P1', 'G1', 'stale'), ('P2', 'nowhere', 'stale'), ('P3', NULL, 'stale'), "
                "('P4', 'Y1', 'old1'), ('P5', 'C1', NULL);"});
    dm.UpdateXmmlccdm();
    QStringList roots = {Value("select mlccdm from sysgl_zjps_mljbxx where id='R1'"), Value("select mlccdm from sysgl_zjps_mljbxx where id='R2'"),
                         Value("select mlccdm from sysgl_zjps_mljbxx where id='R3'")};
    roots.sort();
    // Roots receive the four-digit codes 0001 to 0003, in an order the test does not fix.
    EXPECT_EQ(roots, (QStringList{"0001", "0002", "0003"}));
    const QString r1 = Value("select mlccdm from sysgl_zjps_mljbxx where id='R1'");
    QStringList children = {Value("select mlccdm from sysgl_zjps_mljbxx where id='C1'"), Value("select mlccdm from sysgl_zjps_mljbxx where id='C2'")};
    children.sort();
    // A child's code is its parent's code followed by its own four-digit position.
    EXPECT_EQ(children, (QStringList{r1 + "0001", r1 + "0002"}));
    const QString c2 = Value("select mlccdm from sysgl_zjps_mljbxx where id='C2'");
    EXPECT_EQ(Value("select mlccdm from sysgl_zjps_mljbxx where id='G1'"), c2 + "0001");
    EXPECT_EQ(Value("select mlccdm from sysgl_zjps_mljbxx where id='Y1'"), QString("old1")) << "cycles keep their code";
    EXPECT_EQ(Value("select MLCCDM from tjl_xm where XMID='P1'"), c2 + "0001");
    // Projects whose SSML finds no folder, or is NULL, get NULL.
    EXPECT_EQ(Count("select count(*) from tjl_xm where XMID in ('P2', 'P3') and MLCCDM is null"), 2);
    // P4 points into the cycle and keeps old1.
    EXPECT_EQ(Value("select MLCCDM from tjl_xm where XMID='P4'"), QString("old1"));
    EXPECT_EQ(Value("select MLCCDM from tjl_xm where XMID='P5'"), Value("select mlccdm from sysgl_zjps_mljbxx where id='C1'"));
    // Codes that are right are not written again: opening a folder twice is no change.
    const qint64 written = Count("select total_changes()");
    dm.UpdateXmmlccdm();
    EXPECT_EQ(Count("select total_changes()"), written);
}

TEST_F(MaintenanceTest, RootSegmentsGrowToFiveDigitsAtTenThousand)
{
    dm.AddXmmlccdm();
    dm.RunSQLNoSel("delete from sysgl_zjps_mljbxx");
    // One transaction around the 10000 inserts.
    Transaction tr(dm.UniConn);
    for (int i = 1; i <= 10000; ++i)
        dm.UniConn.Exec("insert into sysgl_zjps_mljbxx (id, pid) values (?, NULL)", {QString("R%1").arg(i, 5, 10, QChar('0'))});
    tr.Commit();
    dm.UpdateXmmlccdm();
    // Rows come back in the engine's order, which here is the insert order.
    for (const auto& [id, code] :
         {std::pair{"R00009", "0009"}, {"R00010", "0010"}, {"R00100", "0100"}, {"R01000", "1000"}, {"R09999", "9999"}, {"R10000", "10000"}})
        EXPECT_EQ(Value("select mlccdm from sysgl_zjps_mljbxx where id = ?", {QString(id)}), QString(code)) << id;
}

TEST_F(MaintenanceTest, CompressAndDeWatermarkRepair)
{
    dm.CompressDB("main");
    // A schema name followed by a second statement must not run the drop, so tjl_xm still exists
    // afterwards.
    dm.CompressDB("main; drop table tjl_xm");
    EXPECT_EQ(Count("select count(*) from sqlite_master where name = 'tjl_xm'"), 1);

    Touch("AB/AB-1.pdf", "watermarked");
    Touch("AB/DEC_AB-1.pdf", "clean one");
    Touch("CD/CD-2.pdf", "watermarked");
    Touch("CD/DEC__CD-2.pdf", "clean two");
    Touch("EF/dec_EF-3.pdf", "lower case stays");
    Touch("EF/DEC_.pdf", "a name that would vanish");
    // DEC_AB-1.pdf replaces AB-1.pdf, and DEC__CD-2.pdf with two underscores still lands on
    // CD-2.pdf. Lower-case dec_ is left alone, and DEC_.pdf becomes .pdf instead of an empty name.
    dm.RepaireDEC_files(GetAttachRootPath());
    EXPECT_EQ(ReadAll(StorePath("AB-1", ".pdf")), QByteArray("clean one"));
    EXPECT_EQ(ReadAll(StorePath("CD-2", ".pdf")), QByteArray("clean two"));
    EXPECT_EQ(StoreFiles(), (QStringList{"AB/AB-1.pdf", "CD/CD-2.pdf", "EF/.pdf", "EF/dec_EF-3.pdf"}));

    Touch("GH/DEC_GH-4.pdf");
    Touch("GH/DEC_GH-4.doc");
    // Two DEC_ copies of GH-4 differing only in extension make the repair throw EStoreError and
    // stay in place.
    EXPECT_THROW(dm.RepaireDEC_files(GetAttachRootPath()), EStoreError);
    EXPECT_TRUE(QFileInfo::exists(GetAttachRootPath() + "GH/DEC_GH-4.pdf"));
}
