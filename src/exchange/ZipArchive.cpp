#include "ZipArchive.h"

#include "LiteralDeflate.h"
#include "ZipDirectory.h"

#include "app/Platform.h"
#include "app/Sha256.h"
#include "app/SystemError.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <mutex>
#include <thread>
#include <zip.h>
#include <zlib.h>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {
QString ZipError(zip_t* z) { return z ? QString::fromLocal8Bit(zip_strerror(z)) : QStringLiteral("unknown error"); }

// Why a write just failed, in the system's words (read before anything else can
// change errno): Qt's text of a failed write is often only "Unknown error".
QString SystemReason(const QFile& f)
{
    const int err = errno;
    return err != 0 ? QString::fromLocal8Bit(std::strerror(err)) : f.errorString();
}

// Hands a file just written to the disk without waiting for it: the documents of
// a receive then reach the disk while the next ones are unpacked, and the one
// sync that makes them durable finds little left to write.
void StartWriteBack(const QFile& f)
{
#ifdef Q_OS_LINUX
    ::sync_file_range(f.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(f);
#endif
}

} // namespace

namespace {
constexpr quint32 kMax32 = 0xFFFFFFFFu;
// Files above this are compressed while they are written, never held whole in memory.
constexpr qint64 kStreamAbove = 8 << 20;
constexpr qint64 kChunk = 1 << 20;
// General purpose flags: sizes in a descriptor after the data; the name is UTF-8.
constexpr quint16 kDataDescriptor = 0x0008, kUtf8Name = 0x0800;

void Put16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void Put32(QByteArray& b, quint32 v)
{
    Put16(b, quint16(v & 0xFFFF));
    Put16(b, quint16(v >> 16));
}
void Put64(QByteArray& b, quint64 v)
{
    Put32(b, quint32(v & kMax32));
    Put32(b, quint32(v >> 32));
}

// Formats whose content is compressed already: deflating them again costs time for nothing.
bool CompressedAlready(const QString& path)
{
    static const QStringList kinds = {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("gif"),
                                      QStringLiteral("zip"),  QStringLiteral("rar"),  QStringLiteral("7z"),   QStringLiteral("gz"),
                                      QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx"), QStringLiteral("odt"),
                                      QStringLiteral("ods"),  QStringLiteral("ofd"),  QStringLiteral("mp4"),  QStringLiteral("mp3")};
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && kinds.contains(path.mid(dot + 1).toLower());
}

void DosTime(const QDateTime& t, quint16& time, quint16& date)
{
    const QDateTime local = t.isValid() && t.date().year() >= 1980 ? t.toLocalTime() : QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    time = quint16((local.time().hour() << 11) | (local.time().minute() << 5) | (local.time().second() / 2));
    date = quint16(((local.date().year() - 1980) << 9) | (local.date().month() << 5) | local.date().day());
}

// Deflate without a zlib header, as zip entries hold it; released on every way out.
struct TDeflater {
    z_stream zs{};
    bool ready = deflateInit2(&zs, TZipWriter::kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    ~TDeflater()
    {
        if (ready)
            deflateEnd(&zs);
    }
};
} // namespace

// What the directory needs of an entry, kept compact: an archive may hold hundreds
// of thousands. The source file's name is dropped once the entry is written.
struct TZipWriter::Entry {
    QByteArray name; // UTF-8
    QString source;  // until written
    std::array<char, 32> sha256{};
    quint16 flags = kUtf8Name, method = 8, time = 0, date = 0;
    quint32 crc = 0;
    quint64 packed = 0, size = 0, offset = 0;
};

// One file's compressed bytes, made by a worker and written by the writer.
struct TZipWriter::Job {
    bool streamed = false; // large: compressed by the writer while writing
    qint64 bytes = 0;      // the source's size, as the worker found it
    quint16 time = 0, date = 0;
    bool ready = false;
    QString error;
    QByteArray data;
    quint16 method = 8;
    quint32 crc = 0;
    quint64 size = 0;
    QByteArray sha256;
};

TZipWriter::TZipWriter(const QString& fileName) : m_out(fileName), m_fileName(fileName)
{
    if (!m_out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EZipError(QStringLiteral("无法创建文件 %1：%2").arg(fileName, ChineseSystemError(m_out.errorString())));
}

TZipWriter::TZipWriter(const QString& fileName, TZipSink& sink) : m_sink(&sink), m_fileName(fileName) {}

TZipWriter::~TZipWriter() = default;

void TZipWriter::AddFile(const QString& entryName, const QString& sourceFile)
{
    Entry e;
    e.name = entryName.toUtf8();
    e.name.squeeze();
    e.source = sourceFile;
    if (e.name.size() > 0xFFFF)
        throw EZipError(QStringLiteral("压缩包条目名称过长：%1").arg(entryName.left(80)));
    // A name added again replaces the earlier file: an archive holds each name once.
    const auto known = m_index.constFind(e.name);
    if (known != m_index.cend()) {
        if (*known < m_written)
            throw EZipError(QStringLiteral("压缩包条目重复：%1").arg(entryName));
        m_entries[*known].source = sourceFile;
        return;
    }
    m_index.insert(e.name, m_entries.size());
    m_entries.append(e);
}

namespace {
// One full deflate compressor per worker thread, kept for the next file.
libdeflate_compressor* Deflater()
{
    thread_local std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> deflater(libdeflate_alloc_compressor(TZipWriter::kLevel),
                                                                                                   libdeflate_free_compressor);
    if (!deflater)
        throw EZipError(QStringLiteral("无法初始化压缩"));
    return deflater.get();
}

// Whether searching for repeats makes a file clearly smaller than coding its
// bytes as literals, judged on a slice from its middle: office files and plain
// text, yes; scans, compressed PDFs and random-looking text, no. Small files take
// the full deflate, which costs little there.
bool RepeatsPay(const unsigned char* in, size_t size)
{
    constexpr size_t kSample = 4096;
    if (size < 4 * kSample)
        return true;
    const unsigned char* slice = in + size / 2 - kSample / 2;
    std::array<unsigned char, kSample> scratch;
    const size_t full = libdeflate_deflate_compress(Deflater(), slice, kSample, scratch.data(), scratch.size());
    return full > 0 && full * 100 < LiteralDeflate::EstimatedSize(slice, kSample) * 85;
}

// Reads and compresses one open file whole (a worker's part).
void Compress(const QString& entry, QFile& in, QByteArray& data, quint16& method, quint32& crc, quint64& size, QByteArray& sha)
{
    const QByteArray raw = in.readAll();
    if (in.error() != QFile::NoError)
        throw EZipError(QStringLiteral("无法读取文件 %1：%2").arg(in.fileName(), ChineseSystemError(in.errorString())));
    size = quint64(raw.size());
    crc = libdeflate_crc32(0, raw.constData(), size_t(raw.size()));
    sha = TSha256::Of(raw);
    if (!CompressedAlready(entry) && !raw.isEmpty()) {
        // Only a result smaller than the file is worth keeping: the room given is
        // one byte less, and a file that does not fit is stored.
        data.resize(raw.size() - 1);
        const auto* bytes = reinterpret_cast<const unsigned char*>(raw.constData());
        auto* out = reinterpret_cast<unsigned char*>(data.data());
        const size_t packed = RepeatsPay(bytes, size_t(raw.size()))
                                  ? libdeflate_deflate_compress(Deflater(), bytes, size_t(raw.size()), out, size_t(data.size()))
                                  : LiteralDeflate::Compress(bytes, size_t(raw.size()), out, size_t(data.size()));
        if (packed > 0) {
            data.resize(qsizetype(packed));
            method = 8;
            return;
        }
    }
    data = raw;
    method = 0;
}
} // namespace

void TZipWriter::WriteQueued(const std::function<void(int, int)>& progress)
{
    if (m_closed)
        throw EZipError(QStringLiteral("压缩包已写完：%1").arg(m_fileName));
    const qsizetype first = m_written;
    // Each source's size and time are looked at by the worker that takes it.
    QVector<Job> jobs(m_entries.size() - first);
    WriteAll(jobs, first, progress);
    m_written = m_entries.size();
}

void TZipWriter::Close(const std::function<void(int, int)>& progress)
{
    if (m_closed)
        return;
    WriteQueued(progress);
    m_closed = true;
    WriteCentralDirectory();
    if (m_sink)
        return;
    if (!m_out.flush())
        throw EZipError(QStringLiteral("写入文件失败（磁盘已满？）：%1（%2）").arg(m_fileName, ChineseSystemError(m_out.errorString())));
    m_out.close();
}

QByteArray TZipWriter::Sha256(qsizetype entry) const
{
    return entry < m_written ? QByteArray(m_entries.at(entry).sha256.data(), qsizetype(m_entries.at(entry).sha256.size())) : QByteArray();
}

QString TZipWriter::EntryName(qsizetype entry) const { return QString::fromUtf8(m_entries.at(entry).name); }

qsizetype TZipWriter::EntryCount() const { return m_entries.size(); }

qint64 TZipWriter::WrittenSize(qsizetype entry) const { return entry < m_written ? qint64(m_entries.at(entry).size) : -1; }

void TZipWriter::WriteAll(QVector<Job>& jobs, qsizetype first, const std::function<void(int, int)>& progress)
{
    const qsizetype total = jobs.size();
    std::mutex lock;
    std::condition_variable changed;
    qsizetype written = 0; // entries the writer has finished
    qsizetype next = 0;    // next job a worker takes
    bool stop = false;
    // The workers run ahead of the writer by up to this many entries and bytes
    // of their sources: far enough that they go on compressing while the writer
    // is busy with a run of entries (sealing them, or waiting for the disk), and
    // no further, so that memory stays small whatever the documents' sizes. The
    // entry the writer waits for is always taken: all before it are written.
    constexpr qsizetype kJobsAhead = 128;
    constexpr qint64 kBytesAhead = 32 << 20;
    qint64 ahead = 0; // bytes of the sources taken and not yet written

    auto work = [&] {
        for (;;) {
            qsizetype i;
            {
                std::unique_lock<std::mutex> g(lock);
                changed.wait(g, [&] { return stop || next >= total || (next < written + kJobsAhead && (ahead < kBytesAhead || next == written)); });
                if (stop || next >= total)
                    return;
                i = next++;
            }
            Job& job = jobs[i];
            const Entry& e = std::as_const(m_entries)[first + i];
            QByteArray data, sha;
            quint16 method = 8;
            quint32 crc = 0;
            quint64 size = 0;
            QString error;
            try {
                QFile in(e.source);
                if (!in.open(QIODevice::ReadOnly))
                    throw EZipError(QStringLiteral("无法读取文件 %1：%2").arg(e.source, ChineseSystemError(in.errorString())));
                DosTime(in.fileTime(QFileDevice::FileModificationTime), job.time, job.date);
                job.bytes = in.size();
                // A large file is left to the writer, which compresses it as it writes.
                job.streamed = job.bytes > kStreamAbove;
                if (!job.streamed) {
                    // Read only while the sources in hand stay within bounds, or
                    // when this is the entry the writer waits for.
                    {
                        std::unique_lock<std::mutex> g(lock);
                        changed.wait(g, [&] { return stop || ahead < kBytesAhead || i == written; });
                        if (stop)
                            return;
                        ahead += job.bytes;
                    }
                    Compress(QString::fromUtf8(e.name), in, data, method, crc, size, sha);
                }
            } catch (const EZipError& err) {
                error = err.Message();
            }
            std::lock_guard<std::mutex> g(lock);
            job.data = std::move(data);
            job.method = method;
            job.crc = crc;
            job.size = size;
            job.error = error;
            job.sha256 = sha;
            job.ready = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    // The workers stop and are joined on every way out of this function.
    struct TJoin {
        std::vector<std::thread>& threads;
        std::mutex& lock;
        std::condition_variable& changed;
        bool& stop;
        ~TJoin()
        {
            {
                std::lock_guard<std::mutex> g(lock);
                stop = true;
            }
            changed.notify_all();
            for (std::thread& t : threads)
                t.join();
        }
    } join{workers, lock, changed, stop};
    for (int w = 0; w < WorkerCount(total); ++w)
        workers.emplace_back(work);

    for (qsizetype i = 0; i < total; ++i) {
        Job& job = jobs[i];
        {
            std::unique_lock<std::mutex> g(lock);
            changed.wait(g, [&] { return job.ready; });
        }
        if (!job.error.isEmpty())
            throw EZipError(job.error);
        Entry& e = m_entries[first + i];
        e.time = job.time;
        e.date = job.date;
        if (job.streamed) {
            WriteStreamed(e);
        } else {
            WriteBuffered(e, job);
            job.data = QByteArray();
        }
        m_entries[first + i].source = QString();
        {
            std::lock_guard<std::mutex> g(lock);
            written = i + 1;
            if (!job.streamed)
                ahead -= job.bytes;
        }
        changed.notify_all();
        if (progress)
            progress(int(first + i + 1), int(first + total));
    }
}

namespace {
// Local header; sizes and CRC may be patched later (at offset 14). A zip64 extra
// field is reserved when a size may not fit 32 bits.
QByteArray LocalHeader(const QByteArray& name, quint16 flags, quint16 method, quint16 time, quint16 date, quint32 crc, quint64 packed, quint64 size,
                       bool zip64)
{
    QByteArray h;
    Put32(h, 0x04034b50);
    Put16(h, zip64 ? 45 : 20);
    Put16(h, flags);
    Put16(h, method);
    Put16(h, time);
    Put16(h, date);
    Put32(h, crc);
    Put32(h, zip64 ? kMax32 : quint32(packed));
    Put32(h, zip64 ? kMax32 : quint32(size));
    Put16(h, quint16(name.size()));
    Put16(h, zip64 ? 20 : 0);
    h.append(name);
    if (zip64) {
        Put16(h, 0x0001);
        Put16(h, 16);
        Put64(h, size);
        Put64(h, packed);
    }
    return h;
}
} // namespace

// Rewrites bytes of a header already written, at the file's current position;
// the count of bytes written stays.
void TZipWriter::Patch(const QByteArray& bytes)
{
    if (m_out.write(bytes) != bytes.size())
        throw EZipError(QStringLiteral("写入文件失败（磁盘已满？）：%1（%2）").arg(m_fileName, ChineseSystemError(m_out.errorString())));
}

void TZipWriter::Put(const QByteArray& bytes)
{
    if (m_sink)
        m_sink->Write(bytes.constData(), bytes.size());
    else if (m_out.write(bytes) != bytes.size())
        throw EZipError(QStringLiteral("写入文件失败（磁盘已满？）：%1（%2）").arg(m_fileName, ChineseSystemError(m_out.errorString())));
    m_offset += quint64(bytes.size());
}

void TZipWriter::WriteBuffered(Entry& e, const Job& job)
{
    e.offset = m_offset;
    e.method = job.method;
    e.crc = job.crc;
    e.size = job.size;
    e.packed = quint64(job.data.size());
    std::memcpy(e.sha256.data(), job.sha256.constData(), std::min(e.sha256.size(), size_t(job.sha256.size())));
    Put(LocalHeader(e.name, e.flags, e.method, e.time, e.date, e.crc, e.packed, e.size, false));
    Put(job.data);
}

void TZipWriter::WriteStreamed(Entry& e)
{
    QFile in(e.source);
    if (!in.open(QIODevice::ReadOnly))
        throw EZipError(QStringLiteral("无法读取文件 %1：%2").arg(e.source, ChineseSystemError(in.errorString())));
    const bool zip64 = quint64(in.size()) >= kMax32 - (kMax32 >> 8); // room for deflate growing
    e.offset = m_offset;
    e.method = CompressedAlready(QString::fromUtf8(e.name)) ? 0 : 8;
    if (m_sink)
        e.flags |= kDataDescriptor;
    Put(LocalHeader(e.name, e.flags, e.method, e.time, e.date, 0, 0, 0, zip64));
    TDeflater d;
    if (!d.ready)
        throw EZipError(QStringLiteral("无法初始化压缩"));
    QByteArray chunk(kChunk, Qt::Uninitialized), packed(kChunk, Qt::Uninitialized);
    quint32 crc = 0;
    quint64 size = 0, out = 0;
    TSha256 sha;
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0)
            throw EZipError(QStringLiteral("无法读取文件 %1：%2").arg(e.source, ChineseSystemError(in.errorString())));
        crc = libdeflate_crc32(crc, chunk.constData(), size_t(n));
        sha.Add(QByteArrayView(chunk.constData(), n));
        size += quint64(n);
        if (e.method == 0) {
            Put(chunk.left(n));
            out += quint64(n);
        } else {
            d.zs.next_in = reinterpret_cast<Bytef*>(chunk.data());
            d.zs.avail_in = uInt(n);
            const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
            int rc;
            do {
                d.zs.next_out = reinterpret_cast<Bytef*>(packed.data());
                d.zs.avail_out = uInt(packed.size());
                rc = deflate(&d.zs, flush);
                const qsizetype produced = packed.size() - qsizetype(d.zs.avail_out);
                Put(packed.left(produced));
                out += quint64(produced);
            } while (d.zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        }
        if (n == 0)
            break;
    }
    e.crc = crc;
    e.size = size;
    e.packed = out;
    const QByteArray digest = sha.Result();
    std::memcpy(e.sha256.data(), digest.constData(), std::min(e.sha256.size(), size_t(digest.size())));
    if (!zip64 && (size >= kMax32 || out >= kMax32))
        throw EZipError(QStringLiteral("文件在写入压缩包时变大：%1").arg(e.source));
    if (m_sink) {
        QByteArray descriptor;
        Put32(descriptor, 0x08074b50);
        Put32(descriptor, crc);
        if (zip64) {
            Put64(descriptor, out);
            Put64(descriptor, size);
        } else {
            Put32(descriptor, quint32(out));
            Put32(descriptor, quint32(size));
        }
        Put(descriptor);
        return;
    }
    const qint64 end = m_out.pos();
    QByteArray fix;
    Put32(fix, crc);
    if (!zip64) {
        Put32(fix, quint32(out));
        Put32(fix, quint32(size));
    }
    if (!m_out.seek(qint64(e.offset) + 14))
        throw EZipError(QStringLiteral("写入文件失败：%1").arg(m_fileName));
    Patch(fix);
    if (zip64) {
        QByteArray sizes;
        Put64(sizes, size);
        Put64(sizes, out);
        m_out.seek(qint64(e.offset) + 30 + e.name.size() + 4);
        Patch(sizes);
    }
    if (!m_out.seek(end))
        throw EZipError(QStringLiteral("写入文件失败：%1").arg(m_fileName));
}

void TZipWriter::WriteCentralDirectory()
{
    const quint64 start = m_offset;
    QByteArray cd;
    for (const Entry& e : std::as_const(m_entries)) {
        QByteArray extra;
        if (e.size >= kMax32)
            Put64(extra, e.size);
        if (e.packed >= kMax32)
            Put64(extra, e.packed);
        if (e.offset >= kMax32)
            Put64(extra, e.offset);
        if (!extra.isEmpty()) {
            QByteArray head;
            Put16(head, 0x0001);
            Put16(head, quint16(extra.size()));
            extra.prepend(head);
        }
        const bool zip64 = !extra.isEmpty();
        Put32(cd, 0x02014b50);
        Put16(cd, (3 << 8) | 45); // made on Unix by a 4.5 writer
        Put16(cd, zip64 ? 45 : 20);
        Put16(cd, e.flags);
        Put16(cd, e.method);
        Put16(cd, e.time);
        Put16(cd, e.date);
        Put32(cd, e.crc);
        Put32(cd, e.packed >= kMax32 ? kMax32 : quint32(e.packed));
        Put32(cd, e.size >= kMax32 ? kMax32 : quint32(e.size));
        Put16(cd, quint16(e.name.size()));
        Put16(cd, quint16(extra.size()));
        Put16(cd, 0); // comment
        Put16(cd, 0); // disk
        Put16(cd, 0); // internal attributes
        Put32(cd, quint32(0100644) << 16);
        Put32(cd, e.offset >= kMax32 ? kMax32 : quint32(e.offset));
        cd.append(e.name);
        cd.append(extra);
        if (cd.size() >= kChunk) {
            Put(cd);
            cd.clear();
        }
    }
    Put(cd);
    const quint64 end = m_offset;
    const quint64 count = quint64(m_entries.size()), size = end - start;
    QByteArray tail;
    if (count >= 0xFFFF || start >= kMax32 || size >= kMax32) {
        Put32(tail, 0x06064b50); // zip64 end of central directory record
        Put64(tail, 44);
        Put16(tail, (3 << 8) | 45);
        Put16(tail, 45);
        Put32(tail, 0);
        Put32(tail, 0);
        Put64(tail, count);
        Put64(tail, count);
        Put64(tail, size);
        Put64(tail, start);
        Put32(tail, 0x07064b50); // its locator
        Put32(tail, 0);
        Put64(tail, end);
        Put32(tail, 1);
    }
    Put32(tail, 0x06054b50);
    Put16(tail, 0);
    Put16(tail, 0);
    Put16(tail, quint16(std::min<quint64>(count, 0xFFFF)));
    Put16(tail, quint16(std::min<quint64>(count, 0xFFFF)));
    Put32(tail, quint32(std::min<quint64>(size, kMax32)));
    Put32(tail, quint32(std::min<quint64>(start, kMax32)));
    Put16(tail, 0);
    Put(tail);
}

int WorkerCount(qsizetype jobs)
{
    const int cores = std::max(1, QThread::idealThreadCount());
    return int(std::max<qsizetype>(1, std::min<qsizetype>(jobs, std::min(cores, 8))));
}

TZipReader::~TZipReader() { Close(); }

void TZipReader::Open(const QString& fileName)
{
    OpenHandle(fileName, true);
    // Names are indexed once: looking each document up by scanning would grow with
    // the square of the entries. The index holds a hash of each name (and of its
    // lower case) beside the entry, sorted; a lookup compares the candidates' names
    // with the one asked for, so a shared hash never mixes two names up.
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    m_byName.reserve(size_t(n));
    m_byLowerName.reserve(size_t(n));
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString name = NameAt(i);
        m_byName.push_back({quint64(qHash(name, 0)), quint64(i)});
        m_byLowerName.push_back({quint64(qHash(name.toLower(), 0)), quint64(i)});
    }
    std::sort(m_byName.begin(), m_byName.end());
    std::sort(m_byLowerName.begin(), m_byLowerName.end());
    // The same entries, found again in the directory by their stored names.
    m_direct.setFileName(fileName);
    if (m_direct.open(QIODevice::ReadOnly))
        m_localOffsets = ZipDirectory::LocalOffsets(m_direct, n, [this](qint64 i, const QByteArray& stored) {
            const char* name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
            return name && stored == name;
        });
    if (m_localOffsets.empty())
        m_direct.close();
}

QString TZipReader::NameAt(qint64 index) const { return QString::fromUtf8(zip_get_name(m_zip, zip_uint64_t(index), ZIP_FL_ENC_GUESS)); }

void TZipReader::OpenHandle(const QString& fileName, bool checkConsistency)
{
    Close();
    int error = 0;
    m_zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | (checkConsistency ? ZIP_CHECKCONS : 0), &error);
    if (!m_zip)
        throw EZipError(QStringLiteral("文件不是有效的上报数据（无法作为 zip 压缩包打开）：%1").arg(fileName));
    m_fileName = fileName;
}

void TZipReader::Close()
{
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
    m_byName = {};
    m_byLowerName = {};
    m_direct.close();
    m_localOffsets = {};
}

QStringList TZipReader::EntryNames() const
{
    QStringList names;
    const zip_int64_t n = m_zip ? zip_get_num_entries(m_zip, 0) : 0;
    for (zip_int64_t i = 0; i < n; ++i)
        names << NameAt(i);
    return names;
}

qint64 TZipReader::Locate(const QString& entryName) const
{
    if (!m_zip)
        return -1;
    // Entries with this hash, in the order of the archive.
    const auto withHash = [](const std::vector<std::pair<quint64, quint64>>& index, const QString& name) {
        const quint64 h = qHash(name, 0);
        return std::equal_range(index.begin(), index.end(), std::pair<quint64, quint64>{h, 0},
                                [](const auto& a, const auto& b) { return a.first < b.first; });
    };
    const auto [from, to] = withHash(m_byName, entryName);
    for (auto it = from; it != to; ++it)
        if (NameAt(qint64(it->second)) == entryName)
            return qint64(it->second); // names are unique in an archive that opened
    const QString lower = entryName.toLower();
    const auto [lowFrom, lowTo] = withHash(m_byLowerName, lower);
    qint64 found = -1;
    for (auto it = lowFrom; it != lowTo; ++it) {
        if (NameAt(qint64(it->second)).toLower() != lower)
            continue;
        if (found >= 0)
            return -1; // several differ only in case
        found = qint64(it->second);
    }
    return found;
}

namespace {
// An open entry of an archive, closed on every way out (under the archive's lock,
// as every call into the handle).
struct TZipFileCloser {
    std::recursive_mutex* lock = nullptr;
    void operator()(zip_file_t* f) const
    {
        std::lock_guard<std::recursive_mutex> g(*lock);
        zip_fclose(f);
    }
};
using TZipFile = std::unique_ptr<zip_file_t, TZipFileCloser>;
} // namespace

QByteArray TZipReader::ReadHead(qint64 index, int bytes) const
{
    const TZipFile zf(m_zip ? zip_fopen_index(m_zip, zip_uint64_t(index), 0) : nullptr, TZipFileCloser{&m_access});
    if (!zf)
        throw EZipError(QStringLiteral("无法读取压缩包条目：%1").arg(ZipError(m_zip)));
    QByteArray head(bytes, Qt::Uninitialized);
    qint64 got = 0;
    while (got < bytes) {
        const zip_int64_t n = zip_fread(zf.get(), head.data() + got, zip_uint64_t(bytes - got));
        if (n <= 0)
            break;
        got += n;
    }
    head.truncate(got);
    return head;
}

qint64 TZipReader::EntrySize(qint64 index) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (!m_zip || zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
        return -1;
    return qint64(st.size);
}

bool TZipReader::ReadPackedDirect(const zip_stat_t& st, qint64 index, QByteArray& packed, qint64& start) const
{
    if (index < 0 || size_t(index) >= m_localOffsets.size())
        return false;
    const QString name = QString::fromUtf8(st.name);
    const qint64 offset = qint64(m_localOffsets[size_t(index)]);
    const qint64 size = qint64(st.comp_size);
    // The header, a usual name and extra field, and the data: one read.
    constexpr qint64 kNameAndExtra = 512;
    packed = QByteArray(ZipDirectory::kLocalHeader + kNameAndExtra + size, Qt::Uninitialized);
    const qint64 got = Platform::ReadAt(m_direct, offset, packed.data(), packed.size());
    if (got < 0)
        throw EZipError(QStringLiteral("无法读取压缩包条目 %1：%2").arg(name, QString::fromLocal8Bit(std::strerror(errno))));
    const std::optional<qint64> dataStart = ZipDirectory::DataStart(packed.first(std::min(got, ZipDirectory::kLocalHeader)), st.comp_method);
    if (!dataStart)
        throw EZipError(QStringLiteral("压缩包条目 %1 已损坏（文件头与目录不符）").arg(name));
    start = *dataStart;
    if (start + size <= packed.size()) {
        if (got < start + size)
            throw EZipError(QStringLiteral("压缩包条目 %1 已损坏（压缩数据长度不符）").arg(name));
        return true;
    }
    // A name and extra field longer than the room left for them: the data alone.
    packed = QByteArray(size, Qt::Uninitialized);
    if (Platform::ReadAt(m_direct, offset + start, packed.data(), size) != size)
        throw EZipError(QStringLiteral("压缩包条目 %1 已损坏（压缩数据长度不符）").arg(name));
    start = 0;
    return true;
}

bool TZipReader::ExtractWhole(const zip_stat_t& st, qint64 index, const QString& targetFile, QByteArray* sha256) const
{
    // Small deflated entries (most documents) are inflated in one call, about twice
    // as fast as a stream; the CRC and both sizes are checked here as libzip would.
    constexpr zip_uint64_t kWhole = 16 << 20;
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
    if ((st.valid & needed) != needed || st.comp_method != ZIP_CM_DEFLATE || st.encryption_method != ZIP_EM_NONE || st.size > kWhole ||
        st.comp_size > kWhole + (kWhole >> 4) + 1024)
        return false;
    const QString name = QString::fromUtf8(st.name);
    QByteArray packed;
    qint64 start = 0;
    qint64 got = 0;
    if (ReadPackedDirect(st, index, packed, start)) {
        got = qint64(st.comp_size);
    } else {
        packed = QByteArray(qsizetype(st.comp_size) + 1, Qt::Uninitialized);
        // Only the compressed bytes are read under the lock; inflating, checking
        // and writing run beside the other workers.
        std::lock_guard<std::recursive_mutex> g(m_access);
        const TZipFile raw(zip_fopen_index(m_zip, zip_uint64_t(index), ZIP_FL_COMPRESSED), TZipFileCloser{&m_access});
        if (!raw)
            return false; // the stream reads it, or says why it cannot
        for (;;) {
            const zip_int64_t n = zip_fread(raw.get(), packed.data() + got, zip_uint64_t(packed.size() - got));
            if (n < 0)
                throw EZipError(
                    QStringLiteral("压缩包条目 %1 已损坏：%2").arg(name, QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(raw.get())))));
            if (n == 0 || got + n >= packed.size()) {
                got += n;
                break;
            }
            got += n;
        }
    }
    if (zip_uint64_t(got) != st.comp_size)
        throw EZipError(QStringLiteral("压缩包条目 %1 已损坏（压缩数据长度不符）").arg(name));
    thread_local std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(libdeflate_alloc_decompressor(),
                                                                                                       libdeflate_free_decompressor);
    if (!inflater)
        return false;
    QByteArray content(qsizetype(st.size), Qt::Uninitialized);
    size_t actual = 0;
    const libdeflate_result rc =
        libdeflate_deflate_decompress(inflater.get(), packed.constData() + start, size_t(got), content.data(), size_t(content.size()), &actual);
    if (rc == LIBDEFLATE_INSUFFICIENT_SPACE)
        throw EZipError(QStringLiteral("压缩包条目 %1 的实际大小超过声明大小，已拒绝解压").arg(name));
    if (rc == LIBDEFLATE_SHORT_OUTPUT)
        throw EZipError(QStringLiteral("压缩包条目 %1 不完整").arg(name));
    if (rc != LIBDEFLATE_SUCCESS || actual != size_t(content.size()))
        throw EZipError(QStringLiteral("压缩包条目 %1 已损坏：压缩数据无效").arg(name));
    if (libdeflate_crc32(0, content.constData(), size_t(content.size())) != st.crc)
        throw EZipError(QStringLiteral("压缩包条目 %1 已损坏：CRC 校验失败").arg(name));
    QFile out(targetFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EZipError(QStringLiteral("无法写入文件 %1：%2").arg(targetFile, out.errorString()));
    if (out.write(content) != content.size() || !out.flush()) {
        // The system's reason (disk full, file too large, ...) after the name.
        const QString reason = SystemReason(out);
        out.remove();
        throw EZipError(QStringLiteral("写入文件失败：%1：%2").arg(targetFile, reason));
    }
    StartWriteBack(out);
    out.close();
    if (sha256)
        *sha256 = TSha256::Of(content);
    return true;
}

