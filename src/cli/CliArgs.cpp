/*
 * Parses the companion's words in one left-to-right pass. The first non-option word picks the
 * command from the given table. After that, that command's value options, flags and arguments are
 * accepted, while --folder and -h/--help are recognised anywhere. Only the first error is kept,
 * and parsing mostly continues past it; an unknown command ends it.
 */
#include "CliArgs.h"

namespace {

const TCliCommand* Find(const QList<TCliCommand>& commands, const QString& name)
{
    for (const TCliCommand& c : commands)
        if (c.name == name)
            return &c;
    return nullptr;
}

// A lone "-" is not an option, so it is taken as a word.
bool LooksLikeOption(const QString& word) { return word.size() > 1 && word.startsWith(QLatin1Char('-')); }

} // namespace

TCliArgs ParseCliArgs(const QStringList& args, const QList<TCliCommand>& commands)
{
    TCliArgs r;
    const TCliCommand* command = nullptr;
    bool optionsEnded = false;
    const auto fail = [&r](const QString& error) {
        if (r.error.isEmpty())
            r.error = error;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args.at(i);
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && LooksLikeOption(word)) {
            if (word == QLatin1String("-h") || word == QLatin1String("--help")) {
                r.help = true;
                continue;
            }
            const bool isFolder = word == QLatin1String("--folder");
            // Before the command is known, only --folder can take a value; a command's own options
            // given before the command are refused as unknown.
            const bool takesValue = isFolder || (command && command->valueOptions.contains(word));
            // The value is refused when there is no next word, when it looks like an option, or
            // when it is empty, as in --out "".
            if (takesValue) {
                // A missing value is refused, also when the next word is another option.
                if (i + 1 >= args.size() || LooksLikeOption(args.at(i + 1)) || args.at(i + 1).isEmpty()) {
                    fail(QStringLiteral("选项 %1 缺少取值。").arg(word));
                    continue;
                }
                const QString value = args.at(++i);
                // A repeated option is reported, but the later value still replaces the earlier
                // one in the hash.
                if (isFolder ? !r.folder.isEmpty() : r.values.contains(word))
                    fail(QStringLiteral("选项 %1 给出了不止一次。").arg(word));
                if (isFolder)
                    r.folder = value;
                else
                    r.values.insert(word, value);
                continue;
            }
            if (command && command->flags.contains(word)) {
                r.flags.insert(word);
                continue;
            }
            fail(command ? QStringLiteral("命令 %1 没有选项 %2。").arg(command->name, word) : QStringLiteral("未知的选项：%1").arg(word));
            continue;
        }
        if (!command) {
            command = Find(commands, word);
            if (!command) {
                fail(QStringLiteral("未知的命令：%1").arg(word));
                // An unknown command ends parsing: without a command the remaining words cannot be
                // checked.
                break;
            }
            r.command = word;
            continue;
        }
        if (!command->takesArguments) {
            fail(QStringLiteral("命令 %1 不接受参数：%2").arg(command->name, word));
            continue;
        }
        r.arguments << word;
    }
    // -h alone is not an error: help without a command is a complete request.
    if (!command && r.error.isEmpty() && !r.help)
        fail(QStringLiteral("没有给出命令。"));
    return r;
}
