/*
 * Keeps this program folder's package keys as small text files in a keys folder. signing.key holds
 * a signing key pair made on first use. office.key holds the office's receiving key pair, its
 * secret stored plain or sealed under a passphrase. recipient.pub holds the receiving office's
 * public key, and exported public key files use the same form. Every file starts with a head line
 * naming its kind, followed by "name value" lines whose base64 values are checked for their exact
 * size on reading. All writes go through WritePrivate, owner-only and whole or not at all, and
 * libsodium is started before any key is made or hashed.
 */
#include "PackageKeys.h"

#include "app/uSysEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <sodium.h>

namespace {

// These first lines tell the file kinds apart: a file with another head is refused, so a public
// key file is never read as a key file.
const QByteArray kSigningHead = "kelvara signing key 1";
const QByteArray kOfficeHead = "kelvara office key 1";
const QByteArray kPublicHead = "kelvara office public key 1";

// "name value" lines after a first line naming the file's kind.
QHash<QByteArray, QByteArray> ReadFields(const QString& file, const QByteArray& head, const QString& what)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw EPackageKeyError(QStringLiteral("无法读取%1 %2").arg(what, QDir::toNativeSeparators(file)));
    // At most 64 KiB is read, and lines are trimmed, so files with CR LF line ends read the same.
    const QList<QByteArray> lines = f.read(64 * 1024).split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != head)
        throw EPackageKeyError(QStringLiteral("%1不是有效的%2").arg(QDir::toNativeSeparators(file), what));
    QHash<QByteArray, QByteArray> fields;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype space = line.indexOf(' ');
        // A line with no space, or one starting with a space, is skipped; a repeated name keeps
        // its last value, since insert replaces.
        if (space > 0)
            fields.insert(line.left(space), line.mid(space + 1).trimmed());
    }
    return fields;
}

QByteArray Base64Field(const QHash<QByteArray, QByteArray>& fields, const char* name, qsizetype size, const QString& file, const QString& what)
{
    // A missing field decodes to zero bytes and fails the size check like a wrong one; the abort
    // option rejects stray characters instead of skipping them.
    const auto decoded = QByteArray::fromBase64Encoding(fields.value(name), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        throw EPackageKeyError(QStringLiteral("%1不是有效的%2（%3 不对）").arg(QDir::toNativeSeparators(file), what, QString::fromLatin1(name)));
    return decoded.decoded;
}

// Writes a file for the user alone (0600), whole or not at all.
void WritePrivate(const QString& file, const QByteArray& content, bool replace)
{
    // With replace false, an existing file, such as a key already made, is never written over.
    if (!replace && QFileInfo::exists(file))
        throw EPackageKeyError(QStringLiteral("文件已存在：%1").arg(QDir::toNativeSeparators(file)));
    QSaveFile f(file);
    // Permissions are set before the content is written, and commit renames the file into place
    // only when every step succeeded.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || f.write(content) != content.size() ||
        !f.commit())
        throw EPackageKeyError(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(file), f.errorString()));
}

QByteArray Line(const char* name, const QByteArray& value) { return QByteArray(name) + ' ' + value + '\n'; }

// The key a passphrase stands for, with the costs stored beside it.
QByteArray PassphraseKey(const QString& passphrase, const QByteArray& salt, unsigned long long ops, size_t mem)
{
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    const QByteArray pass = passphrase.toUtf8();
    // Argon2id with the given costs; any failure of the derivation is reported as lack of memory.
    if (crypto_pwhash(reinterpret_cast<unsigned char*>(key.data()), size_t(key.size()), pass.constData(), size_t(pass.size()),
                      reinterpret_cast<const unsigned char*>(salt.constData()), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw EPackageKeyError(QStringLiteral("内存不足，无法由口令生成密钥"));
    return key;
}

} // namespace

void PackageKeys::SodiumReady()
{
    // A function-local static runs sodium_init once per process and keeps its result, so if the
    // first start failed, every later call throws again.
    static const int ready = sodium_init();
    if (ready < 0)
        throw EPackageKeyError(QStringLiteral("加密库无法启动"));
}

QString PackageKeys::Fingerprint(const QByteArray& publicKey)
{
    SodiumReady();
    // Example: the 16 hash bytes give 32 hex digits, shown as eight groups of four joined by
    // hyphens.
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(publicKey.constData()), size_t(publicKey.size()), nullptr, 0);
    const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(hash), sizeof hash).toHex().toUpper());
    QStringList groups;
    for (qsizetype i = 0; i < hex.size(); i += 4)
        groups << hex.mid(i, 4);
    return groups.join(QLatin1Char('-'));
}

TKeyStore::TKeyStore() : TKeyStore(GetAppPath() + QStringLiteral("db/keys/")) {}

