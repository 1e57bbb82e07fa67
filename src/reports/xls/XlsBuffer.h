#pragma once
// Little-endian byte buffer for BIFF records: integers, IEEE doubles and the record
// frame (id, length, data). A record's data never exceeds the BIFF8 limit.

#include <QByteArray>
#include <QString>
#include <cstdint>

class TXlsBuffer {
public:
    static constexpr int kMaxRecordData = 8224;

    void U8(uint8_t v) { m_data.append(char(v)); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void F64(double v);
    void Bytes(const QByteArray& b) { m_data.append(b); }
    void Zeros(int n) { m_data.append(n, '\0'); }

    // Characters of a string in BIFF form: one byte each when every code unit is
    // Latin-1, otherwise UTF-16LE. Returns the flags byte to write in front of them.
    static bool NeedsWide(const QString& s);
    void Chars(const QString& s, bool wide);
    // cch:u16, flags, chars (FORMAT, FOOTER, WRITEACCESS).
    void UnicodeString(const QString& s);
    // cch:u8, flags, chars (FONT and BOUNDSHEET names).
    void ShortUnicodeString(const QString& s);

    // Appends a complete record; throws when the data is longer than the limit.
    void Record(uint16_t id, const QByteArray& data);
    void Record(uint16_t id, const TXlsBuffer& data) { Record(id, data.m_data); }
    // A record holding one 16-bit value.
    void U16Record(uint16_t id, uint16_t value);
    // The BOF record that opens a substream (0x0005 globals, 0x0010 worksheet).
    void Bof(uint16_t substreamType);

    void PatchU32(int offset, uint32_t v);
    int Size() const { return int(m_data.size()); }
    const QByteArray& Data() const { return m_data; }
    QByteArray& Data() { return m_data; }

private:
    QByteArray m_data;
};
