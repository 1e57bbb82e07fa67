// The unit collection workspace, the organisation editor and its certificate tabs,
// driven as a clerk would.
#include "TriggerAction.h"
#include "WorkspaceFixture.h"
#include "XlsReadBack.h"
#include "app/uSysEnv.h"
#include "db/MemTable.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DocumentPanel.h"
#include "ui/common/GridIndicator.h"
#include "ui/common/ScanField.h"
#include "ui/unit/AmountEdit.h"
#include "ui/unit/CertificateTab.h"
#include "ui/unit/organizationDlg.h"
#include "ui/unit/organizationMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {
// Sends each character as its own key event with Key_unknown and the character as text, so
// characters with no key code, Chinese ones too, reach the widget's key handling one at a time.
void TypeKeys(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The four certificate tables in the editor's tab order; each row links to its unit through
// sbdwzzdcbId.
const QStringList kCertTables = {"sysgl_sbdwxx_yyzz", "sysgl_sbdwxx_bmzzzs", "sysgl_sbdwxx_zltxrzzs", "sysgl_sbdwxx_cwsjbb"};

class UnitWorkspaceTest : public TWorkspaceFixture<TfrmOrganizationMain> {
protected:
    // A click on a row of a grid, where the mouse would give it.
    static void ClickRow(TDataGrid& grid, int viewRow)
    {
        QTableView* v = grid.View();
        // The click lands in the middle of column 2 of that view row.
        const QRect r = v->visualRect(v->model()->index(viewRow, 2));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    }
    static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // A click on the tick box of a row, where the mouse would give it.
    static void ClickTick(TDataGrid& grid, int viewRow)
    {
        // The tick box is taken as the first 20 pixels of the row's indicator section;
        // sectionViewportPosition gives the section's top in viewport coordinates, so scrolled
        // rows are hit too.
        const QRect tick(0, grid.Indicator()->sectionViewportPosition(viewRow), 20, grid.Indicator()->sectionSize(viewRow));
        QTest::mouseClick(grid.Indicator()->viewport(), Qt::LeftButton, {}, tick.center());
    }
    // Typed key by key, Chinese characters too (as an input method hands them over).
    static void Type(QWidget* w, const QString& text)
    {
        // A combo box gets the keys through its line edit; any other widget is cast to QLineEdit
        // without a check, so it must be one.
        if (auto* box = qobject_cast<QComboBox*>(w))
            w = box->lineEdit();
        // Cleared first so the typed text replaces the value instead of extending it.
        static_cast<QLineEdit*>(w)->clear();
        TypeKeys(w, text);
    }
    static bool Focused(QWidget& window, QWidget* input)
    {
        QWidget* f = window.focusWidget();
        // Also true when focus sits inside input, as for a combo box whose line edit holds it.
        return f == input || input->isAncestorOf(f);
    }
    // Sums the unit's rows over all four certificate tables.
    qint64 CertCount(const QString& unitId)
    {
        qint64 n = 0;
        for (const QString& t : kCertTables)
            n += Count(QString("select count(*) from %1 where sbdwzzdcbId = ?").arg(t), {unitId});
        return n;
    }
    QString FileIdOf(const QString& owner, const QString& ftype)
    {
        TQuery q(&dm->UniConn);
        q.SetSQL("select FileID from tjl_filesMapping where ID = ? and ftype = ?", {owner, ftype});
        q.Open();
        // Empty when the owner has no mapping of that type, which lets tests tell a missing scan
        // from a stored one.
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    }
    // row is a data row of the unit list, not a view row; callers map view rows through
    // DataRowOfView.
    QString UnitId(int row) { return win->MemTblEh_dwxx_c->Value(row, "id").toString(); }
};
} // namespace