// The folder always ends in a slash, because File appends names to it directly.
TKeyStore::TKeyStore(const QString& folder) : m_folder(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'))
{
    PackageKeys::SodiumReady();
}

QString TKeyStore::File(const char* name) const { return m_folder + QString::fromLatin1(name); }

void TKeyStore::EnsureFolder() const
{
    // The folder is made owner-only (read, write, enter) on each call, also when it already
    // exists.
    if (!QDir().mkpath(m_folder) || !QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw EPackageKeyError(QStringLiteral("无法建立密钥文件夹 %1").arg(QDir::toNativeSeparators(m_folder)));
}

TSigningKey TKeyStore::SigningKey() const
{
    const QString file = File("signing.key");
    const QString what = QStringLiteral("签名密钥文件");
    // An existing signing key is read and its sizes checked; a damaged file throws instead of
    // being replaced by a new pair.
    if (QFileInfo::exists(file)) {
        const auto fields = ReadFields(file, kSigningHead, what);
        return {Base64Field(fields, "public", crypto_sign_PUBLICKEYBYTES, file, what),
                Base64Field(fields, "secret", crypto_sign_SECRETKEYBYTES, file, what)};
    }
    EnsureFolder();
    TSigningKey key{QByteArray(crypto_sign_PUBLICKEYBYTES, '\0'), QByteArray(crypto_sign_SECRETKEYBYTES, '\0')};
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(key.publicKey.data()), reinterpret_cast<unsigned char*>(key.secretKey.data()));
    // The pair is returned only after it has been written, so a key that could not be saved is
    // never used.
    WritePrivate(file, kSigningHead + '\n' + Line("public", key.publicKey.toBase64()) + Line("secret", key.secretKey.toBase64()), false);
    return key;
}

bool TKeyStore::HasOfficeKey() const { return QFileInfo::exists(File("office.key")); }

QByteArray TKeyStore::MakeOfficeKey(const QString& passphrase)
{
    if (HasOfficeKey())
        throw EPackageKeyError(QStringLiteral("本机已有收件密钥，不能再生成（否则发给本单位的上报数据将无法解密）"));
    EnsureFolder();
    QByteArray pub(crypto_box_PUBLICKEYBYTES, '\0'), secret(crypto_box_SECRETKEYBYTES, '\0');
    crypto_box_keypair(reinterpret_cast<unsigned char*>(pub.data()), reinterpret_cast<unsigned char*>(secret.data()));
    QByteArray content = kOfficeHead + '\n' + Line("public", pub.toBase64());
    // An empty passphrase stores the secret in the clear, marked "protection none".
    if (passphrase.isEmpty()) {
        content += Line("protection", "none") + Line("secret", secret.toBase64());
    } else {
        QByteArray salt(crypto_pwhash_SALTBYTES, '\0'), nonce(crypto_secretbox_NONCEBYTES, '\0');
        randombytes_buf(salt.data(), size_t(salt.size()));
        randombytes_buf(nonce.data(), size_t(nonce.size()));
        // The costs are written into the file, and OfficeSecretKey reads them back from there
        // rather than from the library's constants.
        const unsigned long long ops = crypto_pwhash_OPSLIMIT_MODERATE;
        const size_t mem = crypto_pwhash_MEMLIMIT_MODERATE;
        QByteArray key = PassphraseKey(passphrase, salt, ops, mem);
        // The sealed secret is the secret plus the MAC; the nonce is random for this one seal.
        QByteArray boxed(secret.size() + crypto_secretbox_MACBYTES, '\0');
        crypto_secretbox_easy(reinterpret_cast<unsigned char*>(boxed.data()), reinterpret_cast<const unsigned char*>(secret.constData()),
                              size_t(secret.size()), reinterpret_cast<const unsigned char*>(nonce.constData()),
                              reinterpret_cast<const unsigned char*>(key.constData()));
        sodium_memzero(key.data(), size_t(key.size()));
        content += Line("protection", "argon2id") + Line("salt", salt.toBase64()) + Line("ops", QByteArray::number(ops)) +
                   Line("mem", QByteArray::number(qulonglong(mem))) + Line("nonce", nonce.toBase64()) + Line("secret", boxed.toBase64());
    }
    // The plain secret is wiped once it is in the content; the caller gets only the public key.
    sodium_memzero(secret.data(), size_t(secret.size()));
    WritePrivate(File("office.key"), content, false);
    return pub;
}

QByteArray TKeyStore::OfficePublicKey() const
{
    // Having no office key yet gives an empty array, not an error.
    if (!HasOfficeKey())
        return {};
    const QString what = QStringLiteral("收件密钥文件");
    return Base64Field(ReadFields(File("office.key"), kOfficeHead, what), "public", crypto_box_PUBLICKEYBYTES, File("office.key"), what);
}

bool TKeyStore::OfficeKeyProtected() const
{
    // Any protection other than "none", a missing field included, counts as protected.
    return HasOfficeKey() && ReadFields(File("office.key"), kOfficeHead, QStringLiteral("收件密钥文件")).value("protection") != "none";
}

QByteArray TKeyStore::OfficeSecretKey(const QString& passphrase) const
{
    const QString file = File("office.key");
    const QString what = QStringLiteral("收件密钥文件");
    if (!HasOfficeKey())
        throw EPackageKeyError(NoOfficeKeyText());
    const auto fields = ReadFields(file, kOfficeHead, what);
    const QByteArray protection = fields.value("protection");
    // A plain secret is returned without a passphrase, whatever was passed.
    if (protection == "none")
        return Base64Field(fields, "secret", crypto_box_SECRETKEYBYTES, file, what);
    // The protection is checked before the passphrase, so a damaged file is reported as damaged,
    // not as a missing passphrase.
    if (protection != "argon2id")
        throw EPackageKeyError(QStringLiteral("%1不是有效的%2（protection 不对）").arg(QDir::toNativeSeparators(file), what));
    if (passphrase.isEmpty())
        throw EPackageKeyError(PassphraseNeededText());
    const QByteArray salt = Base64Field(fields, "salt", crypto_pwhash_SALTBYTES, file, what);
    const QByteArray nonce = Base64Field(fields, "nonce", crypto_secretbox_NONCEBYTES, file, what);
    // The sealed secret must be exactly the secret's size plus the MAC.
    const QByteArray boxed = Base64Field(fields, "secret", crypto_box_SECRETKEYBYTES + crypto_secretbox_MACBYTES, file, what);
    bool okOps = false, okMem = false;
    const qulonglong ops = fields.value("ops").toULongLong(&okOps);
    const qulonglong mem = fields.value("mem").toULongLong(&okMem);
    // Costs beyond the library's strongest setting are no file this program wrote.
    if (!okOps || !okMem || ops < crypto_pwhash_OPSLIMIT_MIN || ops > crypto_pwhash_OPSLIMIT_SENSITIVE || mem < crypto_pwhash_MEMLIMIT_MIN ||
        mem > crypto_pwhash_MEMLIMIT_SENSITIVE)
        throw EPackageKeyError(QStringLiteral("%1不是有效的%2（口令参数不对）").arg(QDir::toNativeSeparators(file), what));
    // The costs come from the file, so the derivation repeats the one MakeOfficeKey did.
    QByteArray key = PassphraseKey(passphrase, salt, ops, size_t(mem));
    QByteArray secret(crypto_box_SECRETKEYBYTES, '\0');
    // Opening checks the MAC: a wrong passphrase gives another key, the check fails and no part of
    // the secret is returned.
    const int opened = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(secret.data()), reinterpret_cast<const unsigned char*>(boxed.constData()), size_t(boxed.size()),
        reinterpret_cast<const unsigned char*>(nonce.constData()), reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    if (opened != 0)
        throw EPackageKeyError(WrongPassphraseText());
    return secret;
}

void TKeyStore::ExportOfficePublicKey(const QString& file) const
{
    const QByteArray pub = OfficePublicKey();
    if (pub.isEmpty())
        throw EPackageKeyError(QStringLiteral("本机还没有收件密钥，请先生成收件密钥"));
    // The export carries a fingerprint that ReadPublicKeyFile checks, and it is never written over
    // an existing file.
    WritePrivate(file, kPublicHead + '\n' + Line("key", pub.toBase64()) + Line("fingerprint", PackageKeys::Fingerprint(pub).toLatin1()), false);
}

QByteArray TKeyStore::ReadPublicKeyFile(const QString& file)
{
    PackageKeys::SodiumReady();
    const QString what = QStringLiteral("收件单位公钥文件");
    const auto fields = ReadFields(file, kPublicHead, what);
    const QByteArray key = Base64Field(fields, "key", crypto_box_PUBLICKEYBYTES, file, what);
    // A file without a fingerprint is accepted on its key alone; one whose fingerprint does not
    // match its key is refused as damaged.
    if (fields.contains("fingerprint") && fields.value("fingerprint") != PackageKeys::Fingerprint(key).toLatin1())
        throw EPackageKeyError(QStringLiteral("%1已损坏：其中的指纹与公钥不符").arg(QDir::toNativeSeparators(file)));
    return key;
}

void TKeyStore::SetRecipientKey(const QByteArray& publicKey)
{
    // Only the key's size is checked; the file gets a fresh fingerprint, and replace true lets a
    // new recipient key take the old one's place.
    if (publicKey.size() != crypto_box_PUBLICKEYBYTES)
        throw EPackageKeyError(QStringLiteral("收件单位公钥无效"));
    EnsureFolder();
    WritePrivate(File("recipient.pub"),
                 kPublicHead + '\n' + Line("key", publicKey.toBase64()) + Line("fingerprint", PackageKeys::Fingerprint(publicKey).toLatin1()), true);
}

std::optional<QByteArray> TKeyStore::RecipientKey() const
{
    // With no recipient file, the result is nullopt; a file that exists but is damaged throws.
    if (!QFileInfo::exists(File("recipient.pub")))
        return std::nullopt;
    return ReadPublicKeyFile(File("recipient.pub"));
}
