/*
 * Collects the workbook's fonts, user number formats and cell XFs while sheets are written, and
 * writes them as FONT, FORMAT and XF records for the globals. NumberFormatId maps a format text to
 * a built-in id or to a new user id from 164 up; XfIndex maps a cell style to an XF index from 16
 * up in first-use order, while an all-default style shares XF 15. Because XfIndex adds XFs as
 * cells are met, WriteXfs must follow the serialising of every sheet.
 */
#include "XlsStyleTable.h"

#include "XlsError.h"

#include <cmath>

namespace {
constexpr uint16_t kFont = 0x0031;
constexpr uint16_t kFormat = 0x041E;
constexpr uint16_t kXf = 0x00E0;
constexpr int kFirstUserFormat = 164;
// XfIndex throws once the count, the 16 fixed XFs included, reaches this.
constexpr int kMaxXfs = 4050;

// Built-in number formats that need no FORMAT record.
const QHash<QString, uint16_t>& BuiltInFormats()
{
    static const QHash<QString, uint16_t> map{{"General", 0},  {"0", 1},  {"0.00", 2},   {"#,##0", 3},
                                              {"#,##0.00", 4}, {"0%", 9}, {"0.00%", 10}, {"@", 49}};
    return map;
}

// A drawn line gets colour 0x40, no line gets colour 0.
uint8_t LineColour(TXlsLine line) { return line == TXlsLine::None ? 0 : 0x40; }

// A null borders pointer writes no lines and no line colours; otherwise the four line styles take
// four bits each at bits 0, 4, 8 and 12, left and right colours sit at bits 16 and 23, and top and
// bottom colours go in the second word at bits 0 and 7.
void Xf(TXlsBuffer& out, uint16_t font, uint16_t fmt, uint16_t protection, uint8_t align, uint8_t used, const TXlsStyle* borders)
{
    TXlsBuffer b;
    b.U16(font);
    b.U16(fmt);
    b.U16(protection);
    b.U8(align);
    b.U8(0); // rotation
    b.U8(0); // indent, shrink, reading order
    b.U8(used);
    uint32_t lines = 0, colours = 0;
    if (borders) {
        lines = uint32_t(borders->left) | uint32_t(borders->right) << 4 | uint32_t(borders->top) << 8 | uint32_t(borders->bottom) << 12 |
                uint32_t(LineColour(borders->left)) << 16 | uint32_t(LineColour(borders->right)) << 23;
        colours = uint32_t(LineColour(borders->top)) | uint32_t(LineColour(borders->bottom)) << 7;
    }
    b.U32(lines);
    b.U32(colours);
    b.U16(0x20C0); // no fill
    out.Record(kXf, b);
}
} // namespace

TXlsStyleTable::TXlsStyleTable(const TXlsFont& defaultFont)
{
    // Fonts 0–3 are the default font; id 4 is never used, so later fonts start at 5.
    for (int i = 0; i < 4; ++i)
        m_fonts << defaultFont;
}

// The size after appending is the new font's id because of the gap at 4: the first added font is
// the fifth entry and gets id 5; at 500 fonts stored it throws.
int TXlsStyleTable::AddFont(const TXlsFont& font)
{
    if (m_fonts.size() >= 500)
        throw EXlsError(QStringLiteral("工作簿字体过多"));
    m_fonts << font;
    return int(m_fonts.size()); // skipping id 4
}

// Built-in formats win, then an already added user format is reused by a linear search; a new one
// takes 164 plus the count, and after 200 user formats it throws.
uint16_t TXlsStyleTable::NumberFormatId(const QString& format)
{
    auto builtIn = BuiltInFormats().constFind(format);
    if (builtIn != BuiltInFormats().constEnd())
        return *builtIn;
    for (const auto& f : m_userFormats)
        if (f.second == format)
            return f.first;
    if (m_userFormats.size() >= 200)
        throw EXlsError(QStringLiteral("工作簿数字格式过多"));
    const uint16_t id = uint16_t(kFirstUserFormat + m_userFormats.size());
    m_userFormats.append({id, format});
    return id;
}

uint16_t TXlsStyleTable::XfIndex(const TXlsStyle& style)
{
    // A style with every field at its default needs no XF of its own.
    if (style == TXlsStyle())
        return 15;
    // Key packs every field of the style into separate bits, so equal keys mean equal styles and
    // one shared XF.
    const uint64_t key = style.Key();
    auto it = m_xfOfStyle.constFind(key);
    if (it != m_xfOfStyle.constEnd())
        return *it;
    if (XfCount() >= kMaxXfs)
        throw EXlsError(QStringLiteral("工作簿单元格格式过多"));
    // The new index is the current count, so the first distinct style gets 16, the next 17.
    const uint16_t index = uint16_t(XfCount());
    m_cellXfs << style;
    m_xfOfStyle.insert(key, index);
    return index;
}

void TXlsStyleTable::WriteFonts(TXlsBuffer& out) const
{
    for (const TXlsFont& f : m_fonts) {
        TXlsBuffer b;
        b.U16(uint16_t(std::lround(f.points * 20)));
        b.U16(f.bold ? 0x0001 : 0x0000);
        b.U16(0x7FFF); // automatic colour
        b.U16(f.bold ? 700 : 400);
        b.U16(0);
        b.U8(0);
        b.U8(0);
        b.U8(TXlsBuffer::NeedsWide(f.name) ? 134 : 0); // GB2312 for Chinese font names
        b.U8(0);
        b.ShortUnicodeString(f.name);
        out.Record(kFont, b);
    }
}

void TXlsStyleTable::WriteFormats(TXlsBuffer& out) const
{
    for (const auto& f : m_userFormats) {
        TXlsBuffer b;
        b.U16(f.first);
        b.UnicodeString(f.second);
        out.Record(kFormat, b);
    }
}

void TXlsStyleTable::WriteXfs(TXlsBuffer& out) const
{
    // Style XFs: Normal, RowLevel_1..7, ColLevel_1..7; then the default cell XF.
    Xf(out, 0, 0, 0xFFF5, 0x20, 0x00, nullptr);
    const uint16_t levelFonts[7] = {1, 1, 2, 2, 0, 0, 0};
    for (uint16_t f : levelFonts)
        Xf(out, f, 0, 0xFFF5, 0x20, 0xF4, nullptr);
    for (int i = 0; i < 7; ++i)
        Xf(out, 0, 0, 0xFFF5, 0x20, 0xF4, nullptr);
    // After 1 + 7 + 7 style XFs this default cell XF lands at index 15.
    Xf(out, 0, 0, 0x0001, 0x20, 0x00, nullptr);
    for (const TXlsStyle& s : m_cellXfs) {
        // Horizontal alignment in the low bits, wrap as 0x08, vertical from bit 4: Centre, Centre
        // and wrap give 2 | 0x08 | 0x10 = 0x1A.
        const uint8_t align = uint8_t(s.hAlign) | uint8_t(s.wrap ? 0x08 : 0) | uint8_t(uint8_t(s.vAlign) << 4);
        Xf(out, s.font, s.numFmt, 0x0001, align, 0xFC, &s);
    }
}
