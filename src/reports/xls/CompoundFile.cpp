/*
 * Lays a workbook stream into a version-3 compound file of 512-byte sectors, written in order:
 * header, workbook sectors, one directory sector, FAT sectors, then any DIFAT sectors. Every
 * sector number is fixed up front from the counts s, d, f and x, so each part can point at parts
 * written after it.
 */
#include "CompoundFile.h"

#include "XlsBuffer.h"

#include <algorithm>
#include <vector>

namespace {
// These special FAT values mark a free sector, the end of a chain, a FAT sector and a DIFAT
// sector; kNoStream fills empty directory links.
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr int kSector = 512;
constexpr int kHeaderDifat = 109;
// 128 four-byte sector numbers fit in one sector.
constexpr int kIdsPerSector = kSector / 4;

// Writes one 128-byte directory entry: the UTF-16 name zero-padded to 64 bytes, then its byte
// length including the terminator (Root Entry gives 22), type, colour, links, start sector and
// size.
void DirEntry(TXlsBuffer& b, const QString& name, uint8_t type, uint32_t child, uint32_t start, uint32_t size)
{
    const int before = b.Size();
    for (QChar c : name)
        b.U16(c.unicode());
    b.Zeros(64 - 2 * int(name.size()));
    b.U16(name.isEmpty() ? 0 : uint16_t(2 * (name.size() + 1)));
    b.U8(type);
    b.U8(type == 0 ? 0 : 1); // black
    b.U32(kNoStream);        // left sibling
    b.U32(kNoStream);        // right sibling
    b.U32(child);
    b.Zeros(16 + 4 + 16); // CLSID, state bits, times
    b.U32(start);
    b.U32(size);
    b.U32(0); // high part of the size
    Q_ASSERT(b.Size() - before == 128);
    Q_UNUSED(before);
}
} // namespace

QByteArray TCompoundFile::Build(const QByteArray& workbookStream)
{
    // Example: a 1000-byte stream pads to 4096 bytes (8 sectors), and a 5000-byte stream pads to
    // 5120 bytes (10 sectors).
    const qint64 padded = std::max<qint64>(4096, (workbookStream.size() + kSector - 1) / kSector * kSector);
    const uint32_t s = uint32_t(padded / kSector); // Workbook sectors
    const uint32_t d = 1;                          // directory sector
    uint32_t f = 1, x = 0;
    // Finds the smallest f whose 128 entries per FAT sector cover every sector after the header,
    // the FAT and DIFAT sectors included; x counts the DIFAT sectors needed, 127 per sector, for
    // FAT sectors beyond the header's 109. For s = 8 this gives f = 1 and x = 0, since 128 ≥ 8 + 1
    // + 1.
    for (;; ++f) {
        x = f <= kHeaderDifat ? 0 : (f - kHeaderDifat + (kIdsPerSector - 1) - 1) / (kIdsPerSector - 1);
        if (uint64_t(kIdsPerSector) * f >= uint64_t(s) + d + f + x)
            break;
    }
    // Sector numbers count from the first sector after the header: the workbook takes 0..s-1, the
    // directory s, the FAT from s+1, and the DIFAT comes after the FAT.
    const uint32_t dirSector = s;
    const uint32_t firstFat = s + d;
    const uint32_t firstDifat = firstFat + f;

    TXlsBuffer out;
    out.Data().reserve(int(kSector * (1 + s + d + f + x)));

    // Header.
    out.Bytes(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    out.Zeros(16);
    out.U16(0x003E);
    out.U16(0x0003);
    out.U16(0xFFFE);
    out.U16(9);
    out.U16(6);
    out.Zeros(6);
    out.U32(0); // directory sectors (0 in version 3)
    out.U32(f);
    out.U32(dirSector);
    out.U32(0);
    out.U32(0x1000);
    out.U32(kEndOfChain); // no mini FAT
    out.U32(0);
    out.U32(x > 0 ? firstDifat : kEndOfChain);
    out.U32(x);
    // The header's 109 slots name the first FAT sectors in order; unused slots are marked free.
    for (int i = 0; i < kHeaderDifat; ++i)
        out.U32(uint32_t(i) < f ? firstFat + uint32_t(i) : kFreeSect);

    // Workbook sectors.
    out.Bytes(workbookStream);
    out.Zeros(int(padded - workbookStream.size()));

    // Directory.
    DirEntry(out, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    DirEntry(out, QStringLiteral("Workbook"), 2, kNoStream, 0, uint32_t(padded));
    DirEntry(out, QString(), 0, kNoStream, 0, 0);
    DirEntry(out, QString(), 0, kNoStream, 0, 0);

    // FAT.
    std::vector<uint32_t> fat(size_t(f) * kIdsPerSector, kFreeSect);
    // The workbook chain runs from sector 0 through s-1 in order, each entry naming the next one.
    for (uint32_t i = 0; i + 1 < s; ++i)
        fat[i] = i + 1;
    fat[s - 1] = kEndOfChain;
    fat[dirSector] = kEndOfChain;
    for (uint32_t i = 0; i < f; ++i)
        fat[firstFat + i] = kFatSect;
    for (uint32_t i = 0; i < x; ++i)
        fat[firstDifat + i] = kDifSect;
    for (uint32_t v : fat)
        out.U32(v);

    // DIFAT sectors: 127 further FAT sector numbers each, then the next DIFAT sector.
    uint32_t fatIndex = kHeaderDifat;
    // fatIndex continues from 109 across the DIFAT sectors; slots past f are written as free.
    for (uint32_t i = 0; i < x; ++i) {
        for (int k = 0; k < kIdsPerSector - 1; ++k, ++fatIndex)
            out.U32(fatIndex < f ? firstFat + fatIndex : kFreeSect);
        out.U32(i + 1 < x ? firstDifat + i + 1 : kEndOfChain);
    }
    return out.Data();
}
