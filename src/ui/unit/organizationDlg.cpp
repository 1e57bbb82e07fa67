/*
 * Edits one row of the unit table: its fields and qualification scan on the left, further
 * documents in a panel under a check box, and one certificate tab per kind on the right. init must
 * run before use. It fills the dictionaries, decides whether the unit is new, loads an existing
 * row, refreshes every tab and takes the snapshot of the watched inputs that done compares
 * against. FbIsExistsId is shared with the tabs through the host's unitSaved, so the tabs work
 * only once the row has been loaded or inserted by btnSaveClick. Closing with typed changes asks
 * whether to save, and FormClose, run once, removes stored files of a new unit that was never
 * inserted.
 */
#include "organizationDlg.h"

#include "CertificateTab.h"
#include "app/uSysEnv.h"
#include "db/MemTable.h"
#include "db/dbOpt.h"
#include "ui/common/DocumentPanel.h"
#include "ui/common/FieldWarning.h"
#include "ui/common/FileDialog.h"
#include "ui/common/LengthLimit.h"
#include "ui/common/MessageBox.h"
#include "ui/common/ScanField.h"
#include "ui/common/WindowFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// This type is given to the scan field and passed again to StoreChosen on save.
const QString kScanType = QStringLiteral("SBDW");
const QString kUnits = QStringLiteral("sysgl_sbdwxx_sbdwzzdcb");

QLineEdit* LineEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    LengthLimit::Attach(e, maxLength, QString()); // a longer stored value is shown whole and refused on save
    return e;
}
} // namespace

// A fresh unit id is a GUID with its dashes removed, the same form the certificate records use.
QString TfrmOrganizationDlg::GetGuid() const { return m_db.GenGUID().remove(QLatin1Char('-')); }

