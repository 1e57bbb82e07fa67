// The command-line companion run as a real process on real program folders:
// batch receive with a bad package among good ones, the dry run's preview, the
// verification's exit status, a package made from the command line, usage errors,
// failures said with their reason, and what it writes being its user's alone.

#include "CliRun.h"
#include "PackageFixture.h"
#include "XlsReadBack.h"
#include "app/uSysEnv.h"
#include "exchange/uDBMgr.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <sys/stat.h>

namespace {

// Fixture for the companion tests. packages is a temporary folder that lasts as long as the test
// and holds the packages, list files and other outputs each test writes.
class CliTest : public PackageFixture {
protected:
    // A package of every project of a sample sender folder.
    QString MakePackage(unsigned seed, const QString& name) { return MakeProjectPackage(seed, packages.filePath(name)); }
    QTemporaryDir packages;
};

} // namespace

TEST_F(CliTest, AFolderOfPackagesWithABadOneIsReceivedLikeOneByOneInTheDialog)
{
    // Three good packages, one of them with a non-zip extension, and next to them a file named
    // c.zip that holds plain text. The batch must carry on past the bad file.
    const QStringList good = {MakePackage(81, "a.zip"), MakePackage(82, "b.zip"), MakePackage(83, "d.xmData")};
    {
        QFile bad(packages.filePath("c.zip"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("this is not a package");
    }
    // batch and byHand start as identical copies of one sample, so the two ways of receiving can
    // be compared at the end by fingerprint and store files.
    ProgramFolder batch(Sample("lxps", 84));
    ProgramFolder byHand(ProgramFolder::CopyOf{batch});

    const CliRun run = RunCli({"--folder", batch.Path(), "receive", packages.path()});
    // Status 1 because one of the four files was not received, although the other three were. The
    // lines follow the file names in order a, b, c, d, and then a total line.
    EXPECT_EQ(run.status, 1) << run.out.toStdString() << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("a.zip：已接收 项目 4 条：新增 4，有变化 0，相同 0")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("b.zip：已接收")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("c.zip：未接收：")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("d.xmData：已接收")) << lines[3].toStdString();
    EXPECT_EQ(lines[4], QString("共 4 个文件：已接收 3 个，未接收 1 个。"));

    // The same packages received one by one with every record ticked, as the dialog does.
    Open(byHand);
    for (const QString& zip : good) {
        TBizImport imp(*dm);
        ASSERT_NO_THROW(imp.LoadZipFile(zip, ERecordKind::Projects));
        imp.Receive({"*"});
    }
    // The opened folder is released before the fingerprints are taken, so both folders are
    // compared closed.
    dm.reset();
    EXPECT_EQ(batch.Fingerprint(), byHand.Fingerprint());
    EXPECT_EQ(batch.StoreFiles(), byHand.StoreFiles());
}

TEST_F(CliTest, ADryRunMarksTheRecordsWhoseIdentifiersFailTheirCheck)
{
    ProgramFolder sender(Sample("lxps", 88));
    // The unit linked to the first project mapping gets an identifier whose expected message
    // reports a check digit that does not match.
    sender.Exec("update tjl_dw set tyshxydm = '91350100M000100Y44' where DWID = (select DWID from tjl_xmMapping order by rowid limit 1)");
    Open(sender);
    // marked holds the projects of the changed unit. Only their dry-run lines may end with the
    // check-digit message, and every other project line must not.
    const QStringList marked = Ids("select XMID from tjl_xmMapping where DWID in (select DWID from tjl_dw where tyshxydm = '91350100M000100Y44')");
    ASSERT_FALSE(marked.isEmpty());
    const QString zip = packages.filePath("wrong.zip");
    TBizExport(*dm).exportData(zip, QuotedIds("select XMID from tjl_xm"), {});
    dm.reset();
    ProgramFolder receiver(Sample("lxps", 89));
    const CliRun run = RunCli({"--folder", receiver.Path(), "receive", "--dry-run", zip});
    EXPECT_EQ(run.status, 0) << run.out.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << run.out.toStdString(); // the package, its four projects, the summary
    for (const QString& line : lines.mid(1, 4)) {
        // A record line starts with its id followed by two spaces, so the text before the first
        // double space is the id.
        const QString id = line.trimmed().section("  ", 0, 0);
        EXPECT_EQ(line.endsWith("  统一社会信用代码校验位不符"), marked.contains(id)) << line.toStdString();
    }
}

TEST_F(CliTest, ADryRunMarksNewChangedAndIdenticalAndChangesNothing)
{
    const QString zip = MakePackage(85, "p.zip");
    ProgramFolder receiver(Sample("lxps", 86));
    // The fingerprint and store files are taken before anything runs. The dry run and the later
    // undo are both checked against them.
    const QString fingerprint = receiver.Fingerprint();
    const QStringList storeBefore = receiver.StoreFiles();
    CliRun run = RunCli({"--folder", receiver.Path(), "receive", "--dry-run", zip});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.startsWith("p.zip：项目 4 条：新增 4，有变化 0，相同 0；将替换本地附件 0 个（未作改动）")) << run.out.toStdString();
    EXPECT_EQ(receiver.Fingerprint(), fingerprint) << "a dry run changes nothing";

    ASSERT_EQ(RunCli({"--folder", receiver.Path(), "receive", zip}).status, 0);
    // Ordering by rowid descending picks the last four rows inserted, which are the four projects
    // the receive just added.
    const QStringList ids = IdsIn(receiver.DbFile(), "select XMID from tjl_xm where XMID in (select XMID from tjl_xm) order by rowid desc limit 4");
    ASSERT_EQ(ids.size(), 4);
    // Editing one received project locally means that the second dry run must see it as changed
    // (1) and the other three as identical.
    receiver.Exec("update tjl_xm set XMMC = XMMC || '（修改）' where XMID = ?", {ids[0]});
    run = RunCli({"--folder", receiver.Path(), "receive", "--dry-run", zip});
    EXPECT_EQ(run.status, 0);
    // replaced counts the document mappings of the four projects and of their units. The dry run
    // must report exactly that many local documents that would be replaced.
    const int replaced = int(CountIn(receiver.DbFile(), QString("select count(*) from tjl_filesMapping where ID in (select XMID from tjl_xm where "
                                                                "XMID in ('%1') union select DWID from tjl_xmMapping where XMID in ('%1'))")
                                                            .arg(ids.join("','"))));
    // The package was received before: said first.
    EXPECT_TRUE(run.out.startsWith("p.zip：此上报数据已于 ")) << run.out.toStdString();
    // section('\n', 1) skips the first line, which is the notice of the earlier receive, and
    // checks the summary line that follows it.
    EXPECT_TRUE(
        run.out.section('\n', 1).startsWith(QString("p.zip：项目 4 条：新增 0，有变化 1，相同 3；将替换本地附件 %1 个（未作改动）").arg(replaced)))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(ids[0] + "  有变化（1 项）")) << run.out.toStdString();
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(run.out.contains(ids[i] + "  相同")) << run.out.toStdString();

    // The receive is undone (the edit after it too, as asked): the database and
    // the store as before it.
    run = RunCli({"--folder", receiver.Path(), "undo", "--force"});
    // --force is needed because the edit came after the receive. Both are rolled back, so the
    // fingerprint and store match the state before the first receive.
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("已撤销：接收上报数据 p.zip（")) << run.out.toStdString();
    EXPECT_EQ(receiver.Fingerprint(), fingerprint);
    EXPECT_EQ(receiver.StoreFiles(), storeBefore);
    // A second undo has nothing left to undo and exits with 1.
    EXPECT_EQ(RunCli({"--folder", receiver.Path(), "undo"}).status, 1) << "nothing left to undo";
}

