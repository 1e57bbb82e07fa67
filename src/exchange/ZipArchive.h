#pragma once
// Zip archives of submission packages: entries written with deflate and the UTF-8
// name flag, read back with limits that stop broken or hostile archives: an entry
// never inflates beyond its declared size, and the caller caps what a declared
// size may be (a document is at most 200 MiB). Highly compressible documents
// (a mostly white scan) are fine: there is no ratio rule.

#include "app/KelvaraError.h"
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

struct zip;
struct zip_stat;

class EZipError : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

// Writes an archive in one pass: the files queued with AddFile are compressed on
// every core and written in the order they were added, each entry with
// the UTF-8 name flag, zip64 records where sizes, offsets or counts need them.
// Files that are compressed already (JPEG, PNG, zip-based office files) and files
// that deflate would not make smaller are stored. Deflate is the fastest level
// (a quarter of the cost of level 6 for a package a few per cent larger) where a
// slice of the file shows that repeats pay, and literal coding elsewhere.
// Where an archive's bytes go when they do not go straight into a file: taken in
// order, never revisited.
class TZipSink {
public:
    virtual ~TZipSink() = default;
    virtual void Write(const char* data, qint64 size) = 0;
};

class TZipWriter {
public:
    // Creates (or truncates) the archive; throws EZipError.
    explicit TZipWriter(const QString& fileName);
    // Writes the archive into the sink instead (the name is for messages). Large
    // entries, whose sizes are known only after they are written, carry them in a
    // data descriptor after their data, as a sink cannot go back.
    TZipWriter(const QString& fileName, TZipSink& sink);
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;
    // Queues a file; a name added again replaces the earlier file.
    void AddFile(const QString& entryName, const QString& sourceFile);
    // Writes the files queued so far; more may be added after. Throws EZipError
    // (the file is then incomplete and the caller removes it). progress(n, m) is
    // called on this thread after entry n of the m queued.
    void WriteQueued(const std::function<void(int done, int total)>& progress = {});
    // Writes what is still queued and the directory, and closes the file.
    void Close(const std::function<void(int done, int total)>& progress = {});
    // SHA-256 of a written entry's content (by the order of AddFile), computed
    // while it was compressed.
    QByteArray Sha256(qsizetype entry) const;
    qint64 WrittenSize(qsizetype entry) const;
    // The name of an entry (by the order of AddFile), and how many were added.
    QString EntryName(qsizetype entry) const;
    qsizetype EntryCount() const;

    static constexpr int kLevel = 1;

private:
    struct Entry;
    struct Job;
    void WriteAll(QVector<Job>& jobs, qsizetype first, const std::function<void(int, int)>& progress);
    void WriteBuffered(Entry& e, const Job& job);
    void WriteStreamed(Entry& e);
    void WriteCentralDirectory();
    void Put(const QByteArray& bytes);
    void Patch(const QByteArray& bytes);

    QFile m_out;
    TZipSink* m_sink = nullptr;
    quint64 m_offset = 0; // bytes written so far
    QString m_fileName;
    QVector<Entry> m_entries;
    QHash<QByteArray, qsizetype> m_index;
    qsizetype m_written = 0;
    bool m_closed = false;
};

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
    // Whether entries are read by position, each worker on its own, rather than
    // through the one shared handle.
    bool ReadsByPosition() const { return !m_localOffsets.empty(); }
    // Index of an entry: the exact name, else the one entry whose name differs
    // only in letter case; -1 when absent or when several differ only in case.
    qint64 Locate(const QString& entryName) const;
    qint64 EntrySize(qint64 index) const;
    qint64 EntryCount() const;
    // The first bytes of an entry (fewer when it is shorter); throws EZipError.
    QByteArray ReadHead(qint64 index, int bytes) const;
    // Writes an entry to a file; refuses an entry that declares more than maxSize
    // or inflates beyond what it declares. Throws EZipError; no partial file is left.
    // The file is written plainly: a caller that needs it durable syncs once for all.
    // With sha256, the SHA-256 of the content is computed on the way.
    void Extract(qint64 index, const QString& targetFile, qint64 maxSize, QByteArray* sha256 = nullptr) const;

    struct TExtractJob {
        qint64 index;
        QString target;
        qint64 maxSize;
        bool hash = false; // compute sha256 on the way
        QByteArray sha256; // filled when hash is set
    };
    // Extracts the jobs on every core, each worker with its own handle on the
    // archive. afterEach(n) runs on the calling thread after each finished job and
    // may throw to stop the rest. The first error is thrown once the workers have
    // stopped; the files already written stay for the caller to remove.
    void ExtractAll(QVector<TExtractJob>& jobs, const std::function<void(qsizetype job)>& afterEach) const;
    // The same for count jobs that are made only when a worker takes them, job n
    // by jobAt(n) (called under the workers' lock); afterEach(n, job) gets the
    // finished job with its sha256. Nothing per job is held beyond the few in hand.
    void ExtractAll(qsizetype count, const std::function<TExtractJob(qsizetype)>& jobAt,
                    const std::function<void(qsizetype job, const TExtractJob&)>& afterEach) const;

private:
    void OpenHandle(const QString& fileName, bool checkConsistency);
    // A small deflated entry in one call; false when the entry is not one.
    bool ExtractWhole(const zip_stat& st, qint64 index, const QString& targetFile, QByteArray* sha256) const;
    // The compressed bytes of an entry by one positioned read: packed gets them
    // from `start` on. False when the archive is not read by position.
    bool ReadPackedDirect(const zip_stat& st, qint64 index, QByteArray& packed, qint64& start) const;

    zip* m_zip = nullptr;
    // Every call into the handle while ExtractAll's workers share it.
    mutable std::recursive_mutex m_access;
    QString m_fileName;
    QString NameAt(qint64 index) const;
    // (hash of the name, entry) and (hash of the name in lower case, entry), sorted.
    std::vector<std::pair<quint64, quint64>> m_byName, m_byLowerName;
    // The archive opened once more for positioned reads, and where each entry's
    // local header is; empty when the directory could not be read that way.
    QFile m_direct;
    std::vector<quint64> m_localOffsets;
};

// Workers for a job list: at least one, at most the cores, never more than the jobs.
int WorkerCount(qsizetype jobs);