TEST_F(UnitWorkspaceTest, WorkspaceFollowsTheCurrentUnitAndDeletesAllThatBelongsToIt)
{
    ProgramFolder folder(Sample("dwcj", 141));
    TfrmOrganizationMain& w = OpenWorkspace(folder);
    EXPECT_EQ(w.windowTitle(), "Talvenor开放研究项目申报单位信息采集");
    // The project name field shows the same text as the caption.
    EXPECT_EQ(w.edt_ProjName->text(), w.windowTitle());
    QStringList tools;
    for (QAction* a : w.ActionToolBar1->actions())
        tools << (a->isSeparator() ? "|" : a->text());
    // Separators are listed as | so the order of groups is checked too.
    EXPECT_EQ(tools, (QStringList{"新增申报单位(&X)", "修改申报单位(&Y)", "删除申报单位(&Z)", "导出申报单位信息(&U)", "|", "制作上报数据(&W)", "|",
                                  "接收上报数据(&V)"}));
    // The pop-up menu: the same actions, without the tool bar's accelerators.
    QStringList menu;
    for (QAction* a : w.PopupMenu1->actions())
        menu << (a->isSeparator() ? "|" : a->text());
    EXPECT_EQ(menu, (QStringList{"新增申报单位", "修改申报单位", "删除申报单位", "|", "全选", "重置", "数据校验", "导出申报单位信息", "|",
                                 "撤销上次接收/释放/删除", "|", "生成收件密钥…", "设置收件单位公钥…", "已知发送方", "|", "接收记录", "上报情况"}));
    // Item 4 of the menu selects all and item 5 resets; the sample has three units, so the count
    // goes from 3 to 0.
    w.PopupMenu1->actions().at(4)->trigger();
    EXPECT_EQ(w.DBGridEh_Dwxx->SelectedCount(), 3) << "a menu item runs its action";
    w.PopupMenu1->actions().at(5)->trigger();
    EXPECT_EQ(w.DBGridEh_Dwxx->SelectedCount(), 0);
    const auto cols = w.DBGridEh_Dwxx->ExportColumns();
    // Fourteen export columns, the last two of them hidden.
    ASSERT_EQ(cols.size(), 14);
    EXPECT_EQ(cols.at(0).caption, "单位序号");
    EXPECT_FALSE(cols.at(12).visible);
    EXPECT_FALSE(cols.at(13).visible);
    ASSERT_EQ(w.DBGridEh_Dwxx->VisibleRowCount(), 3);

    // The tabs count the current unit's records; clicking another unit follows it.
    auto captions = [&] {
        QStringList shown;
        for (int i = 0; i < w.PageControl1->count(); ++i)
            shown << w.PageControl1->tabText(i);
        return shown;
    };
    // Builds the expected captions as each base name with the unit's row count in the matching
    // table, in kCertTables order.
    auto expected = [&](const QString& id) {
        const QStringList bases = {"营业执照信息", "保密资质证书信息", "质量管理体系证书信息", "近三年的财务审计报表信息"};
        QStringList counted;
        for (int i = 0; i < 4; ++i)
            counted << QString("%1(%2)").arg(bases[i]).arg(Count(QString("select count(*) from %1 where sbdwzzdcbId = ?").arg(kCertTables[i]), {id}));
        return counted;
    };
    EXPECT_EQ(captions(), expected(UnitId(0)));
    ClickRow(*w.DBGridEh_Dwxx, 1);
    // View row 1 is mapped to its data row, since the two may differ.
    const QString second = UnitId(w.DBGridEh_Dwxx->DataRowOfView(1));
    EXPECT_EQ(w.MemTblEh_dwxx_c->FieldByName("id").AsString(), second);
    EXPECT_EQ(captions(), expected(second));
    // The first tab's grid lists exactly the second unit's licences.
    EXPECT_EQ(w.Certificates[0].grid->VisibleRowCount(), Count("select count(*) from sysgl_sbdwxx_yyzz where sbdwzzdcbId = ?", {second}));
    Screenshot(w, "unit-workspace.png");

    TriggerAction(w, "ActVerifyDB");
    EXPECT_TRUE(TMessageBox::Shown().isEmpty()) << "verification never speaks in this stage";

    // Nothing ticked: asked about 0 units, nothing changes.
    const QString before = folder.Fingerprint();
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActDw_del");
    EXPECT_EQ(Texts(), (QStringList{"是否删除选中的 0 个申报单位？", "已删除 0 个申报单位！"}));
    EXPECT_EQ(folder.Fingerprint(), before);

    // One unit with certificates of every kind, their scans and its own documents.
    const QString gone = UnitId(0), kept = UnitId(2);
    const qint64 keptCerts = CertCount(kept), keptDocs = Count("select count(*) from tjl_filesMapping");
    ASSERT_GT(CertCount(gone), 4);
    // An extra document of another type is attached, so the delete must remove mappings of every
    // type and not only the scan.
    ASSERT_FALSE(dm->AttachFile(gone, MakeFile("其他.txt"), "EXTRA1").isEmpty());
    // Owners whose mappings must vanish: the unit's licence and financial record ids, with the
    // unit's own id appended after the query.
    const QStringList owners = Ids(QString("select id from sysgl_sbdwxx_yyzz where sbdwzzdcbId = '%1' union select id from sysgl_sbdwxx_cwsjbb "
                                           "where sbdwzzdcbId = '%1'")
                                       .arg(gone))
                               << gone;
    const int storeBefore = int(folder.StoreFiles().size());
    // Counts every mapping owned by the unit or by any of its certificates in all four tables, the
    // extra attachment included.
    const qint64 goneDocs = Count(QString("select count(*) from tjl_filesMapping where ID = '%1' or ID in (select id from sysgl_sbdwxx_yyzz where "
                                          "sbdwzzdcbId = '%1' union all select id from sysgl_sbdwxx_bmzzzs where sbdwzzdcbId = '%1' union all "
                                          "select id from sysgl_sbdwxx_zltxrzzs where sbdwzzdcbId = '%1' union all select id from "
                                          "sysgl_sbdwxx_cwsjbb where sbdwzzdcbId = '%1')")
                                      .arg(gone));
    // Data row 0 is ticked directly, the same unit as UnitId(0).
    w.DBGridEh_Dwxx->SetRowSelected(0, true);
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    TriggerAction(w, "ActDw_del");
    EXPECT_EQ(Texts(), (QStringList{"是否删除选中的 1 个申报单位？", "已删除 1 个申报单位！"}));
    EXPECT_EQ(Count("select count(*) from sysgl_sbdwxx_sbdwzzdcb where id = ?", {gone}), 0);
    EXPECT_EQ(CertCount(gone), 0);
    for (const QString& owner : owners)
        EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID = ?", {owner}), 0);
    EXPECT_EQ(CertCount(kept), keptCerts) << "other units keep their records";
    // Before the delete the table held keptDocs plus the extra attachment; goneDocs includes that
    // one, so for example 20 before with 6 gone leaves 20 + 1 - 6 = 15.
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping"), keptDocs + 1 - goneDocs);
    // The store files are counted only after dm is released.
    dm.reset();
    // One store file less for each removed mapping.
    EXPECT_EQ(int(folder.StoreFiles().size()), storeBefore - goneDocs) << "the store files went with the rows";
}

