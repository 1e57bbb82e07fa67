/*
 * Checks a written .xls file at two levels. ReadStream follows the compound file's header, DIFAT
 * and FAT to pull out the Workbook stream, and CheckXlsStructure then splits that stream into
 * records and walks them once. The walk gathers counts, positions and indexes (BOF depth, sheet
 * BOF positions, fonts, XF kinds, shared-string starts, bucket entries, the XF indexes cells use),
 * and compares them only after the last record. Problems are collected as text, not thrown. Only
 * an unopenable file or an unreadable stream ends the check early.
 */
#include "XlsRecordCheck.h"

#include <QFile>
#include <QSet>
#include <QtEndian>
#include <map>

namespace {
// Both helpers read little-endian values at a byte offset; callers keep at+2 or at+4 within the
// array.
uint16_t U16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
uint32_t U32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

// Ends a sector chain in the FAT and also ends the DIFAT chain.
constexpr uint32_t kEnd = 0xFFFFFFFE;

bool ReadStream(const QByteArray& file, QByteArray* stream, QStringList& problems, TXlsRecordStats& stats)
{
    if (file.size() < 512 || file.left(8) != QByteArray::fromHex("D0CF11E0A1B11AE1")) {
        problems << "no compound-file signature";
        return false;
    }
    if (file.size() % 512 != 0)
        problems << "file length is not a whole number of sectors";
    // The count leaves out the 512-byte header, which is why sector n starts at 512*(n+1): sector
    // 0 sits at byte 512.
    const qsizetype sectors = file.size() / 512 - 1;
    auto sector = [&](uint32_t n) { return file.mid(512 * (qsizetype(n) + 1), 512); };
    const uint32_t fatCount = U32(file, 0x2C);
    stats.fatSectors = int(fatCount);
    stats.difatSectors = int(U32(file, 0x48));
    QVector<uint32_t> fatSectors;
    // The header holds up to 109 FAT sector numbers. Only as many as the declared FAT count are
    // taken, and every slot after them must be free.
    for (int i = 0; i < 109 && uint32_t(fatSectors.size()) < fatCount; ++i)
        fatSectors << U32(file, 0x4C + 4 * i);
    for (int i = int(fatSectors.size()); i < 109; ++i)
        if (U32(file, 0x4C + 4 * i) != 0xFFFFFFFF)
            problems << "unused header DIFAT slot is not free";
    uint32_t difat = U32(file, 0x44);
    int guard = 0;
    // Further FAT sector numbers come from DIFAT sectors, 127 per sector, with the next DIFAT
    // sector's number in the last four bytes; the guard stops a looping chain. E.g. 120 FAT
    // sectors take 109 from the header and 11 from the first DIFAT sector.
    while (difat != kEnd && uint32_t(fatSectors.size()) < fatCount && guard++ < 100000) {
        const QByteArray d = sector(difat);
        for (int i = 0; i < 127 && uint32_t(fatSectors.size()) < fatCount; ++i)
            fatSectors << U32(d, 4 * i);
        difat = U32(d, 508);
    }
    if (uint32_t(fatSectors.size()) != fatCount) {
        problems << "FAT sector list incomplete";
        return false;
    }
    // Each FAT sector gives 128 entries, so entry s lives in the (s/128)-th sector of the list.
    QVector<uint32_t> fat;
    for (uint32_t s : fatSectors) {
        const QByteArray d = sector(s);
        for (int i = 0; i < 128; ++i)
            fat << U32(d, 4 * i);
    }
    // Every FAT sector must be marked as such in the FAT itself.
    for (uint32_t s : fatSectors)
        if (s >= uint32_t(fat.size()) || fat[s] != 0xFFFFFFFD)
            problems << QString("FAT sector %1 not marked FATSECT").arg(s);
    auto chain = [&](uint32_t start) {
        QByteArray data;
        int n = 0;
        // fat.value returns kEnd for an index past the table, which ends the chain. A sector
        // beyond the file, or more steps than there are sectors, is reported as a broken chain,
        // and the data gathered so far is kept.
        for (uint32_t s = start; s != kEnd; s = fat.value(s, kEnd)) {
            if (s >= uint32_t(sectors) || ++n > sectors) {
                problems << "broken sector chain";
                break;
            }
            data += sector(s);
        }
        return data;
    };
    const QByteArray dir = chain(U32(file, 0x30));
    // Directory entries are 128 bytes each. The name length at offset 64 counts bytes including
    // the terminating character, so "Workbook" has 18 and yields 8 characters.
    for (qsizetype e = 0; e + 128 <= dir.size(); e += 128) {
        const int nameBytes = U16(dir, e + 64);
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(dir.constData() + e), std::max(0, nameBytes / 2 - 1));
        // Only an entry of type 2 named Workbook is taken. Its size at 120 and start sector at 116
        // are read, and left() trims the last sector's slack. The stream is always read through
        // the main FAT, hence the report for sizes below 4096.
        if (name == "Workbook" && dir.at(e + 66) == 2) {
            const uint32_t size = U32(dir, e + 120);
            if (size < 4096)
                problems << "Workbook stream declared below the mini-stream cutoff";
            *stream = chain(U32(dir, e + 116)).left(size);
            if (uint32_t(stream->size()) != size)
                problems << "Workbook chain shorter than its declared size";
            return true;
        }
    }
    problems << "no Workbook stream";
    return false;
}
} // namespace

