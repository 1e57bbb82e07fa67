// Verification and store check on a large generated program folder, next to a
// baseline on the same machine: walking the store with find(1) and one SQL pass
// over tjl_files. Usage: kelvara-bench-store [folder] (default: bench-data/store
// under the working folder; written once, then reused).

#include "BenchFolder.h"
#include "app/uSysEnv.h"
#include "db/dbOpt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace {
double Seconds(const std::function<void()>& f, int runs = 3)
{
    double best = 1e100;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = BenchFolder(argc, argv, QStringLiteral("bench-data/store"), LargeSample(20000, 50));
    SetAppPathForTesting(folder);
    TDatabaseOpt dm;
    dm.DataModuleCreate();

    const double find = Seconds([&] {
        QProcess p;
        p.start(QStringLiteral("find"), {GetAttachRootPath(), QStringLiteral("-type"), QStringLiteral("f")});
        p.waitForFinished(-1);
        p.readAllStandardOutput();
    });
    const double sql = Seconds([&] {
        TQuery q(&dm.UniConn, QStringLiteral("select FileID, fext from tjl_files"));
        q.Open();
    });
    const double check = Seconds([&] { dm.CheckFiles(); });
    const double verify = Seconds([&] { dm.VerifyDB(); });
    const qint64 docs = dm.RunSQL(QStringLiteral("select count(*) from tjl_files")).Fields(0).AsInteger();

    std::printf("documents            %lld\n", static_cast<long long>(docs));
    std::printf("baseline find        %8.3f s\n", find);
    std::printf("baseline SQL pass    %8.3f s\n", sql);
    std::printf("baseline total       %8.3f s\n", find + sql);
    std::printf("CheckFiles           %8.3f s   ratio %.2f\n", check, check / (find + sql));
    std::printf("VerifyDB             %8.3f s   ratio %.2f\n", verify, verify / (find + sql));
    return 0;
}
