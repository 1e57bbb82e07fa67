// The record menu's key items, chosen as the clerk chooses them: the office's
// receiving key made only after the loss of it is explained, its public key file
// saved; a sender's office key set only once its fingerprint is confirmed; the
// known senders listed.

#include "TriggerAction.h"
#include "WorkspaceFixture.h"
#include "exchange/KnownSenders.h"
#include "exchange/PackageKeys.h"
#include "ui/catalog/fProApply.h"
#include "ui/common/DataGrid.h"
#include "ui/common/FileDialog.h"
#include "ui/common/MessageBox.h"
#include "ui/common/Modal.h"
#include "ui/common/PassphraseDialog.h"
#include "ui/common/impProjsDlg.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
class PackageKeyDialogsTest : public TWorkspaceFixture<TFrmProApply> {};
} // namespace

TEST_F(PackageKeyDialogsTest, TheOfficeKeyIsMadeAfterItsLossIsExplainedAndTheSenderConfirmsItsFingerprint)
{
    ProgramFolder office(Sample("mlps", 71));
    TFrmProApply& w = OpenWorkspace(office);
    // The loss warning is answered No, so the action has to stop there, before it asks for a file
    // name or a passphrase.
    TMessageBox::QueueAnswer(QMessageBox::No);
    TriggerAction(w, "ActOfficeKey");
    // Exactly one text was shown: the loss warning itself, with nothing after it.
    ASSERT_EQ(Texts().size(), 1);
    EXPECT_TRUE(Texts().last().contains("私钥丢失或被删除后，发给本单位的上报数据将无法解密")) << Texts().last().toStdString();
    // The warning's default button is No, so pressing Enter by accident leaves the office without
    // a new key.
    EXPECT_EQ(TMessageBox::Shown().last().defaultButton, QMessageBox::No);
    EXPECT_FALSE(TKeyStore().HasOfficeKey()) << "No makes nothing";

    // The public key file the action saves; the sender below reads this same file to set its
    // recipient key.
    const QString pub = out.filePath("office.pub");
    // The answers are queued in the order the action asks for them: Yes to the loss warning, then
    // the save name for the public key, then the passphrase dialog confirmed with both fields left
    // empty.
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TFileDialog::QueueFileName(pub);
    TModal::Queue([](QDialog& d) { QTest::mouseClick(dynamic_cast<TPassphraseDialog&>(d).OKBtn, Qt::LeftButton); }); // no passphrase
    TriggerAction(w, "ActOfficeKey");
    ASSERT_TRUE(TKeyStore().HasOfficeKey());
    // An empty passphrase leaves the office secret key unprotected.
    EXPECT_FALSE(TKeyStore().OfficeKeyProtected());
    // The fingerprint is computed from the key actually stored, so the messages are checked
    // against the real key and not against a text the window could make up.
    const QString fingerprint = PackageKeys::Fingerprint(TKeyStore().OfficePublicKey());
    EXPECT_TRUE(Texts().last().contains("指纹：" + fingerprint)) << Texts().last().toStdString();
    // The saved file must hold the same public key as the key store.
    EXPECT_EQ(TKeyStore::ReadPublicKeyFile(pub), TKeyStore().OfficePublicKey());
    TMessageBox::QueueAnswer(QMessageBox::No);
    // A third request while an office key exists has to end in the refusal that names the existing
    // key's fingerprint, so the stored key is not replaced.
    TriggerAction(w, "ActOfficeKey");
    EXPECT_TRUE(Texts().last().startsWith("本机已有收件密钥（指纹 " + fingerprint)) << "a second key is refused";
    // Known senders are recorded only when encrypted packages are received; none has been received
    // yet, so the empty-list text is expected.
    TriggerAction(w, "ActKnownSenders");
    EXPECT_EQ(Texts().last(), QString("还没有收到过加密的上报数据。"));

    ProgramFolder sender(Sample("mlps", 72));
    TFrmProApply& s = OpenWorkspace(sender);
    // Reset empties the message record, so Shown().at(0) below is the first fingerprint question
    // this sender is asked.
    TMessageBox::Reset();
    // Two passes over the same public key file: the No pass must leave no recipient key, and the
    // Yes pass must set it.
    for (const bool confirmed : {false, true}) {
        TFileDialog::QueueFileName(pub);
        TMessageBox::QueueAnswer(confirmed ? QMessageBox::Yes : QMessageBox::No);
        TriggerAction(s, "ActRecipientKey");
        // The question shows the office's fingerprint so the clerk can compare it by eye; its
        // default is No.
        EXPECT_TRUE(TMessageBox::Shown().at(0).text.contains(fingerprint)) << TMessageBox::Shown().at(0).text.toStdString();
        EXPECT_EQ(TMessageBox::Shown().at(0).defaultButton, QMessageBox::No);
        EXPECT_EQ(TKeyStore().RecipientKey().has_value(), confirmed);
    }
    // TKeyStore() without a path reads the workspace opened last, here the sender's. The path form
    // opens the office folder's db/keys, so this compares the sender's recipient key with the
    // office's public key.
    EXPECT_EQ(TKeyStore().RecipientKey().value_or(QByteArray()), TKeyStore(office.Path() + "db/keys").OfficePublicKey());
}