TEST_F(UnitWorkspaceTest, NewUnitChecksInOrderStoresOnSaveAndUpdatesAfterItsFirstInsert)
{
    ProgramFolder folder(Sample("dwcj", 142));
    TfrmOrganizationMain& w = OpenWorkspace(folder);
    const qint64 units = Count("select count(*) from sysgl_sbdwxx_sbdwzzdcb");
    const QStringList store = folder.StoreFiles();
    QString newId;
    // The queued callback drives the editor that ActDw_new opens below; every check inside runs
    // while it is open.
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TfrmOrganizationDlg&>(d);
        newId = dlg.UnitId();
        // A new unit's id is 32 characters long.
        EXPECT_EQ(newId.size(), 32);
        EXPECT_FALSE(dlg.pnlOtherFile->isVisible());
        EXPECT_EQ(dlg.PageControl1->tabText(0), "营业执照信息(0)");
        // Digits only, five at most.
        QTest::keyClicks(dlg.edtDwxh, "1a2-3456");
        EXPECT_EQ(dlg.edtDwxh->text(), "12345");

        // Certificates wait for the unit's row.
        for (TCertificateTab* tab : dlg.Tabs)
            for (QToolButton* b : {tab->AddButton, tab->DelButton, tab->SaveButton}) {
                TMessageBox::Reset();
                TMessageBox::SetScripted(true);
                Click(b);
                EXPECT_EQ(Texts(), QStringList{"请先保存申报单位基本信息！"}) << b->objectName().toStdString();
            }

        // Each empty input stops the save with its message and takes the focus, in order.
        dlg.edtDwxh->clear();
        // Each step holds the input that must fail next, the value that fills it and the expected
        // message; the save stops at the first empty input in this order, so filling them one by
        // one walks through all eleven messages, quoted names included.
        const QList<std::tuple<QWidget*, QString, QString>> steps = {{dlg.edtDwxh, "7", "单位序号（5位以内数字）不能为空！"},
                                                                     {dlg.edtDwmc, "O'Brien研究所", "单位名称不能为空！"},
                                                                     {dlg.edtTyshxydm, "91110000MA01ABCD2Q", "统一社会信用代码不能为空！"},
                                                                     {dlg.edtFddbr, "王五", "法定代表人不能为空！"},
                                                                     {dlg.cmbDwxz, "事业单位", "单位性质不能为空！"},
                                                                     {dlg.edtDwdz, "北京市海淀区1号", "单位地址不能为空！"},
                                                                     {dlg.edtKhyh, "工商银行", "开户银行不能为空！"},
                                                                     {dlg.edtZhmc, "O'Brien研究所", "账户名称不能为空！"},
                                                                     {dlg.edtZh, "6222000011112222", "帐号不能为空！"},
                                                                     {dlg.edtLxr, "赵六", "联系人不能为空！"},
                                                                     {dlg.edtLxdh, "010-12345678", "联系电话不能为空！"}};
        for (const auto& [input, value, message] : steps) {
            TMessageBox::Reset();
            TMessageBox::SetScripted(true);
            Click(dlg.btnSave);
            EXPECT_EQ(Texts(), QStringList{message});
            EXPECT_TRUE(Focused(dlg, input)) << message.toStdString();
            // Filling the input lets the next save reach the following check.
            Type(input, value);
        }
        TMessageBox::Reset();
        TMessageBox::SetScripted(true);
        Click(dlg.btnSave);
        // With every input filled the scan is the last check, and focus moves to its choose
        // button.
        EXPECT_EQ(Texts(), QStringList{"单位基本材料不能为空！"});
        EXPECT_TRUE(Focused(dlg, dlg.edtDwfile->ChooseButton));

        // The scan is chosen now, stored by the save: 201 MiB refused, a vanished file too.
        const QString big = MakeFile("big.pdf", qint64(201) << 20);
        TFileDialog::QueueFileName(big);
        Click(dlg.edtDwfile->ChooseButton);
        EXPECT_EQ(dlg.edtDwfile->Text(), QDir::toNativeSeparators(big));
        Click(dlg.btnSave);
        EXPECT_EQ(Texts().last(), "文件大小超过要求（200MB）");
        // A path that was never created: chosen, then refused on save as absent.
        TFileDialog::QueueFileName(out.filePath("gone.pdf"));
        Click(dlg.edtDwfile->ChooseButton);
        Click(dlg.btnSave);
        EXPECT_EQ(Texts().last(), "文件不存在，无法导入！");
        // Neither refused save wrote the unit or any mapping.
        EXPECT_EQ(Count("select count(*) from sysgl_sbdwxx_sbdwzzdcb"), units);
        EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID = ?", {newId}), 0);

        // Another document: its row waits until the save.
        QTest::mouseClick(dlg.chkOtherFile, Qt::LeftButton, {}, QPoint(8, dlg.chkOtherFile->height() / 2));
        EXPECT_TRUE(dlg.pnlOtherFile->isVisible());
        Click(dlg.pnlOtherFile->spdBtnFileAdd);
        const QString other = MakeFile("近三年项目清单.txt");
        TFileDialog::QueueFileName(other);
        // A click on the add cell of the first document row asks for the file.
        dlg.pnlOtherFile->DBGridEh1->ClickCell(0, TDocumentPanel::ColAdd);
        EXPECT_EQ(dlg.pnlOtherFile->FFileDataClient->FieldByName("fname").AsString(), QDir::toNativeSeparators(other));
        EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID = ?", {newId}), 0) << "nothing stored before the save";

        // Exactly 200 MiB passes, so the size limit is inclusive.
        TFileDialog::QueueFileName(MakeFile("调查表.pdf", qint64(200) << 20));
        Click(dlg.edtDwfile->ChooseButton);
        Click(dlg.btnSave);
        EXPECT_EQ(Texts().last(), "新增申报单位基本信息成功,现在可以录入其他信息了！");
        EXPECT_TRUE(dm->hasFile(newId, "SBDW"));
        // After the save the field shows the bare file name instead of the chosen path.
        EXPECT_EQ(dlg.edtDwfile->Text(), "调查表.pdf");
        // The other document is stored with the save, under a type other than the scan's.
        EXPECT_EQ(Count("select count(*) from tjl_filesMapping where ID = ? and ftype <> 'SBDW'", {newId}), 1);
        // Save stays disabled until something changes again.
        EXPECT_FALSE(dlg.btnSave->isEnabled());
        EXPECT_EQ(dlg.PageControl1->tabText(3), "近三年的财务审计报表信息(0)");

        // Changing the unit afterwards updates the row it inserted.
        Type(dlg.edtDwdz, "上海市'徐汇区");
        EXPECT_TRUE(dlg.btnSave->isEnabled());
        Click(dlg.btnSave);
        EXPECT_EQ(Texts().last(), "修改申报单位基本信息成功！");
        EXPECT_EQ(Count("select count(*) from sysgl_sbdwxx_sbdwzzdcb where id = ?", {newId}), 1);
        for (int i = 0; i < dlg.PageControl1->count(); ++i) {
            dlg.PageControl1->setCurrentIndex(i);
            Screenshot(dlg, QString("unit-editor-tab%1.png").arg(i + 1));
        }
        Click(dlg.btnClose);
    });
    // The action returns once the editor is closed, so the checks below see what it left.
    TriggerAction(w, "ActDw_new");
    EXPECT_EQ(Count("select count(*) from sysgl_sbdwxx_sbdwzzdcb"), units + 1);
    TQuery q(&dm->UniConn);
    // typeof shows the serial is stored as an integer, not as the typed text.
    q.SetSQL("select dwxh, dwmc, dwdz, file, gznd, typeof(dwxh) from sysgl_sbdwxx_sbdwzzdcb where id = ?", {newId});
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 7);
    EXPECT_EQ(q.Fields(5).AsString(), "integer");
    EXPECT_EQ(q.Fields(1).AsString(), "O'Brien研究所");
    EXPECT_EQ(q.Fields(2).AsString(), "上海市'徐汇区");
    EXPECT_EQ(q.Fields(3).AsString(), "调查表.pdf");
    EXPECT_EQ(q.Fields(4).AsString(), "2026");
    EXPECT_EQ(w.MemTblEh_dwxx_c->RecordCount(), units + 1) << "the list is reloaded";
    // The list is reloaded and the current row is back at the first.
    EXPECT_EQ(w.MemTblEh_dwxx_c->RecNo(), 0);

    // A new unit closed before its save leaves nothing behind.
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TfrmOrganizationDlg&>(d);
        QTest::mouseClick(dlg.chkOtherFile, Qt::LeftButton, {}, QPoint(8, dlg.chkOtherFile->height() / 2));
        Click(dlg.pnlOtherFile->spdBtnFileAdd);
        TFileDialog::QueueFileName(MakeFile("草稿.txt"));
        dlg.pnlOtherFile->DBGridEh1->ClickCell(0, TDocumentPanel::ColAdd);
        Click(dlg.btnClose);
    });
    const qint64 docs = Count("select count(*) from tjl_filesMapping");
    TriggerAction(w, "ActDw_new");
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping"), docs);
    EXPECT_EQ(Count("select count(*) from sysgl_sbdwxx_sbdwzzdcb"), units + 1);
    dm.reset();
    // Two store files more than at the start: the first new unit's scan and other document; the
    // refused files and the draft added none.
    EXPECT_EQ(folder.StoreFiles().size(), store.size() + 2) << "the scan and the other document of the saved unit";
}

