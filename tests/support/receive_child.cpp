// Receives every record of a project package into a program folder and stops the
// process dead (SIGKILL, no clean-up of any kind) at the N-th step of the
// receive's file work when N > 0. Prints how many steps it passed. The crash test
// starts it once per step.
//   kelvara_receive_child FOLDER PACKAGE N

#include "app/uSysEnv.h"
#include "db/ReceiveJournal.h"
#include "db/dbOpt.h"
#include "exchange/uDBMgr.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    SetAppPathForTesting(QString::fromLocal8Bit(argv[1]));
    const QString package = QString::fromLocal8Bit(argv[2]);
    const int killAt = std::atoi(argv[3]);
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    int steps = 0;
    TReceiveJournal::Probe = [&](const char*) {
        if (++steps == killAt)
            std::raise(SIGKILL);
    };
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
