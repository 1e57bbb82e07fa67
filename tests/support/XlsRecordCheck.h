#pragma once
// Our own structural check of a written .xls file, for what the independent readers
// tolerate: the compound-file chains, record lengths, BOF/EOF balance, sheet
// offsets, shared-string counts and bucket index, and XF references.

#include <QStringList>

struct TXlsRecordStats {
    int sstRecords = 0; // SST + its CONTINUE records
    int fatSectors = 0;
    int difatSectors = 0;
    int mergedRecords = 0;
    int maxRecordLength = 0;
};

// Returns the problems found (empty when the file is sound).
QStringList CheckXlsStructure(const QString& path, TXlsRecordStats* stats = nullptr);