TEST_F(UnitWorkspaceTest, ExistingUnitKeepsItsScanReplacesItOnlyOnceTheNewOneIsStored)
{
    ProgramFolder folder(Sample("dwcj", 143));
    TfrmOrganizationMain& w = OpenWorkspace(folder);
    const QString id = UnitId(0);
    // Makes sure the first unit has a scan to keep.
    if (!dm->hasFile(id, "SBDW")) {
        ASSERT_FALSE(dm->AttachFile(id, MakeFile("调查表.pdf"), "SBDW").isEmpty());
    }
    const QString oldFile = FileIdOf(id, "SBDW");
    const QString before = folder.Fingerprint();
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TfrmOrganizationDlg&>(d);
        // The editor opened on an existing unit, with no file chosen yet.
        EXPECT_TRUE(dlg.FbIsExistsId);
        EXPECT_FALSE(dlg.edtDwfile->HasChosenFile());
        // Saved as it stands: the stored scan stays.
        Click(dlg.btnSave);
        EXPECT_EQ(Texts().last(), "修改申报单位基本信息成功！");
        EXPECT_EQ(FileIdOf(id, "SBDW"), oldFile);

        // The store refuses the new scan: the record and the old scan stay.
        dm->UniConn.Exec("create trigger refuse after insert on tjl_filesMapping begin select raise(abort, 'disk full'); end");
        TFileDialog::QueueFileName(MakeFile("新调查表.pdf"));
        Click(dlg.edtDwfile->ChooseButton);
        Click(dlg.btnSave);
        EXPECT_TRUE(Texts().last().startsWith("导入错误：")) << Texts().last().toStdString();
        EXPECT_EQ(FileIdOf(id, "SBDW"), oldFile);
        dm->UniConn.Exec("drop trigger refuse");
        // The failed save left the whole folder as before, record and files alike.
        EXPECT_EQ(folder.Fingerprint(), before);

        // With the trigger gone, the file chosen before is saved again, this time replacing the
        // old scan.
        Click(dlg.btnSave);
        EXPECT_EQ(Texts().last(), "修改申报单位基本信息成功！");
        Click(dlg.btnClose);
    });
    TriggerAction(w, "ActDw_View");
    const QString newFile = FileIdOf(id, "SBDW");
    EXPECT_FALSE(newFile.isEmpty());
    EXPECT_NE(newFile, oldFile);
    // The old file's row in tjl_files is removed once the new scan is mapped.
    EXPECT_EQ(Count("select count(*) from tjl_files where FileID = ?", {oldFile}), 0);
    EXPECT_EQ(Count("select count(*) from sysgl_sbdwxx_sbdwzzdcb where id = ? and file = '新调查表.pdf'", {id}), 1);
}

