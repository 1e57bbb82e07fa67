// Making and receiving a submission package of a large project database, next to
// the same work done by standard tools in the same run:
//   make:    sqlite3 "VACUUM INTO" + zip -6 of the same files
//   receive: unzip + sqlite3 set-based INSERT OR REPLACE
// Each pair runs three times; every ratio and the median are printed. The sealed
// package (encrypted to an office's key and signed) is made and received in the
// same runs and set against the plain one: sealed make / plain make, sealed
// receive / plain receive.
// Usage: kelvara-bench-package [--real] [folder]. Needs sqlite3, zip and unzip.

#include "BenchFolder.h"
#include "app/uSysEnv.h"
#include "db/dbOpt.h"
#include "exchange/PackageKeys.h"
#include "exchange/uDBMgr.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace {
void Run(const QString& program, const QStringList& args, const QString& dir = QString())
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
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

// An installation without records to receive into.
QString Receiver(const QString& folder)
{
    SampleOptions o;
    o.folder = folder;
    o.withRecords = false;
    o.catalogLeaves = 400;
    WriteSampleFolder(o);
    return folder;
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
    qint64 oursSize = 0, toolsSize = 0;
    int missing = 0;
    for (int run = 0; run < 3; ++run) {
        QTemporaryDir work;
        const QString ours = work.filePath("ours.zip");
        const QString theirs = work.filePath("tools.zip");

        SetAppPathForTesting(folder);
        auto dm = std::make_unique<TDatabaseOpt>();
        dm->DataModuleCreate();
        dm->CloseDataSet();
        makeOurs << Seconds([&] {
            TBizExport plain(*dm);
            plain.SetPlain(true);
            plain.exportData(ours, all, {});
        });
        const QString sealed = work.filePath("sealed.dat");
        makeSealed << Seconds([&] { TBizExport(*dm).exportData(sealed, all, {}); });
        dm.reset();
        makeTools << Seconds([&] {
            Run("sqlite3", {folder + "/db/drovik.db", QString("VACUUM INTO '%1'").arg(work.filePath("expData.db"))});
            QStringList args{"-6", "-q", theirs};
            args << StoreEntries(folder + "/db/files/");
            Run("zip", args, folder + "/db/files");
            Run("zip", {"-6", "-q", "-j", theirs, work.filePath("expData.db")});
        });
        oursSize = QFileInfo(ours).size();
        toolsSize = QFileInfo(theirs).size();

        const QString oursTarget = Receiver(work.filePath("receiver-ours"));
        const QString toolsTarget = Receiver(work.filePath("receiver-tools"));
        SetAppPathForTesting(oursTarget);
        dm = std::make_unique<TDatabaseOpt>();
        dm->DataModuleCreate();
        dm->CloseDataSet();
        receiveOurs << Seconds([&] {
            TBizImport imp(*dm);
            try {
                imp.LoadZipFile(ours, ERecordKind::Projects);
            } catch (const EPackageError& e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
                return;
            }
            missing = imp.mergeAllData();
        });
        dm.reset();
        const QString sealedTarget = Receiver(work.filePath("receiver-sealed"));
        QDir().mkpath(sealedTarget + "/db/keys");
        QFile::copy(officeKeys.filePath("office.key"), sealedTarget + "/db/keys/office.key");
        SetAppPathForTesting(sealedTarget);
        dm = std::make_unique<TDatabaseOpt>();
        dm->DataModuleCreate();
        dm->CloseDataSet();
        receiveSealed << Seconds([&] {
            TBizImport imp(*dm);
            try {
                imp.LoadZipFile(sealed, ERecordKind::Projects);
            } catch (const EPackageError& e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
                return;
            }
            imp.mergeAllData();
        });
        dm.reset();
        receiveTools << Seconds([&] {
            Run("unzip", {"-q", "-o", theirs, "-d", toolsTarget + "/db/files"});
            QString sql = QString("attach '%1' as c; begin;").arg(toolsTarget + "/db/files/expData.db");
            for (const char* t : {"tjl_xm", "tjl_dw", "tjl_xmMapping", "tjl_files", "tjl_filesMapping"})
                sql += QString("insert or replace into main.%1 select * from c.%1;").arg(t);
            sql += "commit;";
            Run("sqlite3", {toolsTarget + "/db/drovik.db", sql});
        });
    }
    std::printf("projects %lld, package %.1f MiB (tools %.1f MiB), documents missing %d\n", static_cast<long long>(all.size()), oursSize / 1048576.0,
                toolsSize / 1048576.0, missing);
    ReportPair("make package", makeOurs, makeTools);
    ReportPair("receive package", receiveOurs, receiveTools);
    std::printf("sealed against plain (\"ours\" is the sealed package, \"tools\" the plain one, both ours):\n");
    ReportPair("sealed make", makeSealed, makeOurs);
    ReportPair("sealed receive", receiveSealed, receiveOurs);
    QFile::remove(folder + "/db/keys/recipient.pub");
    std::printf("load average after %s\n", qPrintable(LoadAverage()));
    return 0;
}