TEST_F(CliTest, AUnitAnotherLocalProjectStillLinksStaysWithItsDocuments)
{
    // The same checks run in both directions of the unit swap. Each time a dry run comes first,
    // then the real receive, and ExpectUnitSwapReceived checks the result.
    const TUnitSwap s = MakeUnitSwap(90);
    for (const bool intoShared : {true, false}) {
        SCOPED_TRACE(intoShared ? "into shared" : "into moved");
        const ProgramFolder& here = *(intoShared ? s.shared : s.moved);
        const QString zip = intoShared ? s.fromMoved : s.fromShared;
        const QString name = QFileInfo(zip).fileName();
        CliRun run = RunCli({"--folder", here.Path(), "receive", "--dry-run", zip});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(s.a + "  有变化（1 项）")) << run.out.toStdString();
        // The notice that two local units will be deleted or replaced must appear only when
        // receiving into the moved folder, never into the shared one.
        EXPECT_EQ(run.out.contains("将删除或替换本地承研单位 2 个"), !intoShared) << run.out.toStdString();
        run = RunCli({"--folder", here.Path(), "receive", zip});
        EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(name + "：已接收 项目 1 条：新增 0，有变化 1，相同 0")) << run.out.toStdString();
        ExpectUnitSwapReceived(s, intoShared);
    }
}

TEST_F(CliTest, VerifyMakeAndUsage)
{
    ProgramFolder folder(Sample("lxps", 87));
    // The sample leaves some projects without documents: findings, exit status 1.
    CliRun run = RunCli({"--folder", folder.Path(), "verify"});
    // Findings give status 1, a report path on stdout, and exactly one report file in the folder.
    EXPECT_EQ(run.status, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.startsWith("数据校验发现问题，报告：")) << run.out.toStdString();
    EXPECT_EQ(folder.DataCheckReports().size(), 1);

    const QString zip = packages.filePath("made.zip");
    // make needs a kind, an output and a selection, here --all. The package must hold as many
    // projects as the folder, and another folder must be able to receive it.
    run = RunCli({"--folder", folder.Path(), "make", "--kind", "project", "--out", zip, "--all"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("上报数据制作完毕！项目 ")) << run.out.toStdString();
    EXPECT_EQ(IdsIn(PackageDb(zip), "select count(*) from tjl_xm"), IdsIn(folder.DbFile(), "select count(*) from tjl_xm"));
    ProgramFolder other(Sample("lxps", 88));
    EXPECT_EQ(RunCli({"--folder", other.Path(), "receive", zip}).status, 0);

    // Usage errors exit with 2, a failure such as a package that does not exist exits with 1, and
    // --help exits with 0. For example, a make without --all or --ids is a usage error.
    const struct {
        QStringList args;
        int status;
    } usage[] = {
        {{"--help"}, 0},
        {{"--folder", folder.Path(), "make", "--kind", "nonsense", "--out", zip, "--all"}, 2},
        {{"--folder", folder.Path(), "make", "--kind", "project", "--out", zip}, 2},
        {{"--folder", folder.Path(), "frobnicate"}, 2},
        {{"--folder", packages.path(), "verify"}, 2}, // no database there
        {{"--folder", folder.Path(), "receive", packages.filePath("none.zip")}, 1},
    };
    for (const auto& u : usage)
        EXPECT_EQ(RunCli(u.args).status, u.status) << u.args.join(' ').toStdString();
    EXPECT_TRUE(RunCli({"--help"}).out.startsWith("用法：kelvara-cli")) << "help in Chinese";
}

// A kind the companion does not know is refused by its name, for make and list
// alike; a known one in another letter case is that kind.
TEST_F(CliTest, AnUnknownKindIsRefusedByName)
{
    ProgramFolder folder(Sample("lxps", 86));
    const QString zip = packages.filePath("k.zip");
    // make and list must both refuse the misspelled kind with status 2, quote it on stderr and
    // list the accepted kinds. make must also leave no output file behind.
    for (const QStringList& args : {QStringList{"--folder", folder.Path(), "make", "--kind", "projekt", "--out", zip, "--all"},
                                    QStringList{"--folder", folder.Path(), "list", "--kind", "projekt"}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("“projekt”")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("project、catalog、process、unit、member")) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(zip));
    }
    // "Member" in another letter case is taken as member, and the output ends with the line that
    // counts the members.
    const CliRun members = RunCli({"--folder", folder.Path(), "list", "--kind", "Member"});
    EXPECT_EQ(members.status, 0) << members.err.toStdString();
    EXPECT_TRUE(members.out.endsWith("条成员。\n")) << members.out.toStdString();
}

