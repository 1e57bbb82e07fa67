// Receives every record of a project package into a program folder and stops the
// process dead (SIGKILL, no clean-up of any kind) at the N-th step of the
// receive's file work when N > 0. Prints how many steps it passed. The crash test
// starts it once per step.
//   kelvara_receive_child FOLDER PACKAGE N [--pause-at STEP] [--full-after-commit] [--companion]
// --pause-at: the receive stops at the first step of that name (STEP#N: at its
//   N-th), prints "paused"
//   and goes on when a line arrives on its input: the test runs a second process
//   against the folder meanwhile.
// --full-after-commit: from the commit on, no file may grow (a file-size limit of
//   0), as when the disk fills up just then.
// --companion: the receive runs as the companion's receive command does, with its
//   snapshot and its output.
//   kelvara_receive_child FOLDER --undo N       undoes the last operation
//   kelvara_receive_child FOLDER --snapshot N [--size-limit BYTES]
//                                               takes a snapshot; with a limit,
//   no file may grow beyond that size, as on a disk with little room left.

#include "app/BackgroundWork.h"
#include "app/Platform.h"
#include "app/uSysEnv.h"
#include "cli/CliCommands.h"
#include "db/ReceiveJournal.h"
#include "db/Snapshots.h"
#include "db/dbOpt.h"
#include "exchange/uDBMgr.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {
// From here on no file may grow beyond bytes: a write past it fails.
void LimitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}
} // namespace

int main(int argc, char** argv)
{
    // As the program and the companion: what it writes is for its user alone.
    Platform::RestrictNewFilesToUser();
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    SetAppPathForTesting(QString::fromLocal8Bit(argv[1]));
    const QString package = QString::fromLocal8Bit(argv[2]);
    const int killAt = std::atoi(argv[3]);
    QByteArray pauseAt;
    bool fullAfterCommit = false, companion = false;
    long long sizeLimit = -1;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pause-at") == 0 && i + 1 < argc)
            pauseAt = argv[++i];
        else if (std::strcmp(argv[i], "--full-after-commit") == 0)
            fullAfterCommit = true;
        else if (std::strcmp(argv[i], "--companion") == 0)
            companion = true;
        else if (std::strcmp(argv[i], "--size-limit") == 0 && i + 1 < argc)
            sizeLimit = std::atoll(argv[++i]);
        else
            return 2;
    }
    int steps = 0, seen = 0;
    bool paused = false;
    const QList<QByteArray> pauseParts = pauseAt.split('#');
    const QByteArray pauseStep = pauseParts.value(0);
    const int pauseAtSeen = pauseParts.size() > 1 ? pauseParts[1].toInt() : 1;
    TReceiveJournal::Probe = [&](const char* step) {
        if (++steps == killAt)
            std::raise(SIGKILL);
        if (fullAfterCommit && std::strcmp(step, "committed") == 0)
            LimitFileSize(0);
        if (!paused && !pauseStep.isEmpty() && pauseStep == step && ++seen == pauseAtSeen) {
            paused = true;
            std::printf("paused\n");
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                std::raise(SIGKILL);
        }
    };
    if (companion)
        return Cli::Receive({package}, false);
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    try {
        if (package == QLatin1String("--undo")) {
            TSnapshots::OfProgram(dm.UniConn).RestoreLast();
            // What the undo removes on a thread of its own counts too.
            BackgroundWork::WaitAll();
        }
        if (package == QLatin1String("--snapshot")) {
            if (sizeLimit >= 0)
                LimitFileSize(rlim_t(sizeLimit));
            TSnapshots::OfProgram(dm.UniConn).Take(QStringLiteral("释放附件"));
        }
    } catch (const EKelvaraError& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 4;
    }
    if (package.startsWith(QLatin1String("--"))) {
        std::printf("%d\n", steps);
        return 0;
    }
    TBizImport imp(dm);
    try {
        imp.LoadZipFile(package, ERecordKind::Projects);
    } catch (const EPackageError& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 3;
    }
    try {
        imp.Receive({QStringLiteral("*")});
    } catch (const EPackageError& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 4;
    }
    std::printf("%d\n", steps);
    return 0;
}
