// The catalog application workspace and its editor, driven as a clerk would.
#include "TriggerAction.h"
#include "WorkspaceFixture.h"
#include "XlsReadBack.h"
#include "app/uSysEnv.h"
#include "db/Query.h"
#include "ui/catalog/fProApply.h"
#include "ui/catalog/fProApplyEdit.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DocumentPanel.h"
#include "ui/common/FileDialog.h"
#include "ui/common/MessageBox.h"
#include "ui/common/Modal.h"
#include "ui/common/PropertyGrid.h"
#include "ui/common/impProjsDlg.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QToolBar>

namespace {
// Opens the catalog workspace on sample folders, and adds helpers for counting store files and
// ticking entries.
class CatalogWorkspaceTest : public TWorkspaceFixture<TFrmProApply> {
protected:
    int StoreFileCount()
    {
        // Counts every file under the attachment root, subfolders included, so one document added
        // or removed shows as a change of one.
        int n = 0;
        for (QDirIterator it(GetAttachRootPath(), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++n;
        return n;
    }
    // Ticks the rows of complete entries (the leaves of the sample catalog).
    QStringList TickLeaves(TFrmProApply& w, int count)
    {
        QStringList ids;
        TMemTable& t = *w.MemTblEh_xmml_c;
        for (const int row : w.DBGridEh_projs->RowsShown()) {
            if (ids.size() == count)
                break;
            // Rows with an empty sbdw are skipped, and fewer than count ids come back when too few
            // rows qualify, which callers assert.
            if (t.Value(row, "sbdw").toString().isEmpty())
                continue;
            w.DBGridEh_projs->SetRowSelected(row, true);
            ids << t.Value(row, "id").toString();
        }
        return ids;
    }
};
} // namespace

TEST_F(CatalogWorkspaceTest, LayoutCaptionsAndActions)
{
    ProgramFolder folder(Sample("mlps", 91));
    TFrmProApply& w = OpenWorkspace(folder);
    EXPECT_EQ(w.windowTitle(), "Corvessa科研目录申报软件(军内项目v2026.05.08)");
    EXPECT_EQ(w.edt_ProjName->text(), "2026年度Corvessa科研目录申报表");
    QStringList bar;
    for (QAction* a : w.ActionToolBar1->actions())
        bar << (a->isSeparator() ? "|" : a->text());
    EXPECT_EQ(bar, (QStringList{"新增科研目录(&Z)", "修改科研目录(&Y)", "删除科研目录(&X)", "|", "导出评审目录(&U)", "制作上报数据(&W)", "|",
                                "接收上报数据(&V)"}));
    const auto cols = w.DBGridEh_projs->ExportColumns();
    ASSERT_EQ(cols.size(), 23);
    // Grouped columns give their caption as group|column.
    EXPECT_EQ(cols.at(11).caption, "研究起止时间|开始时间");
    EXPECT_EQ(cols.at(18).caption, "经费安排|目录经费");
    EXPECT_TRUE(cols.at(18).footerSum);
    EXPECT_FALSE(cols.at(22).visible);
    // Every catalog row is shown, so the grid's row count equals the table's.
    EXPECT_EQ(w.DBGridEh_projs->VisibleRowCount(), Count("select count(*) from sysgl_zjps_mljbxx"));
    // Every action whose object name starts with Act must be enabled once the sample is loaded.
    for (QAction* a : w.findChildren<QAction*>()) {
        if (a->objectName().startsWith("Act")) {
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        }
    }
    Screenshot(w, "catalog-workspace.png");
}

TEST_F(CatalogWorkspaceTest, EditorNumbersEntriesMovesDocumentsAndCloseLeavesNothing)
{
    ProgramFolder folder(Sample("mlps", 92));
    TFrmProApply& w = OpenWorkspace(folder);
    const QString before = folder.Fingerprint();
    const int store = StoreFileCount();
    // A new entry with a document, then "关闭": neither stays.
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TFrmProApplyEdit&>(d);
        EXPECT_TRUE(dlg.FbIsNew);
        dlg.DBVertGridEh_proj->SetRowText("mlmc", "不保存的目录");
        dlg.Documents->FFileDataClient->SetRecNo(0);
        TFileDialog::QueueFileName(MakeFile("目录申报书.pdf"));
        dlg.Documents->DBGridEh1CellClick(TDocumentPanel::ColAdd);
        // Adding the document writes it to the store at once, before any save.
        EXPECT_EQ(StoreFileCount(), store + 1);
        // Answering No to the save prompt discards both the entry and its document, so the store
        // count returns to where it started.
        TMessageBox::QueueAnswer(QMessageBox::No);
        dlg.CancelBtnClick();
        EXPECT_EQ(TMessageBox::Shown().last().text, "是否保存修改？") << "the typed name is not dropped without a word";
    });
    TriggerAction(w, "ActDw_new");
    EXPECT_EQ(StoreFileCount(), store);
    // The database is released before fingerprinting so the comparison sees the folder as written;
    // an unchanged fingerprint shows the cancelled entry left nothing behind.
    dm.reset();
    EXPECT_EQ(folder.Fingerprint(), before);
    Open(folder);
    win.reset();
    TFrmProApply& w2 = OpenWorkspace(folder);

