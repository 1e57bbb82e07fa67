// The command-line companion run as a real process on real program folders:
// batch receive with a bad package among good ones, the dry run's preview, the
// verification's exit status and a package made from the command line.

#include "CliRun.h"
#include "PackageFixture.h"
#include "XlsReadBack.h"
#include "app/uSysEnv.h"
#include "exchange/uDBMgr.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

class CliTest : public PackageFixture {
protected:
    // A package of every project of a sample sender folder.
    QString MakePackage(unsigned seed, const QString& name) { return MakeProjectPackage(seed, packages.filePath(name)); }
    QTemporaryDir packages;
};

} // namespace

TEST_F(CliTest, AFolderOfPackagesWithABadOneIsReceivedLikeOneByOneInTheDialog)
{
    const QStringList good = {MakePackage(81, "a.zip"), MakePackage(82, "b.zip"), MakePackage(83, "d.xmData")};
    {
        QFile bad(packages.filePath("c.zip"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("this is not a package");
    }
    ProgramFolder batch(Sample("lxps", 84));
    ProgramFolder byHand(ProgramFolder::CopyOf{batch});

    const CliRun run = RunCli({"--folder", batch.Path(), "receive", packages.path()});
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
        TBizImport imp;
        ASSERT_TRUE(imp.LoadZipFile(zip, "dtLXXM")) << imp.LastError().toStdString();
        imp.Receive({"*"});
    }
    dm.reset();
    EXPECT_EQ(batch.Fingerprint(), byHand.Fingerprint());
    EXPECT_EQ(batch.StoreFiles(), byHand.StoreFiles());
}

TEST_F(CliTest, ADryRunMarksNewChangedAndIdenticalAndChangesNothing)
{
    const QString zip = MakePackage(85, "p.zip");
    ProgramFolder receiver(Sample("lxps", 86));
    const QString fingerprint = receiver.Fingerprint();
    const QStringList storeBefore = receiver.StoreFiles();
    CliRun run = RunCli({"--folder", receiver.Path(), "receive", "--dry-run", zip});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.startsWith("p.zip：项目 4 条：新增 4，有变化 0，相同 0；将替换本地附件 0 个（未作改动）")) << run.out.toStdString();
    EXPECT_EQ(receiver.Fingerprint(), fingerprint) << "a dry run changes nothing";

    ASSERT_EQ(RunCli({"--folder", receiver.Path(), "receive", zip}).status, 0);
    const QStringList ids = IdsIn(receiver.DbFile(), "select XMID from tjl_xm where XMID in (select XMID from tjl_xm) order by rowid desc limit 4");
    ASSERT_EQ(ids.size(), 4);
    receiver.Exec("update tjl_xm set XMMC = XMMC || '（修改）' where XMID = ?", {ids[0]});
    run = RunCli({"--folder", receiver.Path(), "receive", "--dry-run", zip});
    EXPECT_EQ(run.status, 0);
    const int replaced = int(CountIn(receiver.DbFile(), QString("select count(*) from tjl_filesMapping where ID in (select XMID from tjl_xm where "
                                                                "XMID in ('%1') union select DWID from tjl_xmMapping where XMID in ('%1'))")
                                                            .arg(ids.join("','"))));
    EXPECT_TRUE(run.out.startsWith(QString("p.zip：项目 4 条：新增 0，有变化 1，相同 3；将替换本地附件 %1 个（未作改动）").arg(replaced)))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(ids[0] + "  有变化（1 项）")) << run.out.toStdString();
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(run.out.contains(ids[i] + "  相同")) << run.out.toStdString();

    // The receive is undone: the database and the store as before it.
    run = RunCli({"--folder", receiver.Path(), "undo"});
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("已撤销：接收上报数据 p.zip（")) << run.out.toStdString();
    EXPECT_EQ(receiver.Fingerprint(), fingerprint);
    EXPECT_EQ(receiver.StoreFiles(), storeBefore);
    EXPECT_EQ(RunCli({"--folder", receiver.Path(), "undo"}).status, 1) << "nothing left to undo";
}

TEST_F(CliTest, VerifyMakeAndUsage)
{
    ProgramFolder folder(Sample("lxps", 87));
    // The sample leaves some projects without documents: findings, exit status 1.
    CliRun run = RunCli({"--folder", folder.Path(), "verify"});
    EXPECT_EQ(run.status, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.startsWith("数据校验发现问题，报告：")) << run.out.toStdString();
    EXPECT_EQ(QDir(folder.Path() + "export").entryList({"数据问题*.txt"}, QDir::Files).size(), 1);

    const QString zip = packages.filePath("made.zip");
    run = RunCli({"--folder", folder.Path(), "make", "--kind", "project", "--out", zip, "--all"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("上报数据制作完毕！项目 ")) << run.out.toStdString();
    EXPECT_EQ(IdsIn(PackageDb(zip), "select count(*) from tjl_xm"), IdsIn(folder.DbFile(), "select count(*) from tjl_xm"));
    ProgramFolder other(Sample("lxps", 88));
    EXPECT_EQ(RunCli({"--folder", other.Path(), "receive", zip}).status, 0);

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

TEST_F(CliTest, ExportListWritesTheListOfEachWorkspaceWithEveryRecord)
{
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
        const qint64 records = IdsIn(folder.DbFile(), QStringLiteral("select count(*) from ") + c.table).value(0).toLongLong();
        ASSERT_GT(records, 0);
        const QString file = packages.filePath(QStringLiteral("%1 列表.xls").arg(c.stage));
        const CliRun run = RunCli({"--folder", folder.Path(), "export-list", "--out", file});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith("已导出列表：")) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("导出列表：已处理 %1 / %1 条记录").arg(records))) << run.err.toStdString();
        TXlsReadBack x(file);
        ASSERT_EQ(x.Error(), "");
        EXPECT_TRUE(x.Text(1, 1).endsWith(QString::fromUtf8(c.title))) << x.Text(1, 1).toStdString();
        EXPECT_EQ(x.SheetNames().size(), c.sheets);
        // The title, at least one header line and every record.
        EXPECT_GE(x.Rows(), records + 2);

        // An existing file is never replaced.
        const CliRun again = RunCli({"--folder", folder.Path(), "export-list", "--out", file});
        EXPECT_EQ(again.status, 1);
        EXPECT_TRUE(again.err.contains("已存在文件")) << again.err.toStdString();
        EXPECT_EQ(TXlsReadBack(file).Rows(), x.Rows());
    }
    EXPECT_EQ(RunCli({"export-list"}).status, 2) << "no target named";
}