QStringList CheckXlsStructure(const QString& path, TXlsRecordStats* statsOut)
{
    QStringList problems;
    TXlsRecordStats stats;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {"cannot open " + path};
    QByteArray s;
    if (!ReadStream(f.readAll(), &s, problems, stats))
        return problems;

    struct Rec {
        qsizetype pos;
        uint16_t id;
        uint16_t len;
    };
    QVector<Rec> recs;
    qsizetype pos = 0;
    // Each record is a 4-byte header (id, length) followed by that many bytes, and a truncated
    // final header ends the loop. A length over 8224 is reported, but the walk goes on using it.
    while (pos + 4 <= s.size()) {
        const uint16_t id = U16(s, pos), len = U16(s, pos + 2);
        if (id == 0 && len == 0) // padding after the last EOF
            break;
        if (len > 8224)
            problems << QString("record 0x%1 at %2 has %3 bytes").arg(id, 4, 16, QChar('0')).arg(pos).arg(len);
        stats.maxRecordLength = std::max<int>(stats.maxRecordLength, len);
        recs << Rec{pos, id, len};
        pos += 4 + len;
    }

    // Positions gathered here are offsets within the Workbook stream, the same space the sheet
    // offsets use.
    int depth = 0;
    QSet<qsizetype> sheetBofs;
    QVector<uint32_t> boundOffsets;
    int fonts = 0;
    QVector<bool> xfIsStyle;
    int labelSst = 0;
    uint32_t sstTotal = 0, sstUnique = 0, parsedStrings = 0;
    QSet<qsizetype> stringStarts;
    std::map<qsizetype, qsizetype> stringRecordStart;
    QVector<QPair<uint32_t, uint16_t>> buckets;
    uint16_t bucketSize = 0;
    QVector<uint16_t> ixfes;
    QVector<uint32_t> sstIndexes;

    for (int i = 0; i < recs.size(); ++i) {
        const Rec& r = recs[i];
        const qsizetype d = r.pos + 4;
        switch (r.id) {
        // 0x0809 opens a substream and 0x000A closes one; only those whose type word is 0x0010
        // count as sheet starts.
        case 0x0809:
            ++depth;
            if (U16(s, d + 2) == 0x0010)
                sheetBofs.insert(r.pos);
            break;
        case 0x000A:
            --depth;
            break;
        // Records the sheet offset. For 16-bit names (flag bit 1) it then rebuilds the name and
        // reports any surrogate that is not part of a high-low pair; 8-bit names are not checked.
        case 0x0085: {
            boundOffsets << U32(s, d);
            // The sheet name: cch:u8, flags, characters; a lone surrogate breaks readers.
            const int cch = quint8(s.at(d + 6));
            if (s.at(d + 7) & 1) {
                QString name;
                for (int k = 0; k < cch; ++k)
                    name += QChar(U16(s, d + 8 + 2 * k));
                for (int k = 0; k < name.size(); ++k) {
                    const bool pairStart = name.at(k).isHighSurrogate() && k + 1 < name.size() && name.at(k + 1).isLowSurrogate();
                    if (pairStart)
                        ++k;
                    else if (name.at(k).isSurrogate())
                        problems << QString("sheet name with a lone surrogate at %1").arg(k);
                }
            }
            break;
        }
        case 0x0031:
            ++fonts;
            break;
        case 0x00E0: {
            // The fonts counted so far bound the index: with 5 fonts read, index 5 passes and 6 is
            // reported, and index 4 is always reported. Bit 0x0004 of the word at offset 4 marks a
            // style XF, which cells may not use.
            const uint16_t font = U16(s, d);
            if (font == 4 || font > fonts)
                problems << QString("XF %1 names font %2").arg(xfIsStyle.size()).arg(font);
            xfIsStyle << bool(U16(s, d + 4) & 0x0004);
            break;
        }
        case 0x00E5:
            ++stats.mergedRecords;
            if (U16(s, d) > 1026)
                problems << "MERGEDCELLS record with more than 1026 ranges";
            break;
        // Each text cell adds to the count compared with the table's total, and keeps its XF and
        // string index.
        case 0x00FD:
            ++labelSst;
            ixfes << U16(s, d + 4);
            sstIndexes << U32(s, d + 6);
            break;
        case 0x0203:
        case 0x0201:
            ixfes << U16(s, d + 4);
            break;
        // The XF indexes start at offset 4, one word each, and the loop stops before the record's
        // last two bytes: a 10-byte record gives the words at 4 and 6.
        case 0x00BE:
            for (int k = 4; k + 2 < r.len; k += 2)
                ixfes << U16(s, d + k);
            break;
        case 0x00FF:
            // A bucket-size word comes first, then 8-byte entries: a stream position, a word
            // holding the offset within its record, and two bytes skipped.
            bucketSize = U16(s, d);
            for (int k = 2; k + 8 <= r.len; k += 8)
                buckets << qMakePair(U32(s, d + k), U16(s, d + k + 4));
            break;
        // After the total and unique counts, each string is a 3-byte header (character count,
        // flags) followed by its characters; flag bit 1 means 16-bit characters.
        case 0x00FC: {
            // Walk the strings across this record and the CONTINUE records after it.
            sstTotal = U32(s, d);
            sstUnique = U32(s, d + 4);
            ++stats.sstRecords;
            int rec = i;
            qsizetype p = d + 8;
            auto recEnd = [&] { return recs[rec].pos + 4 + recs[rec].len; };
            // Moves into the next record only when it is 0x003C. Otherwise the table ends short,
            // and the unique-count check after the walk reports it.
            auto nextRecord = [&] {
                if (rec + 1 >= recs.size() || recs[rec + 1].id != 0x003C)
                    return false;
                ++rec;
                ++stats.sstRecords;
                p = recs[rec].pos + 4;
                return true;
            };
            bool ok = true;
            while (ok && parsedStrings < sstUnique) {
                if (p == recEnd() && !nextRecord()) {
                    ok = false;
                    break;
                }
                if (p + 3 > recEnd()) {
                    problems << "string header split across records";
                    ok = false;
                    break;
                }
                stringStarts.insert(p);
                // The bucket check needs each string's position measured from the start of its
                // record's header.
                stringRecordStart[p] = recs[rec].pos;
                int cch = U16(s, p);
                bool wide = s.at(p + 2) & 1;
                if (s.at(p + 2) & 0x0C)
                    problems << "rich or phonetic string";
                p += 3;
                if (cch > 0 && p + (wide ? 2 : 1) > recEnd())
                    problems << "first character not with its string header";
                // Characters are taken in runs that fit the current record, and each continuation
                // starts with one flags byte that can switch the width. E.g. 5 wide characters
                // with 6 bytes left: 3 are taken here, and the other 2 after the next record's
                // flags byte.
                while (cch > 0) {
                    if (p >= recEnd()) {
                        if (!nextRecord()) {
                            ok = false;
                            break;
                        }
                        wide = s.at(p) & 1;
                        ++p;
                    }
                    const int size = wide ? 2 : 1;
                    // n is 0 when a wide character would have only one byte left in the record,
                    // which is reported.
                    const int n = std::min<qsizetype>(cch, (recEnd() - p) / size);
                    if (n == 0) {
                        problems << "character split across records";
                        ok = false;
                        break;
                    }
                    p += qsizetype(n) * size;
                    cch -= n;
                    // A reader decodes each record's characters alone: a pair may not straddle records.
                    if (wide && cch > 0 && QChar(U16(s, p - 2)).isHighSurrogate())
                        problems << "surrogate pair split across records";
                }
                if (ok)
                    ++parsedStrings;
            }
            // The outer loop resumes after the last continuation consumed, so none is seen twice.
            i = rec;
            break;
        }
        default:
            break;
        }
    }
    if (depth != 0)
        problems << "BOF/EOF not balanced";
    for (uint32_t off : boundOffsets)
        if (!sheetBofs.contains(off))
            problems << QString("sheet offset %1 does not point at a sheet BOF").arg(off);
    if (parsedStrings != sstUnique)
        problems << QString("SST holds %1 strings, says %2").arg(parsedStrings).arg(sstUnique);
    if (sstTotal != uint32_t(labelSst))
        problems << QString("SST total %1, text cells %2").arg(sstTotal).arg(labelSst);
    for (uint32_t idx : sstIndexes)
        if (idx >= sstUnique) {
            problems << "text cell names a string past the table";
            break;
        }
    // One bucket per bucketSize strings, rounded up: 25 strings in buckets of 8 need 4 entries.
    const int expectedBuckets = bucketSize ? int((sstUnique + bucketSize - 1) / bucketSize) : 0;
    if (buckets.size() != expectedBuckets)
        problems << QString("EXTSST has %1 buckets, expected %2").arg(buckets.size()).arg(expectedBuckets);
    // Each bucket must point at a string start and give that string's offset from its record's
    // start; only the first mismatch is reported.
    for (const auto& b : buckets) {
        if (!stringStarts.contains(b.first)) {
            problems << QString("EXTSST entry %1 is not at a string").arg(b.first);
            break;
        }
        if (b.first - stringRecordStart[b.first] != b.second) {
            problems << "EXTSST offset within record wrong";
            break;
        }
    }
    if (xfIsStyle.size() < 16)
        problems << "fewer than 16 XFs";
    // Every XF index a cell uses must exist and must not be a style XF; only the first offender is
    // reported.
    for (uint16_t x : ixfes)
        if (x >= xfIsStyle.size() || xfIsStyle[x]) {
            problems << QString("cell uses XF %1, which is not a cell XF").arg(x);
            break;
        }
    // Stats are written only when the check gets this far; an early return leaves *statsOut
    // untouched.
    if (statsOut)
        *statsOut = stats;
    return problems;
}
