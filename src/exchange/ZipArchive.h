#pragma once
// Zip archives of submission packages: entries written with deflate and the UTF-8
// name flag, read back with limits that stop broken or hostile archives (entries
// that claim more than they hold, or expand far beyond any real document).

#include "app/KelvaraError.h"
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
    // Index of an entry, looked up without regard to letter case; -1 when absent.
    qint64 Locate(const QString& entryName) const;
    qint64 EntrySize(qint64 index) const;
    // Writes an entry to a file; refuses entries that expand beyond their stated
    // size or beyond a sane ratio. Throws EZipError; no partial file is left.
    void Extract(qint64 index, const QString& targetFile) const;

    static constexpr qint64 kMaxRatio = 200;

private:
    zip* m_zip = nullptr;
};