// The whole sealed exchange as clerks do it: the office makes its key with a
// passphrase (typed twice, a mismatch refused), the sender sets the office's key
// and makes a package the window says is sealed, and the office receives it in
// its import window once the passphrase is typed; the records and their
// documents arrive and the sender's key is remembered.
TEST_F(PackageKeyDialogsTest, ASealedPackageMadeInOneWindowIsReceivedInTheOfficesWindow)
{
    ProgramFolder office(Sample("mlps", 73));
    TFrmProApply& o = OpenWorkspace(office);
    const QString pub = out.filePath("office.pub");
    // Yes to the loss warning, then the save name for the public key, then the scripted passphrase
    // dialog.
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TFileDialog::QueueFileName(pub);
    bool refusedMismatch = false;
    TModal::Queue([&](QDialog& d) {
        auto& dlg = dynamic_cast<TPassphraseDialog&>(d);
        // A mismatched repetition comes first. OK must leave the dialog visible and show the
        // mismatch message. The outcome is kept in refusedMismatch and checked after the action
        // returns.
        QTest::keyClicks(dlg.edPassphrase, "gate Pass 7");
        QTest::keyClicks(dlg.edAgain, "gate Pass 8");
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        refusedMismatch = dlg.isVisible() && TMessageBox::Shown().last().text == "两次输入的口令不一致，请重新输入。";
        // Only the second field is cleared and retyped to match, so the first entry survives the
        // refusal and OK can accept.
        dlg.edAgain->clear();
        QTest::keyClicks(dlg.edAgain, "gate Pass 7");
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    });
    TriggerAction(o, "ActOfficeKey");
    EXPECT_TRUE(refusedMismatch);
    ASSERT_TRUE(TKeyStore().HasOfficeKey());
    // A typed passphrase protects the secret key; OfficeSecretKey has to open it with that
    // passphrase without throwing.
    EXPECT_TRUE(TKeyStore().OfficeKeyProtected());
    EXPECT_NO_THROW(TKeyStore().OfficeSecretKey("gate Pass 7")) << "protected by the passphrase typed";
    const QString fingerprint = PackageKeys::Fingerprint(TKeyStore().OfficePublicKey());

    ProgramFolder sender(Sample("mlps", 74));
    TFrmProApply& s = OpenWorkspace(sender);
    TFileDialog::QueueFileName(pub);
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    // The sender reads the office's public key from the saved file and answers Yes to the
    // fingerprint question.
    TriggerAction(s, "ActRecipientKey");
    QStringList ids;
    // Walks the shown rows in order and selects the first two whose sbdw is not empty; rows
    // without it are skipped and left unselected.
    for (const int row : s.DBGridEh_projs->RowsShown()) {
        if (ids.size() == 2)
            break;
        if (s.MemTblEh_xmml_c->Value(row, "sbdw").toString().isEmpty())
            continue;
        s.DBGridEh_projs->SetRowSelected(row, true);
        ids << s.MemTblEh_xmml_c->Value(row, "id").toString();
    }
    ASSERT_EQ(ids.size(), 2);
    // The selection must pass DataVerify with no problem text before the export is triggered.
    ASSERT_EQ(s.DataVerify(), QString());
    const QString package = out.filePath("目录.zip");
    TFileDialog::QueueFileName(package);
    TriggerAction(s, "ActProj_Exp");
    // Because a recipient key is set, the completion text states that only the unit with the
    // office's fingerprint can open the package, and that the package is signed.
    EXPECT_EQ(Texts().last(), "上报数据制作完毕！\n已加密，只有收件单位（公钥指纹 " + fingerprint + "）能够打开，并已由本机签名。");
    // Documents linked to the two records are counted before the export, so the receiving side can
    // be compared with this number.
    const qint64 documents = Count("select count(*) from tjl_filesMapping where ID in (?, ?)", {ids[0], ids[1]});
    ASSERT_GT(documents, 0);
    QFile f(package);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A plain zip file begins with the bytes "PK"; the sealed package must not.
    EXPECT_FALSE(f.read(4).startsWith("PK")) << "not a plain zip";
    f.close();

    TFrmProApply& r = OpenWorkspace(office);
    // Reopening the office folder makes its key store current again. Reset clears the record, so
    // Shown().value(0) inside the dialog is the first message raised while the package is opened.
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    TModal::Queue([&](QDialog& d) {
        auto& dlg = dynamic_cast<TDlg_ImpProjs&>(d);
        // Qry_imp holds the package's records as soon as the file is chosen, so the passphrase has
        // to be typed before bnFile is clicked.
        QTest::keyClicks(dlg.edPassphrase, "gate Pass 7");
        TFileDialog::QueueFileName(package);
        QTest::mouseClick(dlg.bnFile, Qt::LeftButton);
        ASSERT_EQ(dlg.Qry_imp.RecordCount(), 2) << TMessageBox::Shown().value(0).text.toStdString();
        // lbSender shows the fingerprint of the sender's signing public key, which is read from
        // the sender folder's own store.
        EXPECT_TRUE(dlg.lbSender->text().contains(PackageKeys::Fingerprint(TKeyStore(sender.Path() + "db/keys").SigningKey().publicKey)))
            << dlg.lbSender->text().toStdString();
        QTest::mouseClick(dlg.chkboxSelect, Qt::LeftButton);
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    });
    TriggerAction(r, "ActProj_Imp");
    EXPECT_EQ(Texts().last(), "数据已导入！");
    for (const QString& id : ids)
        EXPECT_TRUE(r.MemTblEh_xmml_c->Locate("id", id)) << "received and shown";
    // The document count matches the count taken before export, so every linked document arrived.
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID in (?, ?)", {ids[0], ids[1]}), documents);
    // The sender's key is remembered for each unit the package speaks for.
    const QList<TKnownSenders::TEntry> known = TKnownSenders().List();
    EXPECT_FALSE(known.isEmpty());
    // Every remembered entry holds the sender's signing public key.
    for (const TKnownSenders::TEntry& e : known)
        EXPECT_EQ(e.key, TKeyStore(sender.Path() + "db/keys").SigningKey().publicKey) << e.identity.toStdString();
}