    // Numbering: the largest numeric xh + 1; text that is no number counts as 0.
    dm->UniConn.Exec("update sysgl_zjps_mljbxx set xh = 'A7' where xh = (select max(cast(xh as int)) from sysgl_zjps_mljbxx)");
    const qint64 next = Count("select max(cast(xh as int)) from sysgl_zjps_mljbxx") + 1;
    QString savedId;
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TFrmProApplyEdit&>(d);
        TPropertyGrid& g = *dlg.DBVertGridEh_proj;
        g.SetRowText("mlmc", "新的科研目录");
        // The topics offered are those of the chosen research field.
        auto* fields = qobject_cast<QComboBox*>(g.Editor("yjly"));
        ASSERT_GE(fields->count(), 2);
        // For the first two research fields, the topic list must equal the tbm_xtzd ids whose
        // yjlyid is that field's code, both sorted.
        for (int i = 0; i < 2; ++i) {
            const QString code = fields->itemData(i).toString();
            g.SetRowText("yjly", fields->itemText(i));
            auto* topics = qobject_cast<QComboBox*>(g.Editor("xtzd"));
            QStringList offered;
            for (int k = 0; k < topics->count(); ++k)
                offered << topics->itemData(k).toString();
            offered.sort();
            TQuery q(&dm->UniConn);
            q.SetSQL("select id from tbm_xtzd where yjlyid = ? order by id", {code});
            q.Open();
            QStringList expected;
            for (; !q.Eof(); q.Next())
                expected << q.Fields(0).AsString();
            EXPECT_EQ(offered, expected) << "field " << code.toStdString();
            EXPECT_FALSE(expected.isEmpty());
        }
        dlg.Documents->FFileDataClient->SetRecNo(0);
        TFileDialog::QueueFileName(MakeFile("申报书.pdf"));
        dlg.Documents->DBGridEh1CellClick(TDocumentPanel::ColAdd);
        Screenshot(dlg, "catalog-editor.png");
        dlg.OKBtnClick();
        // A dialog still open means the save was refused; the message texts are printed to show
        // why.
        EXPECT_FALSE(dlg.isVisible()) << Texts().join("|").toStdString();
        savedId = dlg.strOldGuid;
    });
    TriggerAction(w2, "ActDw_new");
    TQuery saved(&dm->UniConn);
    saved.SetSQL("select id, xh, mlnd from sysgl_zjps_mljbxx where mlmc = '新的科研目录'");
    saved.Open();
    ASSERT_EQ(saved.RecordCount(), 1);
    // The new id is 32 characters long with no hyphens.
    EXPECT_EQ(saved.Fields(0).AsString().size(), 32);
    EXPECT_FALSE(saved.Fields(0).AsString().contains('-'));
    EXPECT_EQ(saved.Fields(1).AsString(), QString::number(next));
    EXPECT_EQ(saved.Fields(2).AsString(), "2026");
    // The document added under the unsaved entry's placeholder id is moved to the saved id,
    // leaving no mapping on the placeholder.
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID = ?", {saved.Fields(0).AsString()}), 1) << "the document moved";
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID = ?", {TFrmProApplyEdit::kPlaceholderId}), 0);
    EXPECT_TRUE(w2.MemTblEh_xmml_c->Locate("mlmc", "新的科研目录")) << "the list was reloaded";
}

