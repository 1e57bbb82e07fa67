/*
 * Finds a zip archive's central directory from its end record, or from the zip64 end record that
 * the end record points to. It then walks that directory to collect each entry's local header
 * offset, and works out where an entry's data starts after its local header. FindDirectory feeds
 * LocalOffsets. Any failed signature, size or bounds check gives an empty result or nullopt, never
 * a partial one.
 */
#include "ZipDirectory.h"

#include <QtEndian>
#include <algorithm>

namespace ZipDirectory {
namespace {
constexpr quint32 kEndSignature = 0x06054b50, kEnd64Signature = 0x06064b50, kLocatorSignature = 0x07064b50, kCentralSignature = 0x02014b50,
                  kLocalSignature = 0x04034b50;
constexpr quint32 kMax32 = 0xFFFFFFFFu;
constexpr qint64 kEndSize = 22, kLocatorSize = 20, kEnd64Size = 56, kCentralSize = 46;
// Encrypted, or strongly encrypted: such data is not read by position here.
constexpr quint16 kEncrypted = 0x0001 | 0x0040;

// These are little-endian reads at a byte offset, and callers check that the buffer is long enough
// first.
quint16 U16(const QByteArray& b, qint64 at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 U32(const QByteArray& b, qint64 at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint64 U64(const QByteArray& b, qint64 at) { return qFromLittleEndian<quint64>(b.constData() + at); }

bool ReadBytes(QFile& f, qint64 offset, qint64 size, QByteArray& out)
{
    if (offset < 0 || size < 0 || !f.seek(offset))
        return false;
    out = f.read(size);
    return out.size() == size;
}

// Where the directory lies and how many entries it holds, from the end records.
struct TDirectory {
    quint64 entries = 0, size = 0, offset = 0;
};

std::optional<TDirectory> FindDirectory(QFile& f)
{
    const qint64 fileSize = f.size();
    // The end record is 22 bytes plus a comment of at most 65535 bytes, so this tail always holds
    // it. For example, a 100-byte file gives a tail of 100.
    const qint64 tail = std::min<qint64>(fileSize, kEndSize + 0xFFFF);
    QByteArray end;
    if (tail < kEndSize || !ReadBytes(f, fileSize - tail, tail, end))
        return std::nullopt;
    // The last end record whose comment reaches exactly to the end of the file.
    qint64 at = -1;
    // The scan runs backwards, and the comment length must reach the file's end, so a stray
    // signature inside a comment does not match. With no comment, the record sits at tail - 22,
    // and p + 22 + 0 == tail.
    for (qint64 p = tail - kEndSize; p >= 0; --p)
        if (U32(end, p) == kEndSignature && p + kEndSize + U16(end, p + 20) == tail) {
            at = p;
            break;
        }
    if (at < 0)
        return std::nullopt;
    // An all-ones count, size or offset means the real value is in the zip64 end record.
    TDirectory d{U16(end, at + 10), U32(end, at + 12), U32(end, at + 16)};
    if (d.entries != 0xFFFF && d.size != kMax32 && d.offset != kMax32)
        return d;
    // Zip64: the locator just before the end record names the zip64 end record.
    const qint64 endOffset = fileSize - tail + at;
    QByteArray locator, end64;
    if (!ReadBytes(f, endOffset - kLocatorSize, kLocatorSize, locator) || U32(locator, 0) != kLocatorSignature)
        return std::nullopt;
    // The locator's eight bytes at offset 8 give the zip64 end record's position. Its entry count,
    // size and offset sit at 32, 40 and 48.
    if (!ReadBytes(f, qint64(U64(locator, 8)), kEnd64Size, end64) || U32(end64, 0) != kEnd64Signature)
        return std::nullopt;
    return TDirectory{U64(end64, 32), U64(end64, 40), U64(end64, 48)};
}
} // namespace

std::vector<quint64> LocalOffsets(QFile& archive, qint64 entries, const std::function<bool(qint64, const QByteArray&)>& matches)
{
    const std::optional<TDirectory> d = FindDirectory(archive);
    if (!d || qint64(d->entries) != entries || d->offset > quint64(archive.size()) || d->size > quint64(archive.size()) - d->offset ||
        !archive.seek(qint64(d->offset)))
        return {};
    std::vector<quint64> offsets;
    offsets.reserve(size_t(entries));
    qint64 left = qint64(d->size);
    for (qint64 n = 0; n < entries; ++n) {
        const QByteArray h = archive.read(kCentralSize);
        if (h.size() != kCentralSize || U32(h, 0) != kCentralSignature)
            return {};
        const quint16 nameSize = U16(h, 28), extraSize = U16(h, 30), commentSize = U16(h, 32);
        const QByteArray name = archive.read(nameSize);
        const QByteArray extra = archive.read(extraSize);
        if (name.size() != nameSize || extra.size() != extraSize || (commentSize > 0 && archive.read(commentSize).size() != commentSize))
            return {};
        // left counts down the declared directory size, so headers that run beyond it end the walk
        // with nothing.
        left -= kCentralSize + nameSize + extraSize + commentSize;
        if (left < 0)
            return {};
        quint64 offset = U32(h, 42);
        if (offset == kMax32) {
            // The zip64 field holds, in this order, the sizes that did not fit and then the offset.
            bool found = false;
            for (qint64 p = 0; p + 4 <= extra.size();) {
                const quint16 id = U16(extra, p), size = U16(extra, p + 2);
                if (p + 4 + size > extra.size())
                    break;
                if (id == 0x0001) {
                    // The zip64 field lists the uncompressed size (when the one at 24 overflowed),
                    // then the compressed size (when the one at 20 overflowed), and then the
                    // offset. With both sizes overflowed, the offset is at p + 4 + 16.
                    const qint64 at = p + 4 + (U32(h, 24) == kMax32 ? 8 : 0) + (U32(h, 20) == kMax32 ? 8 : 0);
                    if (at + 8 <= p + 4 + size) {
                        offset = U64(extra, at);
                        found = true;
                    }
                    break;
                }
                p += 4 + size;
            }
            if (!found)
                return {};
        }
        // A local header must end before the directory begins. matches lets the caller refuse an
        // entry by its stored name.
        if (offset + quint64(kLocalHeader) > d->offset || !matches(n, name))
            return {};
        offsets.push_back(offset);
    }
    return offsets;
}

std::optional<qint64> DataStart(const QByteArray& head, quint16 method)
{
    // This needs the fixed 30 bytes, the local signature, neither encryption flag set, and the
    // expected method at offset 8.
    if (head.size() < kLocalHeader || U32(head, 0) != kLocalSignature || (U16(head, 6) & kEncrypted) != 0 || U16(head, 8) != method)
        return std::nullopt;
    // Data follows the name and extra field, whose lengths sit at 26 and 28. A 10-byte name and no
    // extra field give 40.
    return kLocalHeader + U16(head, 26) + U16(head, 28);
}

} // namespace ZipDirectory
