// The long crash run of a receive: a package of 300 projects with their documents
// is received into a copy of a program folder that already holds them in another
// state, and the receiving process is killed (SIGKILL) at many points spread over
// the whole receive, chosen by a seeded random draw over its steps. After each
// kill the next start (the data module's recovery) must leave exactly the state
// before or exactly the state after, every document row with its store file and
// nothing else in the store.
// Usage: kelvara-bench-receive-crash [points=200] [seed=1]
// (The program starts itself as the receiving child: --child FOLDER PACKAGE N.)

#include "SampleDb.h"
#include "app/uSysEnv.h"
#include "db/Query.h"
#include "db/ReceiveJournal.h"
#include "db/dbOpt.h"
#include "exchange/uDBMgr.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>

namespace {
int Child(const QString& folder, const QString& package, int killAt)
{
    SetAppPathForTesting(folder);
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    int steps = 0;
    TReceiveJournal::Probe = [&](const char*) {
        if (++steps == killAt)
            std::raise(SIGKILL);
    };
    TBizImport imp(dm);
    try {
        imp.LoadZipFile(package, ERecordKind::Projects);
    } catch (const EPackageError&) {
        return 3;
    }
    imp.Receive({QStringLiteral("*")});
    std::printf("%d\n", steps);
    return 0;
}

void CopyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString target = to + f.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(f, target);
    }
}

// The data (every row of every table) and the store (name and checksum of every
// file), after the recovery a start runs. Empty text when rows and files disagree.
QString StateAfterStart(const QString& folder)
{
    SetAppPathForTesting(folder);
    {
        TDatabaseOpt dm;
        dm.DataModuleCreate();
    }
    SqliteDb db;
    db.Open(folder + "/db/drovik.db");
    QCryptographicHash hash(QCryptographicHash::Sha1);
    TQuery tables(&db, "select name from sqlite_master where type = 'table' order by name");
    tables.Open();
    for (; !tables.Eof(); tables.Next()) {
        TQuery rows(&db, QString("select * from \"%1\" order by 1").arg(tables.Fields(0).AsString()));
        rows.Open();
        for (const auto& r : rows.Rows())
            for (const auto& v : r)
                hash.addData(v.toString().toUtf8() + '|');
    }
    QStringList expected;
    TQuery files(&db, "select FileID, fext from tjl_files");
    files.Open();
    for (; !files.Eof(); files.Next())
        expected << files.Fields(0).AsString().left(2) + "/" + files.Fields(0).AsString() + files.Fields(1).AsString();
    expected.sort();
    QStringList stored;
    const QString root = folder + "/db/files/";
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        stored << f.mid(root.size());
        QFile file(f);
        file.open(QIODevice::ReadOnly);
        hash.addData(f.mid(root.size()).toUtf8() + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5));
    }
    stored.sort();
    if (stored != expected)
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

int RunChild(const QString& folder, const QString& package, int killAt, QString* out = nullptr)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--child", folder, package, QString::number(killAt)});
    p.waitForFinished(-1);
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "--child")
        return Child(args[2], args[3], args[4].toInt());
    const int points = args.size() > 1 ? args[1].toInt() : 200;
    const quint32 seed = args.size() > 2 ? args[2].toUInt() : 1;

    QTemporaryDir work;
    const QString base = work.filePath("base");
    SampleOptions o;
    o.folder = base;
    o.projects = 300;
    o.units = 60;
    o.attachKiB = 16;
    WriteSampleFolder(o);
    const QString package = work.filePath("p.zip");
    QStringList ids;
    {
        SetAppPathForTesting(base);
        TDatabaseOpt dm;
        dm.DataModuleCreate();
        TQuery q = dm.RunSQL("select XMID from tjl_xm order by XMID");
        QStringList quoted;
        for (q.First(); !q.Eof(); q.Next()) {
            ids << q.Fields(0).AsString();
            quoted << QuotedStr(q.Fields(0).AsString());
        }
        TBizExport(dm).exportData(package, quoted, {});
        // The office's own later state: names changed, extra documents, records gone.
        for (int i = 0; i < 30; ++i)
            dm.RunSQLNoSel("update tjl_xm set XMMC = XMMC || '（本地）' where XMID = ?", {ids[i]});
        for (int i = 30; i < 60; ++i)
            dm.AttachFile(ids[i], base + "/db/template.doc", "0103");
        dm.DeleteRecords(RecordKindOf(ERecordKind::Projects), ids.mid(60, 30));
    }
    const QString first = work.filePath("first");
    CopyFolder(base, first);
    const QString before = StateAfterStart(first);
    QString out;
    QElapsedTimer timer;
    timer.start();
    if (RunChild(first, package, 0, &out) != 0) {
        std::fprintf(stderr, "the receive without a kill failed\n");
        return 1;
    }
    const double receiveSeconds = timer.nsecsElapsed() / 1e9;
    const int steps = out.toInt();
    const QString after = StateAfterStart(first);
    std::printf("receive of %d projects: %d steps, %.2f s without a kill\n", int(ids.size()), steps, receiveSeconds);

    QRandomGenerator random(seed);
    int sawBefore = 0, sawAfter = 0, bad = 0;
    timer.restart();
    for (int i = 0; i < points; ++i) {
        const int k = 1 + int(random.bounded(quint32(steps)));
        const QString copy = work.filePath(QString("kill-%1").arg(i));
        CopyFolder(base, copy);
        RunChild(copy, package, k);
        const QString state = StateAfterStart(copy);
        if (state == before)
            ++sawBefore;
        else if (state == after)
            ++sawAfter;
        else {
            ++bad;
            std::printf("  kill at step %d: neither before nor after\n", k);
        }
        QDir(copy).removeRecursively();
    }
    std::printf("%d kills in %.1f s: %d before, %d after, %d neither\n", points, timer.nsecsElapsed() / 1e9, sawBefore, sawAfter, bad);
    return bad == 0 ? 0 : 1;
}
