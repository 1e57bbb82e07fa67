// Sealed and signed packages between real program folders through the
// companion: a round trip of every record kind equal to a plain receive, a table
// of attacks on real sealed files (each refused or flagged, nothing changed, no
// undo point taken), the office key's file permissions and its passphrase.

#include "CliRun.h"
#include "PackageFixture.h"
#include "db/ReceiveJournal.h"
#include "exchange/uDBMgr.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <sodium.h>
#include <sys/stat.h>

namespace {

// Refusal text expected whenever a package's bytes were flipped, cut, extended or spliced; every
// attack row but two uses it, so a change to the companion's wording must be made here as well.
const QString kChanged = QStringLiteral("上报数据已被改动或已损坏，已拒绝导入");
const QString kNotForUs = QStringLiteral("此上报数据不是发给本单位的，无法解密");
const QString kKeyDiffers = QStringLiteral("发送方密钥与以往不同");

class SealedPackageTest : public PackageFixture {
protected:
    // Holds the exported public keys, the packages and the attack files; all of them live outside
    // the program folders, so those folders hold only what the companion itself writes.
    QTemporaryDir files;

    QString FilePath(const QString& name) const { return files.filePath(name); }
    static QByteArray Read(const QString& file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QString Write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(FilePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return f.fileName();
    }
    // Each run is aimed at one program folder by putting "--folder <path>" in front of the
    // caller's arguments.
    static CliRun Cli(const ProgramFolder& folder, QStringList args)
    {
        args.prepend(folder.Path());
        args.prepend("--folder");
        return RunCli(args);
    }
    // ASSERT_EQ inside a helper returns only from the helper, so the calling test goes on after a
    // failed run; the output and error text are printed to show why it failed.
    static void Ok(const CliRun& run) { ASSERT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString(); }
    // An office with a receiving key; its public key file.
    QString MakeOffice(const ProgramFolder& office, const QString& name, const QString& passphraseFile = {})
    {
        QStringList args = {"make-office-key"};
        if (!passphraseFile.isEmpty())
            args << "--passphrase-file" << passphraseFile;
        const CliRun made = Cli(office, args);
        EXPECT_EQ(made.status, 0) << made.err.toStdString();
        EXPECT_TRUE(made.out.startsWith("已生成收件密钥，公钥指纹：")) << made.out.toStdString();
        const QString pub = FilePath(name + ".pub");
        const CliRun exported = Cli(office, {"export-office-key", "--out", pub});
        EXPECT_EQ(exported.status, 0) << exported.err.toStdString();
        return pub;
    }
    static int Snapshots(const ProgramFolder& folder)
    {
        // Counts every entry under db/snapshots, hidden ones included; a folder that has never
        // taken an undo point has no such directory and counts 0.
        return int(QDir(folder.Path() + "db/snapshots").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size());
    }
};

// The fingerprint as the companion printed it after a text.
QString FingerprintAfter(const QString& out, const QString& before)
{
    const qsizetype at = out.indexOf(before);
    // Takes the 39 characters that follow the first occurrence of before, or an empty string when
    // before is absent.
    return at < 0 ? QString() : out.mid(at + before.size(), 39);
}

} // namespace

TEST_F(SealedPackageTest, EveryKindSealedArrivesAsThePlainPackageDoes)
{
    const struct {
        const char* stage;
        const char* kind;
    } kinds[] = {{"lxps", "project"}, {"mlps", "catalog"}, {"ktbg", "process"}, {"dwcj", "unit"}, {"cycj", "member"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        ProgramFolder sender(Sample(k.stage, 301));
        ProgramFolder sealedOffice(Sample(k.stage, 302));
        // The copy is taken before the office key is made, so both offices start from the same
        // data and differ only in how their package arrives.
        ProgramFolder plainOffice(ProgramFolder::CopyOf{sealedOffice});
        if (QString(k.kind) == "project") {
            // A document too large to be compressed in memory: its entry is
            // written while it is sealed, sizes after the data.
            QDirIterator it(sender.Path() + "db/files", QDir::Files, QDirIterator::Subdirectories);
            ASSERT_TRUE(it.hasNext());
            QFile big(it.next());
            ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Rewrites the first stored document as 400000 numbered lines, so the sealed project
            // package also carries an entry written as a stream.
            for (int i = 0; i < 400000; ++i)
                big.write(QByteArray::number(i * 7919LL % 100003) + " 项目申报书正文\n");
        }
        const QString pub = MakeOffice(sealedOffice, k.kind);
        const CliRun set = Cli(sender, {"set-office-key", pub});
        Ok(set);
        const CliRun exported = Cli(sealedOffice, {"export-office-key", "--out", FilePath(QString(k.kind) + "-again.pub")});
        // Both fingerprints are cut from the companion's output after the same marker, so the
        // sender's view of the key is checked against the office's own export.
        EXPECT_EQ(FingerprintAfter(set.out, "指纹："), FingerprintAfter(exported.out, "指纹：")) << "the sender sees the office's fingerprint";

        const QString sealed = FilePath(QString(k.kind) + ".dat"), plain = FilePath(QString(k.kind) + ".zip");
        const CliRun made = Cli(sender, {"make", "--kind", k.kind, "--all", "--out", sealed});
        Ok(made);
        EXPECT_TRUE(made.out.contains("已加密发给收件单位")) << made.out.toStdString();
        Ok(Cli(sender, {"make", "--kind", k.kind, "--all", "--out", plain, "--plain"}));
        const QByteArray bytes = Read(sealed);
        EXPECT_TRUE(bytes.startsWith("KELVSEAL"));
        // The zip's entry names must not appear anywhere in the ciphertext.
        EXPECT_FALSE(bytes.contains("expData.db")) << "nothing of the zip shows";
        // A plain package begins with the zip local file header signature.
        EXPECT_TRUE(Read(plain).startsWith("PK\x03\x04"));

        const CliRun received = Cli(sealedOffice, {"receive", sealed});
        Ok(received);
        EXPECT_TRUE(received.out.contains("首次收到")) << received.out.toStdString();
        // The receipt names the file as it arrived: the sealed file's own hash,
        // taken while it was opened.
        const CliRun receipts = Cli(sealedOffice, {"receipts"});
        Ok(receipts);
        EXPECT_TRUE(receipts.out.contains(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())) << receipts.out.toStdString();
        Ok(Cli(plainOffice, {"receive", plain}));
        // The sealed and the plain receive must leave identical data and identical stored files.
        EXPECT_EQ(sealedOffice.Fingerprint(), plainOffice.Fingerprint());
        EXPECT_EQ(sealedOffice.StoreFiles(), plainOffice.StoreFiles());

        // The sender is remembered: the same package again is from a known sender.
        const CliRun again = Cli(sealedOffice, {"receive", "--dry-run", sealed});
        Ok(again);
        EXPECT_TRUE(again.out.contains("以前收到过")) << again.out.toStdString();
        const CliRun senders = Cli(sealedOffice, {"known-senders"});
        Ok(senders);
        EXPECT_FALSE(senders.out.startsWith("共 0 个")) << senders.out.toStdString();
    }
}

TEST_F(SealedPackageTest, ChangedCutSplicedOrForeignPackagesAreRefusedAndChangeNothing)
{
    // Documents large enough for several chunks of the stream.
    SampleOptions big = Sample("lxps", 311);
    big.attachKiB = 700;
    ProgramFolder sender(big);
    ProgramFolder office(Sample("lxps", 312));
    ProgramFolder otherOffice(Sample("lxps", 313));
    ProgramFolder keyless(Sample("lxps", 314));
    // Both package and twin are sealed to office before the sender is switched to otherOffice, so
    // only foreign goes to the wrong recipient.
    Ok(Cli(sender, {"set-office-key", MakeOffice(office, "office")}));
    const QString package = FilePath("p.dat"), twin = FilePath("twin.dat");
    Ok(Cli(sender, {"make", "--kind", "project", "--all", "--out", package}));
    Ok(Cli(sender, {"make", "--kind", "project", "--all", "--out", twin}));
    Ok(Cli(sender, {"set-office-key", MakeOffice(otherOffice, "other")}));
    const QString foreign = FilePath("foreign.dat");
    Ok(Cli(sender, {"make", "--kind", "project", "--all", "--out", foreign}));

    const QByteArray p = Read(package);
    // The chunk size is read as a little-endian 32-bit value at offset 12 of the header.
    const quint32 chunk = qFromLittleEndian<quint32>(p.constData() + 12);
    // The test takes the header as the first 192 bytes and the signature as the last 64, so the
    // rest is ciphertext. Each stored chunk counts as chunk plus 17 bytes, and three of them are
    // needed so that first, middle and last fall in different chunks.
    const qsizetype cipher = p.size() - 192 - 64;
    ASSERT_GE(cipher / qsizetype(chunk + 17), 3) << "first, middle and last chunk";
    const auto flipped = [&](qsizetype at) {
        QByteArray b = p;
        // Each attack flips a single bit, 0x20, at one offset of a copy, leaving the original p
        // intact for the next row.
        b[at] = char(b[at] ^ 0x20);
        return b;
    };
    const QByteArray t = Read(twin);
    const struct {
        const char* what;
        QByteArray bytes;
        QString refusal;
    } attacks[] = {
        {"header: sender key", flipped(30), kChanged},
        {"header: recipient key", flipped(60), kChanged},
        {"header: reserved bytes", flipped(17), kChanged},
        {"header: chunk size", flipped(13), kChanged},
        {"header: format version", flipped(8), "此上报数据的加密格式（版本 34）本程序不能识别"},
        {"sealed key", flipped(120), kChanged},
        {"stream header", flipped(180), kChanged},
        {"first chunk", flipped(192 + 5), kChanged},
        {"middle chunk", flipped(192 + qsizetype(chunk) + 17 + 1000), kChanged},
        {"last chunk", flipped(p.size() - 64 - 3), kChanged},
        {"signature", flipped(p.size() - 10), kChanged},
        {"cut in the header", p.left(100), kChanged},
        {"cut after the header", p.left(192), kChanged},
        {"cut in the middle", p.left(p.size() / 2), kChanged},
        {"cut before the signature", p.left(p.size() - 64), kChanged},
        {"cut by one byte", p.left(p.size() - 1), kChanged},
        {"a byte added", p + "x", kChanged},
        {"header of one, body of another", p.left(192) + t.mid(192), kChanged},
        {"chunks of two packages", p.left(192 + qsizetype(chunk) + 17) + t.mid(192 + qsizetype(chunk) + 17), kChanged},
        {"sealed to another office", Read(foreign), kNotForUs},
    };
    const QString fingerprint = office.Fingerprint();
    const QStringList store = office.StoreFiles();
    for (const auto& a : attacks) {
        SCOPED_TRACE(a.what);
        const QString file = Write("attack.dat", a.bytes);
        // A dry run and a real receive must refuse alike, with exit status 1 and output that
        // starts with the file name and the expected reason.
        for (const bool dryRun : {true, false}) {
            const CliRun run = Cli(office, dryRun ? QStringList{"receive", "--dry-run", file} : QStringList{"receive", file});
            EXPECT_EQ(run.status, 1) << run.out.toStdString();
            EXPECT_TRUE(run.out.startsWith("attack.dat：未接收：" + a.refusal)) << run.out.toStdString();
        }
        EXPECT_EQ(office.Fingerprint(), fingerprint);
        EXPECT_EQ(office.StoreFiles(), store);
        // The office receives nothing in this loop, so a single undo point from any attack would
        // show here.
        EXPECT_EQ(Snapshots(office), 0) << "a refusal takes no undo point";
    }
    // This folder never made an office key, so the package cannot be opened at all.
    const CliRun noKey = Cli(keyless, {"receive", package});
    EXPECT_EQ(noKey.status, 1);
    EXPECT_TRUE(noKey.out.contains("本机还没有收件密钥")) << noKey.out.toStdString();

    // The sender's key swapped for another valid one, the signature made anew:
    // the package opens, and the sender's changed key stops it.
    Ok(Cli(office, {"receive", package}));
    const int snapshots = Snapshots(office);
    const QString received = office.Fingerprint();
    // sodium_init returns a negative value on failure and must succeed before keys are generated
    // or messages signed.
    ASSERT_EQ(sodium_init() < 0, false);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    QByteArray swapped = p;
    // The sender key field starts at offset 24. The signature is then made anew over the SHA-256
    // of header and ciphertext, so the package stays well formed and only the remembered key tells
    // the difference.
    memcpy(swapped.data() + 24, pk, sizeof pk);
    const QByteArray message = QCryptographicHash::hash(swapped.left(192 + cipher), QCryptographicHash::Sha256);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(swapped.data()) + 192 + cipher, nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()), sk);
    const QString forged = Write("forged.dat", swapped);
    const QStringList sent = IdsIn(sender.DbFile(), "select XMID from tjl_xm");
    // Marks the received projects locally, so a receive that took the forged package would visibly
    // overwrite this edit.
    office.Exec(QString("update tjl_xm set XMMC = XMMC || '（本地）' where XMID in ('%1')").arg(sent.join("','")));
    const QString edited = office.Fingerprint();
    ASSERT_NE(edited, received);
    CliRun run = Cli(office, {"receive", forged});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.contains("forged.dat：未接收：" + kKeyDiffers)) << run.out.toStdString();
    EXPECT_EQ(office.Fingerprint(), edited);
    EXPECT_EQ(Snapshots(office), snapshots);
    // Taken only when the office says so; the new key is then the one remembered.
    run = Cli(office, {"receive", "--accept-new-key", forged});
    Ok(run);
    EXPECT_TRUE(run.out.contains(kKeyDiffers)) << "still shown" << run.out.toStdString();
    EXPECT_EQ(office.Fingerprint(), received);
    // Only a dry run here, so the new key is checked as remembered without receiving the package a
    // third time.
    run = Cli(office, {"receive", "--dry-run", forged});
    Ok(run);
    EXPECT_TRUE(run.out.contains("以前收到过")) << run.out.toStdString();
}

