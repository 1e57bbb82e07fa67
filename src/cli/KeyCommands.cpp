// The companion's commands for the keys of sealed packages: the office's
// receiving key, its public key file, the office a sender seals to, and the
// senders the office knows.

#include "CliCommands.h"
#include "app/VisibleText.h"
#include "exchange/KnownSenders.h"
#include "exchange/PackageKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Cli {

// Only the first line is read, and every CR and LF is removed, so a file saved with Windows line
// endings gives the same passphrase as one saved with Unix endings.
bool ReadPassphrase(const QString& file, QString& passphrase)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        PrintError(QStringLiteral("无法读取口令文件 %1：%2").arg(QDir::toNativeSeparators(file), f.errorString()));
        return false;
    }
    passphrase = QString::fromUtf8(f.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    // An empty first line is refused rather than used, because MakeOfficeKey takes an empty
    // passphrase to mean a key with no protection.
    if (passphrase.isEmpty()) {
        PrintError(QStringLiteral("口令文件 %1 的第一行是空的。").arg(QDir::toNativeSeparators(file)));
        return false;
    }
    return true;
}

int MakeOfficeKey(const QString& passphraseFile)
{
    QString passphrase;
    // With no file given, the passphrase stays empty and the key is made without one.
    if (!passphraseFile.isEmpty() && !ReadPassphrase(passphraseFile, passphrase))
        return 1;
    try {
        TKeyStore keys;
        const QByteArray pub = keys.MakeOfficeKey(passphrase);
        Print(QStringLiteral("已生成收件密钥，公钥指纹：%1").arg(PackageKeys::Fingerprint(pub)));
        // The path is built here from keys.Folder(); the suffix about passphrase protection is
        // added only when a passphrase was used.
        Print(QStringLiteral("私钥保存在 %1（只有本用户可读%2）。私钥丢失或忘记口令后，发给本单位的上报数据将无法解密，请妥善备份。")
                  .arg(QDir::toNativeSeparators(keys.Folder() + QStringLiteral("office.key")),
                       passphrase.isEmpty() ? QString() : QStringLiteral("，并有口令保护")));
        return 0;
    } catch (const EKelvaraError& e) {
        PrintError(e.Message());
        return 1;
    }
}

int ExportOfficeKey(const QString& outFile)
{
    // Made absolute so the printed path says where the file went, whatever the current directory
    // was.
    const QString target = QFileInfo(outFile).absoluteFilePath();
    try {
        TKeyStore keys;
        keys.ExportOfficePublicKey(target);
        Print(QStringLiteral("已导出收件单位公钥：%1，指纹：%2")
                  .arg(QDir::toNativeSeparators(target), PackageKeys::Fingerprint(keys.OfficePublicKey())));
        return 0;
    } catch (const EKelvaraError& e) {
        PrintError(e.Message());
        return 1;
    }
}

int SetOfficeKey(const QString& keyFile)
{
    try {
        // The file is read before any key store is touched, so an unreadable or invalid key file
        // throws before the recipient key is changed.
        const QByteArray key = TKeyStore::ReadPublicKeyFile(keyFile);
        TKeyStore().SetRecipientKey(key);
        Print(QStringLiteral("已设置收件单位公钥，指纹：%1（请与收件单位核对）。此后制作的上报数据将加密发给该单位。")
                  .arg(PackageKeys::Fingerprint(key)));
        return 0;
    } catch (const EKelvaraError& e) {
        PrintError(e.Message());
        return 1;
    }
}

int KnownSenders()
{
    // Identity and name have control characters escaped so they cannot break the one-line layout.
    // The command returns 0 even when no senders are known.
    const QList<TKnownSenders::TEntry> entries = TKnownSenders().List();
    for (const TKnownSenders::TEntry& e : entries)
        Print(QStringLiteral("%1  %2  %3  %4")
                  .arg(EscapeControls(e.identity), EscapeControls(e.name), PackageKeys::Fingerprint(e.key),
                       e.since.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    Print(QStringLiteral("共 %1 个已知发送方。").arg(entries.size()));
    return 0;
}

} // namespace Cli