TfrmOrganizationDlg::TfrmOrganizationDlg(TDatabaseOpt& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmOrganizationDlg"));
    setWindowTitle(QStringLiteral("申报单位信息"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1008, 730);

    auto* basic = new QGroupBox(QStringLiteral("单位基本信息"), this);
    basic->setObjectName(QStringLiteral("GroupBox1"));
    basic->setFixedWidth(281);
    edtDwxh = LineEdit(basic, "edtDwxh", 5);
    // The validator allows digits only, up to five, which btnSaveClick turns into a number with
    // toLongLong.
    edtDwxh->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edtDwxh));
    edtDwmc = LineEdit(basic, "edtDwmc", 30);
    edtDwbc = LineEdit(basic, "edtDwbc", 30);
    edtTyshxydm = LineEdit(basic, "edtTyshxydm", 18);
    edtFddbr = LineEdit(basic, "edtFddbr", 30);
    cmbDwxz = new QComboBox(basic);
    cmbDwxz->setObjectName(QStringLiteral("cmbDwxz"));
    cmbDwxz->setEditable(true);
    edtDwdz = LineEdit(basic, "edtDwdz", 60);
    edtKhyh = LineEdit(basic, "edtKhyh", 30);
    edtZhmc = LineEdit(basic, "edtZhmc", 30);
    edtZh = LineEdit(basic, "edtZh", 30);
    edtLxr = LineEdit(basic, "edtLxr", 30);
    edtLxdh = LineEdit(basic, "edtLxdh", 30);
    TScanSpec scan;
    scan.field = QStringLiteral("file");
    scan.ftype = kScanType;
    scan.caption = QStringLiteral("资质调查表");
    edtDwfile = new TScanField(
        m_db.Store(), scan, [this] { return UnitId(); }, basic);
    edtDwfile->Edit->setObjectName(QStringLiteral("edtDwfile"));
    edtDwfile->SetStoreOnSave(QStringLiteral("上传附件"));
    edtDwfile->SetViewName([this] { return edtDwmc->text(); });
    edtDwfile->ChooseButton->setObjectName(QStringLiteral("btndwfile"));
    edtDwfile->ViewButton->setObjectName(QStringLiteral("btnViewfile"));
    edtDwfile->ViewButton->setText(QStringLiteral("查看附件"));
    // These are the inputs done compares against the last Take. The dictionary box and the scan's
    // edit count as changes too.
    FInputs.Watch({edtDwxh, edtDwmc, edtDwbc, edtTyshxydm, edtFddbr, cmbDwxz, edtDwdz, edtKhyh, edtZhmc, edtZh, edtLxr, edtLxdh, edtDwfile->Edit});
    // The buttons go under the field, as a row of their own.
    edtDwfile->DetachButtons();
    auto* scanButtons = new QHBoxLayout;
    btnDownload = new QPushButton(QStringLiteral("附件模板"), basic);
    btnDownload->setObjectName(QStringLiteral("btnDownload"));
    scanButtons->addWidget(btnDownload);
    scanButtons->addWidget(edtDwfile->ChooseButton);
    scanButtons->addWidget(edtDwfile->ViewButton);
    edtDwfile->ChooseButton->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("单位序号"), edtDwxh);
    form->addRow(QStringLiteral("单位名称"), edtDwmc);
    form->addRow(QStringLiteral("单位别称"), edtDwbc);
    form->addRow(QStringLiteral("统一社会信用代码"), edtTyshxydm);
    form->addRow(QString(), new QLabel(QStringLiteral("(必填,与项目相关)"), basic));
    form->addRow(QStringLiteral("法定代表人"), edtFddbr);
    form->addRow(QStringLiteral("单位性质"), cmbDwxz);
    form->addRow(QStringLiteral("单位地址"), edtDwdz);
    form->addRow(QStringLiteral("开户银行"), edtKhyh);
    form->addRow(QStringLiteral("账户名称"), edtZhmc);
    form->addRow(QStringLiteral("帐  号"), edtZh);
    form->addRow(QStringLiteral("联系人"), edtLxr);
    form->addRow(QStringLiteral("联系电话"), edtLxdh);
    form->addRow(QStringLiteral("附件:资质调查表"), edtDwfile);
    form->addRow(scanButtons);

    chkOtherFile = new QCheckBox(QStringLiteral("添加其他附件"), basic);
    chkOtherFile->setObjectName(QStringLiteral("chkOtherFile"));
    TDocumentPanelSetup docs;
    docs.checklist = TDocumentPanelSetup::Checklist::None;
    docs.newTypePrefix = QString();
    docs.freeExcept = kScanType;
    docs.storeOnSave = true;
    docs.namesOnly = true;
    docs.viewName = [this] { return edtDwmc->text(); };
    // Adding another document enables Save, just as editing a field does.
    docs.rowAdded = [this] { btnSave->setEnabled(true); };
    pnlOtherFile = new TDocumentPanel(m_db, docs, basic);
    pnlOtherFile->setObjectName(QStringLiteral("pnlOtherFile"));
    pnlOtherFile->setTitle(QString());
    pnlOtherFile->hide();

    btnSave = new QPushButton(QStringLiteral("保存"), basic);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("关闭"), basic);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);

    auto* left = new QVBoxLayout(basic);
    left->addLayout(form);
    left->addWidget(chkOtherFile);
    left->addWidget(pnlOtherFile, 1);
    left->addStretch(0);
    left->addLayout(buttons);
    // The credit code gets an identifier warning here, and DataCheck ends with
    // TFieldWarning::Confirm.
    TFieldWarning::AttachIdentifier(edtTyshxydm, TIdentifierKind::CreditCode);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TCertificateHost host;
    host.unitId = [this] { return UnitId(); };
    // Tabs refuse every action until the unit row exists, and they read FbIsExistsId live each
    // time.
    host.unitSaved = [this] { return FbIsExistsId; };
    // An inserted certificate disables the unit's Save button, just as the unit's own insert does.
    host.recordInserted = [this] { btnSave->setEnabled(false); };
    host.unitName = [this] { return edtDwmc->text(); };
    // The work year is captured once, when the dialog is built.
    host.workYear = m_db.g_Gznd();
    for (const TCertificateKind& kind : CertificateKinds()) {
        auto* tab = new TCertificateTab(m_db, kind, host, PageControl1);
        Tabs << tab;
        PageControl1->addTab(tab, tab->Caption());
        // The tab's index is looked up at each change, so the title follows the tab wherever it
        // sits.
        connect(tab, &TCertificateTab::captionChanged, this,
                [this, tab](const QString& caption) { PageControl1->setTabText(PageControl1->indexOf(tab), caption); });
    }
    PageControl1->setCurrentIndex(0);

    // The unit's fields scroll where the screen is too low for them and the other
    // documents together; the dialog never grows past the screen.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    QScrollArea* leftSide = WindowFit::Scrolling(basic);
    // The width is fixed to the box plus a vertical scroll bar, so the fields never need
    // horizontal scrolling when that bar appears.
    leftSide->setFixedWidth(basic->width() + leftSide->verticalScrollBar()->sizeHint().width());
    layout->addWidget(leftSide);
    layout->addWidget(PageControl1, 1);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // For example, an available area of 1366×728 turns the 1008×730 default into min(1008,
        // 1346) by min(730, 688), which is 1008×688.
        resize(std::min(width(), avail.width() - 20), std::min(height(), avail.height() - 40));
    }

    connect(btnSave, &QPushButton::clicked, this, &TfrmOrganizationDlg::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmOrganizationDlg::btnCloseClick);
    connect(btnDownload, &QPushButton::clicked, this, &TfrmOrganizationDlg::btnDownloadClick);
    connect(chkOtherFile, &QCheckBox::toggled, this, &TfrmOrganizationDlg::chkOtherFileClick);
    // After an insert disabled Save, changing the unit's data enables it again:
    // the unit exists by then, so the next save updates it.
    for (QLineEdit* e : {edtDwxh, edtDwmc, edtDwbc, edtTyshxydm, edtFddbr, edtDwdz, edtKhyh, edtZhmc, edtZh, edtLxr, edtLxdh})
        connect(e, &QLineEdit::textEdited, this, [this] { btnSave->setEnabled(true); });
    connect(cmbDwxz, &QComboBox::currentTextChanged, this, [this] { btnSave->setEnabled(true); });
    connect(edtDwfile->Edit, &QLineEdit::textChanged, this, [this] { btnSave->setEnabled(true); });
}