TEST_F(CliTest, ExportListWritesTheListOfEachWorkspaceWithEveryRecord)
{
    // Each workspace sample has its own main table, sheet title and sheet count. One workspace
    // writes five sheets and the others one each.
    const struct {
        const char* stage;
        const char* table;
        const char* title;
        int sheets;
    } cases[] = {
        {"lxps", "tjl_xm", "年度Corvessa科研计划项目申报表", 1},
        {"mlps", "sysgl_zjps_mljbxx", "年度Corvessa科研目录申报表", 1},
        {"ktbg", "sysgl_jhys_tgxmjbxx", "申报表", 1},
        {"cycj", "sysgl_sbdwxx_xmzcy", "2026年度Corvessa科研项目组成员采集表", 1},
        {"dwcj", "sysgl_sbdwxx_sbdwzzdcb", "Talvenor开放研究项目申报单位信息采集", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        ProgramFolder folder(Sample(c.stage, 89));
        // The count query returns one row, so the first value is read as the record count.
        const qint64 records = IdsIn(folder.DbFile(), QStringLiteral("select count(*) from ") + c.table).value(0).toLongLong();
        ASSERT_GT(records, 0);
        const QString file = packages.filePath(QStringLiteral("%1 列表.xls").arg(c.stage));
        const CliRun run = RunCli({"--folder", folder.Path(), "export-list", "--out", file});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith("已导出列表：")) << run.out.toStdString();
        // Progress is written to stderr, and its last state must show done equal to total, for
        // example 12 / 12 for a table of 12 records.
        EXPECT_TRUE(run.err.contains(QStringLiteral("导出列表：已处理 %1 / %1 条记录").arg(records))) << run.err.toStdString();
        TXlsReadBack x(file);
        ASSERT_EQ(x.Error(), "");
        // Cell (1, 1) holds the sheet title, which must end with the workspace's title text.
        EXPECT_TRUE(x.Text(1, 1).endsWith(QString::fromUtf8(c.title))) << x.Text(1, 1).toStdString();
        EXPECT_EQ(x.SheetNames().size(), c.sheets);
        // The title, at least one header line and every record.
        EXPECT_GE(x.Rows(), records + 2);

        // An existing file is never replaced.
        const CliRun again = RunCli({"--folder", folder.Path(), "export-list", "--out", file});
        // A second export to the same path must fail with 1 and say that the file exists. The file
        // keeps the row count of the first export.
        EXPECT_EQ(again.status, 1);
        EXPECT_TRUE(again.err.contains("已存在文件")) << again.err.toStdString();
        EXPECT_EQ(TXlsReadBack(file).Rows(), x.Rows());
    }
    // Without --out there is no target, which is a usage error with status 2.
    EXPECT_EQ(RunCli({"export-list"}).status, 2) << "no target named";
}

namespace {
// Columns a terminal shows: CJK characters and full-width forms take two.
int Columns(const QString& text)
{
    // Every UTF-16 code unit at or above U+2E80 counts as two columns and every other unit as one.
    // For example, "  用法" measures 2 + 2 + 2 = 6.
    int n = 0;
    for (const QChar c : text)
        n += c.unicode() >= 0x2E80 ? 2 : 1;
    return n;
}
} // namespace

