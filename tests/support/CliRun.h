#pragma once
// The command-line companion run as a real process: its exit status and what it
// printed.

#include <QProcess>
#include <QString>
#include <QStringList>

struct CliRun {
    int status = -1;
    QString out, err;
};

inline CliRun RunCli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KELVARA_CLI), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
