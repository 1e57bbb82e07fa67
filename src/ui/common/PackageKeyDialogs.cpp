/*
 * Runs the clerk's steps around package keys: making the office's receiving key, importing the
 * public key of the office to send to, and listing remembered senders. Each step confirms with a
 * message box before it writes to the key store. Errors thrown by the key store or by reading a
 * key file are caught and shown as error boxes instead of reaching the caller. Making a key chains
 * a question, a passphrase dialog run through TModal, the key creation and then SavePublicKey.
 */
#include "PackageKeyDialogs.h"

#include "app/KelvaraError.h"
#include "app/VisibleText.h"
#include "exchange/KnownSenders.h"
#include "exchange/PackageKeys.h"
#include "ui/common/FileDialog.h"
#include "ui/common/MessageBox.h"
#include "ui/common/Modal.h"
#include "ui/common/PassphraseDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {
const QString kTitle = QStringLiteral("提示");
const QString kKeyFilter = QStringLiteral("收件单位公钥|*.pub");

// The public key file for the senders, saved where the clerk chooses.
void SavePublicKey(QWidget* parent, const TKeyStore& keys)
{
    const QString file = TFileDialog::GetSaveFileName(parent, QStringLiteral("保存收件单位公钥..."), kKeyFilter, QStringLiteral("pub"));
    if (file.isEmpty())
        return;
    QFile::remove(file); // the save dialog asked before an existing file is replaced
    keys.ExportOfficePublicKey(file);
    // The fingerprint is computed from the store's office public key, not read back from the
    // written file.
    TMessageBox::Information(parent, kTitle,
                             QStringLiteral("已保存收件单位公钥：%1\n指纹：%2\n请把这个文件发给各上报单位，并在电话中与对方核对指纹。")
                                 .arg(QDir::toNativeSeparators(file), PackageKeys::Fingerprint(keys.OfficePublicKey())));
}
} // namespace

namespace PackageKeyDialogs {

void MakeOfficeKey(QWidget* parent)
{
    try {
        TKeyStore keys;
        // An existing key is never replaced: the clerk may only save its public key again, and no
        // passphrase is asked.
        if (keys.HasOfficeKey()) {
            if (TMessageBox::Question(parent, kTitle,
                                      QStringLiteral("本机已有收件密钥（指纹 %1），不能再生成。\n要再次保存它的公钥文件吗？")
                                          .arg(PackageKeys::Fingerprint(keys.OfficePublicKey()))))
                SavePublicKey(parent, keys);
            return;
        }
        if (!TMessageBox::Question(parent, kTitle,
                                   QStringLiteral("收件密钥用于解密各单位发给本单位的加密上报数据，每台收件电脑只生成一次。\n"
                                                  "私钥保存在 %1（只有当前用户可读）。私钥丢失或被删除后，"
                                                  "发给本单位的上报数据将无法解密，也无法恢复，请妥善备份这个文件夹。\n确定生成收件密钥吗？")
                                       .arg(QDir::toNativeSeparators(keys.Folder()))))
            return;
        TPassphraseDialog passphrase(parent);
        // Run through TModal so queued test scripts can drive the dialog; a cancel returns before
        // any key is made.
        if (TModal::Exec(passphrase) != QDialog::Accepted)
            return;
        // Made only after both confirmations and an accepted passphrase; an empty passphrase is
        // passed on as typed.
        const QByteArray pub = keys.MakeOfficeKey(passphrase.Passphrase());
        TMessageBox::Information(
            parent, kTitle,
            QStringLiteral("已生成收件密钥，公钥指纹：%1\n接下来请保存公钥文件，发给各上报单位。").arg(PackageKeys::Fingerprint(pub)));
        // If the clerk cancels this save, the key still exists and its public key can be saved
        // later through the branch above.
        SavePublicKey(parent, keys);
    } catch (const std::exception& e) {
        TMessageBox::Error(parent, kTitle, ErrorMessage(e));
    }
}

void SetOfficeKey(QWidget* parent)
{
    // The file dialog runs outside the try, so cancelling it returns before anything is read.
    const QString file = TFileDialog::GetOpenFileName(parent, QStringLiteral("选择收件单位公钥..."), kKeyFilter, QStringLiteral("pub"));
    if (file.isEmpty())
        return;
    try {
        // Read before asking, so an unreadable or invalid file goes to the error box without a
        // question.
        const QByteArray key = TKeyStore::ReadPublicKeyFile(file);
        if (!TMessageBox::Question(
                parent, kTitle,
                QStringLiteral("收件单位公钥的指纹：\n%1\n请在电话中与收件单位核对这组数字。指纹完全一致吗？").arg(PackageKeys::Fingerprint(key))))
            return;
        // Stored only after the clerk confirms the fingerprint, through a fresh key store.
        TKeyStore().SetRecipientKey(key);
        TMessageBox::Information(parent, kTitle, QStringLiteral("已设置收件单位公钥。此后制作的上报数据将加密发给该单位，并由本机签名。"));
    } catch (const std::exception& e) {
        TMessageBox::Error(parent, kTitle, ErrorMessage(e));
    }
}

void ShowKnownSenders(QWidget* parent)
{
    const QList<TKnownSenders::TEntry> entries = TKnownSenders().List();
    if (entries.isEmpty()) {
        TMessageBox::Information(parent, QStringLiteral("已知发送方"), QStringLiteral("还没有收到过加密的上报数据。"));
        return;
    }
    QStringList lines;
    for (const TKnownSenders::TEntry& e : entries)
        lines << QStringLiteral("%1%2\n    签名密钥指纹 %3，自 %4")
                     .arg(EscapeControls(e.name.isEmpty() ? e.identity : e.name),
                          e.name.isEmpty() || e.identity == e.name ? QString() : QStringLiteral("（%1）").arg(EscapeControls(e.identity)),
                          PackageKeys::Fingerprint(e.key), e.since.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    TMessageBox::Information(parent, QStringLiteral("已知发送方"), lines.join(QLatin1Char('\n')));
}

} // namespace PackageKeyDialogs