TEST_F(CliTest, UsageErrorsSayWhatIsWrongAndHelpIsAlignedForChinese)
{
    ProgramFolder folder(Sample("lxps", 90));
    // A name "-h" in the packages folder. No file is made there, so after "--" it must be taken as
    // a file name that does not exist.
    const QString none = packages.filePath("-h");
    // Each case must exit with 2, name the wrong word on stderr and write nothing to stdout. With
    // no arguments at all, stderr holds the usage text.
    const struct {
        QStringList args;
        int status;
        const char* says; // on stderr
    } cases[] = {
        {{}, 2, "用法：kelvara-cli"},
        {{"--folder", folder.Path(), "frobnicate"}, 2, "frobnicate"},
        {{"--folder", folder.Path(), "verify", "--folder"}, 2, "--folder"},
        {{"verify", "--folder"}, 2, "--folder"},
        {{"--folder", "--dry-run", "receive", "x.zip"}, 2, "--folder"},
        {{"--folder", folder.Path(), "receive", "--nonsense", "x.zip"}, 2, "--nonsense"},
        {{"--folder", folder.Path(), "verify", "extra"}, 2, "extra"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << c.args.join(' ').toStdString() << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // After "--" a word is a file name, also "-h"; "-h" as an option is the help.
    CliRun run = RunCli({"--folder", folder.Path(), "receive", "--", none});
    // After "--", "-h" is a missing package, so the result is status 1 and a not-received line for
    // it.
    EXPECT_EQ(run.status, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("-h：未接收：")) << run.out.toStdString();
    // Without "--", the same word is the help option: status 0 and the usage text.
    run = RunCli({"--folder", folder.Path(), "receive", "-h"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.startsWith("用法：kelvara-cli")) << run.out.toStdString();

    // The descriptions start in one column as a terminal shows them.
    const QStringList lines = RunCli({"--help"}).out.split('\n');
    QSet<int> starts;
    int described = 0;
    for (const QString& line : lines) {
        // gap is the index of the last non-space before a run of two or more spaces, which
        // separates an option from its description.
        const qsizetype gap = line.indexOf(QRegularExpression("\\S {2,}\\S"));
        // A described line starts with exactly two spaces and has such a gap. A line with three or
        // more leading spaces continues the description above it. For both, the column where the
        // text starts is recorded.
        if (line.startsWith("  ") && !line.startsWith("   ") && gap > 0) {
            ++described;
            const qsizetype text = line.indexOf(QRegularExpression("\\S"), gap + 1);
            starts.insert(Columns(line.left(text)));
        } else if (line.startsWith("   ")) {
            starts.insert(Columns(line.left(line.indexOf(QRegularExpression("\\S")))));
        }
    }
    // At least four described lines are needed, so the column check below cannot pass on a help
    // text that is nearly empty.
    EXPECT_GE(described, 4);
    EXPECT_EQ(starts.size(), 1) << RunCli({"--help"}).out.toStdString();
}

TEST_F(CliTest, MakeReplacesOnlyWhenToldNeverInsideTheProgramFolderAndSaysWhyItFailed)
{
    ProgramFolder folder(Sample("lxps", 91));
    const QString db = folder.DbFile();
    const QString fingerprint = folder.Fingerprint();
    // The database bytes are read first, so the end can show that no refused make wrote into the
    // live database.
    QFile dbFile(db);
    ASSERT_TRUE(dbFile.open(QIODevice::ReadOnly));
    const QByteArray dbBytes = dbFile.readAll();
    dbFile.close();
    const QString existing = packages.filePath("old.zip");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier package");
    }
    // dblink sits outside the program folder and links to its db folder. A path through the link
    // must still be found to lie inside the program's data.
    ASSERT_TRUE(QFile::link(folder.Path() + "db", packages.filePath("dblink")));
    const QStringList make = {"--folder", folder.Path(), "make", "--kind", "project", "--all", "--out"};
    // Each refused target must exit with 1 and give its reason on stderr. The targets are an
    // existing file without --replace, the live database even with --replace, a path in the store,
    // and paths that reach db through the link, one of them with "..".
    const struct {
        QString out;
        bool replace;
        const char* says;
    } refused[] = {
        {existing, false, "已存在文件"},
        {db, true, "程序的数据目录"},
        {folder.Path() + "db/files/AB/new.zip", false, "程序的数据目录"},
        {packages.filePath("dblink/drovik.db"), true, "程序的数据目录"},
        {packages.filePath("dblink/../dblink/x.zip"), false, "程序的数据目录"},
    };
    for (const auto& r : refused) {
        const CliRun run = RunCli(make + QStringList{r.out} + (r.replace ? QStringList{"--replace"} : QStringList{}));
        EXPECT_EQ(run.status, 1) << r.out.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(r.says))) << run.err.toStdString();
    }
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier package"));
    f.close();
    ASSERT_TRUE(dbFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(dbFile.readAll(), dbBytes) << "the live database is never a target";
    dbFile.close();
    EXPECT_FALSE(QFile::exists(folder.Path() + "db/files/AB/new.zip"));

    // Told to replace: the earlier package is replaced whole; a short job shows no rate of 0.
    CliRun run = RunCli(make + QStringList{existing, "--replace"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(IdsIn(PackageDb(existing), "select count(*) from tjl_xm"), IdsIn(db, "select count(*) from tjl_xm"));
    EXPECT_FALSE(run.err.contains("（0 个/秒）")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("（0.0 个/秒）")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("制作上报数据：已处理")) << run.err.toStdString();

    // The database copy cannot be made (the temporary folder cannot be created):
    // a failure with its reason, and no file.
    const QString fresh = packages.filePath("fresh.zip");
    // TMPDIR points below a regular file, so no temporary folder can be made there. make must
    // fail, mention the temporary folder, and never say it finished.
    run = RunCli(make + QStringList{fresh}, {{"TMPDIR", existing + "/tmp"}});
    EXPECT_EQ(run.status, 1) << run.out.toStdString();
    EXPECT_TRUE(run.err.startsWith("上报数据制作失败：")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("临时")) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("制作完毕")) << run.out.toStdString();
    // Hidden entries are listed too, so a partly written or hidden output named fresh would also
    // fail the check.
    EXPECT_EQ(QDir(packages.path()).entryList({"fresh*"}, QDir::Files | QDir::Hidden).size(), 0);

    // An operating-system failure said in Chinese with the path.
    const QString nowhere = packages.filePath("missing/sub/p.zip");
    for (const QStringList& args : {make + QStringList{nowhere}, QStringList{"--folder", folder.Path(), "export-list", "--out", nowhere + ".xls"}}) {
        run = RunCli(args);
        EXPECT_EQ(run.status, 1) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QDir::toNativeSeparators(packages.filePath("missing/sub")))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("No such file")) << run.err.toStdString();
    }
    // None of the refused or failed runs changed the folder.
    EXPECT_EQ(folder.Fingerprint(), fingerprint);
}

namespace {
// What lstat reports for one entry: its inode, the low nine permission bits, and whether it is a
// folder. lstat is used so that links are described, not what they point at.
struct TEntryMode {
    quint64 inode = 0;
    int mode = 0;
    bool folder = false;
};

// Every file and folder below the roots, by path.
QHash<QString, TEntryMode> EntriesBelow(const QStringList& roots)
{
    // Every entry below each root is walked, including hidden and system ones, and keyed by its
    // full path. An entry that lstat cannot read is skipped.
    QHash<QString, TEntryMode> all;
    for (const QString& root : roots) {
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
                all.insert(path, {quint64(st.st_ino), int(st.st_mode & 0777), S_ISDIR(st.st_mode)});
        }
    }
    return all;
}

