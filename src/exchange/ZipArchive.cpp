#include "ZipArchive.h"

#include <QFile>
#include <QSaveFile>
#include <memory>
#include <zip.h>

namespace {
QString ZipError(zip_t* z) { return z ? QString::fromLocal8Bit(zip_strerror(z)) : QStringLiteral("unknown error"); }

quint16 Get16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }
quint32 Get32(const uchar* p) { return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24); }
} // namespace

TZipWriter::TZipWriter(const QString& fileName) : m_fileName(fileName)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!m_zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const QString msg = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw EZipError(QStringLiteral("无法创建文件 %1：%2").arg(fileName, msg));
    }
}

TZipWriter::~TZipWriter()
{
    if (m_zip)
        zip_discard(m_zip);
}

void TZipWriter::AddFile(const QString& entryName, const QString& sourceFile)
{
    zip_source_t* src = zip_source_file(m_zip, QFile::encodeName(sourceFile).constData(), 0, -1);
    if (!src)
        throw EZipError(QStringLiteral("无法读取文件 %1：%2").arg(sourceFile, ZipError(m_zip)));
    const QByteArray name = entryName.toUtf8();
    const zip_int64_t index = zip_file_add(m_zip, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(src);
        throw EZipError(QStringLiteral("无法写入压缩包条目 %1：%2").arg(entryName, ZipError(m_zip)));
    }
    zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
}

void TZipWriter::Close()
{
    if (zip_close(m_zip) != 0) {
        const QString msg = ZipError(m_zip);
        zip_discard(m_zip);
        m_zip = nullptr;
        throw EZipError(QStringLiteral("无法写入文件 %1：%2").arg(m_fileName, msg));
    }
    m_zip = nullptr;
    MarkZipNamesUtf8(m_fileName);
}

void MarkZipNamesUtf8(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadWrite))
        throw EZipError(QStringLiteral("无法打开文件 %1").arg(fileName));
    const qint64 size = f.size();
    // The end-of-central-directory record sits in the last 64 KiB + 22 bytes.
    const qint64 tail = std::min<qint64>(size, 65557);
    f.seek(size - tail);
    const QByteArray end = f.read(tail);
    const qsizetype eocd = end.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0 || end.size() - eocd < 22)
        throw EZipError(QStringLiteral("压缩包结构异常：%1").arg(fileName));
    const auto* e = reinterpret_cast<const uchar*>(end.constData() + eocd);
    quint64 entries = Get16(e + 10);
    quint64 cdSize = Get32(e + 12);
    quint64 cdOffset = Get32(e + 16);
    if (cdOffset == 0xFFFFFFFFu || entries == 0xFFFF) {
        // Zip64: the locator before the record points at the zip64 record.
        const qsizetype loc = eocd - 20;
        if (loc < 0 || end.mid(loc, 4) != QByteArray("PK\x06\x07", 4))
            throw EZipError(QStringLiteral("压缩包结构异常：%1").arg(fileName));
        const auto* l = reinterpret_cast<const uchar*>(end.constData() + loc);
        const quint64 z64 = quint64(Get32(l + 8)) | (quint64(Get32(l + 12)) << 32);
        f.seek(qint64(z64));
        const QByteArray rec = f.read(56);
        const auto* r = reinterpret_cast<const uchar*>(rec.constData());
        entries = quint64(Get32(r + 32)) | (quint64(Get32(r + 36)) << 32);
        cdSize = quint64(Get32(r + 40)) | (quint64(Get32(r + 44)) << 32);
        cdOffset = quint64(Get32(r + 48)) | (quint64(Get32(r + 52)) << 32);
    }
    f.seek(qint64(cdOffset));
    QByteArray cd = f.read(qint64(cdSize));
    QList<quint64> localOffsets;
    qsizetype pos = 0;
    for (quint64 i = 0; i < entries; ++i) {
        if (pos + 46 > cd.size() || cd.mid(pos, 4) != QByteArray("PK\x01\x02", 4))
            throw EZipError(QStringLiteral("压缩包结构异常：%1").arg(fileName));
        auto* h = reinterpret_cast<uchar*>(cd.data() + pos);
        h[9] |= 0x08; // bit 11 is bit 3 of the high byte
        quint64 local = Get32(h + 42);
        const quint16 nameLen = Get16(h + 28), extraLen = Get16(h + 30), commentLen = Get16(h + 32);
        if (local == 0xFFFFFFFFu) {
            // The zip64 extra field holds the offset after any sizes that overflowed.
            const uchar* x = h + 46 + nameLen;
            const uchar* xe = x + extraLen;
            while (x + 4 <= xe) {
                const quint16 id = Get16(x), len = Get16(x + 2);
                if (id == 0x0001) {
                    int off = 0;
                    if (Get32(h + 24) == 0xFFFFFFFFu)
                        off += 8;
                    if (Get32(h + 20) == 0xFFFFFFFFu)
                        off += 8;
                    local = quint64(Get32(x + 4 + off)) | (quint64(Get32(x + 8 + off)) << 32);
                }
                x += 4 + len;
            }
        }
        localOffsets << local;
        pos += 46 + nameLen + extraLen + commentLen;
    }
    f.seek(qint64(cdOffset));
    f.write(cd);
    for (quint64 off : localOffsets) {
        f.seek(qint64(off) + 7);
        char high = 0;
        f.read(&high, 1);
        high = char(high | 0x08);
        f.seek(qint64(off) + 7);
        f.write(&high, 1);
    }
    if (!f.flush())
        throw EZipError(QStringLiteral("无法写入文件 %1").arg(fileName));
}