TEST_F(UnitWorkspaceTest, CertificateLimitsOneFinancialRecordPerYearAndModesFollowTheRow)
{
    ProgramFolder folder(Sample("dwcj", 144));
    TfrmOrganizationMain& w = OpenWorkspace(folder);
    const QString unit = UnitId(0); // the sample gives the first unit three records of each kind
    ASSERT_EQ(Count("select count(*) from sysgl_sbdwxx_yyzz where sbdwzzdcbId = ?", {unit}), 3);
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TfrmOrganizationDlg&>(d);
        TCertificateTab& yyzz = *dlg.Tab("Yyzz");
        EXPECT_EQ(dlg.PageControl1->tabText(0), "营业执照信息(3)");
        EXPECT_FALSE(yyzz.IsNew());
        // Three records is the limit for each of the first three kinds, so a fourth is refused
        // with that kind's own message.
        for (const char* key : {"Yyzz", "Bmzz", "Zltx"}) {
            Click(dlg.Tab(key)->AddButton);
            EXPECT_EQ(Texts().last(), CertificateKind(key).limitMessage);
        }
        EXPECT_EQ(Texts().last(), "至多可录入3条质量管理体系证书信息！");

        // Every list has its tick boxes and its select-all box.
        for (int i = 0; i < dlg.Tabs.size(); ++i) {
            TCertificateTab& tab = *dlg.Tabs.at(i);
            dlg.PageControl1->setCurrentIndex(i);
            ASSERT_TRUE(tab.Grid->Indicator()->TicksVisible()) << tab.Kind().key.toStdString();
            ASSERT_TRUE(tab.Grid->SelectAllBox()->isVisible());
            // A click on the select-all box ticks every record in the list; a second click clears
            // them all.
            QTest::mouseClick(tab.Grid->SelectAllBox(), Qt::LeftButton);
            EXPECT_EQ(tab.Grid->SelectedCount(), tab.List()->RecordCount());
            QTest::mouseClick(tab.Grid->SelectAllBox(), Qt::LeftButton);
            EXPECT_EQ(tab.Grid->SelectedCount(), 0);
        }
        dlg.PageControl1->setCurrentIndex(0);

        // Nothing ticked: said, nothing asked, nothing deleted.
        Click(yyzz.DelButton);
        EXPECT_EQ(Texts().last(), "没有选中任何营业执照信息！");
        EXPECT_EQ(yyzz.List()->RecordCount(), 3);

        // Delete one licence, ticked as a clerk ticks it, with its scan; then a fourth one fits again.
        const QString licence = yyzz.List()->Value(yyzz.Grid->DataRowOfView(0), "id").toString();
        ASSERT_TRUE(dm->hasFile(licence, licence));
        ClickTick(*yyzz.Grid, 0);
        EXPECT_EQ(yyzz.Grid->SelectedCount(), 1);
        TMessageBox::QueueAnswer(QMessageBox::Yes);
        Click(yyzz.DelButton);
        // The last two messages are the question and the result.
        EXPECT_EQ(Texts().mid(Texts().size() - 2), (QStringList{"是否删除选中的 1 个营业执照信息？", "已删除 1 个目录营业执照信息！"}));
        EXPECT_EQ(TMessageBox::Shown().last().icon, TMessageBox::Icon::Information);
        EXPECT_EQ(Count("select count(*) from sysgl_sbdwxx_yyzz where id = ?", {licence}), 0) << "the ticked record went";
        EXPECT_FALSE(dm->hasFile(licence, licence));
        EXPECT_EQ(dlg.PageControl1->tabText(0), "营业执照信息(2)");

        // With two left, a new licence fits again.
        Click(yyzz.AddButton);
        EXPECT_TRUE(yyzz.IsNew());
        EXPECT_TRUE(yyzz.Scan()->Text().isEmpty());
        // A new record's date input starts at today.
        EXPECT_EQ(static_cast<QDateEdit*>(yyzz.Input("clrq"))->date(), QDate::currentDate());
        Type(yyzz.Input("zslx"), "营业执照");
        Type(yyzz.Input("yyqx"), "长'期");
        Click(yyzz.SaveButton);
        EXPECT_EQ(Texts().last(), "开办资金/注册成本不能为空！");
        // Amount inputs keep two decimals: 1200.505 becomes 1200.50, the third decimal dropped,
        // not rounded.
        Type(yyzz.Input("zczj"), "1200.505");
        EXPECT_EQ(static_cast<QLineEdit*>(yyzz.Input("zczj"))->text(), "1200.50");
        Click(yyzz.SaveButton);
        EXPECT_EQ(Texts().last(), "营业执照材料需要导入！");
        TFileDialog::QueueFileName(MakeFile("执照.pdf"));
        Click(yyzz.Scan()->ChooseButton);
        Click(yyzz.SaveButton);
        EXPECT_EQ(Texts().last(), "新增营业执照信息成功！");
        EXPECT_EQ(dlg.PageControl1->tabText(0), "营业执照信息(3)");
        // Saving a certificate disables the unit's Save.
        EXPECT_FALSE(dlg.btnSave->isEnabled()) << "an insert disables the unit's Save";
        const QString added = yyzz.List()->FieldByName("id").AsString();
        EXPECT_TRUE(dm->hasFile(added, added));
        EXPECT_EQ(Count("select count(*) from sysgl_sbdwxx_yyzz where id = ? and yyqx = '长''期' and file = '执照.pdf' and gznd = '2026'", {added}),
                  1);

        // Financial records: one a year, on insert and on update; keeping its own year passes.
        dlg.PageControl1->setCurrentIndex(3);
        TCertificateTab& cwzk = *dlg.Tab("Cwzk");
        auto* year = static_cast<QComboBox*>(cwzk.Input("gznd"));
        QStringList years;
        for (int i = 0; i < year->count(); ++i)
            years << year->itemText(i);
        // The year choices are the five years ending at the work year.
        EXPECT_EQ(years, (QStringList{"2022", "2023", "2024", "2025", "2026"}));
        Click(cwzk.AddButton);
        EXPECT_TRUE(cwzk.IsNew());
        // Every amount input of the financial kind gets 12, so only the year can fail the save.
        for (const TCertInput& in : CertificateKind("Cwzk").inputs)
            if (in.kind == TCertInputKind::Amount)
                Type(cwzk.Input(in.field), "12");
        year->setCurrentText("2026");
        TFileDialog::QueueFileName(MakeFile("审计.pdf"));
        Click(cwzk.Scan()->ChooseButton);
        // Mappings are counted before the refused save to show the scan was not stored.
        const qint64 docs = Count("select count(*) from tjl_filesMapping");
        Click(cwzk.SaveButton);
        EXPECT_EQ(Texts().last(), "存在重复，同一年度只能有一条记录！");
        EXPECT_EQ(Count("select count(*) from tjl_filesMapping"), docs) << "refused before the scan is stored";
        // A year with no record yet passes, giving the unit four financial records.
        year->setCurrentText("2023");
        Click(cwzk.SaveButton);
        EXPECT_EQ(Texts().last(), "新增财务状况信息成功！");
        EXPECT_EQ(Count("select count(*) from sysgl_sbdwxx_cwsjbb where sbdwzzdcbId = ?", {unit}), 4);

        // Add, then a click on a row: back to changing that row.
        Click(cwzk.AddButton);
        EXPECT_TRUE(cwzk.IsNew());
        // Finds the data row of that year and maps it to its view row for the click.
        int row2025 = -1;
        for (int row = 0; row < cwzk.List()->RecordCount(); ++row)
            if (cwzk.List()->Value(row, "gznd").toString() == "2025")
                row2025 = cwzk.Grid->ViewRowOfData(row);
        ASSERT_GE(row2025, 0);
        ClickRow(*cwzk.Grid, row2025);
        EXPECT_FALSE(cwzk.IsNew());
        EXPECT_EQ(year->currentText(), "2025");
        // Moving an existing record onto a year another record holds is refused too.
        year->setCurrentText("2026");
        Click(cwzk.SaveButton);
        EXPECT_EQ(Texts().last(), "存在重复，同一年度只能有一条记录！");
        // Keeping the record's own year passes, and a negative amount is accepted.
        year->setCurrentText("2025");
        Type(cwzk.Input("zcze"), "-99.5");
        Click(cwzk.SaveButton);
        EXPECT_EQ(Texts().last(), "修改财务状况信息成功！");
        Click(dlg.btnClose);
    });
    TriggerAction(w, "ActDw_View");
    EXPECT_EQ(Count("select count(*) from sysgl_sbdwxx_cwsjbb where sbdwzzdcbId = ? and gznd = '2025' and zcze = -99.5", {unit}), 1);
    // Still only one record for the work year.
    EXPECT_EQ(Count("select count(*) from sysgl_sbdwxx_cwsjbb where sbdwzzdcbId = ? and gznd = '2026'", {unit}), 1);
}

