// Verification, store check, snapshot and undo on a large generated program
// folder, each next to the same work done by standard tools in the same run:
//   CheckFiles, VerifyDB: walking the store with find(1) and one SQL pass over
//     tjl_files (each time the mean of ten repetitions, the work being a few
//     hundredths of a second, after one untimed round);
//   the snapshot taken before a receive: cp of the database + cp -al of the store;
//   the undo of a receive: the same copies back, cp of the snapshot's database +
//     cp -al of the snapshot's store. The undo is the program's own
//     (TSnapshots::RestoreLast) of a real snapshot taken before a real receive:
//     a package of a tenth as many projects and documents (new projects of the
//     sample's first units, the units themselves again) received into a copy of
//     the folder (its database copied, its store linked; removed at the end).
//     The undo returns once the database and the store are back; the documents
//     it took out of the store are removed after that on a thread of their own,
//     timed apart and printed below the pair.
// Each pair runs three times (--runs=N); every ratio and the median are printed.
// Usage: kelvara-bench-store [--ten] [--real] [--runs=N] [folder].

#include "BenchFolder.h"
#include "app/BackgroundWork.h"
#include "app/FolderLock.h"
#include "app/KelvaraError.h"
#include "app/uSysEnv.h"
#include "db/Snapshots.h"
#include "db/dbOpt.h"
#include "exchange/uDBMgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <unistd.h>

namespace {
double Mean(const std::function<void()>& f, int repeats = 10)
{
    return Seconds([&] {
               for (int i = 0; i < repeats; ++i)
                   f();
           }) /
           repeats;
}

// The package of the undo's receive: written from a generated folder with a tenth
// of the projects, units and documents the folder of the benchmark holds (the
// same seed, so its catalog and its units are the sample's own, its projects and
// documents new).
void MakeIncoming(SampleOptions o, TDatabaseOpt& of, const QString& folder, const QString& package)
{
    const auto tenth = [&](const char* table) {
        return std::max(1, int(of.RunSQL(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).Fields(0).AsInteger() / 10));
    };
    o.projects = tenth("tjl_xm");
    o.units = tenth("tjl_dw");
    o.attachments = tenth("tjl_files");
    o.folder = folder;
    WriteSampleFolder(o);
    SetAppPathForTesting(folder);
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    QStringList projects;
    const TQuery ids = dm.RunSQL(QStringLiteral("select XMID from tjl_xm"));
    for (const auto& row : ids.Rows())
        projects << QuotedStr(row.at(0).toString());
    dm.CloseDataSet();
    TBizExport plain(dm);
    plain.SetPlain(true);
    plain.exportData(package, projects, {});
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = BenchFolder(argc, argv, QStringLiteral("bench-data/store"), LargeSample(20000, 50));
    const int runs = Runs(argc, argv);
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
    for (int run = 0; run < runs; ++run) {
        tools << Mean(baseline);
        check << Mean([&] { dm.CheckFiles(); });
        verify << Mean([&] { dm.VerifyDB(); });
    }
    // The snapshot an undo needs, next to the same with cp: the database file and a
    // tree of hard links to the store (cp -al).
    QList<double> snapshot, copy;
    for (int run = 0; run < runs; ++run) {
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

    // The undo of a receive, in a copy of the folder.
    QList<double> undo, aside, copyBack;
    qint64 received = 0;
    try {
        QTemporaryDir work(QFileInfo(folder).absolutePath() + QStringLiteral("/store-bench-XXXXXX"));
        const QString package = work.filePath(QStringLiteral("incoming.zip"));
        MakeIncoming(ScaledSample(argc, argv, LargeSample(20000, 50)), dm, work.filePath(QStringLiteral("incoming")), package);
        QDir(work.filePath(QStringLiteral("incoming"))).removeRecursively();
        const QString scratch = work.filePath(QStringLiteral("folder"));
        QDir().mkpath(scratch + QStringLiteral("/db"));
        QFile::copy(folder + QStringLiteral("/db/drovik.db"), scratch + QStringLiteral("/db/drovik.db"));
        QFile::copy(folder + QStringLiteral("/db/template.doc"), scratch + QStringLiteral("/db/template.doc"));
        Run(QStringLiteral("cp"), {QStringLiteral("-al"), folder + QStringLiteral("/db/files"), scratch + QStringLiteral("/db/files")});
        SetAppPathForTesting(scratch);
        auto copyDm = std::make_unique<TDatabaseOpt>();
        copyDm->DataModuleCreate();
        copyDm->CloseDataSet();
        for (int run = 0; run < runs; ++run) {
            // A real receive with its undo point, as the program does it.
            TSnapshots snapshots = TSnapshots::OfProgram(copyDm->UniConn);
            {
                const TFolderLock lock;
                lock.Require();
                const TSnapshotInfo before = snapshots.Take(QStringLiteral("接收上报数据"));
                TBizImport imp(*copyDm);
                imp.LoadZipFile(package, ERecordKind::Projects);
                imp.mergeAllData();
                snapshots.SealIfChanged(before);
            }
            received = copyDm->RunSQL(QStringLiteral("select count(*) from tjl_files")).Fields(0).AsInteger();
            copyDm->CloseDataSet();
            ::sync();
            undo << Seconds([&] { snapshots.RestoreLast(); });
            // The documents the undo took out of the store are removed after it
            // returns, on a thread of their own: timed apart, and over before
            // the copies below start.
            aside << Seconds([] { BackgroundWork::WaitAll(); });
            // The same copies back with cp, from a snapshot of the same state.
            const TSnapshotInfo same = snapshots.Take(QStringLiteral("bench"));
            const QString db = scratch + QStringLiteral("/bench-copy.db");
            const QString store = scratch + QStringLiteral("/bench-copy");
            ::sync();
            copyBack << Seconds([&] {
                Run(QStringLiteral("cp"), {same.folder + QStringLiteral("drovik.db"), db});
                Run(QStringLiteral("cp"), {QStringLiteral("-al"), same.folder + QStringLiteral("files"), store});
            });
            QFile::remove(db);
            QDir(store).removeRecursively();
            snapshots.Discard(same);
        }
        const qint64 after = copyDm->RunSQL(QStringLiteral("select count(*) from tjl_files")).Fields(0).AsInteger();
        std::printf("undo: documents %lld after the receive, %lld after its undo\n", static_cast<long long>(received), static_cast<long long>(after));
        copyDm.reset();
        SetAppPathForTesting(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "undo: %s\n", qPrintable(ErrorMessage(e)));
        return 1;
    }

    std::printf("baseline: find -type f + one SQL pass over tjl_files\n");
    ReportPair("CheckFiles", check, tools, "-");
    ReportPair("VerifyDB", verify, tools, "<= 1.0x");
    std::printf("snapshot for undo (database backup + a link to every store file), next to cp of the database and cp -al of the store:\n");
    ReportPair("snapshot", snapshot, copy, "<= 1.0x");
    std::printf("undo of a receive (the program's restore of the snapshot taken before it), next to cp of the snapshot's database and cp -al of "
                "its store:\n");
    ReportPair("undo", undo, copyBack, "<= 1.2x");
    std::printf("undo, then the removal of the documents it took out of the store (after it returned): median %.3f s more\n", Median(aside));
    std::printf("load average after %s\n", qPrintable(LoadAverage()));
    return 0;
}