TZipReader::~TZipReader() { Close(); }

void TZipReader::Open(const QString& fileName)
{
    Close();
    int error = 0;
    m_zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_zip)
        throw EZipError(QStringLiteral("文件不是有效的上报数据（无法作为 zip 压缩包打开）：%1").arg(fileName));
    const QStringList names = EntryNames();
    for (qsizetype i = 0; i < names.size(); ++i)
        m_byLowerName[names.at(i).toLower()].append(i);
}

void TZipReader::Close()
{
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
    m_byLowerName.clear();
}

QStringList TZipReader::EntryNames() const
{
    QStringList names;
    const zip_int64_t n = m_zip ? zip_get_num_entries(m_zip, 0) : 0;
    for (zip_int64_t i = 0; i < n; ++i)
        names << QString::fromUtf8(zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
    return names;
}

qint64 TZipReader::Locate(const QString& entryName) const
{
    if (!m_zip)
        return -1;
    const qint64 exact = zip_name_locate(m_zip, entryName.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (exact >= 0)
        return exact;
    const QList<qint64> alike = m_byLowerName.value(entryName.toLower());
    return alike.size() == 1 ? alike.first() : -1;
}

namespace {
// An open entry of an archive, closed on every way out.
struct TZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using TZipFile = std::unique_ptr<zip_file_t, TZipFileCloser>;
} // namespace

QByteArray TZipReader::ReadHead(qint64 index, int bytes) const
{
    const TZipFile zf(m_zip ? zip_fopen_index(m_zip, zip_uint64_t(index), 0) : nullptr);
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

void TZipReader::Extract(qint64 index, const QString& targetFile, qint64 maxSize) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (!m_zip || zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
        throw EZipError(QStringLiteral("压缩包条目不存在"));
    const QString name = QString::fromUtf8(st.name);
    const qint64 size = qint64(st.size);
    if (size < 0 || size > maxSize)
        throw EZipError(
            QStringLiteral("压缩包条目 %1 声明的大小（%2 MB）超过允许的上限（%3 MB），已拒绝解压").arg(name).arg(size >> 20).arg(maxSize >> 20));
    const TZipFile zf(zip_fopen_index(m_zip, zip_uint64_t(index), 0));
    if (!zf)
        throw EZipError(QStringLiteral("无法读取压缩包条目 %1：%2").arg(name, ZipError(m_zip)));
    QSaveFile out(targetFile); // a target not committed is removed with it
    if (!out.open(QIODevice::WriteOnly))
        throw EZipError(QStringLiteral("无法写入文件 %1：%2").arg(targetFile, out.errorString()));
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(zf.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0)
            throw EZipError(
                QStringLiteral("压缩包条目 %1 已损坏：%2").arg(name, QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(zf.get())))));
        if (n == 0)
            break;
        total += n;
        if (total > size)
            throw EZipError(QStringLiteral("压缩包条目 %1 的实际大小超过声明大小，已拒绝解压").arg(name));
        if (out.write(buffer.constData(), n) != n)
            throw EZipError(QStringLiteral("写入文件失败（磁盘已满？）：%1").arg(targetFile));
    }
    if (total != size) {
        out.cancelWriting();
        throw EZipError(QStringLiteral("压缩包条目 %1 不完整").arg(name));
    }
    if (!out.commit())
        throw EZipError(QStringLiteral("写入文件失败：%1（%2）").arg(targetFile, out.errorString()));
}
