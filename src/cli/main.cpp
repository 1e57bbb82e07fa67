// kelvara-cli: the command-line companion of the desktop program, for the
// collecting office's batch work on a program folder (no windows).

#include "CliCommands.h"
#include "app/FirstStart.h"
#include "app/KelvaraError.h"
#include "app/uSysEnv.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const auto take = [&](const QString& option) {
        const qsizetype i = args.indexOf(option);
        if (i < 0 || i + 1 >= args.size())
            return QString();
        const QString value = args.at(i + 1);
        args.remove(i, 2);
        return value;
    };
    const auto flag = [&](const QString& option) { return args.removeAll(option) > 0; };
    if (args.isEmpty() || flag(QStringLiteral("--help")) || flag(QStringLiteral("-h"))) {
        std::fprintf(stdout, "%s\n", Cli::Help().toUtf8().constData());
        return 0;
    }
    if (const QString folder = take(QStringLiteral("--folder")); !folder.isEmpty()) {
        if (!QFileInfo(folder + QStringLiteral("/db/drovik.db")).isFile()) {
            std::fprintf(stderr, "%s\n", QStringLiteral("程序目录中没有数据库（db/drovik.db）：%1").arg(folder).toUtf8().constData());
            return 2;
        }
        SetProgramFolder(folder);
    } else {
        // Beside the executable, or the user's data folder of an installed program.
        try {
            SetProgramFolder(PrepareProgramFolder(QCoreApplication::applicationDirPath()).folder);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", ErrorMessage(e).toUtf8().constData());
            return 2;
        }
    }
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("verify") && args.isEmpty())
            return Cli::Verify();
        if (command == QLatin1String("undo") && args.isEmpty())
            return Cli::Undo();
        if (command == QLatin1String("receive")) {
            const bool dryRun = flag(QStringLiteral("--dry-run"));
            return Cli::Receive(args, dryRun);
        }
        if (command == QLatin1String("export-list")) {
            const QString out = take(QStringLiteral("--out"));
            if (out.isEmpty() || !args.isEmpty())
                throw std::invalid_argument("unknown arguments");
            return Cli::ExportList(out);
        }
        if (command == QLatin1String("make")) {
            const QString kind = take(QStringLiteral("--kind"));
            const QString out = take(QStringLiteral("--out"));
            const QString ids = take(QStringLiteral("--ids"));
            const bool all = flag(QStringLiteral("--all"));
            if (!args.isEmpty())
                throw std::invalid_argument("unknown arguments");
            return Cli::Make(kind, out, ids.isEmpty() ? QStringList() : ids.split(QLatin1Char(','), Qt::SkipEmptyParts), all);
        }
    } catch (const std::invalid_argument&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", ErrorMessage(e).toUtf8().constData());
        return 2;
    }
    std::fprintf(stderr, "%s\n\n%s\n", QStringLiteral("无法识别的命令或参数。").toUtf8().constData(), Cli::Help().toUtf8().constData());
    return 2;
}
