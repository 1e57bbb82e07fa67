#pragma once
// Zip archives of submission packages: entries written with deflate and the UTF-8
// name flag, read back with limits that stop broken or hostile archives: an entry
// never inflates beyond its declared size, and the caller caps what a declared
// size may be (a document is at most 200 MiB). Highly compressible documents
// (a mostly white scan) are fine: there is no ratio rule.

#include "app/KelvaraError.h"
#include <QHash>
#include <QString>
#include <QStringList>

struct zip;

class EZipError : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

class TZipWriter {
public:
    // Creates (or truncates) the archive; throws EZipError.
    explicit TZipWriter(const QString& fileName);
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;
    void AddFile(const QString& entryName, const QString& sourceFile);
    // Writes the archive out; every entry is then flagged as having a UTF-8 name.
    void Close();

private:
    zip* m_zip = nullptr;
    QString m_fileName;
};

// Sets bit 11 (UTF-8 names) of the general purpose flags of every entry, in the
// local headers and the central directory.
void MarkZipNamesUtf8(const QString& fileName);

class TZipReader {
public:
    TZipReader() = default;
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    void Open(const QString& fileName); // throws EZipError
    void Close();
    bool IsOpen() const { return m_zip != nullptr; }
    QStringList EntryNames() const;
    // Index of an entry: the exact name, else the one entry whose name differs
    // only in letter case; -1 when absent or when several differ only in case.
    qint64 Locate(const QString& entryName) const;
    qint64 EntrySize(qint64 index) const;
    // The first bytes of an entry (fewer when it is shorter); throws EZipError.
    QByteArray ReadHead(qint64 index, int bytes) const;
    // Writes an entry to a file; refuses an entry that declares more than maxSize
    // or inflates beyond what it declares. Throws EZipError; no partial file is left.
    void Extract(qint64 index, const QString& targetFile, qint64 maxSize) const;

private:
    zip* m_zip = nullptr;
    QHash<QString, QList<qint64>> m_byLowerName;
};