// The files and folders a run made (new names that are not links to files there
// before) are its user's alone.
void ExpectNewEntriesPrivate(const QHash<QString, TEntryMode>& before, const QHash<QString, TEntryMode>& after, const char* what,
                             bool makesSome = true)
{
    // All inodes seen before are collected, so a new path that is only another name for an entry
    // that already existed is not counted as made by the run.
    QSet<quint64> inodes;
    for (const TEntryMode& e : before)
        inodes.insert(e.inode);
    int made = 0;
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (before.contains(it.key()) || inodes.contains(it->inode))
            continue;
        ++made;
        // New folders must be 0700 and new files 0600. On failure the path and its mode are
        // printed, the mode in octal.
        EXPECT_EQ(it->mode, it->folder ? 0700 : 0600) << what << ": " << it.key().toStdString() << " " << QString::number(it->mode, 8).toStdString();
    }
    // makesSome is false for a command that may create nothing, and then no count is required.
    if (makesSome) {
        EXPECT_GT(made, 0) << what;
    }
}
} // namespace

TEST_F(CliTest, EveryFileAndFolderTheCompanionMakesIsItsUsersAlone)
{
    const QString zip = MakePackage(92, "in.zip");
    ProgramFolder folder(Sample("lxps", 87)); // its verification has findings: a report
    QTemporaryDir outputs, tmp;
    // Three roots are watched: the program folder, the output folder, and the temporary folder
    // passed to the child through TMPDIR.
    const QStringList roots = {folder.Path(), outputs.path(), tmp.path()};
    const QList<QPair<QString, QString>> env = {{"TMPDIR", tmp.path()}};
    // The commands run in order on one folder, so the undo at the end reverses the receive just
    // before it.
    const QStringList commands[] = {
        {"verify"},
        {"make", "--kind", "project", "--all", "--out", outputs.filePath("p.zip")},
        {"export-list", "--out", outputs.filePath("列表.xls")},
        {"receive", zip},
        {"undo"},
    };
    for (const QStringList& command : commands) {
        const QHash<QString, TEntryMode> before = EntriesBelow(roots);
        const CliRun run = RunCli(QStringList{"--folder", folder.Path()} + command, env);
        // Status 0 or 1 is accepted, since this sample's verification has findings.
        EXPECT_LE(run.status, 1) << run.err.toStdString();
        // The undo puts back what was there before: it may make nothing new.
        ExpectNewEntriesPrivate(before, EntriesBelow(roots), command.first().toUtf8().constData(), command.first() != "undo");
    }
    // After all the commands, no file may be left in the temporary folder.
    QDirIterator left(tmp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(left.hasNext()) << "each run removes its temporary files at its end: " << left.next().toStdString();

    // An installed program: the companion's first start makes the user's data
    // folder, says where, and everything in it is the user's alone.
    QTemporaryDir root;
    // A fake installation: the binary in usr/bin, a database and the template in usr/share next to
    // it, and XDG_DATA_HOME pointing at a fresh home.
    const QString bin = root.filePath("usr/bin"), shared = root.filePath("usr/share/kelvara"), home = root.filePath("home");
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(shared) && QDir().mkpath(home));
    ASSERT_TRUE(QFile::copy(KELVARA_CLI, bin + "/kelvara-cli"));
    ASSERT_TRUE(QFile::copy(folder.DbFile(), shared + "/drovik.db"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KELVARA_SOURCE_DIR) + "/data/template.doc", shared + "/template.doc"));
    const QList<QPair<QString, QString>> installed = {{"TMPDIR", tmp.path()}, {"XDG_DATA_HOME", home}};
    const QHash<QString, TEntryMode> before = EntriesBelow({home, tmp.path()});
    // The copied binary runs without --folder, so it must make and use its data folder below
    // XDG_DATA_HOME. It announces that folder on the first run only.
    CliRun run = RunCli({"verify"}, installed, bin + "/kelvara-cli");
    EXPECT_LE(run.status, 1) << run.err.toStdString();
    const QString data = QDir::toNativeSeparators(home + "/kelvara/");
    EXPECT_TRUE(run.err.contains("已为您建立数据目录：" + data)) << run.err.toStdString();
    ExpectNewEntriesPrivate(before, EntriesBelow({home, tmp.path()}), "first start");
    run = RunCli({"verify"}, installed, bin + "/kelvara-cli");
    EXPECT_FALSE(run.err.contains("已为您建立数据目录")) << "said once";
}

