#include "XlsStringTable.h"

#include <vector>

namespace {
constexpr uint16_t kSst = 0x00FC;
constexpr uint16_t kContinue = 0x003C;
constexpr uint16_t kExtSst = 0x00FF;
} // namespace

uint32_t TXlsStringTable::Add(const QString& text)
{
    ++m_total;
    auto it = m_index.constFind(text);
    if (it != m_index.constEnd())
        return *it;
    const uint32_t index = uint32_t(m_strings.size());
    m_index.insert(text, index);
    m_strings << text;
    return index;
}

void TXlsStringTable::Write(TXlsBuffer& out, int streamOffset) const
{
    const int limit = TXlsBuffer::kMaxRecordData;
    const int unique = int(m_strings.size());
    const int perBucket = unique < 1024 ? 8 : 1 + unique / 128;
    struct Bucket {
        uint32_t position;
        uint16_t offsetInRecord;
    };
    std::vector<Bucket> buckets;

    TXlsBuffer rec;
    uint16_t recId = kSst;
    rec.U32(m_total);
    rec.U32(uint32_t(unique));
    auto flush = [&] {
        out.Record(recId, rec);
        rec = TXlsBuffer();
        recId = kContinue;
    };

    for (int i = 0; i < unique; ++i) {
        const QString& s = m_strings.at(i);
        const bool wide = TXlsBuffer::NeedsWide(s);
        const int charSize = wide ? 2 : 1;
        // The header and the first character stay together in one record; a first
        // character beyond the basic plane is both halves of its surrogate pair.
        const int firstUnits = s.isEmpty() ? 0 : (s.at(0).isHighSurrogate() && s.size() > 1 ? 2 : 1);
        if (rec.Size() + 3 + firstUnits * charSize > limit)
            flush();
        if (i % perBucket == 0)
            buckets.push_back({uint32_t(streamOffset + out.Size() + 4 + rec.Size()), uint16_t(4 + rec.Size())});
        rec.U16(uint16_t(s.size()));
        rec.U8(wide ? 1 : 0);
        int done = 0;
        while (done < s.size()) {
            const int room = (limit - rec.Size()) / charSize;
            if (room == 0) {
                // The rest goes on in a CONTINUE record that starts with the option byte.
                flush();
                rec.U8(wide ? 1 : 0);
                continue;
            }
            int n = std::min<int>(room, int(s.size()) - done);
            // Never between the two halves of a surrogate pair: readers decode each
            // record's characters on their own.
            if (done + n < s.size() && s.at(done + n - 1).isHighSurrogate() && s.at(done + n).isLowSurrogate())
                --n;
            if (n == 0) {
                flush();
                rec.U8(wide ? 1 : 0);
                continue;
            }
            rec.Chars(s.mid(done, n), wide);
            done += n;
        }
    }
    flush();

    TXlsBuffer ext;
    ext.U16(uint16_t(perBucket));
    for (const Bucket& b : buckets) {
        ext.U32(b.position);
        ext.U16(b.offsetInRecord);
        ext.U16(0);
    }
    out.Record(kExtSst, ext);
}
