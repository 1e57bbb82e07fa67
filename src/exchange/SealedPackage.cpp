/*
 * Seals a package for one receiving office and opens it again. A 192-byte header names the
 * sender's signing key and the recipient's key, and carries a fresh stream key sealed to the
 * recipient. XChaCha20-Poly1305 secretstream chunks follow, and an Ed25519 signature over the
 * header and the ciphertext ends the file. TSealingWriter builds the file from Write calls and
 * signs it in Finish; until then TOutput deletes the partial output. Open checks the header and
 * unseals the key, then decrypts while TChunkReader reads and hashes on one thread and
 * TChunkWriter writes on another. It keeps the output only once the signature holds.
 */
#include "SealedPackage.h"

#include "app/Progress.h"
#include "app/Sha256.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sodium.h>
#include <thread>

namespace {

// Header layout, all little-endian. The magic is at 0, the version at 8 and the chunk size at 12.
// A 64-bit plaintext length sits at 16; version 1 uses it and the writer leaves it zero. The
// sender key is at 24, the recipient key at 56, the sealed stream key at 88 and the stream header
// at 168.
constexpr char kMagic[8] = {'K', 'E', 'L', 'V', 'S', 'E', 'A', 'L'};
constexpr qsizetype kHeaderSize = 192;
constexpr qsizetype kSignatureSize = crypto_sign_BYTES;
constexpr qsizetype kChunkOverhead = crypto_secretstream_xchacha20poly1305_ABYTES;
// The writer always uses 1 MiB chunks, but Open accepts any stated size from 4 KiB to 16 MiB.
constexpr quint32 kChunk = 1u << 20;
constexpr quint32 kMinChunk = 4u << 10, kMaxChunk = 16u << 20;
constexpr int kSenderAt = 24, kRecipientAt = 56, kSealedKeyAt = 88, kStreamHeaderAt = 168;
// The 32-byte stream key plus the 48 bytes that crypto_box_seal adds makes 80 bytes, which is why
// the stream header starts at 88 + 80 = 168.
constexpr int kSealedKeySize = crypto_secretstream_xchacha20poly1305_KEYBYTES + crypto_box_SEALBYTES;

// These checks keep the offsets in step with libsodium's sizes: the 24-byte stream header ends the
// header exactly at 192.
static_assert(kSealedKeyAt + kSealedKeySize == kStreamHeaderAt);
static_assert(kStreamHeaderAt + crypto_secretstream_xchacha20poly1305_HEADERBYTES == kHeaderSize);

unsigned char* U(QByteArray& b, qsizetype at = 0) { return reinterpret_cast<unsigned char*>(b.data()) + at; }
const unsigned char* U(const QByteArray& b, qsizetype at = 0) { return reinterpret_cast<const unsigned char*>(b.constData()) + at; }

// An empty plaintext still takes one chunk, the empty final-tagged one that Finish pushes. So a
// file always holds at least 17 bytes of ciphertext.
qint64 Chunks(qint64 plain, quint32 chunk) { return plain == 0 ? 1 : (plain + chunk - 1) / chunk; }

// The size a file with this header has.
qint64 SealedSize(qint64 plain, quint32 chunk) { return kHeaderSize + plain + Chunks(plain, chunk) * kChunkOverhead + kSignatureSize; }

// The plaintext length a version 2 file of this size holds; -1 when no length
// gives that size.
qint64 PlainOf(qint64 fileSize, quint32 chunk)
{
    // Each chunk takes at most chunk + 17 bytes, so the chunk count is the cipher size divided by
    // that, rounded up. At 1 MiB chunks, a cipher of 1048611 bytes gives 2 chunks and plain
    // 1048577, which seals back to the same size. A cipher of 1048598 gives 2 chunks and plain
    // 1048564, but that plaintext needs only one chunk, so the result is -1.
    const qint64 cipher = fileSize - kHeaderSize - kSignatureSize;
    if (cipher < kChunkOverhead)
        return -1;
    const qint64 chunks = (cipher + chunk + kChunkOverhead - 1) / (chunk + kChunkOverhead);
    const qint64 plain = cipher - chunks * kChunkOverhead;
    return SealedSize(plain, chunk) == fileSize ? plain : -1;
}

// What the signature covers, taken while the ciphertext goes by, and the whole
// file's SHA-256 beside it.
class TSignedHash {
public:
    // Writer and reader both feed it the header here and then every ciphertext byte in file order.
    // The SHA-256 always covers the whole file; only version 1 also keeps a BLAKE2b-512 of the
    // ciphertext alone.
    TSignedHash(quint32 version, const QByteArray& header) : m_version(version), m_header(header)
    {
        m_file.Add(header);
        if (m_version == 1)
            crypto_generichash_init(&m_cipher, nullptr, 0, crypto_generichash_BYTES_MAX);
    }
    void Add(const unsigned char* data, size_t size)
    {
        m_file.Add(QByteArrayView(data, qsizetype(size)));
        if (m_version == 1)
            crypto_generichash_update(&m_cipher, data, size);
    }
    // The signed message, once all the ciphertext was added.
    QByteArray Message()
    {
        // Other versions sign the SHA-256 of header and ciphertext as Peek gives it, which is
        // taken before FileSha256 adds the signature to the same hash.
        if (m_version != 1)
            return m_file.Peek();
        // Version 1 signs the 192-byte header followed by the 64-byte digest, a 256-byte message.
        QByteArray digest(crypto_generichash_BYTES_MAX, '\0');
        crypto_generichash_final(&m_cipher, U(digest), size_t(digest.size()));
        return m_header + digest;
    }
    // The whole file's SHA-256, the signature added last.
    QByteArray FileSha256(const QByteArray& signature)
    {
        m_file.Add(signature);
        return m_file.Result();
    }

private:
    const quint32 m_version;
    const QByteArray m_header;
    TSha256 m_file;
    crypto_generichash_state m_cipher;
};

// Whether the signature over the message is the header's sender's.
bool Verified(const QByteArray& signature, const QByteArray& message, const QByteArray& header)
{
    // The key checked against is the sender key at offset 24 of the header itself, the same key
    // Open returns. A signature of any other length fails before libsodium is called.
    return signature.size() == kSignatureSize &&
           crypto_sign_verify_detached(U(signature), U(message), size_t(message.size()), U(header, kSenderAt)) == 0;
}

void ReportMiB(const QString& what, qint64 done, qint64 total)
{
    // Done is rounded down to whole MiB and the total up, so 1.5 MiB done of 3.2 MiB reports 1 of
    // 4.
    TProgress::Report(what, done >> 20, (total + (1 << 20) - 1) >> 20, QStringLiteral("MB"));
}

// Removes the output unless the work went through.
struct TOutput {
    QFile file;
    bool keep = false;
    explicit TOutput(const QString& name) : file(name) {}
    // Every early throw in TSealingWriter or Open leaves keep false, so the half-written or
    // unverified output is closed and deleted.
    ~TOutput()
    {
        if (!keep) {
            file.close();
            file.remove();
        }
    }
};

} // namespace

