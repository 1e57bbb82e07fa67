// Making and receiving a submission package of a large project database, next to
// the same bytes moved by standard tools in the same run (the physical reference):
//   make:    sqlite3 "VACUUM INTO" (the pruned database copy) + tar cf of the same
//            documents and that database copy
//   receive: tar xf of that tar + sqlite3 set-based INSERT OR REPLACE of the same
//            rows
// Every project is in the package, and every store file of the sample belongs to a
// project, so the tar holds the package's documents. Each pair runs three times;
// every ratio and the median are printed, with the peak memory of our make and of
// our receive (each phase's own). The sealed package (encrypted to an office's key
// and signed) is made and received in the same runs and set against the plain one:
// sealed make / plain make, sealed receive / plain receive.
// Disk stays bounded: each package, tar and receiving folder is deleted as soon as
// it has been measured (with --ten a package is several gigabytes), and the disk is
// synced before each timed phase so the write-back of the one before is not in it.
// Usage: kelvara-bench-package [--ten] [--real] [--runs=N] [folder]. Needs sqlite3 and tar.

#include "BenchFolder.h"
#include "app/uSysEnv.h"
#include "db/dbOpt.h"
#include "exchange/PackageKeys.h"
#include "exchange/uDBMgr.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <memory>
#include <unistd.h>

