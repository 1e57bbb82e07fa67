// Values that arrive in a package stay data: crafted packages received through the
// real import dialog, then the clerk's 保存, 查看, review folder, release and
// "清理脱水印文件" in the real windows, each with what must come of it.
#include "TriggerAction.h"
#include "WorkspaceFixture.h"
#include "db/MemTable.h"
#include "exchange/uDBMgr.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DocumentPanel.h"
#include "ui/common/DocumentViewer.h"
#include "ui/common/LengthLimit.h"
#include "ui/common/ScanField.h"
#include "ui/common/Shell.h"
#include "ui/project/mainUI.h"
#include "ui/project/projDlg.h"
#include "ui/unit/organizationDlg.h"
#include "ui/unit/organizationMain.h"

#include <QAction>
#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace {
const QByteArray kSecret = "SECRET-KEY-OF-THIS-MACHINE";

// Every file below a folder, by path relative to it, with its content.
QHash<QString, QByteArray> FilesBelow(const QString& folder)
{
    QHash<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files.insert(QDir(folder).relativeFilePath(path), f.readAll());
    }
    return files;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

// The next 查看 opens the program's viewer, where "用其他程序打开" is clicked: the
// desktop's way with a copy in the export folder.
void QueueOpenElsewhere()
{
    TModal::Queue([](QDialog& d) {
        auto* viewer = qobject_cast<TDocumentViewer*>(&d);
        ASSERT_NE(viewer, nullptr);
        Click(viewer->btnOpenWith);
    });
}

// A file of this machine that a received path names.
QString WriteSecret(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(kSecret);
    return path;
}

int RowOf(TMemTable& list, const QString& field, const QString& value)
{
    for (int r = 0; r < list.RecordCount(); ++r)
        if (list.Value(r, field).toString() == value)
            return r;
    return -1;
}

class ReceivedUnitValuesTest : public TWorkspaceFixture<TfrmOrganizationMain> {};
class ReceivedProjectValuesTest : public TWorkspaceFixture<TmainFrm> {};
} // namespace