namespace SealedPackage {

QString NotForThisOfficeText() { return QStringLiteral("此上报数据不是发给本单位的，无法解密"); }
QString ChangedText() { return QStringLiteral("上报数据已被改动或已损坏，已拒绝导入"); }
QString UnknownVersionText(quint32 version)
{
    return QStringLiteral("此上报数据的加密格式（版本 %1）本程序不能识别，请升级程序后再接收").arg(version);
}

bool IsSealed(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(sizeof kMagic) == QByteArray(kMagic, sizeof kMagic);
}

// Reads the plaintext length without decrypting. Version 1 states it at offset 16; other versions
// derive it from the file size and the chunk size at offset 12. Returns -1 for an unreadable file
// or a head under 24 bytes.
qint64 PlainSize(const QString& sealedFile)
{
    QFile f(sealedFile);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = f.read(kHeaderSize);
    if (head.size() < 24 || !head.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return -1;
    if (qFromLittleEndian<quint32>(head.constData() + 8) == 1)
        return qint64(qFromLittleEndian<quint64>(head.constData() + 16));
    return PlainOf(f.size(), qFromLittleEndian<quint32>(head.constData() + 12));
}

// The sealed buffer is sized for the largest ciphertext chunk, 1 MiB + 17 bytes, so Push never
// grows it.
struct TSealingWriter::State {
    QString name;
    TOutput out;
    QByteArray header = QByteArray(kHeaderSize, '\0');
    QByteArray secretKey;
    crypto_secretstream_xchacha20poly1305_state stream;
    std::unique_ptr<TSignedHash> hash;
    QByteArray chunk, sealed = QByteArray(kChunk + kChunkOverhead, '\0');
    bool finished = false;
    explicit State(const QString& file) : name(file), out(file) { chunk.reserve(kChunk); }
};

TSealingWriter::TSealingWriter(const QString& outFile, const QByteArray& recipientPublicKey, const TSigningKey& signer)
    : m(std::make_unique<State>(outFile))
{
    PackageKeys::SodiumReady();
    if (!m->out.file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EPackageKeyError(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(outFile), m->out.file.errorString()));
    // Each file gets a fresh random stream key. Only the sealed copy in the header survives; the
    // plain copy is wiped once the stream has started.
    QByteArray key(crypto_secretstream_xchacha20poly1305_KEYBYTES, '\0');
    crypto_secretstream_xchacha20poly1305_keygen(U(key));
    QByteArray& header = m->header;
    memcpy(header.data(), kMagic, sizeof kMagic);
    // Offset 16 stays zero from the header's fill. Open refuses a file of this version whose
    // length field is not zero.
    qToLittleEndian<quint32>(kVersion, header.data() + 8);
    qToLittleEndian<quint32>(kChunk, header.data() + 12);
    memcpy(header.data() + kSenderAt, signer.publicKey.constData(), crypto_sign_PUBLICKEYBYTES);
    memcpy(header.data() + kRecipientAt, recipientPublicKey.constData(), crypto_box_PUBLICKEYBYTES);
    // The key is sealed with a throwaway key pair, so it says nothing of the sender. Only the
    // holder of the office's secret key can take it out.
    crypto_box_seal(U(header, kSealedKeyAt), U(key), size_t(key.size()), U(recipientPublicKey));
    // init_push writes the stream header into the header at 168, so the header is complete before
    // it is hashed and written below.
    crypto_secretstream_xchacha20poly1305_init_push(&m->stream, U(header, kStreamHeaderAt), U(key));
    sodium_memzero(key.data(), size_t(key.size()));
    m->secretKey = signer.secretKey;
    m->hash = std::make_unique<TSignedHash>(kVersion, header);
    // The header is hashed and written before any chunk, in the same order Open reads it.
    Put(header, header.size());
}

TSealingWriter::~TSealingWriter()
{
    // Only a writer that was never finished still holds the signing secret; Finish wipes and
    // clears it.
    if (!m->secretKey.isEmpty())
        sodium_memzero(m->secretKey.data(), size_t(m->secretKey.size()));
}

void TSealingWriter::Put(const QByteArray& bytes, qsizetype size)
{
    if (m->out.file.write(bytes.constData(), size) != size)
        throw EPackageKeyError(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(m->name), m->out.file.errorString()));
}

// Encrypts the buffered chunk; only the last one is tagged final.
void TSealingWriter::Push(bool last)
{
    unsigned long long length = 0;
    crypto_secretstream_xchacha20poly1305_push(&m->stream, U(m->sealed), &length, U(m->chunk), size_t(m->chunk.size()), nullptr, 0,
                                               last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
    m->hash->Add(U(m->sealed), size_t(length));
    Put(m->sealed, qsizetype(length));
    m->chunk.resize(0);
}

void TSealingWriter::Write(const char* data, qint64 size)
{
    if (m->finished)
        throw EPackageKeyError(QStringLiteral("加密上报数据已写完：%1").arg(QDir::toNativeSeparators(m->name)));
    while (size > 0) {
        // A full chunk waits until more follows: the last chunk, full or not, is
        // the one tagged final.
        if (m->chunk.size() == qsizetype(kChunk))
            Push(false);
        // Writing exactly 1 MiB and then calling Finish gives one chunk, tagged final. Writing 2
        // MiB + 1 byte pushes two untagged chunks here, and Finish tags the 1-byte one.
        const qint64 n = qMin<qint64>(size, qint64(kChunk) - m->chunk.size());
        m->chunk.append(data, qsizetype(n));
        data += n;
        size -= n;
    }
}

void TSealingWriter::Finish()
{
    // A second call returns at once. With nothing written, Push(true) seals an empty final chunk,
    // which matches the single chunk Open expects for zero bytes.
    if (m->finished)
        return;
    Push(true);
    m->finished = true;
    QByteArray signature(kSignatureSize, '\0');
    const QByteArray message = m->hash->Message();
    crypto_sign_detached(U(signature), nullptr, U(message), size_t(message.size()), U(m->secretKey));
    // The signing secret is wiped as soon as it has signed.
    sodium_memzero(m->secretKey.data(), size_t(m->secretKey.size()));
    m->secretKey.clear();
    Put(signature, signature.size());
    if (!m->out.file.flush())
        throw EPackageKeyError(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(m->name), m->out.file.errorString()));
    m->out.file.close();
    m->out.keep = true;
}

namespace {

// Whether the signature of a whole sealed file holds (read once, start to end).
bool SignatureHolds(QFile& in, quint32 version, const QByteArray& header, qint64 cipherSize)
{
    // Only tells a file for another office apart from a changed one, so it never decrypts. A file
    // cut short fails on a zero-length read.
    TSignedHash hash(version, header);
    in.seek(kHeaderSize);
    QByteArray block(1 << 20, '\0');
    for (qint64 left = cipherSize; left > 0;) {
        const qint64 n = in.read(block.data(), qMin<qint64>(block.size(), left));
        if (n <= 0)
            return false;
        hash.Add(U(block), size_t(n));
        left -= n;
    }
    return Verified(in.read(kSignatureSize), hash.Message(), header);
}

// Reads a sealed file's chunks after the header on a thread of its own, hashing
// them, a few ahead of the one who takes them; then the signature, which must
// end the file.
class TChunkReader {
public:
    // Run starts after every member is set. Until it sets m_finished, it alone reads m_in and adds
    // to m_hash.
    TChunkReader(QFile& in, quint32 chunk, qint64 plain, TSignedHash& hash) : m_in(in), m_chunk(chunk), m_plain(plain), m_hash(hash)
    {
        m_thread = std::thread([this] { Run(); });
    }
    // Stopping wakes a Run that waits for queue room, so join cannot hang when Open throws with
    // chunks still ahead.
    ~TChunkReader()
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    TChunkReader(const TChunkReader&) = delete;
    TChunkReader& operator=(const TChunkReader&) = delete;

