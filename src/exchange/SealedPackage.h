#pragma once
// A sealed package: the plain package (the zip) encrypted for one collecting
// office and signed by the sending installation, all through libsodium.
//
// Layout (integers little-endian), version 2 (the one written):
//
//   offset  size  what
//        0     8  magic "KELVSEAL"
//        8     4  format version (2)
//       12     4  plaintext bytes per chunk (4 KiB .. 16 MiB; 1 MiB as written)
//       16     8  zero
//       24    32  sender's Ed25519 signing public key
//       56    32  recipient's X25519 public key (the office it is sealed to)
//       88    80  the random stream key, sealed to the recipient (crypto_box_seal)
//      168    24  secretstream header (crypto_secretstream_xchacha20poly1305)
//      192     …  the ciphertext: the zip in chunks of the stated size, each one
//                 17 bytes longer than its plaintext, at least one chunk, the
//                 last one (and only it) tagged FINAL
//   end-64    64  Ed25519 detached signature over the SHA-256 of all bytes
//                 before it (the header and the ciphertext)
//
// The zip's length follows from the file's size and the chunk size. Signing the
// hash of the file as it runs lets the opening take the whole file's SHA-256
// (the receipt's) in the same pass.
//
// Version 1, still opened: the plaintext length at offset 16, and the signature
// over the 192 header bytes followed by the 64-byte BLAKE2b hash
// (crypto_generichash) of the ciphertext.
//
// A changed, cut or added byte anywhere fails the stream's authentication or the
// signature. Sealing and opening stream chunk by chunk: the package is never
// whole in memory.

#include "PackageKeys.h"
#include "ZipArchive.h"

#include <QByteArray>
#include <QString>
#include <memory>

// A sealed package that cannot be opened, with the reason for the clerk. Nothing
// is left of the output then.
class ESealRefusal : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

namespace SealedPackage {

constexpr quint32 kVersion = 2;

// Whether a file starts as a sealed package (whatever its name).
bool IsSealed(const QString& file);

// Seals a zip to the recipient's public key while it is written, signed by the
// signer, into a new file: the zip's bytes go in through Write in order, Finish
// completes the file. Nothing of the plain zip touches the disk. Throws
// EPackageKeyError; the output is removed unless Finish went through.
class TSealingWriter : public TZipSink {
public:
    TSealingWriter(const QString& outFile, const QByteArray& recipientPublicKey, const TSigningKey& signer);
    ~TSealingWriter() override;
    TSealingWriter(const TSealingWriter&) = delete;
    TSealingWriter& operator=(const TSealingWriter&) = delete;
    void Write(const char* data, qint64 size) override;
    void Finish();

private:
    void Push(bool last);
    void Put(const QByteArray& bytes, qsizetype size);

    struct State;
    std::unique_ptr<State> m;
};

// What an opened package says of its sender.
struct TOpened {
    QByteArray senderKey;  // the signing public key the signature was checked with
    QByteArray fileSha256; // the SHA-256 of the sealed file as it was read
    qint64 fileSize = 0;
};

// Opens a sealed package with the office's key into a new file: decrypted and
// checked in one pass, the signature last. Throws ESealRefusal with one of the
// texts below (or the key store's) and removes the output.
TOpened Open(const QString& sealedFile, const QString& outFile, const TKeyStore& keys, const QString& passphrase);
// Bytes of the zip a sealed package holds; -1 when it is none.
qint64 PlainSize(const QString& sealedFile);

QString NotForThisOfficeText();
QString ChangedText();
QString UnknownVersionText(quint32 version);

} // namespace SealedPackage