TfrmOrganizationDlg::~TfrmOrganizationDlg()
{
    if (!FClosed)
        FormClose();
}

TCertificateTab* TfrmOrganizationDlg::Tab(const QString& key) const
{
    // Searches the tabs by the kind's key and returns nullptr when no tab has it.
    for (TCertificateTab* t : Tabs)
        if (t->Kind().key == key)
            return t;
    return nullptr;
}

void TfrmOrganizationDlg::init(const QString& unitId)
{
    cmbDwxz->clear();
    // Dictionaries are refilled on each init, and index -1 leaves the unit type empty until
    // LoadUnit sets it.
    cmbDwxz->addItems(m_db.Rows().DictionaryNames(QStringLiteral("sbdwxx_dwxz")));
    cmbDwxz->setCurrentIndex(-1);
    for (TCertificateTab* t : std::as_const(Tabs))
        t->FillDictionaries();
    FstrDwId = unitId;
    // An empty id means a new unit. A new id is made, and the tabs stay locked until the first
    // save inserts the row.
    FbIsNew = unitId.isEmpty();
    if (FbIsNew) {
        FstrDwIdNew = GetGuid();
        FbIsExistsId = false;
    } else {
        LoadUnit();
        FbIsExistsId = true;
    }
    for (TCertificateTab* t : std::as_const(Tabs))
        t->Refresh(UnitId());
    SetEditData();
    // Save starts enabled, whatever an earlier insert left it as.
    btnSave->setEnabled(true);
    // The snapshot is taken last, so the values just loaded are the baseline and do not count as
    // changes.
    FInputs.Take();
}

