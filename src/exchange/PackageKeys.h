#pragma once
// The keys of sealed packages, kept in the program's data folder ("db/keys/"):
//
//   signing.key     this installation's Ed25519 signing key pair, made on first use;
//                   every package it seals is signed with it
//   office.key      the collecting office's X25519 receiving key pair; its secret
//                   half optionally protected by a passphrase (Argon2id through
//                   libsodium's password hashing, then secretbox)
//   recipient.pub   the receiving office's public key a sending installation
//                   imported: packages are sealed to it
//
// The folder is 0700 and every file 0600: the secret halves are for the user
// alone. Public keys travel as a small text file with the key in base64 and its
// fingerprint, which people compare over the phone ("3F7A-19C2-…").

#include "app/KelvaraError.h"

#include <QByteArray>
#include <QString>
#include <optional>

// A key that cannot be made, read or used, with the reason for the clerk.
class EPackageKeyError : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

namespace PackageKeys {
// Throws EPackageKeyError when the crypto library cannot start.
void SodiumReady();
// The fingerprint of a public key: 16 bytes of its BLAKE2b hash in hex, in groups
// of four ("3F7A-19C2-0B4E-…", eight groups).
QString Fingerprint(const QByteArray& publicKey);
} // namespace PackageKeys

struct TSigningKey {
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes
};

class TKeyStore {
public:
    // The keys of the current program folder ("db/keys/"), or of another folder.
    TKeyStore();
    explicit TKeyStore(const QString& folder);
    QString Folder() const { return m_folder; }

    // This installation's signing key pair, made (and stored) on first use.
    TSigningKey SigningKey() const;

    // The office's receiving key pair.
    bool HasOfficeKey() const;
    // Makes it; refuses to replace one that exists (packages sealed to it could no
    // longer be opened). An empty passphrase stores the secret unprotected.
    // Returns the public key.
    QByteArray MakeOfficeKey(const QString& passphrase);
    // The office's own public key; empty when there is no receiving key.
    QByteArray OfficePublicKey() const;
    bool OfficeKeyProtected() const;
    // The secret half; throws EPackageKeyError on a wrong (or missing) passphrase.
    QByteArray OfficeSecretKey(const QString& passphrase) const;
    // Writes the public key file the senders import; refuses an existing file.
    void ExportOfficePublicKey(const QString& file) const;

    // The public key of a key file (as exported); throws EPackageKeyError for a
    // file that is none or whose fingerprint line does not match its key.
    static QByteArray ReadPublicKeyFile(const QString& file);
    // The office this installation seals its packages to.
    void SetRecipientKey(const QByteArray& publicKey);
    std::optional<QByteArray> RecipientKey() const;

    // The texts of a key's failures.
    static QString WrongPassphraseText() { return QStringLiteral("收件密钥的口令不正确，无法解密上报数据"); }
    static QString PassphraseNeededText() { return QStringLiteral("收件密钥有口令保护，请输入口令后再接收"); }
    static QString NoOfficeKeyText() { return QStringLiteral("此上报数据已加密，但本机还没有收件密钥，无法解密（请在收件单位的电脑上接收）"); }

private:
    QString File(const char* name) const;
    void EnsureFolder() const;
    QString m_folder;
};