TEST_F(CatalogWorkspaceTest, CheckMessagesInOrderAndTheDuplicateRule)
{
    ProgramFolder folder(Sample("mlps", 93));
    TFrmProApply& w = OpenWorkspace(folder);
    TMemTable& t = *w.MemTblEh_xmml_c;
    TriggerAction(w, "ActVerifyDB");
    // With nothing ticked, the check only reports that no entry is chosen.
    EXPECT_EQ(Texts(), QStringList{"没有选中的目录！"});

    const QStringList ids = TickLeaves(w, 1);
    ASSERT_EQ(ids.size(), 1);
    // The sample carries no checklist documents for catalog entries: that is reported.
    const QString name = dm->GetFieldValue("sysgl_zjps_mljbxx", "id = ?", "mlmc", {ids[0]});
    // Whether the entry has one document per checklist item decides whether the missing-document
    // line is expected.
    const bool hasDocs = Count("select count(*) from tjl_filesMapping where ID = ?", {ids[0]}) == Count("select count(*) from sysgl_gcgl_jdwdzjb");
    // Two other entries sharing unit and name do not make this one a duplicate.
    dm->UniConn.Exec("update sysgl_zjps_mljbxx set sbdw = '同一单位', mlmc = '同名目录' where id in (select id from sysgl_zjps_mljbxx "
                     "where id <> ? and sbdw is not null limit 2)",
                     {ids[0]});
    dm->UniConn.Exec("update sysgl_zjps_mljbxx set mljf = 0 where id = ?", {ids[0]});
    w.RefreshData();
    EXPECT_EQ(w.DataVerify(), hasDocs ? QString() : "[" + name + "] 缺少导入文档\r") << "zero budget passes, the duplicate rule is mended";

    // Empty fields are reported in their order, and nothing else.
    dm->UniConn.Exec("update sysgl_zjps_mljbxx set yjly = null, sbdw = '', mljf = null, fgbm = null where id = ?", {ids[0]});
    w.RefreshData();
    EXPECT_EQ(w.DataVerify(), "[" + name + "] 目录 研究领域不能为空,申报单位不能为空,目录经费不能为空,分管部门不能为空\r");
    // Clearing the box log means only the export's messages are compared next.
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    TriggerAction(w, "ActProj_Exp");
    EXPECT_EQ(Texts(), QStringList{"以下目录存在错误，请进行修改完善！\r[" + name +
                                   "] 目录 研究领域不能为空,申报单位不能为空,目录经费不能为空,分管部门不能为空\r"});
    // The failed check stops the export before any file dialog is shown.
    EXPECT_TRUE(TFileDialog::Shown().isEmpty()) << "no package";

    // This entry's own unit and name twice: a duplicate.
    dm->UniConn.Exec("update sysgl_zjps_mljbxx set yjly = '01', sbdw = '同一单位', mlmc = '同名目录', mljf = 10, fgbm = '01' where id = ?", {ids[0]});
    w.RefreshData();
    EXPECT_TRUE(w.DataVerify().startsWith("[同名目录] 存在重复\r")) << w.DataVerify().toStdString();
    Q_UNUSED(t);
}

