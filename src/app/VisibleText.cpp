#include "VisibleText.h"

#include <QList>
#include <QStringView>
#include <algorithm>

bool IsControlChar(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) // C0, DEL, C1
           || c == 0x061C                       // Arabic letter mark
           || c == 0x200E || c == 0x200F        // left-to-right / right-to-left mark
           || (c >= 0x202A && c <= 0x202E)      // embeddings and overrides
           || (c >= 0x2066 && c <= 0x2069)      // isolates
           || c == 0x2028 || c == 0x2029;       // line and paragraph separator
}

namespace {

QString Escaped(const QString& text, bool keepLines)
{
    // Every control character is a single UTF-16 unit: a text without one (nearly
    // every text) is handed back as it is, without a copy.
    const auto escaped = [&](QChar ch) { return IsControlChar(ch.unicode()) && !(keepLines && ch == u'\n'); };
    if (std::none_of(text.cbegin(), text.cend(), escaped))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        const char32_t c = ch.unicode();
        if (!escaped(ch)) {
            out += ch;
            continue;
        }
        switch (c) {
        case U'\n':
            out += QStringLiteral("\\n");
            break;
        case U'\r':
            out += QStringLiteral("\\r");
            break;
        case U'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += (c <= 0xFF ? QStringLiteral("\\x") : QStringLiteral("\\u")) +
                   QString::number(uint(c), 16).toUpper().rightJustified(c <= 0xFF ? 2 : 4, QLatin1Char('0'));
        }
    }
    return out;
}

} // namespace

QString EscapeControls(const QString& text) { return Escaped(text, false); }

QString EscapeControlsKeepLines(const QString& text) { return Escaped(text, true); }

QString StripControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : QStringView(text).toUcs4())
        if (!IsControlChar(c))
            out += QString::fromUcs4(&c, 1);
    return out;
}
