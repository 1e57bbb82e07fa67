#pragma once
// The command line of the companion read into its parts: the program folder, the
// command, the command's options and its other arguments. Options are read only
// before "--"; after it every word is an argument (a file may be named "-h").

#include <QHash>
#include <QSet>
#include <QStringList>

// What a command accepts.
struct TCliCommand {
    QString name;
    QStringList valueOptions; // "--out" FILE
    QStringList flags;        // "--all"
    bool takesArguments = false;
};

struct TCliArgs {
    QString folder; // empty: not given
    bool help = false;
    QString command;
    QHash<QString, QString> values;
    QSet<QString> flags;
    QStringList arguments;
    // A usage error, in Chinese, naming the word at fault; empty when none.
    QString error;

    QString Value(const QString& option) const { return values.value(option); }
    bool Flag(const QString& flag) const { return flags.contains(flag); }
};

// Reads args (without the program name). "--folder" and "-h" / "--help" are
// understood before and after the command.
TCliArgs ParseCliArgs(const QStringList& args, const QList<TCliCommand>& commands);