TEST_F(ReceivedUnitValuesTest, PathsLongNamesAndRunnableTypesStayData)
{
    const QString secret = WriteSecret(out.filePath("home/clerk/.ssh/id_rsa"));
    ProgramFolder sender(Sample("dwcj", 301));
    Open(sender);
    const QString unit = Ids("select sbdwzzdcbId from sysgl_sbdwxx_yyzz").value(0);
    ASSERT_FALSE(unit.isEmpty());
    const QString zip = out.filePath("unit.zip");
    TBizExport(*dm).Export(ERecordKind::Units, zip, {QuotedStr(unit)});
    dm.reset();

    const QString longName = QString("很长的单位名称").repeated(7).left(45);
    // The received value (left) and what the record keeps after the receive (right).
    const struct {
        QString table, column, value, kept;
    } cases[] = {
        {"sysgl_sbdwxx_sbdwzzdcb", "file", secret, "id_rsa"},
        {"sysgl_sbdwxx_yyzz", "file", "..\\..\\.ssh\\id_rsa", "id_rsa"},
        {"sysgl_sbdwxx_bmzzzs", "file", "\\\\host\\share\\x.pdf", "x.pdf"},
        {"sysgl_sbdwxx_zltxrzzs", "file", "C:id_rsa", "id_rsa"},
        {"sysgl_sbdwxx_cwsjbb", "file", "..", ""},
    };
    // The unit's own scan, and one certificate record of each kind per value.
    QString sql = QString("update sysgl_sbdwxx_sbdwzzdcb set dwmc = '%1' where id = '%2';").arg(longName, unit);
    int n = 0;
    for (const auto& c : cases) {
        if (c.table == "sysgl_sbdwxx_sbdwzzdcb")
            sql += QString("update %1 set %2 = '%3' where id = '%4';").arg(c.table, c.column, c.value, unit);
        else
            sql +=
                QString("insert into %1 (id, sbdwzzdcbId, %2) values ('CRAFTED%3', '%4', '%5');").arg(c.table, c.column).arg(++n).arg(unit, c.value);
    }
    // A document whose name is a path, and one the desktop would run.
    sql += QString("insert into tjl_files (FileID, fname, fext) values ('FN000001', '%1', '');"
                   "insert into tjl_filesMapping (FileID, ID, ftype) values ('FN000001', '%2', 'OTHER1');"
                   "insert into tjl_files (FileID, fname, fext) values ('EX000001', '运行', '.desktop');"
                   "insert into tjl_filesMapping (FileID, ID, ftype) values ('EX000001', '%2', 'OTHER2');")
               .arg(secret, unit);
    const QString crafted =
        Crafted(zip, "crafted-unit.zip", sql, {{"FN\\FN000001", "plain"}, {"EX\\EX000001.desktop", "[Desktop Entry]\nExec=sh -c 'rm -rf ~'\n"}});

    ProgramFolder receiver(Sample("dwcj", 302));
    TfrmOrganizationMain& w = OpenWorkspace(receiver);
    QueueReceive(crafted, ERecordKind::Units);
    TriggerAction(w, "ActProj_Imp");
    ASSERT_TRUE(Texts().last().startsWith("数据已导入！")) << Texts().join("|").toStdString();
    EXPECT_TRUE(Texts().last().contains("已只保留其文件名")) << Texts().last().toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_GE(Count(QString("select count(*) from %1 where %2 = ? and %3 = ?")
                            .arg(c.table, c.column, c.table == "sysgl_sbdwxx_sbdwzzdcb" ? "id" : "sbdwzzdcbId"),
                        {c.kept, unit}),
                  1);
        EXPECT_EQ(Count(QString("select count(*) from %1 where %2 = ?").arg(c.table, c.column), {c.value}), 0);
    }
    EXPECT_EQ(Count("select count(*) from tjl_files where FileID = 'FN000001' and fname = 'id_rsa'"), 1);

    // 保存 and 查看 in the unit editor.
    ASSERT_TRUE(w.MemTblEh_dwxx_c->Locate("id", unit));
    TShell::Reset();
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TfrmOrganizationDlg&>(d);
        EXPECT_EQ(dlg.edtDwfile->Text(), "id_rsa");
        EXPECT_FALSE(dlg.edtDwfile->HasChosenFile());
        EXPECT_EQ(dlg.edtDwmc->text(), longName) << "shown whole, never cut";
        // Over its limit: the save is refused and names the field and its limit.
        Click(dlg.btnSave);
        EXPECT_EQ(Texts().last(), LengthLimit::Refusal("单位名称", 30, 45));
        EXPECT_EQ(Count("select count(*) from sysgl_sbdwxx_sbdwzzdcb where id = ? and dwmc = ?", {unit, longName}), 1);
        dlg.edtDwmc->setFocus();
        dlg.edtDwmc->selectAll();
        QTest::keyClick(dlg.edtDwmc, Qt::Key_Backspace);
        QTest::keyClicks(dlg.edtDwmc, "Receiving unit");
        Click(dlg.btnSave);
        EXPECT_EQ(Texts().last(), "修改申报单位基本信息成功！");

        // 查看 of a type the desktop would run: a warning that offers "另存为…" only.
        Click(dlg.chkOtherFile);
        TMemTable& docs = *dlg.pnlOtherFile->FFileDataClient;
        const int runnable = RowOf(docs, "fext", ".desktop");
        ASSERT_GE(runnable, 0);
        TMessageBox::QueueAnswer(QMessageBox::Cancel);
        dlg.pnlOtherFile->DBGridEh1->ClickCell(runnable, TDocumentPanel::ColView);
        EXPECT_EQ(TMessageBox::Shown().last().icon, TMessageBox::Icon::Warning);
        EXPECT_EQ(TMessageBox::Shown().last().buttons, QMessageBox::Save | QMessageBox::Cancel);
        EXPECT_TRUE(Texts().last().contains(".desktop"));
        // 查看 of the scan: the viewer on the stored document; handed to the desktop,
        // a copy of it, never the named path.
        QueueOpenElsewhere();
        TMessageBox::QueueAnswer(QMessageBox::Yes);
        Click(dlg.edtDwfile->ViewButton);
        Click(dlg.btnClose);
    });
    TriggerAction(w, "ActDw_View");
    for (const QString& opened : TShell::Opened())
        EXPECT_TRUE(opened.startsWith(GetExpPath())) << opened.toStdString();
    for (const auto& [path, content] : FilesBelow(GetAttachRootPath()).asKeyValueRange())
        EXPECT_NE(content, kSecret) << "a local file went into the store as " << path.toStdString();
    EXPECT_TRUE(FilesBelow(GetExpPath()).keys().filter(".desktop").isEmpty());

    // The review folder: no runnable extension, nothing read from outside the store.
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    ASSERT_TRUE(w.MemTblEh_dwxx_c->Locate("id", unit));
    w.DBGridEh_Dwxx->SetRowSelected(w.MemTblEh_dwxx_c->RecNo(), true);
    TriggerAction(w, "ActProjs_review");
    const QHash<QString, QByteArray> review = FilesBelow(GetExpPath() + "单位采集-2026-12-12[10：30]");
    EXPECT_FALSE(review.isEmpty());
    QStringList runnableCopies;
    for (const auto& [path, content] : review.asKeyValueRange()) {
        EXPECT_NE(content, kSecret) << path.toStdString();
        EXPECT_FALSE(path.endsWith(".desktop")) << path.toStdString();
        if (path.endsWith("_desktop"))
            runnableCopies << path;
    }
    EXPECT_EQ(runnableCopies.size(), 1) << review.keys().join("|").toStdString();
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join("|").toStdString();
}