TEST_F(SealedPackageTest, TheOfficeKeyIsTheUsersAloneAndItsPassphraseIsNeeded)
{
    ProgramFolder sender(Sample("lxps", 321));
    ProgramFolder office(Sample("lxps", 322));
    // The wrong passphrase differs from the right one only in the case of its first letter.
    const QString right = Write("right.txt", "correct horse 电池\n"), wrong = Write("wrong.txt", "Correct horse 电池\n");
    Ok(Cli(sender, {"set-office-key", MakeOffice(office, "office", right)}));
    const CliRun again = Cli(office, {"make-office-key"});
    // A second make-office-key in a folder that already has a key must fail.
    EXPECT_EQ(again.status, 1) << "a second key would lock out the packages sealed to the first";
    const QString package = FilePath("p.dat");
    Ok(Cli(sender, {"make", "--kind", "project", "--all", "--out", package}));
    for (const QString& file : {office.Path() + "db/keys/office.key", sender.Path() + "db/keys/signing.key"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
        // Only the owner may read or write either private key, and only the owner may list or
        // enter the keys directory.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file.toStdString();
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(office.Path() + "db/keys").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The key was made with a passphrase, so the key file must not be marked as unprotected.
    EXPECT_FALSE(Read(office.Path() + "db/keys/office.key").contains("protection none"));

    const QString fingerprint = office.Fingerprint();
    CliRun run = Cli(office, {"receive", package});
    EXPECT_EQ(run.status, 1);
    // Without a passphrase file the receive stops before decrypting and names the missing
    // passphrase.
    EXPECT_TRUE(run.out.contains("收件密钥有口令保护，请输入口令后再接收")) << run.out.toStdString();
    run = Cli(office, {"receive", "--passphrase-file", wrong, package});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.contains("收件密钥的口令不正确，无法解密上报数据")) << run.out.toStdString();
    EXPECT_EQ(office.Fingerprint(), fingerprint);
    // A wrong passphrase changes no data and takes no undo point.
    EXPECT_EQ(Snapshots(office), 0);
    Ok(Cli(office, {"receive", "--passphrase-file", right, package}));
    EXPECT_NE(office.Fingerprint(), fingerprint);
}

TEST_F(SealedPackageTest, APackageSealedInTheEarlierFormatIsStillReceived)
{
    // Sealed by an earlier version (format 1: the zip's length in the header, the
    // signature over the header and a BLAKE2b hash of the ciphertext), with the
    // office key it was sealed to.
    const QString data = QStringLiteral(KELVARA_SOURCE_DIR "/tests/exchange/data/");
    ProgramFolder office(QStringLiteral("lxps"));
    // The stored format 1 office key is copied in by hand, because that package was sealed to this
    // key and not to a key the test could make.
    ASSERT_TRUE(QDir().mkpath(office.Path() + "db/keys"));
    ASSERT_TRUE(QFile::copy(data + "sealed-v1-office.key", office.Path() + "db/keys/office.key"));
    const QByteArray p = Read(data + "sealed-v1.dat");
    // The version field at offset 8 must read 1, so this file exercises the earlier format's path.
    ASSERT_EQ(qFromLittleEndian<quint32>(p.constData() + 8), 1u);
    const QString fingerprint = office.Fingerprint();
    // Flips in the reserved header bytes, early ciphertext, near the end of the ciphertext and in
    // the signature must each be refused as changed.
    for (const qsizetype at : {qsizetype(17), qsizetype(200), p.size() - 64 - 3, p.size() - 10}) {
        QByteArray changed = p;
        changed[at] = char(changed[at] ^ 0x20);
        const CliRun run = Cli(office, {"receive", Write("changed.dat", changed)});
        EXPECT_EQ(run.status, 1) << at;
        EXPECT_TRUE(run.out.startsWith("changed.dat：未接收：" + kChanged)) << at << run.out.toStdString();
        EXPECT_EQ(office.Fingerprint(), fingerprint);
    }
    const CliRun received = Cli(office, {"receive", Write("v1.dat", p)});
    Ok(received);
    EXPECT_TRUE(received.out.contains("首次收到")) << received.out.toStdString();
    // The stored package holds three projects and four store files.
    EXPECT_EQ(CountIn(office.DbFile(), "select count(*) from tjl_xm"), 3);
    EXPECT_EQ(office.StoreFiles().size(), 4);
    const CliRun receipts = Cli(office, {"receipts"});
    // The receipt names the package by the SHA-256 of its sealed bytes, as with the current
    // format.
    EXPECT_TRUE(receipts.out.contains(QCryptographicHash::hash(p, QCryptographicHash::Sha256).toHex())) << receipts.out.toStdString();
}

TEST_F(SealedPackageTest, AReceiveStoppedAfterItsFilesWereSyncedIsTakenAgainFromTheSamePackage)
{
    // The opened copy of a sealed package is removed before the sync; a receive
    // that fails after it opens the package again on the next try.
    ProgramFolder sender(Sample("lxps", 331));
    ProgramFolder office(Sample("lxps", 332));
    Ok(Cli(sender, {"set-office-key", MakeOffice(office, "office")}));
    const QString package = FilePath("p.dat");
    Ok(Cli(sender, {"make", "--kind", "project", "--all", "--out", package}));
    const QStringList sent = IdsIn(sender.DbFile(), "select XMID from tjl_xm");
    const QString fingerprint = office.Fingerprint();
    const QStringList store = office.StoreFiles();
    Open(office);
    {
        TBizImport imp(*dm);
        imp.LoadZipFile(package, ERecordKind::Projects);
        ASSERT_TRUE(imp.Loaded());
        QStringList steps;
        // The probe throws only at the first "before commit" step. The retry below passes that
        // step a second time and goes through, even though the probe is still installed.
        TReceiveJournal::Probe = [&steps](const char* step) {
            steps << QString::fromLatin1(step);
            if (steps.last() == "before commit" && steps.count("before commit") == 1)
                throw EPackageError(QStringLiteral("在提交前停下"));
        };
        // The step list must include "sync", so the failure happens after the files were synced
        // and before commit; the office's data and store files must still be unchanged.
        EXPECT_THROW(imp.Receive({"*"}), EPackageError);
        EXPECT_TRUE(steps.contains("sync")) << steps.join(' ').toStdString();
        EXPECT_EQ(office.Fingerprint(), fingerprint);
        EXPECT_EQ(office.StoreFiles(), store);
        // The same loaded import is received again and returns 0, opening the sealed package anew.
        EXPECT_EQ(imp.Receive({"*"}), 0);
        TReceiveJournal::Probe = nullptr;
        EXPECT_FALSE(imp.PackageSha256().isEmpty());
    }
    dm.reset();
    // Every project id the sender sent must now be present in the office database.
    EXPECT_EQ(CountIn(office.DbFile(), QString("select count(*) from tjl_xm where XMID in ('%1')").arg(sent.join("','"))), sent.size());
    EXPECT_GT(office.StoreFiles().size(), store.size());
}
