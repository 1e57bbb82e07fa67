/*
 * Turns SQLite and file-system failure texts into Chinese messages for the clerk.
 * ExplainDatabaseError finds the first known pattern, tried from the caller's list first and then
 * the common table, and puts its meaning in front of the technical tail. StatementFailureText
 * builds on it, choosing a read or save wording when no meaning was found. Code points from U+2E80
 * upward are taken as the program's own Chinese text throughout.
 */
#include "DatabaseErrorText.h"

namespace {

// Order matters because the first pattern found wins. The longer readonly and constraint patterns
// sit before the shorter ones they contain, so "UNIQUE constraint failed" is reported as a
// duplicate number and not as a generic constraint failure.
const TErrorMeaning kCommon[] = {
    {"database is locked", "数据库正被其他程序占用，请关闭其他程序后再试"},
    {"database or disk is full", "磁盘已满"},
    {"No space left", "磁盘已满"},
    {"disk I/O error", "读写磁盘失败"},
    {"malformed", "数据库文件已损坏"},
    {"file is not a database", "文件不是有效的数据库"},
    {"CRC error", "压缩包中的文件已损坏（校验错误）"},
    {"File name too long", "文件名过长"},
    {"Read error", "读取压缩包失败"},
    {"Not a zip archive", "文件不是 zip 压缩包"},
    {"Premature end of file", "压缩包不完整"},
    {"Permission denied", "没有写入权限"},
    {"attempt to write a readonly database", "数据库文件是只读的，无法写入"},
    {"readonly database", "数据库文件是只读的，无法写入"},
    {"Read-only file system", "磁盘是只读的，无法写入"},
    {"unable to open database file", "无法打开数据库文件"},
    {"Disk quota exceeded", "磁盘配额已用完"},
    {"File too large", "文件过大"},
    {"Input/output error", "读写磁盘失败"},
    {"out of memory", "内存不足"},
    {"No such file or directory", "文件或目录不存在"},
    {"Operation not permitted", "没有操作权限"},
    {"Too many open files", "打开的文件过多"},
    {"interrupted", "操作被中断"},
    {"no such table", "数据库中缺少表"},
    {"no such column", "数据库中缺少字段"},
    {"NOT NULL constraint failed", "有必填的字段为空"},
    {"UNIQUE constraint failed", "记录编号重复"},
    {"constraint failed", "数据不符合数据库的约束"},
};

bool EndsWithMeaning(const QString& text, std::span<const TErrorMeaning> meanings)
{
    for (const TErrorMeaning& m : meanings)
        if (text.endsWith(QString::fromUtf8(m.meaning)))
            return true;
    return false;
}

} // namespace

QString StatementFailureText(const QString& sql, const QString& technical)
{
    // Text that already starts with the program's own Chinese words, or that gained a meaning at
    // position 0, is returned unchanged.
    if (!technical.isEmpty() && technical.at(0).unicode() >= 0x2E80)
        return technical;
    const QString explained = ExplainDatabaseError(technical);
    if (!explained.isEmpty() && explained.at(0).unicode() >= 0x2E80)
        return explained;
    const QString text = sql.trimmed();
    qsizetype n = 0;
    while (n < text.size() && text.at(n).isLetter())
        ++n;
    // The verb is the leading run of letters of the trimmed statement. "  WITH x AS …" gives
    // "with" and reads, while "insert" or an empty statement counts as saving.
    const QString verb = text.left(n).toLower();
    const bool reads = verb == QLatin1String("select") || verb == QLatin1String("with");
    return (reads ? QStringLiteral("读取数据失败（") : QStringLiteral("保存数据失败（")) + explained + QStringLiteral("）");
}

QString ExplainDatabaseError(const QString& technical, std::span<const TErrorMeaning> first)
{
    QString text = technical;
    // No raw control characters reach a message box (line breaks stay).
    for (QChar& c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\n'))
            c = QLatin1Char(' ');
    for (const std::span<const TErrorMeaning> list : {first, std::span<const TErrorMeaning>(kCommon)}) {
        for (const TErrorMeaning& k : list) {
            // Patterns are tried in list order and matched case-insensitively, so the earliest
            // listed pattern wins, not the earliest position in the text.
            const qsizetype at = text.indexOf(QLatin1String(k.pattern), 0, Qt::CaseInsensitive);
            if (at < 0)
                continue;
            // The program's own Chinese words before the technical part stay in front.
            qsizetype start = at;
            // Walks back over all non-Chinese characters, so the whole technical tail goes inside
            // the brackets. Example: "保存失败：no such table: x" gives "保存失败：数据库中缺少表（no such table:
            // x）".
            while (start > 0 && text.at(start - 1).unicode() < 0x2E80)
                --start;
            // Explained once already (the meaning stands before the bracket).
            if (start > 0 && text.at(start - 1) == QChar(0xFF08)) {
                const QString before = text.left(start - 1);
                if (EndsWithMeaning(before, first) || EndsWithMeaning(before, kCommon))
                    return text;
            }
            return text.left(start) + QString::fromUtf8(k.meaning) + QStringLiteral("（") + text.mid(start).trimmed() + QStringLiteral("）");
        }
    }
    return text;
}
