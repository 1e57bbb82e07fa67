/*
 * Drives the import dialog TDlg_ImpProjs as a user would: a package path is queued for the file
 * dialog, bnFile loads it into Qry_imp, ticks in DBGridEh_Imp choose rows, and OK receives them.
 * Packages are made by exporting from one sample folder with TBizExport and received into another.
 * The fixture's dm holds one open folder at a time, so it is reset before another is opened.
 * Outcomes are read from the recorded message boxes, the preview and sender labels, the receipt
 * log and the receiver's Fingerprint(), which must stay the same when a receive fails, is
 * cancelled or is refused.
 */
#include "PackageFixture.h"
#include "ProgressCanceller.h"
#include "exchange/PackageKeys.h"
#include "exchange/uDBMgr.h"
#include "ui/common/DataGrid.h"
#include "ui/common/FileDialog.h"
#include "ui/common/GridIndicator.h"
#include "ui/common/MessageBox.h"
#include "ui/common/ProgressWindow.h"
#include "ui/common/impProjsDlg.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
class ImportDialogTest : public PackageFixture {
protected:
    // Exports every project of the sender to out/projects.zip, then closes the sender so the
    // caller can open the receiver. Every call writes the same file name, which the receipt-log
    // check in the first test expects.
    QString MakeProjectPackage(ProgramFolder& sender)
    {
        Open(sender);
        const QString zip = out.filePath("projects.zip");
        TBizExport(*dm).exportData(zip, QuotedIds("select XMID from tjl_xm"), {});
        dm.reset();
        return zip;
    }
    // Returns the first column of the query's first row from the open database; used with count
    // queries.
    qint64 Count(const QString& sql)
    {
        TQuery q(&dm->UniConn, sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
};
} // namespace

TEST_F(ImportDialogTest, AReceiveIsLoggedAndTheSamePackageIsFlaggedBeforeAnythingChanges)
{
    ProgramFolder sender(Sample("lxps", 47));
    const QString zip = MakeProjectPackage(sender);
    ProgramFolder receiver(Sample("lxps", 48));
    Open(receiver);
    QString flag;
    // Round 0 receives the package for the first time. Round 1 offers the very same file again,
    // and it must be flagged before OK is clicked.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TDlg_ImpProjs dlg(*dm);
        dlg.FsDataType = ERecordKind::Projects;
        dlg.show();
        TFileDialog::QueueFileName(zip);
        QTest::mouseClick(dlg.bnFile, Qt::LeftButton);
        // The sender sample holds four projects.
        ASSERT_EQ(dlg.Qry_imp.RecordCount(), 4);
        QTest::mouseClick(dlg.chkboxSelect, Qt::LeftButton);
        // The preview is filled when rows are ticked, and only in round 1 does it carry the
        // already-received note.
        EXPECT_EQ(dlg.lbPreview->text().contains("此上报数据已于"), round == 1) << dlg.lbPreview->text().toStdString();
        if (round == 1) {
            // flag was built in round 0 from the time of the first receipt.
            EXPECT_TRUE(dlg.lbPreview->text().endsWith(flag)) << dlg.lbPreview->text().toStdString();
        }
        // Before OK, the log still holds only the receipts of earlier rounds: 0, then 1.
        EXPECT_EQ(TReceiptLog(dm->UniConn).List().size(), round) << "nothing changed before 导入";
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        ASSERT_FALSE(TMessageBox::Shown().isEmpty());
        EXPECT_EQ(TMessageBox::Shown().last().text, QString("数据已导入！"));
        TMessageBox::Reset();
        // The newest receipt comes first in List(). Round 1 therefore finds 0 new and 4 identical
        // records in log.first().
        const QList<TReceipt> log = TReceiptLog(dm->UniConn).List();
        ASSERT_EQ(log.size(), round + 1);
        EXPECT_EQ(log.first().fileName, QString("projects.zip"));
        EXPECT_EQ(log.first().newRecords, round == 0 ? 4 : 0);
        EXPECT_EQ(log.first().identicalRecords, round == 0 ? 0 : 4);
        // The written-document count equals the package's files in both rounds, even though the
        // second round brings only identical records.
        EXPECT_EQ(log.first().documentsWritten, int(CountIn(PackageDb(zip), "select count(*) from tjl_files")));
        // The text expected in round 1, built with the same seconds-precision format as the
        // dialog's note.
        flag = QString("此上报数据已于 %1 接收过").arg(log.first().receivedAt.toString("yyyy-MM-dd HH:mm:ss"));
    }
}

