// The record menu's key items, chosen as the clerk chooses them: the office's
// receiving key made only after the loss of it is explained, its public key file
// saved; a sender's office key set only once its fingerprint is confirmed; the
// known senders listed.

#include "TriggerAction.h"
#include "WorkspaceFixture.h"
#include "exchange/PackageKeys.h"
#include "ui/catalog/fProApply.h"
#include "ui/common/FileDialog.h"
#include "ui/common/MessageBox.h"

#include <QFileInfo>

namespace {
class PackageKeyDialogsTest : public TWorkspaceFixture<TFrmProApply> {};
} // namespace

TEST_F(PackageKeyDialogsTest, TheOfficeKeyIsMadeAfterItsLossIsExplainedAndTheSenderConfirmsItsFingerprint)
{
    ProgramFolder office(Sample("mlps", 71));
    TFrmProApply& w = OpenWorkspace(office);
    TMessageBox::QueueAnswer(QMessageBox::No);
    TriggerAction(w, "ActOfficeKey");
    ASSERT_EQ(Texts().size(), 1);
    EXPECT_TRUE(Texts().last().contains("私钥丢失或被删除后，发给本单位的上报数据将无法解密")) << Texts().last().toStdString();
    EXPECT_EQ(TMessageBox::Shown().last().defaultButton, QMessageBox::No);
    EXPECT_FALSE(TKeyStore().HasOfficeKey()) << "No makes nothing";

    const QString pub = out.filePath("office.pub");
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TFileDialog::QueueFileName(pub);
    TriggerAction(w, "ActOfficeKey");
    ASSERT_TRUE(TKeyStore().HasOfficeKey());
    const QString fingerprint = PackageKeys::Fingerprint(TKeyStore().OfficePublicKey());
    EXPECT_TRUE(Texts().last().contains("指纹：" + fingerprint)) << Texts().last().toStdString();
    EXPECT_EQ(TKeyStore::ReadPublicKeyFile(pub), TKeyStore().OfficePublicKey());
    TMessageBox::QueueAnswer(QMessageBox::No);
    TriggerAction(w, "ActOfficeKey");
    EXPECT_TRUE(Texts().last().startsWith("本机已有收件密钥（指纹 " + fingerprint)) << "a second key is refused";
    TriggerAction(w, "ActKnownSenders");
    EXPECT_EQ(Texts().last(), QString("还没有收到过加密的上报数据。"));

    ProgramFolder sender(Sample("mlps", 72));
    TFrmProApply& s = OpenWorkspace(sender);
    TMessageBox::Reset();
    for (const bool confirmed : {false, true}) {
        TFileDialog::QueueFileName(pub);
        TMessageBox::QueueAnswer(confirmed ? QMessageBox::Yes : QMessageBox::No);
        TriggerAction(s, "ActRecipientKey");
        EXPECT_TRUE(TMessageBox::Shown().at(0).text.contains(fingerprint)) << TMessageBox::Shown().at(0).text.toStdString();
        EXPECT_EQ(TMessageBox::Shown().at(0).defaultButton, QMessageBox::No);
        EXPECT_EQ(TKeyStore().RecipientKey().has_value(), confirmed);
    }
    EXPECT_EQ(TKeyStore().RecipientKey().value_or(QByteArray()), TKeyStore(office.Path() + "db/keys").OfficePublicKey());
}