TEST(UnitInputs, FinancialYearsAndTheAmountKeyFilterAsTyped)
{
    // Five years ending at the given work year; when that is not a number the list ends at the
    // second argument instead, so 2031 gives 2027 to 2031.
    EXPECT_EQ(FinancialYears("2020", 2031), (QStringList{"2016", "2017", "2018", "2019", "2020"}));
    EXPECT_EQ(FinancialYears("二〇二〇", 2031), (QStringList{"2027", "2028", "2029", "2030", "2031"}));

    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"12.345", "12.34"}, {"1a2b3", "123"},  {"-5", "-5"},      {"5-", "5"},  {"1.2.3", "1.23"},
        {"--1", "-1"},       {"0.0-1", "0.01"}, {"1,000", "1000"}, {"１２", ""}, {"-.5", "-.5"},
    };
    for (const auto& c : cases) {
        TAmountEdit edit;
        TypeKeys(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown)) << c.typed;
    }
    // Two decimals hold every key but backspace; a minus goes only to the start.
    TAmountEdit edit;
    // 3.14 already has two decimals; backspace removes the 4 and the 9 takes its place.
    QTest::keyClicks(&edit, "3.14");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, "9");
    EXPECT_EQ(edit.text(), "3.19");
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClicks(&edit, "-");
    EXPECT_EQ(edit.text(), "3.19");
    // Backspace at Home deletes nothing; End and backspace then leave one decimal, after which a
    // minus at the start is taken.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClicks(&edit, "-");
    EXPECT_EQ(edit.text(), "-3.1");
}

