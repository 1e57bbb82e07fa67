/*
 * Treats document names that come from data as plain text to be reduced and checked. It cuts a
 * value to its last path component, decides from an extension whether a document may go to the
 * desktop, changes other extensions for copies, and shortens or numbers copy names. The only state
 * is two function-local static tables built on first use. CopyExtension relies on IsOpenableType,
 * and IsPlainName relies on LastComponent.
 */
#include "DocumentNames.h"

#include <QSet>

namespace DocumentNames {

const QStringList& NameColumns()
{
    // The unit and certificate scans, and the five scans of a member.
    static const QStringList columns = {QStringLiteral("file"),    QStringLiteral("sfzsmj"),  QStringLiteral("xlzssmj"),
                                        QStringLiteral("pyhtsmj"), QStringLiteral("zczssmj"), QStringLiteral("sbjnzm")};
    return columns;
}

QString LastComponent(const QString& value)
{
    QString name = value;
    // Both separators are searched and the later one wins, so "a/b\c" gives "c"; sep stays -1 only
    // when neither occurs.
    const qsizetype sep = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (sep >= 0)
        name = name.mid(sep + 1);
    // A drive letter with a name straight after it ("C:id_rsa").
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter() && name.at(0).unicode() < 0x80)
        name = name.mid(2);
    // The cuts can leave a bare dot name, and "C:.." first becomes ".." and then empty here.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.clear();
    return name;
}

// A value passes only when nothing was cut: "a.pdf" passes, while "x/a.pdf", "C:a" and ".." do
// not.
bool IsPlainName(const QString& value) { return LastComponent(value) == value; }

bool IsOpenableType(const QString& fext)
{
    static const QSet<QString> openable = {// documents
                                           QStringLiteral(".pdf"), QStringLiteral(".ofd"), QStringLiteral(".txt"), QStringLiteral(".rtf"),
                                           // Office and WPS
                                           QStringLiteral(".doc"), QStringLiteral(".docx"), QStringLiteral(".xls"), QStringLiteral(".xlsx"),
                                           QStringLiteral(".ppt"), QStringLiteral(".pptx"), QStringLiteral(".wps"), QStringLiteral(".et"),
                                           QStringLiteral(".dps"), QStringLiteral(".odt"), QStringLiteral(".ods"), QStringLiteral(".odp"),
                                           // images and scans
                                           QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"), QStringLiteral(".bmp"),
                                           QStringLiteral(".gif"), QStringLiteral(".tif"), QStringLiteral(".tiff")};
    // Lower-casing lets ".PDF" match, but the dot is required, so "pdf" on its own is not
    // openable.
    return openable.contains(fext.toLower());
}

QString CopyExtension(const QString& fext)
{
    if (fext.isEmpty() || IsOpenableType(fext))
        return fext;
    // mid(1) drops the first character, the dot of an extension such as ".exe", giving "_exe"; an
    // empty extension stays empty.
    return QLatin1Char('_') + fext.mid(1);
}

QString Shortened(const QString& name, int maxUnits)
{
    // Both limits must hold. With maxUnits 10 a name may have 10 UTF-16 units and 30 UTF-8 bytes,
    // and a character outside the BMP counts as two units.
    const auto fits = [maxUnits](const QString& s) { return s.size() <= maxUnits && s.toUtf8().size() <= 3 * maxUnits; };
    if (fits(name))
        return name;
    // Whole characters only: a surrogate pair is never split.
    QList<QString> chars;
    // A high surrogate takes the following unit with it; a lone high surrogate at the end stays as
    // a character of its own.
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i).isHighSurrogate() && i + 1 < name.size()) {
            chars << name.mid(i, 2);
            ++i;
        } else {
            chars << QString(name.at(i));
        }
    }
    qsizetype keep = chars.size();
    QString result;
    // Each pass keeps one character fewer, two thirds at the head and one third at the tail: with
    // 10 characters, keep 9 gives head 6 and tail 3. The loop stops once the result fits or keep
    // reaches 0, which leaves "…" alone.
    do {
        --keep;
        const qsizetype tail = keep / 3, head = keep - tail;
        result.clear();
        for (qsizetype i = 0; i < head; ++i)
            result += chars.at(i);
        result += QStringLiteral("…");
        for (qsizetype i = chars.size() - tail; i < chars.size(); ++i)
            result += chars.at(i);
    } while (keep > 0 && !fits(result));
    return result;
}

// Copy 1 keeps the bare base; from 2 on the number is appended in full-width parentheses, so
// Numbered("a", 3) gives "a（3）".
QString Numbered(const QString& base, int n) { return n <= 1 ? base : base + QStringLiteral("（%1）").arg(n); }

} // namespace DocumentNames