void TfrmOrganizationDlg::LoadUnit()
{
    TQuery q = m_db.Rows().Row(kUnits, FstrDwId);
    // A missing row leaves every input as it was.
    if (!q.Active() || q.IsEmpty())
        return;
    auto text = [&q](const char* field) { return q.FieldByName(QString::fromLatin1(field)).AsString(); };
    // Each line edit is paired with its column, and the account number edit reads yhzh.
    const QList<QPair<QLineEdit*, const char*>> edits = {{edtDwxh, "dwxh"},   {edtDwmc, "dwmc"}, {edtDwbc, "dwbc"}, {edtTyshxydm, "tyshxydm"},
                                                         {edtFddbr, "fddbr"}, {edtDwdz, "dwdz"}, {edtKhyh, "khyh"}, {edtZhmc, "zhmc"},
                                                         {edtZh, "yhzh"},     {edtLxr, "lxr"},   {edtLxdh, "lxdh"}};
    for (const auto& [edit, field] : edits) {
        edit->setText(text(field));
        edit->home(false); // a long value shows its start
    }
    cmbDwxz->setCurrentText(text("dwxz"));
    edtDwfile->SetText(text("file"));
}

void TfrmOrganizationDlg::SetEditData()
{
    pnlOtherFile->SetRecord(UnitId(), false);
    // The box is ticked when the unit already has other documents. chkOtherFileClick is called
    // directly because setChecked emits toggled only when the state actually changes.
    chkOtherFile->setChecked(pnlOtherFile->FFileDataClient->RecordCount() > 0);
    chkOtherFileClick();
}

void TfrmOrganizationDlg::chkOtherFileClick() { pnlOtherFile->setVisible(chkOtherFile->isChecked()); }

bool TfrmOrganizationDlg::DataCheck()
{
    if (!LengthLimit::CheckAll(this))
        return false;
    const QList<std::tuple<QString, const char*, QWidget*>> checks = {
        {edtDwxh->text(), "单位序号（5位以内数字）不能为空！", edtDwxh},
        {edtDwmc->text(), "单位名称不能为空！", edtDwmc},
        {edtTyshxydm->text(), "统一社会信用代码不能为空！", edtTyshxydm},
        {edtFddbr->text(), "法定代表人不能为空！", edtFddbr},
        {cmbDwxz->currentText(), "单位性质不能为空！", cmbDwxz},
        {edtDwdz->text(), "单位地址不能为空！", edtDwdz},
        {edtKhyh->text(), "开户银行不能为空！", edtKhyh},
        {edtZhmc->text(), "账户名称不能为空！", edtZhmc},
        {edtZh->text(), "帐号不能为空！", edtZh},
        {edtLxr->text(), "联系人不能为空！", edtLxr},
        {edtLxdh->text(), "联系电话不能为空！", edtLxdh},
        {edtDwfile->Text(), "单位基本材料不能为空！", edtDwfile->ChooseButton},
    };
    // Values are checked in the order listed. The first one that is empty, ignoring spaces,
    // refuses with its message and focus, and the scan's check focuses its choose button.
    for (const auto& [value, message, focus] : checks)
        if (value.trimmed().isEmpty())
            return TMessageBox::Refuse(this, QString::fromUtf8(message), focus);
    // With every value present, any identifier warning still has to be confirmed.
    return TFieldWarning::Confirm(this);
}

