#pragma once
// The command-line companion run as a real process: its exit status and what it
// printed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct CliRun {
    int status = -1;
    QString out, err;
};

// env: variables set for the child on top of the test's own ("TMPDIR", ...);
// program: another copy of the companion (an installed layout).
inline CliRun RunCli(const QStringList& args, const QList<QPair<QString, QString>>& env = {}, const QString& program = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : env)
        e.insert(name, value);
    p.setProcessEnvironment(e);
    p.start(program.isEmpty() ? QStringLiteral(KELVARA_CLI) : program, args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
