// Making and receiving a submission package of a large project database, next to
// the same work done by standard tools in the same run:
//   make:    sqlite3 "VACUUM INTO" + zip -6 of the same files
//   receive: unzip + sqlite3 set-based INSERT OR REPLACE
// Usage: kelvara-bench-package [folder] (default bench-data/store; written once).
// Needs the sqlite3, zip and unzip commands for the baseline.

#include "BenchFolder.h"
#include "app/uSysEnv.h"
#include "db/dbOpt.h"
#include "exchange/uDBMgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {
double Time(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

void Run(const QString& program, const QStringList& args, const QString& dir = QString())
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
}

QStringList StoreEntries(const QString& root)
{
    QStringList files;
    for (const QString& sub : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& f : QDir(root + sub).entryList(QDir::Files))
            files << sub + "/" + f;
    return files;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = BenchFolder(argc, argv, QStringLiteral("bench-data/store"), LargeSample(20000, 50));
    QTemporaryDir work;
    const QString ours = work.filePath("ours.zip");
    const QString theirs = work.filePath("tools.zip");

    // Make.
    SetAppPathForTesting(folder);
    auto dm = std::make_unique<TDatabaseOpt>();
    dm->DataModuleCreate();
    QStringList all;
    const TQuery projects = dm->RunSQL("select XMID from tjl_xm");
    for (const auto& row : projects.Rows())
        all << QuotedStr(row.at(0).toString());
    dm->CloseDataSet();
    const double makeOurs = Time([&] { TBizExport().exportData(ours, all, {}); });
    dm.reset();
    const double makeTools = Time([&] {
        Run("sqlite3", {folder + "/db/drovik.db", QString("VACUUM INTO '%1'").arg(work.filePath("expData.db"))});
        QStringList args{"-6", "-q", theirs};
        args << StoreEntries(folder + "/db/files/");
        Run("zip", args, folder + "/db/files");
        Run("zip", {"-6", "-q", "-j", theirs, work.filePath("expData.db")});
    });

    // Receive into an installation without records.
    auto receiver = [&](const QString& name) {
        SampleOptions o;
        o.folder = work.filePath(name);
        o.withRecords = false;
        o.catalogLeaves = 400;
        WriteSampleFolder(o);
        return o.folder;
    };
    const QString oursTarget = receiver("receiver-ours");
    const QString toolsTarget = receiver("receiver-tools");
    SetAppPathForTesting(oursTarget);
    dm = std::make_unique<TDatabaseOpt>();
    dm->DataModuleCreate();
    dm->CloseDataSet();
    int missing = 0;
    const double receiveOurs = Time([&] {
        TBizImport imp;
        if (!imp.LoadZipFile(ours, "dtLXXM")) {
            std::fprintf(stderr, "%s\n", qPrintable(imp.LastError()));
            return;
        }
        missing = imp.mergeAllData();
    });
    dm.reset();
    const double receiveTools = Time([&] {
        Run("unzip", {"-q", "-o", theirs, "-d", toolsTarget + "/db/files"});
        QString sql = QString("attach '%1' as c; begin;").arg(toolsTarget + "/db/files/expData.db");
        for (const char* t : {"tjl_xm", "tjl_dw", "tjl_xmMapping", "tjl_files", "tjl_filesMapping"})
            sql += QString("insert or replace into main.%1 select * from c.%1;").arg(t);
        sql += "commit;";
        Run("sqlite3", {toolsTarget + "/db/drovik.db", sql});
    });

    std::printf("projects %lld, package %.1f MiB (tools %.1f MiB), documents missing %d\n", static_cast<long long>(all.size()),
                QFileInfo(ours).size() / 1048576.0, QFileInfo(theirs).size() / 1048576.0, missing);
    std::printf("make package     ours %8.2f s   tools %8.2f s   ratio %.2f\n", makeOurs, makeTools, makeOurs / makeTools);
    std::printf("receive package  ours %8.2f s   tools %8.2f s   ratio %.2f\n", receiveOurs, receiveTools, receiveOurs / receiveTools);
    return 0;
}
