/*
 * Writes every value low byte first through U8, so the output is little-endian on any host.
 * Strings and record bodies are built in scratch buffers and then framed with their id and length.
 */
#include "XlsBuffer.h"

#include "XlsError.h"

#include <cstring>

void TXlsBuffer::U16(uint16_t v)
{
    U8(v & 0xFF);
    U8(v >> 8);
}

void TXlsBuffer::U32(uint32_t v)
{
    U16(v & 0xFFFF);
    U16(v >> 16);
}

// Copies the double's bit pattern unchanged, low four bytes first.
void TXlsBuffer::F64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(uint32_t(bits & 0xFFFFFFFFu));
    U32(uint32_t(bits >> 32));
}

// True as soon as one code unit is above 0xFF: "abc" stays narrow, while a single Chinese
// character makes the whole string wide.
bool TXlsBuffer::NeedsWide(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF)
            return true;
    return false;
}

void TXlsBuffer::Chars(const QString& s, bool wide)
{
    for (QChar c : s) {
        if (wide)
            U16(c.unicode());
        else
            U8(uint8_t(c.unicode()));
    }
}

// The count is in UTF-16 code units, the same whether the characters are written narrow or wide.
void TXlsBuffer::UnicodeString(const QString& s)
{
    const bool wide = NeedsWide(s);
    U16(uint16_t(s.size()));
    U8(wide ? 1 : 0);
    Chars(s, wide);
}

void TXlsBuffer::ShortUnicodeString(const QString& s)
{
    const bool wide = NeedsWide(s);
    U8(uint8_t(s.size()));
    U8(wide ? 1 : 0);
    Chars(s, wide);
}

void TXlsBuffer::Record(uint16_t id, const QByteArray& data)
{
    // Checked before anything is appended, so a refused record leaves the buffer unchanged.
    if (data.size() > kMaxRecordData)
        throw EXlsError(QStringLiteral("BIFF record 0x%1 too long (%2 bytes)").arg(id, 4, 16, QChar('0')).arg(data.size()));
    U16(id);
    U16(uint16_t(data.size()));
    m_data.append(data);
}

void TXlsBuffer::U16Record(uint16_t id, uint16_t value)
{
    TXlsBuffer b;
    b.U16(value);
    Record(id, b);
}

void TXlsBuffer::Bof(uint16_t substreamType)
{
    TXlsBuffer b;
    b.U16(0x0600); // BIFF8
    b.U16(substreamType);
    b.U16(0x0DBB);
    b.U16(0x07CC);
    b.U32(0x00000001);
    b.U32(0x00000006);
    Record(0x0809, b);
}

// Overwrites four bytes already written, low byte first, for a value known only after later data;
// offset through offset+3 must lie inside the buffer.
void TXlsBuffer::PatchU32(int offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_data[offset + i] = char((v >> (8 * i)) & 0xFF);
}