TEST_F(UnitWorkspaceTest, ReviewFolderTreeAndAPackageReceivedElsewhere)
{
    ProgramFolder sender(Sample("dwcj", 145));
    TfrmOrganizationMain& w = OpenWorkspace(sender);
    // A unit without any certificate, with a quote in its name.
    dm->UniConn.Exec("insert into sysgl_sbdwxx_sbdwzzdcb (id, dwmc, dwxh, gznd) values ('EMPTYUNIT', '空''单位', 9, '2026')");
    w.RefreshData();
    const QString full = UnitId(0);
    const int emptyRow = w.MemTblEh_dwxx_c->RowOfKey("EMPTYUNIT");
    ASSERT_GE(emptyRow, 0);

    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    TriggerAction(w, "ActProjs_review");
    // Nothing ticked: the review only says so.
    EXPECT_EQ(Texts(), QStringList{"没有选中的单位！"});
    w.DBGridEh_Dwxx->SetRowSelected(0, true);
    w.DBGridEh_Dwxx->SetRowSelected(emptyRow, true);
    TriggerAction(w, "ActProjs_review");
    const QString review = GetExpPath() + "单位采集-2026-12-12[10：30]/";
    ASSERT_TRUE(QFile::exists(review + "单位采集列表.xls")) << Texts().join("|").toStdString();
    TXlsReadBack x(review + "单位采集列表.xls");
    EXPECT_EQ(x.Error(), "");
    EXPECT_EQ(x.SheetNames().size(), 5);

    const QString name = w.MemTblEh_dwxx_c->Value(0, "dwmc").toString().trimmed();
    QStringList folders = QDir(review).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // One folder per ticked unit, found by the unit's name.
    ASSERT_EQ(folders.size(), 2);
    const QString first = review + folders.filter(name).value(0) + "/";
    const QString empty = review + folders.filter("空'单位").value(0) + "/";
    const QStringList subs = {"营业执照", "保密资质证书", "质量管理体系证书", "财务审计报表"};
    // Each unit's folder holds the four kind subfolders, even when there is nothing to put in
    // them.
    for (const QString& f : {first, empty}) {
        QStringList here = QDir(f).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        here.sort();
        QStringList want = subs;
        want.sort();
        EXPECT_EQ(here, want) << f.toStdString();
    }
    for (const QString& s : subs)
        EXPECT_TRUE(QDir(empty + s).isEmpty());
    // Three licences of the first unit, numbered in the records' order.
    QStringList licences = QDir(first + "营业执照").entryList(QDir::Files, QDir::Name);
    TQuery types(&dm->UniConn);
    types.SetSQL("select zslx from sysgl_sbdwxx_yyzz where sbdwzzdcbId = ? order by rowid", {full});
    types.Open();
    QStringList want;
    int n = 0;
    for (; !types.Eof(); types.Next())
        want << WashFileName(name + "-" + types.Fields(0).AsString() + QString::number(++n) + "-20261212103005") + ".pdf";
    want.sort();
    EXPECT_EQ(licences, want);
    const QStringList audits = QDir(first + "财务审计报表").entryList(QDir::Files, QDir::Name);
    // The first financial file is numbered 1.
    EXPECT_EQ(audits.value(0), WashFileName(name + "-财务审计报表1-20261212103005") + ".pdf");
    // The unit's own documents, numbered by their place in its list.
    const qint64 own = Count("select count(*) from tjl_filesMapping where ID = ?", {full});
    const QStringList ownFiles = QDir(first).entryList(QDir::Files);
    // One file in the unit's folder per document mapped to the unit.
    EXPECT_EQ(ownFiles.size(), own);
    for (const QString& f : ownFiles)
        EXPECT_TRUE(f.startsWith(name + "-") && f.contains("-20261212103005")) << f.toStdString();

    // A package of the first unit, received by another office.
    w.DBGridEh_Dwxx->SetRowSelected(emptyRow, false);
    const QString zip = out.filePath("单位.zip");
    TFileDialog::QueueFileName(zip);
    TriggerAction(w, "ActProj_Exp");
    EXPECT_EQ(Texts().last(), "上报数据制作完毕！");
    EXPECT_EQ(w.DBGridEh_Dwxx->SelectedCount(), 0) << "a package made clears the selection";
    // Certificate ids are collected before receiving, so their scans can be looked for after.
    QStringList certIds;
    for (const QString& t : kCertTables)
        certIds << Ids(QString("select id from %1 where sbdwzzdcbId = '%2'").arg(t, full));
    const qint64 certs = CertCount(full);

    // A second folder plays the receiving office; the checks after the import run against it.
    ProgramFolder receiver(Sample("dwcj", 146));
    TfrmOrganizationMain& r = OpenWorkspace(receiver);
    QueueReceive(zip, ERecordKind::Units);
    TriggerAction(r, "ActProj_Imp");
    EXPECT_EQ(Texts().last(), "数据已导入！");
    EXPECT_TRUE(r.MemTblEh_dwxx_c->Locate("id", full)) << "received and shown";
    EXPECT_EQ(CertCount(full), certs);
    EXPECT_EQ(r.MemTblEh_dwxx_c->RowOfKey("EMPTYUNIT"), -1) << "only the chosen unit travels";
    for (const QString& c : certIds)
        EXPECT_TRUE(dm->hasFile(c, c)) << c.toStdString();
}

