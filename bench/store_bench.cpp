// Verification and store check on a large generated program folder, next to a
// baseline on the same machine: walking the store with find(1) and one SQL pass
// over tjl_files. Each pair runs three times (each time the mean of ten
// repetitions, the work being a few hundredths of a second, after one untimed
// round); every ratio and the median are printed. Usage: kelvara-bench-store [--real] [folder].

#include "BenchFolder.h"
#include "app/uSysEnv.h"
#include "db/Snapshots.h"
#include "db/dbOpt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
double Mean(const std::function<void()>& f, int repeats = 10)
{
    return Seconds([&] {
               for (int i = 0; i < repeats; ++i)
                   f();
           }) /
           repeats;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = BenchFolder(argc, argv, QStringLiteral("bench-data/store"), LargeSample(20000, 50));
    SetAppPathForTesting(folder);
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    const qint64 docs = dm.RunSQL(QStringLiteral("select count(*) from tjl_files")).Fields(0).AsInteger();
    std::printf("documents %lld, load average before %s\n", static_cast<long long>(docs), qPrintable(LoadAverage()));

    const auto baseline = [&] {
        QProcess p;
        p.start(QStringLiteral("find"), {GetAttachRootPath(), QStringLiteral("-type"), QStringLiteral("f")});
        p.waitForFinished(-1);
        p.readAllStandardOutput();
        TQuery q(&dm.UniConn, QStringLiteral("select FileID, fext from tjl_files"));
        q.Open();
    };
    // One untimed round first, so that every timed run meets warm caches and
    // threads that have run before.
    baseline();
    dm.CheckFiles();
    dm.VerifyDB();
    QList<double> tools, check, verify;
    for (int run = 0; run < 3; ++run) {
        tools << Mean(baseline);
        check << Mean([&] { dm.CheckFiles(); });
        verify << Mean([&] { dm.VerifyDB(); });
    }
    // The snapshot an undo needs, next to the same with cp: the database file and a
    // tree of hard links to the store (cp -al).
    QList<double> snapshot, copy;
    for (int run = 0; run < 3; ++run) {
        TSnapshots snapshots = TSnapshots::OfProgram(dm.UniConn);
        TSnapshotInfo taken;
        snapshot << Seconds([&] { taken = snapshots.Take(QStringLiteral("bench")); });
        snapshots.Discard(taken);
        const QString target = GetAppPath() + QStringLiteral("bench-copy");
        copy << Seconds([&] {
            QProcess p;
            p.start(QStringLiteral("cp"), {GetDBFullName(), GetAppPath() + QStringLiteral("bench-copy.db")});
            p.waitForFinished(-1);
            p.start(QStringLiteral("cp"), {QStringLiteral("-al"), GetAttachRootPath(), target});
            p.waitForFinished(-1);
        });
        QFile::remove(GetAppPath() + QStringLiteral("bench-copy.db"));
        QDir(target).removeRecursively();
    }
    std::printf("baseline: find -type f + one SQL pass over tjl_files\n");
    ReportPair("CheckFiles", check, tools);
    ReportPair("VerifyDB", verify, tools);
    std::printf("snapshot for undo (database backup + a link to every store file), next to cp of the database and cp -al of the store:\n");
    ReportPair("snapshot", snapshot, copy);
    std::printf("load average after %s\n", qPrintable(LoadAverage()));
    return 0;
}
