// "全库查找" on the large sample with 20,000 members: the median time of a query
// (names of two characters answered by a scan, ID numbers, parts of credit codes,
// project names and document names through the trigram index), the share the
// index adds to the database file, and a receive of every project with the
// index's upkeep next to the same receive without it (three runs each, every
// ratio and the median printed).
// Usage: kelvara-bench-search [--small] [folder]; --small: a corpus of a tenth,
// for a quick check (default folder bench-data/search, or bench-data/search-small).

#include "BenchFolder.h"
#include "app/uSysEnv.h"
#include "db/SqliteDb.h"
#include "db/dbOpt.h"
#include "exchange/uDBMgr.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <vector>

namespace {
QStringList Column(TDatabaseOpt& dm, const QString& sql)
{
    QStringList out;
    TQuery q = dm.RunSQL(sql);
    for (q.First(); q.Active() && !q.Eof(); q.Next())
        out << q.Fields(0).AsString();
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool small = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && QByteArray(argv[i]) == "--small")
            small = true;
        else
            args.push_back(argv[i]);
    }
    SampleOptions o = LargeSample(20000, 1);
    o.members = 20000;
    o.membersInAnyStage = true;
    if (small) {
        o.projects = 500;
        o.units = 200;
        o.catalogLeaves = 40;
        o.attachments = 2000;
        o.members = 2000;
    }
    const QString folder =
        BenchFolder(int(args.size()), args.data(), small ? QStringLiteral("bench-data/search-small") : QStringLiteral("bench-data/search"), o);
    std::printf("load average before %s\n", qPrintable(LoadAverage()));
    SetAppPathForTesting(folder);
    QStringList projects;
    {
        TDatabaseOpt dm;
        dm.DataModuleCreate();
        dm.CloseDataSet();
        const double rebuild = Seconds([&] { dm.Search().Rebuild(); });
        std::printf("members %s, projects %s, documents %s; index rebuilt in %.3f s\n",
                    qPrintable(Column(dm, "select count(*) from sysgl_sbdwxx_xmzcy").value(0)),
                    qPrintable(Column(dm, "select count(*) from tjl_xm").value(0)), qPrintable(Column(dm, "select count(*) from tjl_files").value(0)),
                    rebuild);

        // The index's share of the file: a compacted copy with it, and without.
        QTemporaryDir work;
        const QString with = work.filePath("with.db");
        dm.RunSQLNoSel(QStringLiteral("VACUUM INTO '%1'").arg(with));
        const qint64 withSize = QFileInfo(with).size();
        {
            SqliteDb copy;
            copy.Open(with);
            copy.Exec(QStringLiteral("drop table kelvara_search"));
            copy.Exec(QStringLiteral("VACUUM"));
        }
        const qint64 withoutSize = QFileInfo(with).size();
        std::printf("database %.1f MiB with the index, %.1f MiB without: the index adds %.1f %%\n", withSize / 1048576.0, withoutSize / 1048576.0,
                    100.0 * double(withSize - withoutSize) / double(withoutSize));

        // Queries a clerk types: names of two characters, full ID numbers, parts
        // of credit codes, parts of project names, document names.
        QStringList queries;
        queries << Column(dm, "select name from sysgl_sbdwxx_xmzcy where length(name) = 2 order by rowid limit 20");
        queries << Column(dm, "select sfzh from sysgl_sbdwxx_xmzcy order by rowid desc limit 20");
        queries << Column(dm, "select substr(tyshxydm, 5, 8) from sysgl_sbdwxx_sbdwzzdcb order by rowid limit 10");
        queries << Column(dm, "select substr(tyshxydm, 3, 10) from tjl_dw order by rowid limit 10");
        queries << Column(dm, "select substr(XMMC, 3, 4) from tjl_xm order by rowid desc limit 20");
        queries << Column(dm, "select fname from tjl_files order by rowid limit 20");
        for (const QString& q : queries)
            dm.Search().Find(q); // one untimed round
        QList<double> scanned, indexed;
        qint64 found = 0;
        for (int run = 0; run < 3; ++run)
            for (const QString& q : queries)
                (q.size() < 3 ? scanned : indexed) << Seconds([&] { found += dm.Search().Find(q).size(); });
        std::printf("queries %lld, results %lld: median %.1f ms (index, %lld) and %.1f ms (scan of 1-2 characters, %lld), all %.1f ms\n",
                    static_cast<long long>(queries.size()), static_cast<long long>(found / 3), 1000 * Median(indexed),
                    static_cast<long long>(indexed.size()), 1000 * Median(scanned), static_cast<long long>(scanned.size()),
                    1000 * Median(indexed + scanned));
        for (const QString& id : Column(dm, "select XMID from tjl_xm"))
            projects << QuotedStr(id);
    }

    // A receive of every project into an empty installation, with the upkeep of
    // the index and without it.
    QList<double> withUpkeep, without;
    for (int run = 0; run < 3; ++run) {
        QTemporaryDir work;
        const QString zip = work.filePath("all.zip");
        SetAppPathForTesting(folder);
        {
            TDatabaseOpt dm;
            dm.DataModuleCreate();
            dm.CloseDataSet();
            TBizExport(dm).exportData(zip, projects, {});
        }
        for (const bool upkeep : {true, false}) {
            SetAppPathForTesting(Receiver(work.filePath(upkeep ? "with" : "without")));
            TDatabaseOpt dm;
            dm.DataModuleCreate();
            dm.CloseDataSet();
            if (upkeep)
                dm.Search().Rebuild(); // an installation that has searched before
            (upkeep ? withUpkeep : without) << Seconds([&] {
                TBizImport imp(dm);
                try {
                    imp.LoadZipFile(zip, ERecordKind::Projects);
                } catch (const EPackageError& e) {
                    std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
                    return;
                }
                imp.mergeAllData();
            });
        }
    }
    std::printf("baseline (\"tools\"): the same receive without the index and its upkeep\n");
    ReportPair("receive + upkeep", withUpkeep, without);
    std::printf("load average after %s\n", qPrintable(LoadAverage()));
    return 0;
}