TEST_F(UnitWorkspaceTest, EditorFileDialogsNameAndFilterWhatTheyTake)
{
    ProgramFolder folder(Sample("dwcj", 146));
    TfrmOrganizationMain& w = OpenWorkspace(folder);
    const QString id = UnitId(0);
    const QString target = out.filePath("调查表模板.doc");
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TfrmOrganizationDlg&>(d);
        // The template is offered under a name the clerk reads.
        TFileDialog::QueueFileName(target);
        // The save dialog proposes a name the clerk can read.
        Click(dlg.btnDownload);
        ASSERT_FALSE(TFileDialog::Shown().isEmpty());
        EXPECT_EQ(TFileDialog::Shown().last().initialName, "申报单位资质调查表.doc");
        EXPECT_TRUE(QFile::exists(target));

        // A scan may be a PDF or a JPEG picture: the dialog offers both, and a JPEG is stored.
        TFileDialog::QueueFileName(MakeFile("调查表扫描.jpg"));
        Click(dlg.edtDwfile->ChooseButton);
        // The first filter of the scan dialog offers PDF and JPEG in both letter cases.
        const QString scanFilter = TFileDialog::ToQtFilter(TFileDialog::Shown().last().filter);
        EXPECT_TRUE(scanFilter.startsWith("扫描件(PDF、JPEG) (*.pdf *.PDF *.jpg *.JPG *.jpeg *.JPEG)")) << scanFilter.toStdString();
        Click(dlg.btnSave);
        EXPECT_EQ(Texts().last(), "修改申报单位基本信息成功！");

        // Any other document: the filter says so in words.
        QTest::mouseClick(dlg.chkOtherFile, Qt::LeftButton, {}, QPoint(8, dlg.chkOtherFile->height() / 2));
        Click(dlg.pnlOtherFile->spdBtnFileAdd);
        TFileDialog::QueueFileName(MakeFile("说明.txt"));
        // A click on the add cell of the last document row asks for the file.
        dlg.pnlOtherFile->DBGridEh1->ClickCell(dlg.pnlOtherFile->FFileDataClient->RecordCount() - 1, TDocumentPanel::ColAdd);
        EXPECT_EQ(TFileDialog::ToQtFilter(TFileDialog::Shown().last().filter), "所有文件 (*)");
        Click(dlg.btnClose);
    });
    TriggerAction(w, "ActDw_View");
    EXPECT_EQ(Count("select count(*) from sysgl_sbdwxx_sbdwzzdcb where id = ? and file = '调查表扫描.jpg'", {id}), 1);
    // The stored scan keeps its .jpg extension.
    EXPECT_EQ(dm->GetFieldValue("tjl_files f join tjl_filesMapping m on f.FileID = m.FileID", "m.ID = ? and m.ftype = 'SBDW'", "f.fext", {id}),
              ".jpg");
}

TEST_F(UnitWorkspaceTest, ClosingTheEditorAsksAboutTypedChanges)
{
    ProgramFolder folder(Sample("dwcj", 147));
    TfrmOrganizationMain& w = OpenWorkspace(folder);
    const QString id = UnitId(0);
    const QString phone = dm->GetFieldValue("sysgl_sbdwxx_sbdwzzdcb", "id = ?", "lxdh", {id});
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TfrmOrganizationDlg&>(d);
        QTest::keyClick(dlg.edtLxdh, Qt::Key_End); // typing goes on after the value
        QTest::keyClicks(dlg.edtLxdh, "9");
        // Cancel on the save question keeps the editor open.
        TMessageBox::QueueAnswer(QMessageBox::Cancel);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(Texts().last(), "是否保存修改？");
        // No discards the typed digit and closes the editor.
        TMessageBox::QueueAnswer(QMessageBox::No);
        Click(dlg.btnClose);
        EXPECT_FALSE(dlg.isVisible());
    });
    TriggerAction(w, "ActDw_View");
    // The phone number in the database is unchanged.
    EXPECT_EQ(dm->GetFieldValue("sysgl_sbdwxx_sbdwzzdcb", "id = ?", "lxdh", {id}), phone);
    // Saved, then closed: nothing left to ask about.
    TModal::Queue([&](QDialog& d) {
        auto& dlg = static_cast<TfrmOrganizationDlg&>(d);
        QTest::keyClick(dlg.edtLxdh, Qt::Key_End); // typing goes on after the value
        QTest::keyClicks(dlg.edtLxdh, "8");
        Click(dlg.btnSave);
        EXPECT_EQ(Texts().last(), "修改申报单位基本信息成功！");
        // A saved editor closes without asking: no box is added.
        const int shown = int(TMessageBox::Shown().size());
        Click(dlg.btnClose);
        EXPECT_EQ(int(TMessageBox::Shown().size()), shown);
    });
    TriggerAction(w, "ActDw_View");
    EXPECT_EQ(dm->GetFieldValue("sysgl_sbdwxx_sbdwzzdcb", "id = ?", "lxdh", {id}), phone + "8");
}