    // The next chunk as stored; null when the file ends early.
    QByteArray Next()
    {
        std::unique_lock<std::mutex> g(m_lock);
        // A finished Run with nothing left means the file ended early. The null QByteArray tells
        // that apart from a real chunk, which is never under 17 bytes.
        m_changed.wait(g, [&] { return !m_ready.empty() || m_finished; });
        if (m_ready.empty())
            return QByteArray();
        QByteArray c = std::move(m_ready.front());
        m_ready.pop_front();
        m_changed.notify_all();
        return c;
    }
    // After the last chunk: the signature (empty when the file does not end with it).
    QByteArray Signature()
    {
        std::unique_lock<std::mutex> g(m_lock);
        // Waiting for m_finished also means Run no longer touches m_hash, so Open may read the
        // hash afterwards.
        m_changed.wait(g, [&] { return m_finished; });
        return m_signature;
    }

private:
    void Run()
    {
        // The chunk sizes follow from plain alone: each full chunk is m_chunk + 17 bytes, and the
        // last one is the rest + 17. For plain 0, the single chunk is 17 bytes.
        const qint64 chunks = Chunks(m_plain, m_chunk);
        qint64 left = m_plain;
        bool whole = true;
        for (qint64 i = 0; i < chunks && whole; ++i) {
            const qint64 size = qMin<qint64>(left, m_chunk) + kChunkOverhead;
            left -= size - kChunkOverhead;
            QByteArray c(size, Qt::Uninitialized);
            whole = m_in.read(c.data(), size) == size;
            if (!whole)
                break;
            // Hashing here, in read order, keeps the signed message in file order while the main
            // thread decrypts earlier chunks.
            m_hash.Add(U(c), size_t(size));
            std::unique_lock<std::mutex> g(m_lock);
            // At most four chunks wait here, which is about 5 MiB in flight at 1 MiB chunks and
            // about 80 MiB at the 16 MiB limit.
            m_changed.wait(g, [&] { return m_ready.size() < 4 || m_stop; });
            if (m_stop) {
                m_finished = true;
                return;
            }
            m_ready.push_back(std::move(c));
            m_changed.notify_all();
        }
        QByteArray signature;
        if (whole) {
            // Missing bytes or trailing bytes after the signature leave it wrong-sized, so
            // Verified fails.
            signature = m_in.read(kSignatureSize);
            if (!m_in.atEnd())
                signature.clear();
        }
        Finish(signature);
    }
    void Finish(const QByteArray& signature)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_signature = signature;
        m_finished = true;
        m_changed.notify_all();
    }

