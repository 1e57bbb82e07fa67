// kelvara-cli: the command-line companion of the desktop program, for the
// collecting office's batch work on a program folder (no windows).

#include "CliArgs.h"
#include "CliCommands.h"
#include "app/FirstStart.h"
#include "app/KelvaraError.h"
#include "app/Platform.h"
#include "app/uSysEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

// Each entry gives a command name, its options taking a value, and its flags. The last field is
// true for exactly the three commands whose handlers in Run read positional arguments. The list is
// built once, on first call.
const QList<TCliCommand>& Commands()
{
    static const QList<TCliCommand> commands = {
        {QStringLiteral("verify"), {}, {}, false},
        {QStringLiteral("undo"), {}, {QStringLiteral("--force")}, false},
        {QStringLiteral("receive"), {QStringLiteral("--passphrase-file")}, {QStringLiteral("--dry-run"), QStringLiteral("--accept-new-key")}, true},
        {QStringLiteral("make-office-key"), {QStringLiteral("--passphrase-file")}, {}, false},
        {QStringLiteral("export-office-key"), {QStringLiteral("--out")}, {}, false},
        {QStringLiteral("set-office-key"), {}, {}, true},
        {QStringLiteral("known-senders"), {}, {}, false},
        {QStringLiteral("export-list"), {QStringLiteral("--out")}, {}, false},
        {QStringLiteral("list"), {QStringLiteral("--kind")}, {}, false},
        {QStringLiteral("receipts"), {}, {}, false},
        {QStringLiteral("find"), {}, {QStringLiteral("--rebuild")}, true},
        {QStringLiteral("make"),
         {QStringLiteral("--kind"), QStringLiteral("--out"), QStringLiteral("--ids")},
         {QStringLiteral("--all"), QStringLiteral("--replace"), QStringLiteral("--plain")},
         false},
    };
    return commands;
}

// With an empty error, only the help text is printed, with no leading blank line. Usage errors
// exit with 2.
int UsageError(const QString& error)
{
    if (!error.isEmpty())
        Cli::PrintError(error);
    std::fprintf(stderr, "%s%s\n", error.isEmpty() ? "" : "\n", Cli::Help().toUtf8().constData());
    return 2;
}

// Sets the program folder: the one named, or beside the executable, or the user's
// data folder of an installed program (made on the first start, and said so).
bool ChooseProgramFolder(const QString& folder)
{
    if (!folder.isEmpty()) {
        // A named folder is never created; it must already hold the database.
        if (!QFileInfo(folder + QStringLiteral("/db/drovik.db")).isFile()) {
            Cli::PrintError(
                QStringLiteral("程序目录中没有数据库（db/drovik.db）：%1").arg(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath())));
            return false;
        }
        SetProgramFolder(folder);
        return true;
    }
    try {
        // Notices go to stderr so that stdout carries only the command's own output.
        const TProgramFolder place = PrepareProgramFolder(QCoreApplication::applicationDirPath());
        SetProgramFolder(place.folder);
        if (place.created)
            Cli::PrintError(
                QStringLiteral("已为您建立数据目录：%1（数据库、附件和导出的文件都保存在这里）").arg(QDir::toNativeSeparators(place.folder)));
        return true;
    } catch (const std::exception& e) {
        Cli::PrintError(ErrorMessage(e));
        return false;
    }
}

// The handler is chosen by comparing the command name. make is reached by elimination, since every
// other name in Commands returns earlier.
int Run(const TCliArgs& a)
{
    const QString& c = a.command;
    if (c == QLatin1String("verify"))
        return Cli::Verify();
    if (c == QLatin1String("undo"))
        return Cli::Undo(a.Flag(QStringLiteral("--force")));
    if (c == QLatin1String("receive"))
        return Cli::Receive(a.arguments, {a.Flag(QStringLiteral("--dry-run")), a.Flag(QStringLiteral("--accept-new-key")),
                                          a.Value(QStringLiteral("--passphrase-file"))});
    if (c == QLatin1String("make-office-key"))
        return Cli::MakeOfficeKey(a.Value(QStringLiteral("--passphrase-file")));
    if (c == QLatin1String("export-office-key")) {
        const QString out = a.Value(QStringLiteral("--out"));
        // The required --out is checked here, not by the parser, so a missing one prints the help
        // with a specific message.
        return out.isEmpty() ? UsageError(QStringLiteral("export-office-key 需要 --out 文件。")) : Cli::ExportOfficeKey(out);
    }
    if (c == QLatin1String("set-office-key"))
        return a.arguments.size() != 1 ? UsageError(QStringLiteral("set-office-key 需要一个公钥文件。")) : Cli::SetOfficeKey(a.arguments.first());
    if (c == QLatin1String("known-senders"))
        return Cli::KnownSenders();
    if (c == QLatin1String("export-list")) {
        const QString out = a.Value(QStringLiteral("--out"));
        return out.isEmpty() ? UsageError(QStringLiteral("export-list 需要 --out 文件。")) : Cli::ExportList(out);
    }
    if (c == QLatin1String("list"))
        return Cli::List(a.Value(QStringLiteral("--kind")));
    if (c == QLatin1String("receipts"))
        return Cli::Receipts();
    if (c == QLatin1String("find"))
        return Cli::Find(a.arguments.join(QLatin1Char(' ')), a.Flag(QStringLiteral("--rebuild")));
    // Empty pieces are dropped: "a,,b," gives [a, b]. A missing --ids gives an empty list, not a
    // list holding one empty id.
    const QString ids = a.Value(QStringLiteral("--ids"));
    return Cli::Make(a.Value(QStringLiteral("--kind")), a.Value(QStringLiteral("--out")),
                     ids.isEmpty() ? QStringList() : ids.split(QLatin1Char(','), Qt::SkipEmptyParts), a.Flag(QStringLiteral("--all")),
                     a.Flag(QStringLiteral("--replace")), a.Flag(QStringLiteral("--plain")));
}

} // namespace

// Restriction on new files comes first, so that nothing the program writes is created with wider
// permissions. The QCoreApplication must exist before its argument list is read, and the program
// folder must be set before any command runs.
int main(int argc, char** argv)
{
    // Everything it writes is for its user alone, from the moment it is created.
    Platform::RestrictNewFilesToUser();
    QCoreApplication app(argc, argv);
    // mid(1) drops the program's own name.
    const TCliArgs args = ParseCliArgs(QCoreApplication::arguments().mid(1), Commands());
    if (args.help) {
        std::fprintf(stdout, "%s\n", Cli::Help().toUtf8().constData());
        return 0;
    }
    // Nothing asked (no arguments at all) is a usage error like any other.
    if (!args.error.isEmpty())
        return UsageError(QCoreApplication::arguments().size() > 1 ? args.error : QString());
    if (!ChooseProgramFolder(args.folder))
        return 2;
    try {
        return Run(args);
    } catch (const std::exception& e) {
        Cli::PrintError(ErrorMessage(e));
        return 2;
    }
}