TEST_F(ReceivedProjectValuesTest, NamesPatternsCopiesAndDeWatermarkedFilesOfAPackage)
{
    ProgramFolder sender(Sample("lxps", 311));
    OpenWorkspace(sender); // the workspace adds the columns every project database has
    const QString project = Ids("select XMID from tjl_xm where XMID in (select XMID from tjl_xmMapping) order by XMID").value(0);
    const QString unit = Ids(QString("select DWID from tjl_xmMapping where XMID = '%1'").arg(project)).value(0);
    ASSERT_FALSE(unit.isEmpty());
    const QString zip = out.filePath("project.zip");
    TBizExport(*dm).exportData(zip, {QuotedStr(project)}, {});

    ProgramFolder receiver(Sample("lxps", 312));
    // A local project of a unit whose name the received one matches as a LIKE
    // pattern, with a document whose id a received "DEC_" copy names.
    const QString local = IdsIn(receiver.DbFile(), "select XMID from tjl_xm order by XMID").value(0);
    receiver.Exec("update tjl_xm set ZYCDDW = '太原理工大学' where XMID = ?", {local});
    receiver.Exec("insert into tjl_files (FileID, fname, fext) values ('DEADBEEF-LOCAL', '本地文档', '.pdf')");
    receiver.Exec("insert into tjl_filesMapping (FileID, ID, ftype) values ('DEADBEEF-LOCAL', ?, 'ZZLOCAL')", {local});
    const QString localDoc = receiver.Path() + "db/files/DE/DEADBEEF-LOCAL.pdf";
    QDir().mkpath(QFileInfo(localDoc).path());
    {
        QFile f(localDoc);
        f.open(QIODevice::WriteOnly);
        f.write("LOCAL DOCUMENT");
    }

    const QString longName = QString("超长的项目名称用于检查评审文件夹").repeated(20).left(300);
    const QString sql =
        QString("update tjl_xm set XMMC = '%1', ZYCDDW = '太原__大学' where XMID = '%2';"
                "update tjl_dw set dwmc = '太原__大学' where DWID = '%3';"
                "insert into tjl_files (FileID, fname, fext) values ('SL000001', '会议纪要', '.pdf'), ('SL000002', '会议纪要', '.pdf'),"
                " ('EX000002', 'setup', '.exe'), ('DEC_DEADBEEF-LOCAL', '去水印', '.pdf');"
                "insert into tjl_filesMapping (FileID, ID, ftype) values ('SL000001', '%2', 'ZZ01'), ('SL000002', '%2', 'ZZ02'),"
                " ('EX000002', '%2', 'ZZ03'), ('DEC_DEADBEEF-LOCAL', '%2', 'ZZ04');")
            .arg(longName, project, unit);
    const QString crafted = Crafted(zip, "crafted-project.zip", sql,
                                    {{"SL\\SL000001.pdf", "first minutes"},
                                     {"SL\\SL000002.pdf", "second minutes"},
                                     {"EX\\EX000002.exe", "MZ"},
                                     {"DE\\DEC_DEADBEEF-LOCAL.pdf", "FROM THE PACKAGE"}});

    TmainFrm& w = OpenWorkspace(receiver);
    QueueReceive(crafted, ERecordKind::Projects);
    TriggerAction(w, "ActProj_Imp");
    ASSERT_TRUE(Texts().last().startsWith("数据已导入！")) << Texts().join("|").toStdString();
    TMemTable& projs = dm->Sets.MemTblEh_projs;

    // The unit filter shows the unit's own projects: "_" is no wildcard.
    TMemTable& units = dm->Sets.MemTblEh_jwdw;
    ASSERT_TRUE(units.Locate("dwmc", "太原__大学"));
    w.DBGridEh_dwDblClick();
    ASSERT_EQ(projs.RecordCount(), 1);
    EXPECT_EQ(projs.Value(0, "XMID").toString(), project);

    // "清理脱水印文件": a received copy never replaces another record's document.
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    TMessageBox::QueueAnswer(QMessageBox::Yes); // it asks first
    TriggerAction(w, "ActRepaire_DECfiles");
    EXPECT_EQ(ReadAll(localDoc), "LOCAL DOCUMENT");
    EXPECT_EQ(ReadAll(receiver.Path() + "db/files/DE/DEC_DEADBEEF-LOCAL.pdf"), "FROM THE PACKAGE");
    ASSERT_FALSE(Texts().isEmpty());
    EXPECT_TRUE(Texts().last().contains("DEC_DEADBEEF-LOCAL.pdf：与原附件不属于同一记录的同一文档类型")) << Texts().last().toStdString();

    // "释放附件" leaves every received document in the store under its own id.
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    TMessageBox::QueueAnswer(QMessageBox::Yes); // it asks first
    TriggerAction(w, "ActRelease_Files");
    EXPECT_EQ(ReadAll(receiver.Path() + "db/files/EX/EX000002.exe"), "MZ");
    EXPECT_EQ(ReadAll(localDoc), "LOCAL DOCUMENT");

    // The review folder: a 300-character name is shortened (numbering kept), the
    // second copy of a label is numbered, the runnable one loses its extension.
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    TriggerAction(w, "ActDw_ShowAllProjs");
    w.DBGridEh_projs->SetRowSelected(projs.RowOfKey(project), true);
    TriggerAction(w, "ActProjs_review");
    const QString reviewRoot = GetExpPath() + "评审项目-2026-12-12[10：30]/";
    const QStringList folders = QDir(reviewRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(folders[0].startsWith("001、超长的项目名称")) << folders[0].toStdString();
    EXPECT_LE(folders[0].toUtf8().size(), 255);
    const QHash<QString, QByteArray> review = FilesBelow(reviewRoot + folders[0]);
    QStringList minutes;
    for (const auto& [path, content] : review.asKeyValueRange()) {
        EXPECT_FALSE(path.endsWith(".exe")) << path.toStdString();
        EXPECT_LE(path.toUtf8().size(), 255) << path.toStdString();
        if (path.contains("会议纪要"))
            minutes << QString::fromUtf8(content);
    }
    minutes.sort();
    EXPECT_EQ(minutes, QStringList({"first minutes", "second minutes"})) << review.keys().join("|").toStdString();
    EXPECT_EQ(review.keys().filter(QRegularExpression("-会议纪要-20261212103005（2）\\.pdf$")).size(), 1) << review.keys().join("|").toStdString();
    EXPECT_EQ(review.keys().filter(QRegularExpression("_exe$")).size(), 1);
    EXPECT_EQ(review.size(), Count("select count(*) from tjl_filesMapping where ID = ?", {project}));
    EXPECT_EQ(w.statusBar()->currentMessage(), "已导出 1 条记录到 " + QDir::toNativeSeparators(reviewRoot));
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join("|").toStdString();

    // The project editor: the long name is shown whole and refused on save; two
    // views of same-named documents keep two copies named after the project; no
    // program to open one is said; the runnable one can only be saved elsewhere.
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    TShell::Reset();
    ASSERT_TRUE(projs.Locate("XMID", project));
    const QString savedAs = out.filePath("saved-setup.bin");
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TDlg_Proj&>(d);
        TMemTable& docs = *dlg.Documents->FFileDataClient;
        for (const char* ftype : {"ZZ01", "ZZ02"}) {
            QueueOpenElsewhere();
            TMessageBox::QueueAnswer(QMessageBox::Yes);
            dlg.Documents->DBGridEh1->ClickCell(RowOf(docs, "ftype", ftype), TDocumentPanel::ColView);
        }
        ASSERT_EQ(TShell::Opened().size(), 2);
        EXPECT_NE(TShell::Opened()[0], TShell::Opened()[1]);
        EXPECT_EQ(ReadAll(TShell::Opened()[0]), "first minutes");
        EXPECT_EQ(ReadAll(TShell::Opened()[1]), "second minutes");
        EXPECT_TRUE(QFileInfo(TShell::Opened()[0]).fileName().startsWith("超长的项目名称")) << TShell::Opened()[0].toStdString();
        TShell::SetScriptedResult(false);
        QueueOpenElsewhere();
        TMessageBox::QueueAnswer(QMessageBox::Yes);
        dlg.Documents->DBGridEh1->ClickCell(RowOf(docs, "ftype", "ZZ01"), TDocumentPanel::ColView);
        EXPECT_EQ(Texts().last(), "没有找到打开该文件的程序！");
        TMessageBox::QueueAnswer(QMessageBox::Save);
        TFileDialog::QueueFileName(savedAs);
        dlg.Documents->DBGridEh1->ClickCell(RowOf(docs, "ftype", "ZZ03"), TDocumentPanel::ColView);
        EXPECT_EQ(TShell::Opened().size(), 3) << "the runnable document is never opened";
        EXPECT_EQ(ReadAll(savedAs), "MZ");

        Click(dlg.OKBtn);
        EXPECT_EQ(Texts().last(), LengthLimit::Refusal("项目名称", 200, 300));
        dlg.CancelBtnClick();
    });
    TriggerAction(w, "ActProj_View");
    EXPECT_EQ(Count("select count(*) from tjl_xm where XMID = ? and XMMC = ?", {project, longName}), 1);
}