    QFile& m_in;
    const quint32 m_chunk;
    const qint64 m_plain;
    TSignedHash& m_hash;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_ready;
    QByteArray m_signature;
    bool m_finished = false, m_stop = false;
    std::thread m_thread;
};

// Writes the opened chunks to the output on a thread of its own, a few behind
// the one who decrypts them.
class TChunkWriter {
public:
    explicit TChunkWriter(QFile& out) : m_out(out)
    {
        m_thread = std::thread([this] { Run(); });
    }
    // Destruction joins the thread through Finish, so a throw in Open's loop stops the thread
    // before TOutput removes the file it writes to.
    ~TChunkWriter() { Finish(); }
    TChunkWriter(const TChunkWriter&) = delete;
    TChunkWriter& operator=(const TChunkWriter&) = delete;

    // Queues a chunk; false once a write failed.
    bool Put(QByteArray bytes)
    {
        std::unique_lock<std::mutex> g(m_lock);
        // Blocks while four chunks are queued; a failed write releases the waiter at once.
        m_changed.wait(g, [&] { return m_queued.size() < 4 || m_failed; });
        if (m_failed)
            return false;
        m_queued.push_back(std::move(bytes));
        m_changed.notify_all();
        return true;
    }
    // Waits until every chunk queued is written; false when a write failed.
    bool Finish()
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_finished = true;
        }
        m_changed.notify_all();
        // Checking joinable lets a second call, as from the destructor after Open's own Finish,
        // return the earlier outcome.
        if (m_thread.joinable())
            m_thread.join();
        return !m_failed;
    }