TEST_F(ImportDialogTest, TickedRecordsComeInUntickedStayOut)
{
    ProgramFolder sender(Sample("lxps", 41));
    const QString zip = MakeProjectPackage(sender);
    ProgramFolder receiver(Sample("lxps", 42));
    Open(receiver);
    // The workspace's project count before the dialog opens, compared after the receive.
    const qint64 before = dm->Sets.MemTblEh_projs.RecordCount();

    TDlg_ImpProjs dlg(*dm);
    dlg.FsDataType = ERecordKind::Projects;
    dlg.show();
    EXPECT_FALSE(dlg.windowFlags().testFlag(Qt::WindowMaximizeButtonHint)) << "a fixed-size window offers no maximise button";
    EXPECT_TRUE(dm->Sets.MemTblEh_projs.Active()) << "the workspace's list stays while the dialog is open";
    EXPECT_EQ(dm->Sets.MemTblEh_projs.RecordCount(), before);
    // Nothing is loaded yet, so OK starts disabled.
    EXPECT_FALSE(dlg.OKBtn->isEnabled());

    // Whatever the program makes it also receives, whatever the letter case.
    for (const char* name : {"PROJECTS.ZIP", "projects.xmData", "P.XMDATA"}) {
        // Each copy is accepted whatever the letter case of its .zip or .xmData suffix, and it
        // lists the same four projects without raising a message box.
        SCOPED_TRACE(name);
        const QString copy = out.filePath(name);
        QFile::copy(zip, copy);
        TFileDialog::QueueFileName(copy);
        dlg.bnFileClick();
        EXPECT_TRUE(dlg.Qry_imp.Active());
        EXPECT_EQ(dlg.Qry_imp.RecordCount(), 4);
    }
    EXPECT_TRUE(TMessageBox::Shown().isEmpty());
    EXPECT_EQ(TFileDialog::Shown().last().title, QString("选择上报数据..."));
    EXPECT_TRUE(TFileDialog::Shown().last().filter.contains("*.xmData"));
    // SuffixOfFilter takes the extension from the filter's trailing (*.ext) part. "上报数据(zip)
    // (*.zip)" gives zip, not the text of the first parenthesis.
    EXPECT_EQ(TFileDialog::SuffixOfFilter("上报数据 (*.xmData)"), QString("xmData"));
    EXPECT_EQ(TFileDialog::SuffixOfFilter("上报数据(zip) (*.zip)"), QString("zip"));

    TFileDialog::QueueFileName(zip);
    dlg.bnFileClick();
    ASSERT_TRUE(dlg.Qry_imp.Active());
    EXPECT_EQ(dlg.Qry_imp.RecordCount(), 4);
    // OK's state is checked after the idle handler has run, as it would between events.
    dlg.myIdleHandler();
    EXPECT_TRUE(dlg.OKBtn->isEnabled());

    // With no row ticked, OK only warns: one box appears and nothing is received.
    dlg.OKBtnClick(); // nothing ticked
    ASSERT_EQ(TMessageBox::Shown().size(), 1);
    EXPECT_EQ(TMessageBox::Shown().last().text, QString("请选中需要导入的项目 ！"));

    // N1 ticks every row and N2 clears every tick. The select-all box then ticks all four again.
    dlg.N1Click();
    EXPECT_EQ(dlg.DBGridEh_Imp->SelectedCount(), 4);
    dlg.N2Click();
    EXPECT_EQ(dlg.DBGridEh_Imp->SelectedCount(), 0);
    QTest::mouseClick(dlg.chkboxSelect, Qt::LeftButton);
    EXPECT_EQ(dlg.DBGridEh_Imp->SelectedCount(), 4);
    // Row 3's XMID is taken and then the row is unticked. Three of the four projects come in, and
    // that one stays absent locally.
    const QString skipped = dlg.Qry_imp.Value(3, "XMID").toString();
    dlg.DBGridEh_Imp->SetRowSelected(3, false);
    dlg.OKBtnClick();
    EXPECT_EQ(TMessageBox::Shown().last().text, QString("数据已导入！"));
    EXPECT_EQ(TMessageBox::Shown().last().title, QString("提示"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // After the receive, the workspace list is open again and three records longer.
    EXPECT_TRUE(dm->Sets.MemTblEh_projs.Active()) << "reopened when the dialog closed";
    EXPECT_EQ(dm->Sets.MemTblEh_projs.RecordCount(), before + 3);
    EXPECT_FALSE(dm->Sets.MemTblEh_projs.Locate("XMID", skipped));
}

TEST_F(ImportDialogTest, ABrokenFileIsReportedAndNothingCanBeImported)
{
    ProgramFolder receiver(Sample("lxps", 43));
    Open(receiver);
    // A file with a .zip name that holds plain text.
    const QString junk = out.filePath("junk.zip");
    QFile f(junk);
    f.open(QIODevice::WriteOnly);
    f.write("not an archive");
    f.close();
    TDlg_ImpProjs dlg(*dm);
    dlg.show();
    // LoadFile is called directly, without the file dialog. It must give one warning box that
    // names zip, and OK must stay disabled.
    dlg.LoadFile(junk);
    ASSERT_EQ(TMessageBox::Shown().size(), 1);
    EXPECT_EQ(TMessageBox::Shown().last().icon, TMessageBox::Icon::Warning);
    EXPECT_TRUE(TMessageBox::Shown().last().text.contains("zip"));
    EXPECT_FALSE(dlg.OKBtn->isEnabled());
    // Cancel rejects the dialog and leaves the workspace list open.
    dlg.CancelBtnClick();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dm->Sets.MemTblEh_projs.Active());
}

TEST_F(ImportDialogTest, EveryFailureEndsInTheDialogsOwnMessage)
{
    ProgramFolder sender(Sample("lxps", 44));
    const QString zip = MakeProjectPackage(sender);
    // The same package with a damaged page in the middle of its database.
    const auto entries = Unpack(zip);
    const QString damagedDb = out.filePath("damaged.db");
    // Unpack yields pairs of entry and extracted path. The last pair is the package database,
    // which is copied aside to be damaged.
    QFile::copy(entries.last().second, damagedDb);
    {
        QFile f(damagedDb);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The file must be longer than three 4096-byte blocks so that the overwrite lands inside
        // it: 600 bytes starting at byte 8200 (2 × 4096 + 8).
        ASSERT_GT(f.size(), 3 * 4096);
        f.seek(2 * 4096 + 8);
        f.write(QByteArray(600, '\xA5'));
    }
    // The same entries with the database swapped for the damaged copy, zipped again.
    auto damagedEntries = entries;
    damagedEntries.last().second = damagedDb;
    const QString damaged = out.filePath("damaged.zip");
    WriteZip(damaged, damagedEntries);

    ProgramFolder receiver(Sample("lxps", 45));
    Open(receiver);
    // A snapshot of the receiver before anything is tried, compared after the dialog is gone.
    const QString fingerprint = receiver.Fingerprint();
    TDlg_ImpProjs dlg(*dm);
    dlg.FsDataType = ERecordKind::Projects;
    dlg.show();
    dlg.LoadFile(damaged);
    // Exactly one box appears, titled as the dialog's own, naming a damaged package database, and
    // nothing is listed.
    ASSERT_EQ(TMessageBox::Shown().size(), 1);
    EXPECT_EQ(TMessageBox::Shown().last().title, QString("提示")) << "the dialog's message, not the program-wide error box";
    EXPECT_TRUE(TMessageBox::Shown().last().text.contains("上报数据库已损坏")) << TMessageBox::Shown().last().text.toStdString();
    EXPECT_FALSE(dlg.Qry_imp.Active());

    // A failure in the merge: the dialog says so, nothing changed, the list is back.
    dlg.LoadFile(zip);
    ASSERT_TRUE(dlg.Qry_imp.Active());
    // From here, every insert into tjl_xm aborts with SQLite's malformed-database text, so the
    // merge fails partway. The dialog must report a damaged database file and say that local data
    // was not changed.
    dm->UniConn.Exec("create trigger refuse before insert on main.tjl_xm begin select raise(abort, 'database disk image is malformed'); end");
    dlg.N1Click();
    dlg.OKBtnClick();
    EXPECT_EQ(TMessageBox::Shown().last().title, QString("提示"));
    EXPECT_EQ(TMessageBox::Shown().last().icon, TMessageBox::Icon::Error);
    EXPECT_TRUE(TMessageBox::Shown().last().text.startsWith("接收上报数据失败，本地数据未作任何改动：数据库文件已损坏"))
        << TMessageBox::Shown().last().text.toStdString();
    // After the failure, the dialog stays open and the incoming list is reopened.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.Qry_imp.Active()) << "the incoming list is shown again";
    // The trigger is itself a change to the receiver's database, so it is dropped before the
    // fingerprint comparison.
    dm->UniConn.Exec("drop trigger refuse");
    dlg.CancelBtnClick();
    dm.reset();
    EXPECT_EQ(receiver.Fingerprint(), fingerprint);
}

TEST_F(ImportDialogTest, TheListComparesWithTheLocalRecordsAndTheProgressWindowCancels)
{
    ProgramFolder sender(Sample("lxps", 43));
    const QString zip = MakeProjectPackage(sender);
    ProgramFolder receiver(Sample("lxps", 44));
    // Taken before Open, so anything the dialog or the cancelled receive leaves behind would show
    // up.
    const QString fingerprint = receiver.Fingerprint();
    Open(receiver);
    // The display texts of column 2, the comparison with local records, for every listed row.
    const auto column = [](TDlg_ImpProjs& d) {
        QStringList texts;
        for (int r = 0; r < d.Qry_imp.RecordCount(); ++r)
            texts << d.DBGridEh_Imp->DisplayText(r, 2);
        return texts;
    };
    {
        TDlg_ImpProjs dlg(*dm);
        dlg.FsDataType = ERecordKind::Projects;
        dlg.show();
        TFileDialog::QueueFileName(zip);
        QTest::mouseClick(dlg.bnFile, Qt::LeftButton);
        ASSERT_EQ(dlg.Qry_imp.RecordCount(), 4);
        EXPECT_EQ(dlg.DBGridEh_Imp->ExportColumns().at(2).caption, QString("与本地相比"));
        // None of the sender's records exist here, so every row is new and no local document would
        // be replaced.
        EXPECT_EQ(column(dlg), QStringList(4, "新增"));
        EXPECT_EQ(dlg.lbPreview->text(), QString("接收后将替换本地附件 0 个。"));

        // The cancel button of the progress window, clicked as soon as it is offered.
        {
            // Scoped so that the canceller is gone before the results are checked.
            const TProgressCanceller cancel(dlg);
            QTest::mouseClick(dlg.chkboxSelect, Qt::LeftButton);
            QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        }
        ASSERT_FALSE(TMessageBox::Shown().isEmpty());
        // A cancel ends in an information box saying nothing changed, and no progress window is
        // left as a child of the dialog.
        EXPECT_EQ(TMessageBox::Shown().last().text, QString("已取消接收，本地数据未作任何改动。"));
        EXPECT_EQ(TMessageBox::Shown().last().icon, TMessageBox::Icon::Information) << "a cancel the user asked for is no error";
        EXPECT_TRUE(dlg.findChildren<TProgressWindow*>().isEmpty()) << "the progress window is gone";
        QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    }
    dm.reset();
    EXPECT_EQ(receiver.Fingerprint(), fingerprint) << "a cancelled receive changes nothing";

    // Received, one field changed here, offered again: one changed, three identical.
    Open(receiver);
    {
        // Receives the package without the dialog, so every project now exists locally.
        TBizImport imp(*dm);
        ASSERT_NO_THROW(imp.LoadZipFile(zip, ERecordKind::Projects));
        imp.Receive({"*"});
    }
    // Renames the project inserted last (the highest rowid), so exactly one of the four differs,
    // in one field.
    dm->RunSQLNoSel("update tjl_xm set XMMC = 'changed here' where XMID in (select XMID from tjl_xm order by rowid desc limit 1)");
    TDlg_ImpProjs dlg(*dm);
    dlg.FsDataType = ERecordKind::Projects;
    dlg.show();
    TFileDialog::QueueFileName(zip);
    QTest::mouseClick(dlg.bnFile, Qt::LeftButton);
    QStringList texts = column(dlg);
    // Sorted, because the row order of the list is not what is being checked.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"有变化（1 项）", "相同", "相同", "相同"}));
    // The count is of what the ticked records replace: every record ticked here.
    QTest::mouseClick(dlg.chkboxSelect, Qt::LeftButton);
    // With all four ticked, some local documents would be replaced, so the count is not 0.
    EXPECT_TRUE(dlg.lbPreview->text().startsWith("接收后将替换本地附件 ")) << dlg.lbPreview->text().toStdString();
    EXPECT_NE(dlg.lbPreview->text(), QString("接收后将替换本地附件 0 个。"));
}

TEST_F(ImportDialogTest, AUnitAnotherLocalProjectStillLinksStaysWithItsDocuments)
{
    // MakeUnitSwap provides the shared and moved folders, a package made from each, and the ids a,
    // u and v used below.
    const TUnitSwap s = MakeUnitSwap(46);
    // Into `shared` A brings V while B keeps U; into `moved` A brings U back and V,
    // linked by nobody else, goes.
    for (const bool intoShared : {true, false}) {
        SCOPED_TRACE(intoShared ? "into shared" : "into moved");
        // Each round opens one target folder and receives the package made from the other.
        Open(intoShared ? *s.shared : *s.moved);
        TDlg_ImpProjs dlg(*dm);
        dlg.FsDataType = ERecordKind::Projects;
        dlg.show();
        TFileDialog::QueueFileName(intoShared ? s.fromMoved : s.fromShared);
        QTest::mouseClick(dlg.bnFile, Qt::LeftButton);
        ASSERT_EQ(dlg.Qry_imp.RecordCount(), 1);
        EXPECT_EQ(dlg.DBGridEh_Imp->DisplayText(0, 2), QString("有变化（1 项）")) << "A names another unit";
        // A's own documents; into `moved` also those of U (brought again) and of V.
        const QString here = (intoShared ? *s.shared : *s.moved).DbFile();
        // Into shared, all three placeholders are a, so only A's documents are counted. Into
        // moved, they are a, u and v.
        const qint64 docs = CountIn(
            here,
            QString("select count(*) from tjl_filesMapping where ID in ('%1', '%2', '%3')").arg(s.a, intoShared ? s.a : s.u, intoShared ? s.a : s.v));
        QTest::mouseClick(dlg.chkboxSelect, Qt::LeftButton);
        // Only into moved does the preview add the line about two local units being deleted or
        // replaced.
        EXPECT_EQ(dlg.lbPreview->text(),
                  QString("接收后将替换本地附件 %1 个。").arg(docs) + (intoShared ? QString() : QString("将删除或替换本地承研单位 2 个。")));
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        ASSERT_FALSE(TMessageBox::Shown().isEmpty());
        EXPECT_EQ(TMessageBox::Shown().last().text, QString("数据已导入！"));
        // dm is closed before ExpectUnitSwapReceived checks the folder, and the message record is
        // cleared for the next round.
        dm.reset();
        ExpectUnitSwapReceived(s, intoShared);
        TMessageBox::Reset();
    }
}

TEST_F(ImportDialogTest, TheFileFilterAndTheListColumnsAreAsDrawn)
{
    ProgramFolder sender(Sample("lxps", 47));
    const QString zip = MakeProjectPackage(sender);
    ProgramFolder receiver(Sample("lxps", 48));
    Open(receiver);
    TDlg_ImpProjs dlg(*dm);
    dlg.FsDataType = ERecordKind::Projects;
    dlg.show();
    const QString mixed = out.filePath("P.XmData"); // any letter case is taken
    ASSERT_TRUE(QFile::copy(zip, mixed));
    TFileDialog::QueueFileName(mixed);
    QTest::mouseClick(dlg.bnFile, Qt::LeftButton);
    // The filter is a list of |-separated label and pattern pairs: a zip group covering .zip and
    // .xmData in both letter cases, then a DB group.
    EXPECT_EQ(TFileDialog::Shown().last().filter, QString("上报数据(zip)|*.zip;*.xmData;*.ZIP;*.XMDATA|上报数据(DB)|*.db;*.DB"));
    EXPECT_EQ(dlg.Qry_imp.RecordCount(), 4);
    const auto columns = dlg.DBGridEh_Imp->ExportColumns();
    // Four columns: the two list columns with fixed pixel widths, then the comparison, then the
    // identifier check.
    ASSERT_EQ(columns.size(), 4);
    EXPECT_EQ(columns[0].caption, QString("项目名称"));
    EXPECT_EQ(columns[0].widthPx, 260);
    EXPECT_EQ(columns[1].caption, QString("主要承研单位"));
    EXPECT_EQ(columns[1].widthPx, 250);
    EXPECT_EQ(columns[2].caption, QString("与本地相比")) << "the comparison after the two list columns";
    EXPECT_EQ(columns[3].caption, QString("号码校验")) << "then the identifiers that fail their check";
}

TEST_F(ImportDialogTest, RecordsWhoseIdentifiersFailAreMarkedAndStillReceived)
{
    // One stage per row. wrong runs on the sender before export, marked selects the ids of the
    // records that then carry the bad identifier, and finding is the text expected in column 3 for
    // those rows.
    const struct {
        const char* stage;
        ERecordKind kind;
        const char* wrong;  // makes one identifier of the sender's wrong
        const char* marked; // the records that carry it
        const char* finding;
    } cases[] = {
        {"cycj", ERecordKind::Members,
         "update sysgl_sbdwxx_xmzcy set sfzh = '110105194912310021' where rowid = (select min(rowid) from sysgl_sbdwxx_xmzcy)",
         "select id from sysgl_sbdwxx_xmzcy where sfzh = '110105194912310021'", "身份证号校验位不符"},
        {"dwcj", ERecordKind::Units,
         "update sysgl_sbdwxx_sbdwzzdcb set tyshxydm = '91350100M000100Y44' where rowid = (select min(rowid) from sysgl_sbdwxx_sbdwzzdcb)",
         "select id from sysgl_sbdwxx_sbdwzzdcb where tyshxydm = '91350100M000100Y44'", "统一社会信用代码校验位不符"},
        // A project answers for its undertaking unit's code.
        {"lxps", ERecordKind::Projects,
         "update tjl_dw set tyshxydm = '91350100M000100Y44' where DWID = (select DWID from tjl_xmMapping order by rowid limit 1)",
         "select XMID from tjl_xmMapping where DWID in (select DWID from tjl_dw where tyshxydm = '91350100M000100Y44')",
         "统一社会信用代码校验位不符"},
    };
    // Seeds run from 60 to 65, so each stage's sender and receiver are different samples.
    unsigned seed = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        ProgramFolder sender(Sample(c.stage, seed++));
        // The sender's database is changed before it is opened, so the export carries the bad
        // value.
        sender.Exec(c.wrong);
        Open(sender);
        QStringList marked = Ids(c.marked);
        marked.sort();
        ASSERT_FALSE(marked.isEmpty());
        const TRecordKind& kind = RecordKindOf(c.kind);
        const QString zip = out.filePath(QString("%1.zip").arg(c.stage));
        // Exports every record of the kind, with keys selected from its main table by
        // kind.keyField.
        TBizExport(*dm).Export(c.kind, zip, QuotedIds(QString("select %1 from %2").arg(kind.keyField, kind.mainTable)));
        dm.reset();

        ProgramFolder receiver(Sample(c.stage, seed++));
        Open(receiver);
        TMessageBox::Reset();
        TMessageBox::SetScripted(true);
        TDlg_ImpProjs dlg(*dm);
        dlg.FsDataType = c.kind;
        dlg.show();
        TFileDialog::QueueFileName(zip);
        QTest::mouseClick(dlg.bnFile, Qt::LeftButton);
        // There are more rows than marked ones, so unmarked rows are also checked for an empty
        // finding.
        ASSERT_GT(dlg.Qry_imp.RecordCount(), marked.size());
        for (int r = 0; r < dlg.Qry_imp.RecordCount(); ++r) {
            // listIdField is this kind's id column in the list, matched against the marked ids.
            const QString id = dlg.Qry_imp.Value(r, kind.listIdField).toString();
            EXPECT_EQ(dlg.DBGridEh_Imp->DisplayText(r, 3), marked.contains(id) ? QString::fromUtf8(c.finding) : QString()) << id.toStdString();
        }
        // Nothing is refused for it.
        QTest::mouseClick(dlg.chkboxSelect, Qt::LeftButton);
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        ASSERT_FALSE(TMessageBox::Shown().isEmpty());
        EXPECT_EQ(TMessageBox::Shown().last().text, QString("数据已导入！"));
        // The same query on the receiver returns the same ids. The bad identifier was stored
        // unchanged, neither refused nor corrected.
        QStringList received = Ids(c.marked);
        received.sort();
        EXPECT_EQ(received, marked) << "received as they came";
        dm.reset();
    }
}

