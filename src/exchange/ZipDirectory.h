#pragma once
// Where each entry of a zip archive begins, read from the archive's central
// directory (zip64 records included), and where an entry's compressed bytes begin
// after its local header. With these a reader takes an entry's bytes with one
// positioned read of its own, beside other readers, instead of through a shared
// handle that seeks and reads the header again for every entry.

#include <QByteArray>
#include <QFile>
#include <functional>
#include <optional>
#include <vector>

namespace ZipDirectory {

// The offset of every entry's local header, in the directory's order. matches(n,
// name) is asked for each entry with the name's bytes as stored; the result is
// empty when it says no, when the count is not `entries` or when the directory
// cannot be read as one (the caller then reads through its other means).
std::vector<quint64> LocalOffsets(QFile& archive, qint64 entries, const std::function<bool(qint64 entry, const QByteArray& rawName)>& matches);

// Where the data begins, counted from the local header's first byte, when `head`
// (the first bytes read at the header) is a local header of an entry stored with
// `method` and no encryption. Needs the header's fixed 30 bytes; the name and
// extra field it announces may lie beyond what was read.
std::optional<qint64> DataStart(const QByteArray& head, quint16 method);

// A local header's fixed part: a read of this many bytes beyond the data's own
// length, plus the name and a usual extra field, finds the data in one read.
constexpr qint64 kLocalHeader = 30;

} // namespace ZipDirectory