TEST_F(CliTest, VerifyTellsIdentifierWarningsFromErrors)
{
    // A member folder is sound: its identifiers pass their check.
    ProgramFolder members(Sample("cycj", 89));
    CliRun run = RunCli({"--folder", members.Path(), "verify"});
    EXPECT_EQ(run.status, 0) << run.out.toStdString();
    // A sound folder gives exactly this one line on stdout and status 0.
    EXPECT_EQ(run.out, "数据校验完成，没有发现问题。\n");

    // Wrong identifiers of an organisation and a member: warnings only, status 4.
    members.Exec("update sysgl_sbdwxx_sbdwzzdcb set dwmc = '试验单位', tyshxydm = '91350100M000100Y44' "
                 "where rowid = (select min(rowid) from sysgl_sbdwxx_sbdwzzdcb)");
    // The member's identity number carries a birth date, 1900-02-29, that does not exist, because
    // 1900 is not a leap year. Its credit code has a letter that is not allowed at position 9.
    members.Exec("update sysgl_sbdwxx_xmzcy set name = '王试', sfzh = '110105190002290017', tyshxydm = '91350100I000100Y43' "
                 "where rowid = (select min(rowid) from sysgl_sbdwxx_xmzcy)");
    run = RunCli({"--folder", members.Path(), "verify"});
    // Warnings alone give status 4, which is distinct from 1 for errors. The header counts the
    // three warnings, and each warning follows on its own line.
    EXPECT_EQ(run.status, 4) << run.out.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("数据校验只发现 3 条警告（不影响制作上报数据），报告：")) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), (QStringList{"[警告：统一社会信用代码校验位不符]，单位名称：试验单位；统一社会信用代码：91350100M000100Y44",
                                         "[警告：身份证号出生日期 19000229 不存在]，成员姓名：王试；身份证号：110105190002290017",
                                         "[警告：统一社会信用代码第9位“I”不是允许的字符]，成员姓名：王试；统一社会信用代码：91350100I000100Y43"}));
    EXPECT_TRUE(run.out.contains(QDir::toNativeSeparators(members.Path() + "export/数据问题"))) << "the report names them too";

    // Errors with the warnings: status 1, the warning still listed.
    ProgramFolder projects(Sample("lxps", 87)); // its verification has findings
    // An error-bearing sample with one wrong credit code added: status 1, and the warning is still
    // printed as the last line of the output.
    projects.Exec("update tjl_dw set dwmc = '试验单位', tyshxydm = '91512081MA62K0260F' where rowid = (select min(rowid) from tjl_dw)");
    run = RunCli({"--folder", projects.Path(), "verify"});
    EXPECT_EQ(run.status, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.startsWith("数据校验发现问题，报告：")) << run.out.toStdString();
    EXPECT_TRUE(run.out.endsWith("\n[警告：统一社会信用代码校验位不符]，单位名称：试验单位；统一社会信用代码：91512081MA62K0260F\n"))
        << run.out.toStdString();
    // The help text must list status 4 and its meaning.
    EXPECT_TRUE(RunCli({"--help"}).out.contains("  4 数据校验只发现警告（不影响制作上报数据）"));
}

TEST_F(CliTest, ControlCharactersFromDataAreShownNotObeyed)
{
    ProgramFolder folder(Sample("lxps", 87)); // its verification has findings
    // Names that would clear the screen, overwrite a line with a forged verdict,
    // start a new line of the report or turn text around.
    const QString forged = QString::fromUtf8("\r数据校验完成，没有发现问题。\x1b[2J\n第二行\xe2\x80\xae") + QChar(0x9B);
    folder.Exec("update tjl_xm set XMMC = XMMC || ?, ZYCDDW = ZYCDDW || ?", {forged, forged});
    const CliRun run = RunCli({"--folder", folder.Path(), "verify"});
    EXPECT_EQ(run.status, 1);
    const QStringList reports = folder.DataCheckReports();
    ASSERT_EQ(reports.size(), 1);
    const QString report = reports.first();
    const QStringList lines = report.split("\r\n");
    // Every character of the report, stdout and stderr must be printable. Only \n and \r are
    // allowed below 0x20, and DEL, 0x80 to 0x9F and U+202E are rejected.
    for (const QString& text : {report, run.out, run.err})
        for (const QChar c : text)
            EXPECT_TRUE(c == '\n' || c == '\r' ||
                        (c.unicode() >= 0x20 && c.unicode() != 0x7F && !(c.unicode() >= 0x80 && c.unicode() < 0xA0) && c != QChar(0x202E)))
                << "raw control character " << int(c.unicode());
    // The report ends its lines with CRLF, so a lone \r or \n would mean that data split a finding
    // across lines.
    EXPECT_FALSE(report.contains(QRegularExpression("\r(?!\n)|(?<!\r)\n"))) << "each finding stays one line";
    int named = 0;
    for (const QString& line : lines)
        if (line.contains("项目名称：") && ++named) {
            EXPECT_TRUE(line.contains("\\r数据校验完成，没有发现问题。\\x1B[2J\\n第二行\\u202E\\x9B")) << line.toStdString();
        }
    EXPECT_GT(named, 0) << report.toStdString();
    // The fake verdict must never appear as a line of its own on stdout, and stdout must hold no
    // \r at all.
    EXPECT_FALSE(run.out.split('\n').contains("数据校验完成，没有发现问题。"));
    EXPECT_FALSE(run.out.contains("\r"));

    // A hostile file name on the command line.
    const QString hostile = packages.filePath(QString::fromUtf8("a\x1b[2Jb\rc.zip"));
    {
        QFile bad(hostile);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a package");
    }
    const CliRun receive = RunCli({"--folder", folder.Path(), "receive", hostile});
    EXPECT_EQ(receive.status, 1);
    // The file name itself holds an escape and a carriage return. The not-received line shows it
    // escaped, with neither character present in raw form.
    EXPECT_TRUE(receive.out.startsWith("a\\x1B[2Jb\\rc.zip：未接收：")) << receive.out.toStdString();
    EXPECT_FALSE(receive.out.contains(QChar(0x1B)) || receive.out.contains('\r'));
}

