#include "PackedRow.h"

#include "SqliteDb.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// Layout of a row: THeader, one tag byte per field (padded to eight bytes), one
// eight-byte slot per field, then the texts and blobs. A number's slot holds its
// bits; a text's or blob's slot holds its offset from the row's start (high half)
// and its length in UTF-16 units or bytes (low half); a boxed value's slot holds
// its index in the row's list of boxed values. A text read from SQLite keeps its
// UTF-8 bytes: loading copies them, and reading one makes the QString exactly as
// a statement's value would.

namespace {

enum TTag : quint8 { Null, Integer, Double, Text, Utf8, NullText, Blob, NullBlob, Boxed };

struct THeader {
    quint32 fields;
    quint32 inArena; // taken from a row arena, else from malloc
    QVariantList* boxed;
};

constexpr qsizetype kTags = sizeof(THeader);

qsizetype SlotsAt(int fields) { return kTags + ((fields + 7) & ~7); }

qsizetype FixedSize(int fields) { return SlotsAt(fields) + qsizetype(fields) * 8; }

const THeader& Header(const char* data) { return *reinterpret_cast<const THeader*>(data); }

quint8 TagOf(const char* data, int field) { return quint8(data[kTags + field]); }

quint64 SlotOf(const char* data, int field)
{
    quint64 slot;
    std::memcpy(&slot, data + SlotsAt(int(Header(data).fields)) + qsizetype(field) * 8, sizeof slot);
    return slot;
}

void WriteSlot(char* data, int fields, int field, quint64 slot) { std::memcpy(data + SlotsAt(fields) + qsizetype(field) * 8, &slot, sizeof slot); }

template <class T> T FromBits(quint64 bits)
{
    T v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

template <class T> quint64 ToBits(T v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    return bits;
}

// The tag and slot of a value that fits a slot; false for any other.
bool InlineValue(const QVariant& value, quint8& tag, quint64& bits)
{
    if (!value.isValid()) {
        tag = Null;
        bits = 0;
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
        tag = Integer;
        bits = ToBits(value.toLongLong());
        return true;
    case QMetaType::Double:
        tag = Double;
        bits = ToBits(value.toDouble());
        return true;
    default:
        return false;
    }
}

// SQLite's order of storage classes: null, numbers, texts, blobs (and after them
// what SQLite never holds).
int ClassRank(quint8 tag)
{
    switch (tag) {
    case Null:
        return 0;
    case Integer:
    case Double:
        return 1;
    case Text:
    case Utf8:
    case NullText:
        return 2;
    case Blob:
    case NullBlob:
        return 3;
    default:
        return 4;
    }
}

template <class T> int Order(T x, T y) { return x < y ? -1 : (y < x ? 1 : 0); }

} // namespace

TPackedRow::TPackedRow(const QVariantList& values)
{
    TPackedRowBuilder b;
    b.Start(int(values.size()));
    for (int i = 0; i < values.size(); ++i)
        b.SetValue(i, values.at(i));
    TPackedRow packed = b.Take();
    m_data = std::exchange(packed.m_data, nullptr);
}

TPackedRow::~TPackedRow()
{
    if (m_data) {
        delete Header(m_data).boxed;
        if (Header(m_data).inArena)
            TRowArena::Release(m_data);
        else
            std::free(m_data);
    }
}

TPackedRow& TPackedRow::operator=(TPackedRow&& other) noexcept
{
    if (this != &other) {
        TPackedRow gone(std::move(*this));
        m_data = std::exchange(other.m_data, nullptr);
    }
    return *this;
}

int TPackedRow::Size() const { return m_data ? int(Header(m_data).fields) : 0; }

QVariant TPackedRow::Value(int field) const
{
    Q_ASSERT(field >= 0 && field < Size());
    const quint64 slot = SlotOf(m_data, field);
    const char* at = m_data + (slot >> 32);
    const qsizetype length = qsizetype(slot & 0xffffffffu);
    switch (TagOf(m_data, field)) {
    case Integer:
        return QVariant(FromBits<qlonglong>(slot));
    case Double:
        return QVariant(FromBits<double>(slot));
    case Text:
        return QVariant(QString(reinterpret_cast<const QChar*>(at), length));
    case Utf8:
        return QVariant(QString::fromUtf8(at, length));
    case NullText:
        return QVariant(QString());
    case Blob:
        return QVariant(QByteArray(at, length));
    case NullBlob:
        return QVariant(QByteArray());
    case Boxed:
        return Header(m_data).boxed->at(qsizetype(slot));
    default:
        return QVariant();
    }
}

QVariantList TPackedRow::Values() const
{
    QVariantList values;
    const int n = Size();
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values.append(Value(i));
    return values;
}

bool TPackedRow::TextEquals(int field, const QString& text) const
{
    const quint8 tag = TagOf(m_data, field);
    if (tag == Text) {
        const quint64 slot = SlotOf(m_data, field);
        return QStringView(reinterpret_cast<const QChar*>(m_data + (slot >> 32)), qsizetype(slot & 0xffffffffu)) == text;
    }
    if (tag == Null || tag == NullText)
        return text.isEmpty();
    return Value(field).toString() == text;
}

QByteArrayView TPackedRow::Bytes(int field, QByteArray& scratch) const
{
    const quint64 slot = SlotOf(m_data, field);
    switch (TagOf(m_data, field)) {
    case Utf8:
    case Blob:
        return QByteArrayView(m_data + (slot >> 32), qsizetype(slot & 0xffffffffu));
    case Text:
    case Boxed:
        scratch = Value(field).toString().toUtf8();
        return scratch;
    default:
        return {};
    }
}

namespace {

// One field's value as the sort compares it, taken out of its row once: the
// comparisons then read a small array instead of each row's tags and slots, and
// most texts are told apart by their first eight bytes alone.
struct TSortKey {
    quint8 rank = 0;
    quint8 tag = Null;
    quint64 bits = 0; // a number's bits; a text's or blob's first eight bytes, big-endian
    const char* bytes = nullptr;
    qsizetype size = 0;
};

quint64 Prefix(const char* bytes, qsizetype size)
{
    quint64 prefix = 0;
    for (qsizetype i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < size ? quint8(bytes[i]) : 0u);
    return prefix;
}

int CompareKeys(const TSortKey& a, const TSortKey& b)
{
    if (a.rank != b.rank)
        return Order(a.rank, b.rank);
    if (a.rank == 0)
        return 0;
    if (a.rank == 1) {
        if (a.tag == Integer && b.tag == Integer)
            return Order(FromBits<qlonglong>(a.bits), FromBits<qlonglong>(b.bits));
        return Order(a.tag == Integer ? double(FromBits<qlonglong>(a.bits)) : FromBits<double>(a.bits),
                     b.tag == Integer ? double(FromBits<qlonglong>(b.bits)) : FromBits<double>(b.bits));
    }
    // Bytes in order, a shorter value first when it begins the other. Prefixes
    // padded with zeros decide only where they differ ("ab" and "ab\0" share one).
    if (a.bits != b.bits)
        return Order(a.bits, b.bits);
    const qsizetype common = std::min(a.size, b.size);
    const int c = common > 8 ? std::memcmp(a.bytes + 8, b.bytes + 8, size_t(common - 8)) : 0;
    return c != 0 ? Order(c, 0) : Order(a.size, b.size);
}

} // namespace

void TPackedRow::Sort(std::vector<TPackedRow>& rows, const QVector<int>& fields)
{
    if (fields.isEmpty() || rows.size() < 2)
        return;
    const qsizetype width = fields.size();
    std::vector<TSortKey> keys(rows.size() * size_t(width));
    // Texts set by code are compared as UTF-8, converted here once.
    std::vector<QByteArray> converted;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (qsizetype f = 0; f < width; ++f) {
            TSortKey& key = keys[r * size_t(width) + size_t(f)];
            const int field = fields.at(f);
            key.tag = TagOf(rows[r].m_data, field);
            key.rank = quint8(ClassRank(key.tag));
            if (key.rank == 1) {
                key.bits = SlotOf(rows[r].m_data, field);
            } else if (key.rank >= 2) {
                QByteArray scratch;
                QByteArrayView view = rows[r].Bytes(field, scratch);
                if (!scratch.isNull()) {
                    converted.push_back(std::move(scratch));
                    view = converted.back();
                }
                key.bytes = view.data();
                key.size = view.size();
                key.bits = Prefix(key.bytes, key.size);
            }
        }
    }
    std::vector<quint32> order(rows.size());
    for (size_t r = 0; r < order.size(); ++r)
        order[r] = quint32(r);
    std::stable_sort(order.begin(), order.end(), [&keys, width](quint32 a, quint32 b) {
        const TSortKey* ka = &keys[size_t(a) * size_t(width)];
        const TSortKey* kb = &keys[size_t(b) * size_t(width)];
        for (qsizetype f = 0; f < width; ++f)
            if (const int c = CompareKeys(ka[f], kb[f]))
                return c < 0;
        return false;
    });
    std::vector<TPackedRow> sorted;
    sorted.reserve(rows.size());
    for (const quint32 r : order)
        sorted.push_back(std::move(rows[r]));
    rows = std::move(sorted);
}