void TZipReader::Extract(qint64 index, const QString& targetFile, qint64 maxSize, QByteArray* sha256) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    {
        std::lock_guard<std::recursive_mutex> g(m_access);
        if (!m_zip || zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
            throw EZipError(QStringLiteral("压缩包条目不存在"));
    }
    const QString name = QString::fromUtf8(st.name);
    const qint64 size = qint64(st.size);
    if (size < 0 || size > maxSize)
        throw EZipError(
            QStringLiteral("压缩包条目 %1 声明的大小（%2 MB）超过允许的上限（%3 MB），已拒绝解压").arg(name).arg(size >> 20).arg(maxSize >> 20));
    if (ExtractWhole(st, index, targetFile, sha256))
        return;
    std::unique_lock<std::recursive_mutex> opening(m_access);
    const TZipFile zf(zip_fopen_index(m_zip, zip_uint64_t(index), 0), TZipFileCloser{&m_access});
    if (!zf)
        throw EZipError(QStringLiteral("无法读取压缩包条目 %1：%2").arg(name, ZipError(m_zip)));
    opening.unlock();
    QFile out(targetFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EZipError(QStringLiteral("无法写入文件 %1：%2").arg(targetFile, out.errorString()));
    // A target that is not complete is removed on every way out.
    struct TRemoveUnlessDone {
        QFile& file;
        bool done = false;
        ~TRemoveUnlessDone()
        {
            if (!done)
                file.remove();
        }
    } guard{out};
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    TSha256 hash;
    for (;;) {
        std::unique_lock<std::recursive_mutex> reading(m_access);
        const zip_int64_t n = zip_fread(zf.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0)
            throw EZipError(
                QStringLiteral("压缩包条目 %1 已损坏：%2").arg(name, QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(zf.get())))));
        reading.unlock();
        if (n == 0)
            break;
        total += n;
        if (total > size)
            throw EZipError(QStringLiteral("压缩包条目 %1 的实际大小超过声明大小，已拒绝解压").arg(name));
        if (out.write(buffer.constData(), n) != n)
            throw EZipError(QStringLiteral("写入文件失败：%1：%2").arg(targetFile, SystemReason(out)));
        if (sha256)
            hash.Add(QByteArrayView(buffer.constData(), qsizetype(n)));
    }
    if (total != size)
        throw EZipError(QStringLiteral("压缩包条目 %1 不完整").arg(name));
    if (!out.flush())
        throw EZipError(QStringLiteral("写入文件失败：%1（%2）").arg(targetFile, out.errorString()));
    StartWriteBack(out);
    out.close();
    guard.done = true;
    if (sha256)
        *sha256 = hash.Result();
}