void TfrmOrganizationDlg::btnSaveClick()
{
    if (!DataCheck())
        return;
    const QString id = UnitId();
    // The scan first: a record never names a scan that is not stored.
    if (!edtDwfile->StoreChosen(id, kScanType))
        return;
    // Pending other documents are stored under the unit id before the row is written.
    pnlOtherFile->StorePending(id);
    static const QStringList kColumns = {QStringLiteral("dwmc"), QStringLiteral("dwbc"), QStringLiteral("tyshxydm"), QStringLiteral("fddbr"),
                                         QStringLiteral("dwdz"), QStringLiteral("khyh"), QStringLiteral("zhmc"),     QStringLiteral("yhzh"),
                                         QStringLiteral("lxr"),  QStringLiteral("lxdh"), QStringLiteral("file"),     QStringLiteral("dwxz"),
                                         QStringLiteral("gznd"), QStringLiteral("dwxh")};
    // values must stay in kColumns order, fourteen entries each, and dwxh is stored as a number,
    // so 00012 becomes 12.
    const QVariantList values = {edtDwmc->text(),         edtDwbc->text(),
                                 edtTyshxydm->text(),     edtFddbr->text(),
                                 edtDwdz->text(),         edtKhyh->text(),
                                 edtZhmc->text(),         edtZh->text(),
                                 edtLxr->text(),          edtLxdh->text(),
                                 edtDwfile->StoredName(), cmbDwxz->currentText(),
                                 m_db.g_Gznd(),           edtDwxh->text().toLongLong()};
    // Once the unit's row exists (also after this dialog inserted it), saves update it.
    const bool insert = !FbIsExistsId;
    try {
        if (insert)
            m_db.Rows().Insert(kUnits, kColumns + QStringList{QStringLiteral("id")}, values + QVariantList{id});
        else
            m_db.Rows().Update(kUnits, id, kColumns, values);
    } catch (const EDatabaseError& e) {
        // On failure the inputs keep their edits and no new snapshot is taken, so closing still
        // asks to save.
        TMessageBox::Error(this, QStringLiteral("提示"),
                           (insert ? QStringLiteral("新增申报单位基本信息失败，详见：\r") : QStringLiteral("修改申报单位基本信息失败，详见：\r")) +
                               e.Message());
        return;
    }
    // The saved values become the new baseline for done's check.
    FInputs.Take();
    if (insert) {
        // From here the tabs unlock and later saves update the row. Save stays disabled until
        // something is edited again.
        FbIsExistsId = true;
        btnSave->setEnabled(false);
        TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("新增申报单位基本信息成功,现在可以录入其他信息了！"));
    } else {
        TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("修改申报单位基本信息成功！"));
    }
}

void TfrmOrganizationDlg::btnDownloadClick()
{
    const QString target = TFileDialog::GetSaveFileName(this, QStringLiteral("保存"), QStringLiteral("Word文档|*.doc"), QStringLiteral("doc"),
                                                        QStringLiteral("申报单位资质调查表.doc"));
    if (target.isEmpty())
        return;
    // No is the default and leaves an existing file untouched.
    if (QFileInfo::exists(target) &&
        TMessageBox::Show(this, TMessageBox::Icon::Warning, QStringLiteral("询问"), QStringLiteral("当前路径存在重名的模板文件，需要覆盖吗？"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // Copied beside the target first: the old file goes only once the copy is whole.
    const QString source = GetAppPath() + QStringLiteral("db/template.doc");
    const QString partial = target + QStringLiteral(".part");
    // A partial copy left by an earlier attempt is removed first, because QFile::copy does not
    // overwrite an existing file.
    QFile::remove(partial);
    bool ok = QFile::copy(source, partial);
    if (ok) {
        // The copy is made readable and writable by the owner and read-only for everyone else.
        QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // The old target is removed and the copy renamed over it only after the copy is whole, and
        // any failed step counts as failure.
        ok = (!QFileInfo::exists(target) || QFile::remove(target)) && QFile::rename(partial, target);
    }
    if (!ok) {
        // The partial copy is removed, so none stays behind after a failure.
        QFile::remove(partial);
        TMessageBox::Error(this, QStringLiteral("提示"), QStringLiteral("模板保存失败：") + QDir::toNativeSeparators(target));
    }
}

void TfrmOrganizationDlg::done(int result)
{
    // Esc, "关闭" and the close box: typed changes are not dropped without a word.
    if (result == Rejected && !FClosed && FInputs.Changed()) {
        const auto answer = TMessageBox::AskToSaveChanges(this);
        // Cancel keeps the dialog open and changes nothing.
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes) {
            btnSaveClick();
            // If the inputs are still changed, btnSaveClick stopped before its Take, either
            // because a check refused or because the write failed.
            if (FInputs.Changed())
                return; // refused by a check: the editor stays open
        }
    }
    // Answering No falls through to here, and the dialog closes without keeping the typed changes.
    if (!FClosed)
        FormClose();
    QDialog::done(result);
}

void TfrmOrganizationDlg::FormClose()
{
    // FClosed is set first, so neither done nor the destructor runs this cleanup a second time.
    FClosed = true;
    // A new unit never inserted leaves no documents behind (a save that stored its
    // scan and then failed to write the row).
    if (FbIsNew && !FbIsExistsId)
        m_db.DeleteProjFilesBy(FstrDwIdNew);
}