private:
    void Run()
    {
        for (;;) {
            QByteArray bytes;
            {
                std::unique_lock<std::mutex> g(m_lock);
                m_changed.wait(g, [&] { return !m_queued.empty() || m_finished; });
                // Chunks queued before Finish are still written; only an empty queue ends the
                // thread.
                if (m_queued.empty())
                    return;
                bytes = std::move(m_queued.front());
                m_queued.pop_front();
            }
            // After one failed write, later chunks are dropped unwritten but still dequeued, so
            // waits in Put end.
            const bool written = m_failed || m_out.write(bytes) == bytes.size();
            std::lock_guard<std::mutex> g(m_lock);
            m_failed = m_failed || !written;
            m_changed.notify_all();
        }
    }

    QFile& m_out;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queued;
    bool m_finished = false, m_failed = false;
    std::thread m_thread;
};

} // namespace

TOpened Open(const QString& sealedFile, const QString& outFile, const TKeyStore& keys, const QString& passphrase)
{
    PackageKeys::SodiumReady();
    QFile in(sealedFile);
    if (!in.open(QIODevice::ReadOnly))
        throw ESealRefusal(QStringLiteral("无法读取 %1：%2").arg(QDir::toNativeSeparators(sealedFile), in.errorString()));
    const QByteArray header = in.read(kHeaderSize);
    if (!header.startsWith(QByteArray(kMagic, sizeof kMagic)))
        throw ESealRefusal(QStringLiteral("%1 不是加密的上报数据").arg(QDir::toNativeSeparators(sealedFile)));
    // The version is checked before the header's length, so a short file of an unknown version is
    // reported as that rather than as changed.
    const quint32 version = header.size() >= 12 ? qFromLittleEndian<quint32>(header.constData() + 8) : 0;
    if (header.size() >= 12 && version != 1 && version != kVersion)
        throw ESealRefusal(UnknownVersionText(version));
    if (header.size() < kHeaderSize)
        throw ESealRefusal(ChangedText());
    const quint32 chunk = qFromLittleEndian<quint32>(header.constData() + 12);
    // The chunk-size bounds also bound what TChunkReader allocates per chunk.
    if (chunk < kMinChunk || chunk > kMaxChunk)
        throw ESealRefusal(ChangedText());
    const quint64 stated = qFromLittleEndian<quint64>(header.constData() + 16);
    qint64 plain = -1;
    // Version 1 must state a length of at most 2^50 that gives exactly this file size. Other
    // versions must leave the field zero and have the length derived; any other value is refused
    // as a change.
    if (version == 1)
        plain = stated <= (quint64(1) << 50) && in.size() == SealedSize(qint64(stated), chunk) ? qint64(stated) : -1;
    else if (stated == 0)
        plain = PlainOf(in.size(), chunk);
    if (plain < 0)
        throw ESealRefusal(ChangedText());
    const qint64 cipherSize = in.size() - kHeaderSize - kSignatureSize;

    // Which office it is for, told apart from a change by the signature.
    const QByteArray ours = keys.OfficePublicKey();
    if (ours.isEmpty())
        throw ESealRefusal(TKeyStore::NoOfficeKeyText());
    // A file for another office cannot be decrypted here, but its signature can still be checked.
    // If it holds, the file is whole and simply addressed elsewhere.
    if (header.mid(kRecipientAt, crypto_box_PUBLICKEYBYTES) != ours)
        throw ESealRefusal(SignatureHolds(in, version, header, cipherSize) ? NotForThisOfficeText() : ChangedText());
    QByteArray secret;
    try {
        // A wrong or missing passphrase becomes a refusal carrying the key store's own message.
        secret = keys.OfficeSecretKey(passphrase);
    } catch (const EPackageKeyError& e) {
        throw ESealRefusal(e.Message());
    }
    QByteArray key(crypto_secretstream_xchacha20poly1305_KEYBYTES, '\0');
    // Opening the sealed key takes both halves of the office key; the secret is wiped whatever the
    // result.
    const int unsealed = crypto_box_seal_open(U(key), U(header, kSealedKeyAt), kSealedKeySize, U(ours), U(secret));
    sodium_memzero(secret.data(), size_t(secret.size()));
    if (unsealed != 0)
        throw ESealRefusal(ChangedText());
    crypto_secretstream_xchacha20poly1305_state stream;
    const int started = crypto_secretstream_xchacha20poly1305_init_pull(&stream, U(header, kStreamHeaderAt), U(key));
    sodium_memzero(key.data(), size_t(key.size()));
    if (started != 0)
        throw ESealRefusal(ChangedText());

    // The output is created only after the header passed and the stream started, so a refused
    // header creates no file.
    TOutput out(outFile);
    if (!out.file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ESealRefusal(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(outFile), out.file.errorString()));
    // The file is read and hashed on a thread of its own, and what is opened is
    // written on another, while this one decrypts: three passes over the bytes at
    // the cost of the slowest.
    const auto cannotWrite = [&] {
        return ESealRefusal(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(outFile), out.file.errorString()));
    };
    TSignedHash hash(version, header);
    TChunkReader reader(in, chunk, plain, hash);
    const qint64 chunks = Chunks(plain, chunk);
    qint64 done = 0;
    {
        TChunkWriter writer(out.file);
        for (qint64 i = 0; i < chunks; ++i) {
            const QByteArray sealed = reader.Next();
            if (sealed.isNull())
                throw ESealRefusal(ChangedText());
            QByteArray opened(sealed.size() - kChunkOverhead, Qt::Uninitialized);
            unsigned long long length = 0;
            unsigned char tag = 0;
            // Tags must put the final chunk exactly last: with three chunks, untagged, untagged,
            // final. An early or missing final tag means chunks were cut, moved or added.
            if (crypto_secretstream_xchacha20poly1305_pull(&stream, U(opened), &length, &tag, U(sealed), size_t(sealed.size()), nullptr, 0) != 0 ||
                (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) != (i + 1 == chunks))
                throw ESealRefusal(ChangedText());
            opened.truncate(qsizetype(length));
            if (!writer.Put(std::move(opened)))
                throw cannotWrite();
            done += qint64(length);
            ReportMiB(QStringLiteral("解密上报数据"), done, plain);
        }
        // Every opened byte is on disk before the signature is checked. A failed check throws, and
        // TOutput deletes the whole output.
        if (!writer.Finish())
            throw cannotWrite();
    }
    const QByteArray signature = reader.Signature(); // the reader is done with the hash
    // Chunk tags only show the stream key was used, and the sealed key shows nothing of who made
    // it. This signature binds the header and ciphertext to the sender key returned below.
    if (!Verified(signature, hash.Message(), header))
        throw ESealRefusal(ChangedText());
    if (!out.file.flush())
        throw cannotWrite();
    out.file.close();
    out.keep = true;
    // Returns the sender's signing public key, the SHA-256 of the whole file including the
    // signature, and the file size.
    return {header.mid(kSenderAt, crypto_sign_PUBLICKEYBYTES), hash.FileSha256(signature), in.size()};
}

} // namespace SealedPackage