namespace {
// The store's files relative to its root, one a line, for tar's -T (the command
// line cannot hold 200,000 names).
void WriteStoreList(const QString& root, const QString& listFile)
{
    QSaveFile list(listFile);
    list.open(QIODevice::WriteOnly);
    for (const QString& sub : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& f : QDir(root + sub).entryList(QDir::Files))
            list.write((sub + "/" + f + "\n").toUtf8());
    list.commit();
}

// What the phase before wrote reaches the disk before the next phase's clock starts.
void Settle() { ::sync(); }

// The peak of one phase and what the process held resident when it began.
struct Peaks {
    QList<double> peak, atStart;
};

// Runs one of our phases: its time is returned, its own peak memory appended.
double Phase(Peaks& peaks, const std::function<void()>& f)
{
    Settle();
    peaks.atStart << ResetPeakMemory();
    const double s = Seconds(f);
    peaks.peak << PeakMiB();
    return s;
}

void ReportPeaks(const char* what, const Peaks& peaks, const char* target)
{
    QStringList runs;
    for (int i = 0; i < peaks.peak.size(); ++i)
        runs << QString::asprintf("%.1f (%.1f at start)", peaks.peak[i], peaks.atStart[i]);
    std::printf("%-18s peak MiB per run %s   median %.1f\n", what, qPrintable(runs.join(QStringLiteral(", "))), Median(peaks.peak));
    if (target)
        Summary(what, QString::asprintf("%.1f MiB", Median(peaks.peak)), QStringLiteral("-"), QStringLiteral("-"), target);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = BenchFolder(argc, argv, QStringLiteral("bench-data/store"), LargeSample(20000, 50));
    std::printf("load average before %s\n", qPrintable(LoadAverage()));
    QStringList all;
    {
        SetAppPathForTesting(folder);
        TDatabaseOpt dm;
        dm.DataModuleCreate();
        const TQuery projects = dm.RunSQL("select XMID from tjl_xm");
        for (const auto& row : projects.Rows())
            all << QuotedStr(row.at(0).toString());
    }
    // The office's key pair lives in a folder of its own; the sender seals to it
    // while the benchmark runs.
    QTemporaryDir officeKeys;
    const QByteArray officeKey = TKeyStore(officeKeys.path()).MakeOfficeKey(QString());
    TKeyStore(folder + "/db/keys/").SetRecipientKey(officeKey);
    QList<double> makeOurs, makeTools, receiveOurs, receiveTools, makeSealed, receiveSealed;
    Peaks makePeak, receivePeak, makeSealedPeak, receiveSealedPeak;
    qint64 oursSize = 0, toolsSize = 0;
    int missing = 0;
    // Ours: receives the package into the empty installation at target.
    const auto receive = [&](const QString& package, const QString& target, Peaks& peaks) {
        SetAppPathForTesting(target);
        auto dm = std::make_unique<TDatabaseOpt>();
        dm->DataModuleCreate();
        dm->CloseDataSet();
        int notThere = 0;
        const double s = Phase(peaks, [&] {
            TBizImport imp(*dm);
            try {
                imp.LoadZipFile(package, ERecordKind::Projects);
            } catch (const EPackageError& e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
                return;
            }
            notThere = imp.mergeAllData();
        });
        missing = notThere;
        return s;
    };
    const int runs = Runs(argc, argv);
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir work(QFileInfo(folder).absolutePath() + QStringLiteral("/package-bench-XXXXXX"));
        const QString ours = work.filePath("ours.zip");
        const QString sealed = work.filePath("sealed.dat");
        const QString theirs = work.filePath("tools.tar");

        // Ours, plain: made, received into an empty installation, both deleted.
        SetAppPathForTesting(folder);
        auto dm = std::make_unique<TDatabaseOpt>();
        dm->DataModuleCreate();
        dm->CloseDataSet();
        makeOurs << Phase(makePeak, [&] {
            TBizExport plain(*dm);
            plain.SetPlain(true);
            plain.exportData(ours, all, {});
        });
        dm.reset();
        oursSize = QFileInfo(ours).size();
        const QString oursTarget = Receiver(work.filePath("receiver-ours"));
        receiveOurs << receive(ours, oursTarget, receivePeak);
        QFile::remove(ours);
        QDir(oursTarget).removeRecursively();

        // Ours, sealed: the same.
        SetAppPathForTesting(folder);
        dm = std::make_unique<TDatabaseOpt>();
        dm->DataModuleCreate();
        dm->CloseDataSet();
        makeSealed << Phase(makeSealedPeak, [&] { TBizExport(*dm).exportData(sealed, all, {}); });
        dm.reset();
        const QString sealedTarget = Receiver(work.filePath("receiver-sealed"));
        QDir().mkpath(sealedTarget + "/db/keys");
        QFile::copy(officeKeys.filePath("office.key"), sealedTarget + "/db/keys/office.key");
        receiveSealed << receive(sealed, sealedTarget, receiveSealedPeak);
        QFile::remove(sealed);
        QDir(sealedTarget).removeRecursively();

        // The tools: the pruned database copy and one tar of it and the documents,
        // then tar xf into an empty installation and one set-based merge.
        const QString list = work.filePath("store.list");
        WriteStoreList(folder + "/db/files/", list);
        Settle();
        makeTools << Seconds([&] {
            Run("sqlite3", {folder + "/db/drovik.db", QString("VACUUM INTO '%1'").arg(work.filePath("expData.db"))});
            Run("tar", {"cf", theirs, "-C", folder + "/db/files", "-T", list, "-C", work.path(), "expData.db"});
        });
        toolsSize = QFileInfo(theirs).size();
        QFile::remove(work.filePath("expData.db"));
        const QString toolsTarget = Receiver(work.filePath("receiver-tools"));
        Settle();
        receiveTools << Seconds([&] {
            Run("tar", {"xf", theirs, "-C", toolsTarget + "/db/files"});
            QString sql = QString("attach '%1' as c; begin;").arg(toolsTarget + "/db/files/expData.db");
            for (const char* t : {"tjl_xm", "tjl_dw", "tjl_xmMapping", "tjl_files", "tjl_filesMapping"})
                sql += QString("insert or replace into main.%1 select * from c.%1;").arg(t);
            sql += "commit;";
            Run("sqlite3", {toolsTarget + "/db/drovik.db", sql});
        });
        QFile::remove(theirs);
        QDir(toolsTarget).removeRecursively();
    }
    std::printf("projects %lld, package %.1f MiB (tools %.1f MiB), documents missing %d\n", static_cast<long long>(all.size()), oursSize / 1048576.0,
                toolsSize / 1048576.0, missing);
    std::printf("reference: sqlite3 VACUUM INTO + tar cf (make), tar xf + one set-based merge in sqlite3 (receive)\n");
    ReportPair("make package", makeOurs, makeTools, "<= 1.5x");
    ReportPair("receive package", receiveOurs, receiveTools, "<= 1.5x");
    ReportPeaks("make peak", makePeak, "< 200 MiB");
    ReportPeaks("receive peak", receivePeak, "< 200 MiB");
    std::printf("sealed against plain (\"ours\" is the sealed package, \"tools\" the plain one, both ours):\n");
    ReportPair("sealed make", makeSealed, makeOurs, "<= 1.15x");
    ReportPair("sealed receive", receiveSealed, receiveOurs, "<= 1.15x");
    ReportPeaks("sealed make peak", makeSealedPeak, nullptr);
    ReportPeaks("sealed receive peak", receiveSealedPeak, nullptr);
    QFile::remove(folder + "/db/keys/recipient.pub");
    std::printf("load average after %s\n", qPrintable(LoadAverage()));
    return 0;
}
