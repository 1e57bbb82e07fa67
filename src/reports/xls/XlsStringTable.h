#pragma once
// The shared string table: every distinct text once, in first-use order, written as
// an SST record continued in CONTINUE records, with its EXTSST bucket index.

#include "XlsBuffer.h"

#include <QHash>
#include <QStringList>

class TXlsStringTable {
public:
    // Index of a text, adding it on first use; counts every reference.
    uint32_t Add(const QString& text);
    int UniqueCount() const { return int(m_strings.size()); }

    // Writes SST (+CONTINUE) and EXTSST to out; streamOffset is the stream position
    // of out's start, so the bucket entries get absolute offsets.
    void Write(TXlsBuffer& out, int streamOffset) const;

private:
    QHash<QString, uint32_t> m_index;
    QStringList m_strings;
    uint32_t m_total = 0;
};
