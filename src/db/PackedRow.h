#pragma once
// One stored row of an in-memory table in a single allocation: a type tag and an
// eight-byte slot per field, numbers inside their slot, texts and blobs after the
// slots (a text read from SQLite as its UTF-8 bytes, made a QString when read; a
// text set by code as the UTF-16 it has). A table of 50,000 projects takes about
// a third of the memory a list of QVariants per row takes, and reading a number
// allocates nothing. A value of any other type (set by code, never read from
// SQLite) is kept as the QVariant it was given.
//
// A row reads back exactly what it was packed from: the same QVariant types, the
// same texts (an empty text and a null QString stay apart).

#include "RowArena.h"

#include <QVariant>
#include <QVariantList>
#include <vector>

class Statement;

class TPackedRow {
public:
    TPackedRow() = default;
    explicit TPackedRow(const QVariantList& values);
    ~TPackedRow();
    TPackedRow(TPackedRow&& other) noexcept : m_data(std::exchange(other.m_data, nullptr)) {}
    TPackedRow& operator=(TPackedRow&& other) noexcept;
    TPackedRow(const TPackedRow&) = delete;
    TPackedRow& operator=(const TPackedRow&) = delete;

    int Size() const;
    QVariant Value(int field) const;
    QVariantList Values() const;
    // Value(field).toString() == text, without making the QVariant for a text.
    bool TextEquals(int field, const QString& text) const;
    // Puts the rows in order by the fields, each ordered as SQLite orders values
    // by default (nulls, then numbers, then texts byte by byte in UTF-8, then
    // blobs); rows alike keep their order.
    static void Sort(std::vector<TPackedRow>& rows, const QVector<int>& fields);
    // Replaces one value: a number or null in place, a text, blob or other value
    // by packing the row anew.
    void SetValue(int field, const QVariant& value);

private:
    friend class TPackedRowBuilder;
    explicit TPackedRow(char* data) : m_data(data) {}
    // A text's UTF-8 bytes or a blob's bytes (a text set by code converted into
    // scratch); empty for the rest.
    QByteArrayView Bytes(int field, QByteArray& scratch) const;
    char* m_data = nullptr;
};

// Packs rows one after another through one reusable scratch buffer.
class TPackedRowBuilder {
public:
    TPackedRowBuilder();
    ~TPackedRowBuilder();
    TPackedRowBuilder(const TPackedRowBuilder&) = delete;
    TPackedRowBuilder& operator=(const TPackedRowBuilder&) = delete;

    // A row of this many fields, all null.
    void Start(int fields);
    void SetValue(int field, const QVariant& value);
    // Column `column` of the statement's current row, as Statement::Value reads it.
    void SetColumn(int field, const Statement& st, int column);
    TPackedRow Take();

private:
    void SetNumber(int field, quint8 tag, quint64 bits);
    void SetBytes(int field, quint8 tag, const void* data, qsizetype bytes);
    char* Tail(int field, quint8 tag, qsizetype bytes, qsizetype count);

    // Bytes of rows taken from malloc before the arena is used.
    static constexpr size_t kRowsBeforeArena = size_t(1) << 20;

    std::vector<char> m_buffer;
    QVariantList m_boxed;
    int m_fields = 0;
    size_t m_taken = 0;
    TRowArena m_arena;
};