TEST_F(CatalogWorkspaceTest, ReviewFolderPackageAndReceiveThroughTheWindows)
{
    ProgramFolder sender(Sample("mlps", 94));
    TFrmProApply& w = OpenWorkspace(sender);
    // Two complete entries of the sample, with their checklist documents.
    const QStringList ids = TickLeaves(w, 2);
    ASSERT_EQ(ids.size(), 2);
    // Both ticked entries must pass the check, or the review and packaging below would stop.
    ASSERT_EQ(w.DataVerify(), QString());
    const qint64 docs = Count("select count(*) from tjl_filesMapping where ID = ?", {ids[0]});
    ASSERT_GT(docs, 0);

    TriggerAction(w, "ActProjs_review");
    // The review export writes a list workbook and one folder per ticked entry under this folder.
    const QString review = GetExpPath() + "评审目录-2026-12-12[10：30]/";
    ASSERT_TRUE(QFile::exists(review + "评审目录列表.xls")) << Texts().join("|").toStdString();
    // The list is read back with the outside reader to prove it opens without error.
    TXlsReadBack x(review + "评审目录列表.xls");
    EXPECT_EQ(x.Error(), "");
    QStringList expectedFolders;
    int n = 0;
    // Folders are numbered 001, 002 and so on in selection order, each followed by the cleaned,
    // trimmed entry name, as in 001、name.
    for (const int row : w.DBGridEh_projs->SelectedRows())
        expectedFolders
            << QString("%1、%2").arg(++n, 3, 10, QChar('0')).arg(WashFileName(w.MemTblEh_xmml_c->Value(row, "mlmc").toString().trimmed()));
    EXPECT_EQ(QDir(review).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), expectedFolders);
    // The first entry's folder holds exactly its documents, no more and no fewer.
    EXPECT_EQ(QDir(review + expectedFolders[0]).entryList(QDir::Files).size(), docs);
    EXPECT_TRUE(w.DBGridEh_projs->ExportColumns().at(0).visible) << "the name column is shown again";

    const QString zip = out.filePath("目录.zip");
    // The save dialog is answered ahead with the package path.
    TFileDialog::QueueFileName(zip);
    TriggerAction(w, "ActProj_Exp");
    EXPECT_EQ(Texts().last(), "上报数据制作完毕！");
    EXPECT_EQ(w.DBGridEh_projs->SelectedCount(), 0) << "a package made clears the selection";

    ProgramFolder receiver(Sample("mlps", 95));
    TFrmProApply& r = OpenWorkspace(receiver);
    // The receive dialog is queued to take the package as a catalog package.
    QueueReceive(zip, ERecordKind::Catalog);
    TriggerAction(r, "ActProj_Imp");
    EXPECT_EQ(Texts().last(), "数据已导入！");
    for (const QString& id : ids) {
        EXPECT_TRUE(r.MemTblEh_xmml_c->Locate("id", id)) << "received and shown";
        EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID = ?", {id}), docs);
    }
    // The entries' store files arrived, byte for byte.
    const QStringList sentFiles = IdsIn(sender.DbFile(), QString("select FileID from tjl_filesMapping where ID in ('%1')").arg(ids.join("','")));
    // The receiver's database is released before the store listings are taken.
    dm.reset();
    const QStringList here = receiver.StoreFiles(), there = sender.StoreFiles();
    ASSERT_FALSE(sentFiles.isEmpty());
    // Each sender store line naming a sent file id must appear unchanged in the receiver's
    // listing.
    for (const QString& fileId : sentFiles)
        for (const QString& line : there) {
            if (line.contains(fileId)) {
                EXPECT_TRUE(here.contains(line)) << line.toStdString();
            }
        }
}

TEST_F(CatalogWorkspaceTest, FirstEntryIsNumberOneAndDeleteAsksWithItsCount)
{
    ProgramFolder folder(Sample("mlps", 96));
    TFrmProApply& w = OpenWorkspace(folder);
    // Nothing ticked: asked about 0 entries, nothing goes.
    const qint64 entries = Count("select count(*) from sysgl_zjps_mljbxx");
    // With nothing ticked, the delete still asks and reports 0, and the table keeps all its rows.
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActDw_del");
    EXPECT_EQ(Texts(), (QStringList{"是否删除选中的 0 个目录？", "已删除 0 个目录！"}));
    EXPECT_EQ(Count("select count(*) from sysgl_zjps_mljbxx"), entries);

    // Every entry ticked and deleted with its documents; then an empty catalog.
    TriggerAction(w, "ActSelectAll");
    // Reset and SetScripted clear earlier texts, so the next comparison sees only the new boxes.
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActDw_del");
    EXPECT_EQ(Texts(), (QStringList{QString("是否删除选中的 %1 个目录？").arg(entries), QString("已删除 %1 个目录！").arg(entries)}));
    EXPECT_EQ(Count("select count(*) from sysgl_zjps_mljbxx"), 0);
    // Deleting the entries also removes their document mappings; with every entry ticked, the
    // whole mapping table ends empty.
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping"), 0);
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    // Viewing with no entry ticked reports that none is chosen.
    TriggerAction(w, "ActDw_View");
    EXPECT_EQ(Texts(), QStringList{"没有选中任何目录！"});

    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TFrmProApplyEdit&>(d);
        dlg.DBVertGridEh_proj->SetRowText("mlmc", "第一个目录");
        dlg.OKBtnClick();
    });
    TriggerAction(w, "ActDw_new");
    // The first entry of an empty catalog must get xh "1".
    EXPECT_EQ(dm->GetFieldValue("sysgl_zjps_mljbxx", "mlmc = ?", "xh", {"第一个目录"}), "1");
}