TEST_F(ImportDialogTest, TheReplacedCountFollowsTheTicksAndWhatCannotBeCheckedIsSaid)
{
    ProgramFolder sender(Sample("lxps", 46));
    const QString zip = MakeProjectPackage(sender);
    ProgramFolder receiver(Sample("lxps", 47));
    Open(receiver);
    {
        // The whole package is received once first, so every project and unit already exists
        // locally.
        TBizImport imp(*dm);
        ASSERT_NO_THROW(imp.LoadZipFile(zip, ERecordKind::Projects));
        imp.Receive({"*"});
    }
    // The very package was received just now: the review says so under the counts.
    const QString received = "\n" + TReceiptLog::AlreadyReceivedText(TReceiptLog(dm->UniConn).List().first());
    // The local documents the ticked projects replace: their own and their units'.
    const auto replaced = [&](const QStringList& ticked) {
        // An empty selection becomes IN (''), which matches no id. For example, {} gives "0 个"
        // with no unit line.
        const QString ids = ticked.isEmpty() ? QString("''") : "'" + ticked.join("','") + "'";
        // The package brings every unit again, so each unit of a ticked project is replaced.
        const qint64 units = Count(QString("select count(distinct DWID) from tjl_xmMapping where XMID in (%1)").arg(ids));
        // Counts documents mapped to a ticked project or to a unit of one. The unit line follows
        // only when units > 0, and then the already-received note of the receipt above, on its own
        // line.
        return QString("接收后将替换本地附件 %1 个。")
                   .arg(Count(QString("select count(*) from tjl_filesMapping where ID in (select XMID from tjl_xm where XMID in (%1) union "
                                      "select DWID from tjl_xmMapping where XMID in (%1))")
                                  .arg(ids))) +
               (units > 0 ? QString("将删除或替换本地承研单位 %1 个。").arg(units) : QString()) + received;
    };
    TDlg_ImpProjs dlg(*dm);
    dlg.FsDataType = ERecordKind::Projects;
    dlg.show();
    TFileDialog::QueueFileName(zip);
    QTest::mouseClick(dlg.bnFile, Qt::LeftButton);
    ASSERT_EQ(dlg.Qry_imp.RecordCount(), 4);
    EXPECT_EQ(dlg.lbPreview->text(), replaced({})) << "nothing ticked, nothing replaced";
    QStringList all;
    for (int r = 0; r < 4; ++r)
        all << dlg.Qry_imp.Value(r, "XMID").toString();
    QTest::mouseClick(dlg.chkboxSelect, Qt::LeftButton);
    EXPECT_EQ(dlg.lbPreview->text(), replaced(all));
    // The first row's tick box, clicked off.
    QHeaderView* indicator = dlg.DBGridEh_Imp->Indicator();
    // A 20-pixel-wide rectangle over the first row of the row indicator. Clicking its centre
    // unticks that row.
    const QRect first(0, indicator->sectionViewportPosition(0), 20, indicator->sectionSize(0));
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {}, first.center());
    QStringList left;
    for (int r = 0; r < 4; ++r)
        if (dlg.DBGridEh_Imp->IsRowSelected(r))
            left << dlg.Qry_imp.Value(r, "XMID").toString();
    // Three rows are still ticked, and the preview follows them instead of keeping the count for
    // all four.
    ASSERT_EQ(left.size(), 3);
    EXPECT_EQ(dlg.lbPreview->text(), replaced(left));
    EXPECT_NE(replaced(left), replaced(all));
    // A package that has its manifest gives no note about a missing one.
    EXPECT_FALSE(dlg.lbPreview->text().contains("附件清单"));

    // A package without the integrity manifest: the dialog says its documents cannot be checked.
    auto files = Unpack(zip);
    // Drops the manifest table from the unpacked database with Python's sqlite3 module, then zips
    // the files again.
    Python("import sqlite3,sys\nc=sqlite3.connect(sys.argv[1])\nc.execute('drop table kelvara_manifest')\nc.commit()\n", {files.last().second});
    const QString unlisted = out.filePath("unlisted.zip");
    WriteZip(unlisted, files);
    TFileDialog::QueueFileName(unlisted);
    QTest::mouseClick(dlg.bnFile, Qt::LeftButton);
    EXPECT_TRUE(dlg.lbPreview->text().contains("此上报数据没有附件清单，无法核对附件是否完整")) << dlg.lbPreview->text().toStdString();
    // The missing manifest is reported as a note in the preview, not as a message box.
    EXPECT_TRUE(TMessageBox::Shown().isEmpty());
    QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);

    // A project package in the member stage: said so, nothing to tick.
    TDlg_ImpProjs members(*dm);
    // The same project package, offered to a member-stage dialog, is refused with one message.
    // Nothing is listed, and OK stays disabled after the idle handler runs.
    members.FsDataType = ERecordKind::Members;
    members.show();
    TFileDialog::QueueFileName(zip);
    QTest::mouseClick(members.bnFile, Qt::LeftButton);
    ASSERT_EQ(TMessageBox::Shown().size(), 1);
    EXPECT_EQ(TMessageBox::Shown().last().text, QString("此上报数据为项目数据，当前阶段接收成员数据"));
    EXPECT_FALSE(members.Qry_imp.Active());
    members.myIdleHandler();
    EXPECT_FALSE(members.OKBtn->isEnabled());
    QTest::mouseClick(members.CancelBtn, Qt::LeftButton);
}