void TPackedRow::SetValue(int field, const QVariant& value)
{
    Q_ASSERT(field >= 0 && field < Size());
    quint8 tag = Null;
    quint64 bits = 0;
    if (InlineValue(value, tag, bits)) {
        // A text or boxed value it replaces stays behind unused until the row is packed anew.
        m_data[kTags + field] = char(tag);
        WriteSlot(m_data, Size(), field, bits);
        return;
    }
    QVariantList values = Values();
    values[field] = value;
    *this = TPackedRow(values);
}

TPackedRowBuilder::TPackedRowBuilder() = default;

TPackedRowBuilder::~TPackedRowBuilder() = default;

void TPackedRowBuilder::Start(int fields)
{
    m_fields = fields;
    m_boxed.clear();
    m_buffer.assign(size_t(FixedSize(fields)), 0); // every tag Null
}

void TPackedRowBuilder::SetNumber(int field, quint8 tag, quint64 bits)
{
    m_buffer[size_t(kTags + field)] = char(tag);
    WriteSlot(m_buffer.data(), m_fields, field, bits);
}

char* TPackedRowBuilder::Tail(int field, quint8 tag, qsizetype bytes, qsizetype count)
{
    // Every text starts at an even offset.
    const qsizetype at = qsizetype(m_buffer.size());
    m_buffer.resize(size_t(at + ((bytes + 1) & ~qsizetype(1))));
    m_buffer[size_t(kTags + field)] = char(tag);
    WriteSlot(m_buffer.data(), m_fields, field, (quint64(at) << 32) | quint64(count));
    return m_buffer.data() + at;
}