TEST_F(CliTest, PackagesTravelBetweenAFolderOpenedInTheWindowAndOneOnlyTheCompanionTouched)
{
    // Opened in the project workspace: the hierarchy codes added and filled.
    ProgramFolder window(Sample("lxps", 90));
    Open(window);
    // Opening the folder in the window's data layer adds the hierarchy-code column and fills it.
    // The companion's folder has that column dropped from both tables instead.
    dm->AddXmmlccdm();
    dm->UpdateXmmlccdm();
    dm.reset();
    // Made by an earlier version and never opened in the window: without them.
    ProgramFolder companion(Sample("lxps", 91));
    companion.Exec("alter table tjl_xm drop column mlccdm");
    companion.Exec("alter table sysgl_zjps_mljbxx drop column mlccdm");

    const QString fromCompanion = packages.filePath("c.zip"), fromWindow = packages.filePath("w.zip");
    CliRun run = RunCli({"--folder", companion.Path(), "make", "--kind", "project", "--out", fromCompanion, "--all"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // After make, the companion folder has the mlccdm column again, so packages pass both ways.
    EXPECT_EQ(CountIn(companion.DbFile(), "select count(*) from pragma_table_info('tjl_xm') where name = 'mlccdm'"), 1)
        << "the companion brings the folder to the program's schema";
    run = RunCli({"--folder", window.Path(), "receive", fromCompanion});
    EXPECT_EQ(run.status, 0) << run.out.toStdString();
    Open(window);
    TBizExport(*dm).exportData(fromWindow, QuotedIds("select XMID from tjl_xm"), {});
    dm.reset();
    run = RunCli({"--folder", companion.Path(), "receive", fromWindow});
    EXPECT_EQ(run.status, 0) << run.out.toStdString();

    // Packages of installations that never add the columns: received, the columns
    // filled by the program's own rule (running the rule again changes nothing).
    const struct {
        const char* stage;
        const char* table;
        const char* kind;
    } kinds[] = {{"lxps", "tjl_xm", "project"}, {"mlps", "sysgl_zjps_mljbxx", "catalog"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.stage);
        ProgramFolder sender(Sample(k.stage, 96)), receiver(Sample(k.stage, 97));
        const QString made = packages.filePath(QString("%1.zip").arg(k.stage));
        ASSERT_EQ(RunCli({"--folder", sender.Path(), "make", "--kind", k.kind, "--out", made, "--all"}).status, 0);
        // The package is unpacked, and its last file, used here as the database, has mlccdm
        // dropped by a Python sqlite3 script. The files are then zipped again.
        auto files = Unpack(made);
        Python("import sqlite3,sys\nc=sqlite3.connect(sys.argv[1])\nc.execute('alter table %s drop column mlccdm' % sys.argv[2])\nc.commit()\n",
               {files.last().second, k.table});
        const QString lacking = packages.filePath(QString("%1-lacking.zip").arg(k.stage));
        WriteZip(lacking, files);
        run = RunCli({"--folder", receiver.Path(), "receive", lacking});
        EXPECT_EQ(run.status, 0) << run.out.toStdString();
        // The receive must fill mlccdm for at least one record. Running UpdateXmmlccdm afterwards
        // must leave the fingerprint unchanged, so the values match that rule.
        EXPECT_GT(CountIn(receiver.DbFile(), QString("select count(*) from %1 where mlccdm is not null").arg(k.table)), 0);
        const QString filled = receiver.Fingerprint();
        Open(receiver);
        dm->UpdateXmmlccdm();
        dm.reset();
        EXPECT_EQ(receiver.Fingerprint(), filled);
    }
}

TEST_F(CliTest, ADryRunMakesEveryCheckOfTheReceiveAndNamesTheRecords)
{
    const QString zip = MakePackage(92, "p.zip");
    // One document changed after the package was made (its manifest kept), and
    // the package of an installation that writes no manifest.
    auto files = Unpack(zip);
    {
        // Appending one byte makes the first unpacked file differ from what the package's manifest
        // records.
        QFile f(files.first().second);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("x");
    }
    const QString changed = packages.filePath("changed.zip");
    WriteZip(changed, files);
    files = Unpack(zip);
    // The second package has the manifest table dropped from its database, so there is nothing to
    // check the documents against.
    Python("import sqlite3,sys\nc=sqlite3.connect(sys.argv[1])\nc.execute('drop table kelvara_manifest')\nc.commit()\n", {files.last().second});
    const QString unlisted = packages.filePath("unlisted.zip");
    WriteZip(unlisted, files);

    ProgramFolder receiver(Sample("lxps", 93));
    const QString fingerprint = receiver.Fingerprint();
    const QStringList store = receiver.StoreFiles();
    // The dry run and the real receive must both refuse the changed package with status 1 and a
    // manifest mismatch. The folder and its store stay as they were.
    for (const bool dry : {true, false}) {
        SCOPED_TRACE(dry);
        const CliRun run = RunCli(dry ? QStringList{"--folder", receiver.Path(), "receive", "--dry-run", changed}
                                      : QStringList{"--folder", receiver.Path(), "receive", changed});
        EXPECT_EQ(run.status, 1) << "the dry run refuses what the receive refuses";
        EXPECT_TRUE(run.out.contains("清单不符")) << run.out.toStdString();
    }
    EXPECT_EQ(receiver.Fingerprint(), fingerprint);
    EXPECT_EQ(receiver.StoreFiles(), store);

    CliRun run = RunCli({"--folder", receiver.Path(), "receive", "--dry-run", unlisted});
    EXPECT_EQ(run.status, 0) << run.out.toStdString();
    // The unlisted package passes a dry run with a warning that its documents cannot be checked.
    // Every project is listed as new, with its id and name.
    EXPECT_TRUE(run.out.contains("unlisted.zip：此上报数据没有附件清单，无法核对附件是否完整")) << run.out.toStdString();
    const QString db = PackageDb(zip);
    for (const QString& line : IdsIn(db, "select XMID || '  新增  ' || XMMC from tjl_xm"))
        EXPECT_TRUE(run.out.contains(line)) << line.toStdString() << "\n" << run.out.toStdString();
    EXPECT_EQ(receiver.Fingerprint(), fingerprint);
    // The dry run must leave no hidden .incoming folder under db.
    EXPECT_TRUE(QDir(receiver.Path() + "db").entryList({".incoming*"}, QDir::Dirs | QDir::Hidden).isEmpty());

    // list: the ids and names that make --ids takes.
    run = RunCli({"--folder", receiver.Path(), "list"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const QString total = lines.takeLast();
    // list prints one "id  name" line per project and then a total line, whose count must equal
    // the number of lines above it.
    EXPECT_EQ(total, QString("共 %1 条项目。").arg(lines.size()));
    lines.sort();
    EXPECT_EQ(lines, IdsIn(receiver.DbFile(), "select XMID || '  ' || XMMC from tjl_xm"));
    // The first two sorted ids, joined with a comma, form the --ids argument. The package must
    // hold exactly those two, in that order.
    const QString two = lines[0].section("  ", 0, 0) + "," + lines[1].section("  ", 0, 0);
    const QString made = packages.filePath("two.zip");
    run = RunCli({"--folder", receiver.Path(), "make", "--kind", "project", "--ids", two, "--out", made});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(IdsIn(PackageDb(made), "select XMID from tjl_xm").join(','), two);
    EXPECT_EQ(RunCli({"--folder", receiver.Path(), "list", "--kind", "nonsense"}).status, 2);
}

TEST_F(CliTest, APackageOfAnotherKindIsRefusedWithBothKindsNamed)
{
    const QString zip = MakePackage(94, "projects.zip");
    ProgramFolder members(Sample("cycj", 95));
    const QString fingerprint = members.Fingerprint();
    const CliRun run = RunCli({"--folder", members.Path(), "receive", zip});
    EXPECT_EQ(run.status, 1);
    // A project package offered to the member workspace is refused, and the message names both
    // kinds. Nothing changes, and undo exits with 1 because no snapshot was taken.
    EXPECT_TRUE(run.out.startsWith("projects.zip：未接收：此上报数据为项目数据，当前阶段接收成员数据")) << run.out.toStdString();
    EXPECT_EQ(members.Fingerprint(), fingerprint);
    EXPECT_EQ(RunCli({"--folder", members.Path(), "undo"}).status, 1) << "no snapshot was taken";
}

TEST_F(CliTest, UndoRefusesToThrowAwayLaterWorkUnlessForced)
{
    const QString zip = MakePackage(87, "p.zip");
    ProgramFolder receiver(Sample("lxps", 88));
    const QString before = receiver.Fingerprint();
    ASSERT_EQ(RunCli({"--folder", receiver.Path(), "receive", zip}).status, 0);
    // A clerk's edit after the receive.
    receiver.Exec("update tjl_xm set XMMC = XMMC || '（后改）'");
    const QString later = receiver.Fingerprint();

    // Without --force, undo refuses with 1, warns that later changes would also be undone, and
    // names --force. Nothing is undone.
    CliRun run = RunCli({"--folder", receiver.Path(), "undo"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("该操作之后所做的修改也将一并撤销")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("--force")) << run.err.toStdString();
    EXPECT_EQ(receiver.Fingerprint(), later) << "nothing undone";

    // With --force, the receive and the later edit are both rolled back to the first fingerprint.
    run = RunCli({"--folder", receiver.Path(), "undo", "--force"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(receiver.Fingerprint(), before);
}

TEST_F(CliTest, ReceiptsListEveryReceiveNewestFirstAndTheSamePackageIsFlagged)
{
    const QString a = MakePackage(101, "a.zip");
    const QString b = MakePackage(102, "b.zip");
    ProgramFolder receiver(Sample("lxps", 103));
    CliRun run = RunCli({"--folder", receiver.Path(), "receipts"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.trimmed(), QString("没有接收记录。"));

    ASSERT_EQ(RunCli({"--folder", receiver.Path(), "receive", a}).status, 0);
    ASSERT_EQ(RunCli({"--folder", receiver.Path(), "receive", b}).status, 0);
    // docsB is the number of documents in b's package, which b's receipt must give as the count
    // written.
    const int docsB = int(CountIn(PackageDb(b), "select count(*) from tjl_files"));
    // The same package again: flagged by the dry run and the receive, before anything changes.
    for (const bool dry : {true, false}) {
        run = RunCli(dry ? QStringList{"--folder", receiver.Path(), "receive", "--dry-run", a}
                         : QStringList{"--folder", receiver.Path(), "receive", a});
        EXPECT_EQ(run.status, 0);
        // The notice carries a date and time in the form YYYY-MM-DD HH:MM:SS and must be the first
        // line in both modes.
        static const QRegularExpression flagged("^a\\.zip：此上报数据已于 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d 接收过\n");
        EXPECT_TRUE(flagged.match(run.out).hasMatch()) << run.out.toStdString();
    }
    // The undo removes the repeated receive of a, which stays listed but marked as undone.
    ASSERT_EQ(RunCli({"--folder", receiver.Path(), "undo"}).status, 0);

    run = RunCli({"--folder", receiver.Path(), "receipts"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // Three receives, newest first: a again (undone, all four identical), then b (four new), then
    // the first a.
    ASSERT_EQ(lines.size(), 6) << run.out.toStdString(); // two lines per receive, newest first
    EXPECT_TRUE(lines[0].contains(" a.zip（")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("  新增 0，有变化 0，相同 4；")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("；已于 ")) << "the undone receive is marked";
    // A receipt header gives the package's size in bytes and its SHA-256.
    EXPECT_TRUE(lines[2].contains(QString(" b.zip（%1 字节，SHA-256 ").arg(QFileInfo(b).size()))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QString("  新增 4，有变化 0，相同 0；写入附件 %1 个，替换本地附件 0 个；接收人 ").arg(docsB)))
        << lines[3].toStdString();
    EXPECT_FALSE(lines[3].contains("撤销"));
    EXPECT_TRUE(lines[4].contains(" a.zip（")) << lines[4].toStdString();
    EXPECT_FALSE(lines[5].contains("撤销"));
}