TEST_F(ImportDialogTest, ASealedPackageShowsItsSenderAndAChangedKeyIsTakenOnlyWhenConfirmed)
{
    ProgramFolder office(Sample("lxps", 61));
    ProgramFolder sender(Sample("lxps", 62));
    office.Activate();
    // The office makes its key without a passphrase, and the sender is given that key as its
    // recipient key.
    const QByteArray officeKey = TKeyStore().MakeOfficeKey(QString());
    sender.Activate();
    TKeyStore().SetRecipientKey(officeKey);
    // The same installation reinstalled: the same records, a new signing key.
    ProgramFolder reinstalled(ProgramFolder::CopyOf{sender});
    // The copy's signing key file is removed; the assertion also accepts it having been absent
    // already.
    ASSERT_TRUE(QFile::remove(reinstalled.Path() + "db/keys/signing.key") || !QFile::exists(reinstalled.Path() + "db/keys/signing.key"));
    const QString first = out.filePath("first.dat"), second = out.filePath("second.dat");
    // Both folders export all their projects: first.dat from the sender and second.dat from the
    // copy.
    for (const auto& [folder, file] : {std::pair{&sender, first}, std::pair{&reinstalled, second}}) {
        Open(*folder);
        TBizExport(*dm).exportData(file, QuotedIds("select XMID from tjl_xm"), {});
        dm.reset();
    }

    Open(office);
    {
        TDlg_ImpProjs dlg(*dm);
        dlg.FsDataType = ERecordKind::Projects;
        dlg.show();
        dlg.LoadFile(first);
        // On failure, the last message shown is printed to explain it.
        ASSERT_TRUE(dlg.Qry_imp.Active()) << (TMessageBox::Shown().isEmpty() ? "" : TMessageBox::Shown().last().text.toStdString());
        EXPECT_TRUE(dlg.lbSender->isVisible());
        // This is the first package from this sender. The label says so and shows the fingerprint
        // of the sender's signing public key.
        EXPECT_TRUE(dlg.lbSender->text().contains("首次收到")) << dlg.lbSender->text().toStdString();
        EXPECT_TRUE(
            dlg.lbSender->text().contains("签名密钥指纹：" + PackageKeys::Fingerprint(TKeyStore(sender.Path() + "db/keys").SigningKey().publicKey)));
        dlg.N1Click();
        TMessageBox::QueueAnswer(QMessageBox::Ok);
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        EXPECT_EQ(TMessageBox::Shown().last().text, QString("数据已导入！"));
    }
    // Cleared, so that the count below holds only the question about the changed key.
    TMessageBox::Reset();
    dm.reset();
    const QString received = office.Fingerprint();

    Open(office);
    TDlg_ImpProjs dlg(*dm);
    dlg.FsDataType = ERecordKind::Projects;
    dlg.show();
    dlg.LoadFile(second);
    ASSERT_TRUE(dlg.Qry_imp.Active());
    // The same sender arriving with a different key is flagged in the label before anything is
    // received.
    EXPECT_TRUE(dlg.lbSender->text().contains("发送方密钥与以往不同")) << dlg.lbSender->text().toStdString();
    dlg.N1Click();
    // Answering No leaves the dialog open and the office database as it was after the first
    // receive.
    TMessageBox::QueueAnswer(QMessageBox::No);
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    ASSERT_EQ(TMessageBox::Shown().size(), 1);
    EXPECT_TRUE(TMessageBox::Shown().last().text.startsWith("发送方密钥与以往不同：")) << TMessageBox::Shown().last().text.toStdString();
    EXPECT_TRUE(dlg.isVisible()) << "not received, the dialog stays";
    EXPECT_EQ(office.Fingerprint(), received);

    // Yes to the key question; the package is then received.
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TMessageBox::QueueAnswer(QMessageBox::Ok);
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_EQ(TMessageBox::Shown().last().text, QString("数据已导入！"));
    // The confirmed key is the one known from now on.
    EXPECT_EQ(TKnownSenders().StateOf(TSenderUnit{{}, TKnownSenders().List().first().identity},
                                      TKeyStore(reinstalled.Path() + "db/keys").SigningKey().publicKey),
              TKnownSenders::EState::Known);
}