void TPackedRowBuilder::SetBytes(int field, quint8 tag, const void* data, qsizetype bytes)
{
    const qsizetype count = tag == Text ? bytes / 2 : bytes;
    if (bytes > 0)
        std::memcpy(Tail(field, tag, bytes, count), data, size_t(bytes));
    else
        Tail(field, tag, 0, 0);
}

void TPackedRowBuilder::SetValue(int field, const QVariant& value)
{
    quint8 tag = Null;
    quint64 bits = 0;
    if (InlineValue(value, tag, bits)) {
        SetNumber(field, tag, bits);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString& s = *static_cast<const QString*>(value.constData());
        if (s.isNull())
            SetNumber(field, NullText, 0);
        else
            SetBytes(field, Text, s.constData(), s.size() * 2);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray& b = *static_cast<const QByteArray*>(value.constData());
        if (b.isNull())
            SetNumber(field, NullBlob, 0);
        else
            SetBytes(field, Blob, b.constData(), b.size());
        return;
    }
    default:
        SetNumber(field, Boxed, quint64(m_boxed.size()));
        m_boxed.append(value);
    }
}

void TPackedRowBuilder::SetColumn(int field, const Statement& st, int column)
{
    switch (st.Storage(column)) {
    case Statement::TStorage::Integer:
        SetNumber(field, Integer, ToBits(qlonglong(st.Int64(column))));
        return;
    case Statement::TStorage::Float:
        SetNumber(field, Double, ToBits(st.Double(column)));
        return;
    case Statement::TStorage::Text: {
        const QByteArrayView text = st.Utf8(column);
        SetBytes(field, Utf8, text.data(), text.size());
        return;
    }
    case Statement::TStorage::Blob: {
        const QByteArrayView blob = st.Blob(column);
        if (blob.isNull())
            SetNumber(field, NullBlob, 0);
        else
            SetBytes(field, Blob, blob.data(), blob.size());
        return;
    }
    case Statement::TStorage::Null:
        SetNumber(field, Null, 0);
        return;
    }
}

TPackedRow TPackedRowBuilder::Take()
{
    const size_t bytes = m_buffer.size();
    // The first rows come from malloc: a short table then holds no block.
    char* data = m_taken >= kRowsBeforeArena ? static_cast<char*>(m_arena.Allocate(bytes)) : nullptr;
    const bool inArena = data != nullptr;
    if (!data)
        data = static_cast<char*>(std::malloc(bytes));
    if (!data)
        throw std::bad_alloc();
    m_taken += bytes;
    std::memcpy(data, m_buffer.data(), bytes);
    THeader header{quint32(m_fields), quint32(inArena), nullptr};
    if (!m_boxed.isEmpty())
        header.boxed = new QVariantList(std::exchange(m_boxed, {}));
    std::memcpy(data, &header, sizeof header);
    return TPackedRow(data);
}