qint64 TZipReader::EntryCount() const { return m_zip ? qint64(zip_get_num_entries(m_zip, 0)) : 0; }

void TZipReader::ExtractAll(QVector<TExtractJob>& jobs, const std::function<void(qsizetype)>& afterEach) const
{
    ExtractAll(
        jobs.size(), [&jobs](qsizetype i) { return jobs.at(i); },
        [&](qsizetype i, const TExtractJob& job) {
            jobs[i].sha256 = job.sha256;
            if (afterEach)
                afterEach(i);
        });
}

void TZipReader::ExtractAll(qsizetype count, const std::function<TExtractJob(qsizetype)>& jobAt,
                            const std::function<void(qsizetype, const TExtractJob&)>& afterEach) const
{
    if (!m_zip)
        throw EZipError(QStringLiteral("压缩包未打开"));
    std::mutex lock;
    std::condition_variable changed;
    qsizetype next = 0;
    QList<QPair<qsizetype, TExtractJob>> finished; // done, not yet handed to afterEach
    QString error;
    bool stop = false;
    int running = WorkerCount(count);
    // The workers share this handle, each call into it under its lock: a handle
    // of their own would read the whole directory again (per worker, hundreds of
    // bytes per entry).
    // Finished jobs wait for the calling thread's afterEach; the workers stop
    // taking more while this many wait, so a slow afterEach holds few.
    constexpr qsizetype kBacklog = 64;
    auto work = [&] {
        for (;;) {
            qsizetype i;
            TExtractJob job;
            {
                std::unique_lock<std::mutex> g(lock);
                changed.wait(g, [&] { return stop || finished.size() < kBacklog; });
                if (stop || next >= count)
                    break;
                i = next++;
                try {
                    job = jobAt(i);
                } catch (const EKelvaraError& e) {
                    if (error.isEmpty())
                        error = e.Message();
                    stop = true;
                    break;
                }
            }
            QString failure;
            try {
                Extract(job.index, job.target, job.maxSize, job.hash ? &job.sha256 : nullptr);
            } catch (const EZipError& e) {
                failure = e.Message();
            }
            std::lock_guard<std::mutex> g(lock);
            if (!failure.isEmpty()) {
                if (error.isEmpty())
                    error = failure;
                stop = true;
            } else {
                finished.append({i, std::move(job)});
            }
            changed.notify_all();
        }
        std::lock_guard<std::mutex> g(lock);
        --running;
        changed.notify_all();
    };
    std::vector<std::thread> workers;
    struct TJoin {
        std::vector<std::thread>& threads;
        std::mutex& lock;
        std::condition_variable& changed;
        bool& stop;
        ~TJoin()
        {
            {
                std::lock_guard<std::mutex> g(lock);
                stop = true;
            }
            changed.notify_all();
            for (std::thread& t : threads)
                t.join();
        }
    } join{workers, lock, changed, stop};
    const int started = running;
    for (int w = 0; w < started; ++w)
        workers.emplace_back(work);
    for (;;) {
        QList<QPair<qsizetype, TExtractJob>> done;
        {
            std::unique_lock<std::mutex> g(lock);
            changed.wait(g, [&] { return !finished.isEmpty() || running == 0; });
            done.swap(finished);
            if (done.isEmpty() && running == 0)
                break;
        }
        changed.notify_all(); // room again for the workers
        for (const auto& [i, job] : std::as_const(done))
            if (afterEach)
                afterEach(i, job);
    }
    if (!error.isEmpty())
        throw EZipError(error);
}
