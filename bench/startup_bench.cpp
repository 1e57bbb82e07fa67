// Start-up of the project application workspace on a large database (5,000
// projects, 2,000 units; with --ten 50,000 projects, 20,000 units): time from
// program start to the workspace shown, and the peak memory, next to the sqlite3
// command reading the same tables in the same run.
// Usage: kelvara-bench-startup [--ten] [folder] (default bench-data/startup, or
// bench-data/startup-ten with --ten; written once, after which the benchmark starts
// itself again so that neither the time nor the peak holds the generator's work).

#include "BenchFolder.h"
#include "app/uSysEnv.h"
#include "db/dbOpt.h"
#include "ui/StartUp.h"
#include "ui/common/KelvaraApplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <cstdio>
#include <sys/resource.h>

namespace {
long PeakKiB(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    TKelvaraApplication app(argc, argv);
    bool written = false;
    const QString folder = BenchFolder(argc, argv, QStringLiteral("bench-data/startup"), LargeSample(2000, 1), &written);
    if (written) {
        std::fflush(stdout);
        QStringList args = QCoreApplication::arguments();
        return QProcess::execute(args.takeFirst(), args);
    }
    SetAppPathForTesting(folder);

    TDatabaseOpt dataModule;
    std::unique_ptr<QMainWindow> window = StartUp(dataModule);
    window->show();
    QCoreApplication::processEvents();
    const double ours = clock.nsecsElapsed() / 1e9;
    const long oursPeak = PeakKiB(RUSAGE_SELF);
    const int projects = dataModule.Sets.MemTblEh_projs.RecordCount();

    // The baseline runs in a small Python wrapper that spawns sqlite3, so its peak
    // memory is sqlite3's own and not a copy of this process.
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c",
             "import resource, subprocess, sys, time\n"
             "t = time.perf_counter()\n"
             "r = subprocess.run(['sqlite3', sys.argv[1], sys.argv[2]], stdout=subprocess.DEVNULL)\n"
             "print('%.4f %d %d' % (time.perf_counter() - t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, r.returncode))\n",
             folder + "/db/drovik.db",
             "select * from tjl_xm order by SSML, ZYCDDW; select * from tjl_dw order by dwmc; "
             "select id as dm,mlmc as mc,id as lsdm,pid as lsdm_parent from sysgl_zjps_mljbxx order by id;"});
    p.waitForFinished(-1);
    const QStringList baseline = QString::fromUtf8(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    if (baseline.size() != 3 || baseline.at(2).trimmed() != "0") {
        std::fprintf(stderr, "sqlite3 baseline failed (is sqlite3 installed?)\n");
        return 1;
    }
    const double tools = baseline.at(0).toDouble();
    const long toolsPeak = baseline.at(1).toLong();
    std::printf("projects shown %d\n", projects);
    std::printf("workspace shown   %7.2f s  peak %7.1f MiB\n", ours, oursPeak / 1024.0);
    std::printf("sqlite3 reading   %7.2f s  peak %7.1f MiB\n", tools, toolsPeak / 1024.0);
    std::printf("ratio %.2f\n", ours / tools);
    Summary("workspace open", QString::asprintf("%.3f s", ours), QString::asprintf("%.3f s", tools), QString::asprintf("%.2f", ours / tools),
            "< 0.5 s");
    Summary("workspace peak", QString::asprintf("%.1f MiB", oursPeak / 1024.0), QString::asprintf("%.1f MiB", toolsPeak / 1024.0),
            QStringLiteral("-"), "< 150 MiB");
    return 0;
}