TEST_F(ImportDialogTest, AnOfficeKeyWithAPassphraseOpensOnlyWithTheRightOneTyped)
{
    ProgramFolder office(Sample("lxps", 63));
    ProgramFolder sender(Sample("lxps", 64));
    office.Activate();
    // This time the office key is protected by a passphrase.
    const QByteArray officeKey = TKeyStore().MakeOfficeKey("right pass 1");
    sender.Activate();
    TKeyStore().SetRecipientKey(officeKey);
    Open(sender);
    const QString sealed = out.filePath("sealed.dat");
    TBizExport(*dm).exportData(sealed, QuotedIds("select XMID from tjl_xm"), {});
    dm.reset();

    Open(office);
    const QString before = office.Fingerprint();
    TDlg_ImpProjs dlg(*dm);
    dlg.FsDataType = ERecordKind::Projects;
    dlg.show();
    // The passphrase input is shown for this office.
    ASSERT_TRUE(dlg.edPassphrase->isVisible());
    const struct {
        const char* typed;
        const char* refusal;
    } tries[] = {{"", "收件密钥有口令保护，请输入口令后再接收"}, {"Right pass 1", "收件密钥的口令不正确，无法解密上报数据"}};
    // An empty passphrase and one that differs only in the case of its first letter are each
    // refused with their own message, and nothing is listed. This shows the passphrase check is
    // case-sensitive.
    for (const auto& t : tries) {
        dlg.edPassphrase->clear();
        QTest::keyClicks(dlg.edPassphrase, QString::fromUtf8(t.typed));
        dlg.LoadFile(sealed);
        EXPECT_FALSE(dlg.Qry_imp.Active());
        EXPECT_EQ(TMessageBox::Shown().last().text, QString(t.refusal));
    }
    // The refused tries leave the office database unchanged.
    EXPECT_EQ(office.Fingerprint(), before);
    dlg.edPassphrase->clear();
    // The exact passphrase opens the package, which lists its four projects.
    QTest::keyClicks(dlg.edPassphrase, "right pass 1");
    dlg.LoadFile(sealed);
    EXPECT_TRUE(dlg.Qry_imp.Active());
    EXPECT_EQ(dlg.Qry_imp.RecordCount(), 4);
}
