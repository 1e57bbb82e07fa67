// Receives every record of a project package into a program folder and stops the
// process dead (SIGKILL, no clean-up of any kind) at the N-th step of the
// receive's file work when N > 0. Prints how many steps it passed. The crash test
// starts it once per step.
//   kelvara_receive_child FOLDER PACKAGE N [--pause-at STEP]
// With --pause-at, the receive stops at the first step of that name, prints
// "paused" and goes on when a line arrives on its input: the test runs a second
// process against the folder meanwhile.
//   kelvara_receive_child FOLDER --undo N       undoes the last operation
//   kelvara_receive_child FOLDER --snapshot N   takes a snapshot

#include "app/Platform.h"
#include "app/uSysEnv.h"
#include "db/ReceiveJournal.h"
#include "db/Snapshots.h"
#include "db/dbOpt.h"
#include "exchange/uDBMgr.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // As the program and the companion: what it writes is for its user alone.
    Platform::RestrictNewFilesToUser();
    QCoreApplication app(argc, argv);
    if (argc != 4 && !(argc == 6 && std::strcmp(argv[4], "--pause-at") == 0))
        return 2;
    SetAppPathForTesting(QString::fromLocal8Bit(argv[1]));
    const QString package = QString::fromLocal8Bit(argv[2]);
    const int killAt = std::atoi(argv[3]);
    const QByteArray pauseAt = argc == 6 ? QByteArray(argv[5]) : QByteArray();
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    int steps = 0;
    bool paused = false;
    TReceiveJournal::Probe = [&](const char* step) {
        if (++steps == killAt)
            std::raise(SIGKILL);
        if (!paused && !pauseAt.isEmpty() && pauseAt == step) {
            paused = true;
            std::printf("paused\n");
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                std::raise(SIGKILL);
        }
    };
    try {
        if (package == QLatin1String("--undo"))
            TSnapshots::OfProgram(dm.UniConn).RestoreLast();
        if (package == QLatin1String("--snapshot"))
            TSnapshots::OfProgram(dm.UniConn).Take(QStringLiteral("释放附件"));
    } catch (const EKelvaraError& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 4;
    }
    if (package.startsWith(QLatin1String("--"))) {
        std::printf("%d\n", steps);
        return 0;
    }
    TBizImport imp;
    if (!imp.LoadZipFile(package, QStringLiteral("dtLXXM"))) {
        std::fprintf(stderr, "%s\n", imp.LastError().toUtf8().constData());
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
