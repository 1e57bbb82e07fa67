/*
 * Edits one project team member, new or existing. The constructor builds a one-row in-memory
 * dataset behind the catalog picker, length-limited line edits, five scan fields and identifier
 * warnings; init fills the dictionaries and, for an existing id, the stored row. btnOkClick runs
 * DataCheck, then updates or inserts. A new member gets a dashless GUID up front, and FormClose
 * deletes the scans filed under it when no insert happened. done intercepts a rejection while
 * typed changes are unsaved.
 */
#include "personDlg.h"

#include "app/uSysEnv.h"
#include "db/MemTable.h"
#include "db/MemTableModel.h"
#include "db/dbOpt.h"
#include "ui/common/FieldWarning.h"
#include "ui/common/LengthLimit.h"
#include "ui/common/MessageBox.h"
#include "ui/common/PropertyGrid.h"
#include "ui/common/ScanField.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The table every read, count, update and insert here uses.
const QString kMembers = QStringLiteral("sysgl_sbdwxx_xmzcy");
// The person type that enables the leader-only fields and the leader-only checks.
const QString kLeader = QStringLiteral("组长");

// The five scans of a member, each configured once.
const TScanSpec kScans[] = {
    {"sfzsmj", "RYsfzsmj", "身份证扫描件", "身份证扫描件已导入，确定要重新导入吗？", "身份证扫描件已导入！"},
    {"xlzssmj", "RYxlzssmj", "学历证书扫描件", "学历证书扫描件已导入，确定要重新导入吗？", "学历证书扫描件已导入！"},
    {"pyhtsmj", "RYpyhtsmj", "聘用合同扫描件", "聘用合同扫描件已导入，确定要重新导入吗？", "聘用合同扫描件已导入！"},
    {"zczssmj", "RYzczssmj", "职称证书扫描件", "职称证书扫描件已导入，确定要重新导入吗？", "职称证书扫描件已导入！"},
    {"sbjnzm", "RYsbjnzm", "社保缴纳证明", "社保缴纳证明文件已导入，确定要重新导入吗？", "社保缴纳证明文件已导入！"},
};

// Creates a named line edit whose length is limited through LengthLimit; DataCheck later enforces
// every limit at once.
QLineEdit* LineEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    LengthLimit::Attach(e, maxLength, QString()); // a longer stored value is shown whole and refused on save
    return e;
}
} // namespace

TfrmPersonDlg::TfrmPersonDlg(TDatabaseOpt& db, QWidget* parent) : QDialog(parent), FmlDataClient(std::make_unique<TMemTable>()), m_db(db)
{
    setObjectName(QStringLiteral("frmPersonDlg"));
    setWindowTitle(QStringLiteral("项目组成员基本信息"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(569, 519);
    // The id a new member is inserted under; scans filed before the insert use it too, which is
    // why FormClose cleans up by it.
    FstrRyidNew = m_db.GenGUID().remove(QLatin1Char('-'));

    // The catalog row: one record with the chosen catalog id, shown by its name.
    TFieldDef def;
    // A single text field of size 32 and one row with the placeholder "1"; for a new member
    // cmbSSml stays empty, so DataCheck refuses until a catalog entry is actually picked.
    def.name = QStringLiteral("ssml");
    def.cls = TFieldClass::Text;
    def.size = 32;
    FmlDataClient->CreateDataSet({def});
    FmlDataClient->Append();
    FmlDataClient->SetFieldValue(QStringLiteral("ssml"), QStringLiteral("1"));
    FmlDataClient->Post();
    TQuery catalog = m_db.Catalog().Names();
    DBVertGridEh_ssml = new TPropertyGrid(this);
    DBVertGridEh_ssml->setObjectName(QStringLiteral("DBVertGridEh_ssml"));
    // The picker lists catalog ids shown by their mlmc names.
    DBVertGridEh_ssml->AddRow(TPropRow::Picker("ssml", "成员所属目录", "TDDFKyml", LookupFromQuery(catalog, "id", "mlmc")));
    DBVertGridEh_ssml->SetDataSet(FmlDataClient.get());
    // The hidden edit holds the chosen catalog id: DataCheck tests it, btnOkClick saves it, and
    // FInputs watches it for changes.
    cmbSSml = new QLineEdit(this);
    cmbSSml->setObjectName(QStringLiteral("cmbSSml"));
    cmbSSml->hide();

    edtXm = LineEdit(this, "edtXm", 16);
    edtRylx = new QComboBox(this);
    edtRylx->setObjectName(QStringLiteral("edtRylx"));
    edtSfzh = LineEdit(this, "edtSfzh", 18);
    edtLxfs = LineEdit(this, "edtLxfs", 30);
    edtZc = LineEdit(this, "edtZc", 30);
    edtXl = new QComboBox(this);
    edtXl->setObjectName(QStringLiteral("edtXl"));
    edtNl = LineEdit(this, "edtNl", 3);
    // Digits only, at most three; a new member starts at 20.
    edtNl->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edtNl));
    edtNl->setText(QStringLiteral("20"));
    edtZy = LineEdit(this, "edtZy", 30);
    edtTyshxydm = LineEdit(this, "edtTyshxydm", 18);

    auto* grid = new QGridLayout;
    // Each label goes in an even column with its editor just right of it; the label is returned so
    // the leader-only ones can be disabled.
    auto pair = [&](int row, int col, const QString& label, QWidget* editor) {
        auto* l = new QLabel(label, this);
        grid->addWidget(l, row, col * 2);
        grid->addWidget(editor, row, col * 2 + 1);
        return l;
    };
    pair(0, 0, QStringLiteral("姓名"), edtXm);
    pair(0, 1, QStringLiteral("人员类型"), edtRylx);
    lblSfzh = pair(1, 0, QStringLiteral("身份证号"), edtSfzh);
    lblLxfs = pair(1, 1, QStringLiteral("联系方式"), edtLxfs);
    pair(2, 0, QStringLiteral("职称"), edtZc);
    pair(2, 1, QStringLiteral("学历"), edtXl);
    pair(3, 0, QStringLiteral("年龄"), edtNl);
    pair(3, 1, QStringLiteral("专业"), edtZy);
    int row = 4;
    // Scans fill rows 4 to 8, each spanning three columns, with the credit code on the row after
    // them.
    for (const TScanSpec& spec : kScans) {
        auto* scan = new TScanField(
            m_db.Store(), spec, [this] { return MemberId(); }, this);
        Scans << scan;
        grid->addWidget(new QLabel(spec.caption, this), row, 0);
        grid->addWidget(scan, row++, 1, 1, 3);
    }
    grid->addWidget(new QLabel(QStringLiteral("统一社会信用代码"), this), row, 0);
    grid->addWidget(edtTyshxydm, row, 1, 1, 3);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBVertGridEh_ssml);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Checked as the clerk leaves them, asked about once on save: the ID number,
    // the age against its birth date (a leader's ID number only), the credit code.
    TFieldWarning::AttachIdentifier(edtSfzh, TIdentifierKind::ResidentId);
    // The age is compared with the birth date only while the ID number is enabled, that is, for a
    // leader.
    TFieldWarning::Attach(edtNl, [this] {
        return edtSfzh->isEnabled() ? TIdentifierCheck::AgeMismatch(edtSfzh->text(), edtNl->text(), CurrentDateTime().date()) : QString();
    })->Follow(edtSfzh);
    TFieldWarning::AttachIdentifier(edtTyshxydm, TIdentifierKind::CreditCode);

    connect(edtRylx, &QComboBox::currentTextChanged, this, [this] { edtRylxChange(); });
    // A cancelled pick changes nothing.
    connect(DBVertGridEh_ssml, &TPropertyGrid::dropDownClosed, this, [this](const QString&, bool ok) {
        if (ok)
            DBVertGridEh_ssmlRows0CloseDropDownForm();
    });
    connect(btnOk, &QPushButton::clicked, this, &TfrmPersonDlg::btnOkClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmPersonDlg::btnCloseClick);
    // The scope guard in init calls FInputs.Take() on every return path, after whatever was
    // loaded.
    FInputs.Watch({cmbSSml, edtXm, edtRylx, edtSfzh, edtLxfs, edtZc, edtXl, edtNl, edtZy, edtTyshxydm});
}

// Covers destruction without done having run, so the unsaved-scan cleanup still happens exactly
// once.
TfrmPersonDlg::~TfrmPersonDlg()
{
    if (!FClosed)
        FormClose();
}

// A linear search by file type; it returns nullptr for an unknown type, and the callers here pass
// only RYsfzsmj, which kScans contains.
TScanField* TfrmPersonDlg::Scan(const QString& ftype) const
{
    for (TScanField* s : Scans)
        if (s->Spec().ftype == ftype)
            return s;
    return nullptr;
}

void TfrmPersonDlg::init(const QString& catalogName, const QString& memberId)
{
    // PersonMain passes an empty catalog name, leaving only the fixed title.
    setWindowTitle(catalogName + QStringLiteral("项目组成员基本信息"));
    FstrRyid = memberId;
    const auto loaded = qScopeGuard([this] { FInputs.Take(); });
    edtRylx->clear();
    edtRylx->addItems(m_db.Rows().DictionaryNames(QStringLiteral("sbdwxx_rylx")));
    edtXl->clear();
    edtXl->addItems(m_db.Rows().DictionaryNames(QStringLiteral("sbdwxx_xl")));
    // A new member defaults to "组员", so the leader-only fields start disabled.
    if (memberId.isEmpty()) {
        edtRylx->setCurrentText(QStringLiteral("组员"));
        edtRylxChange();
        return;
    }
    TQuery q = m_db.Rows().Row(kMembers, memberId);
    // For a missing row the fields stay empty, but FstrRyid is already set, so a save updates that
    // id.
    if (!q.Active() || q.IsEmpty())
        return;
    auto text = [&q](const char* field) { return q.FieldByName(QString::fromLatin1(field)).AsString(); };
    edtXm->setText(text("name"));
    edtSfzh->setText(text("sfzh"));
    edtLxfs->setText(text("lxfs"));
    edtZc->setText(text("zc"));
    edtXl->setCurrentText(text("xl"));
    edtNl->setText(text("age"));
    edtZy->setText(text("zy"));
    edtTyshxydm->setText(text("tyshxydm"));
    for (QLineEdit* e : {edtXm, edtSfzh, edtLxfs, edtZc, edtNl, edtZy, edtTyshxydm})
        e->home(false); // a long value shows its start
    for (TScanField* s : Scans)
        s->SetText(q.FieldByName(s->Spec().field).AsString());
    // The type is set after the other fields and the change handler is called explicitly, because
    // setCurrentText emits no signal when the text is already the same.
    edtRylx->setCurrentText(text("rylx"));
    edtRylxChange();
    // The stored catalog id goes both to the hidden edit and to the picker's row, and the picker
    // is redrawn to show its name.
    cmbSSml->setText(text("ssml"));
    FmlDataClient->Edit();
    FmlDataClient->SetFieldValue(QStringLiteral("ssml"), text("ssml"));
    FmlDataClient->Post();
    DBVertGridEh_ssml->Refresh();
}

void TfrmPersonDlg::edtRylxChange()
{
    // The ID number, the contact and the ID-card scan belong to a group leader.
    const bool leader = edtRylx->currentText() == kLeader;
    const QList<QWidget*> leaderOnly = {lblSfzh, edtSfzh, lblLxfs, edtLxfs, Scan(QStringLiteral("RYsfzsmj"))->ChooseButton};
    for (QWidget* w : leaderOnly)
        w->setEnabled(leader);
}

// Copies the picked catalog id into the hidden edit that is checked and saved.
void TfrmPersonDlg::DBVertGridEh_ssmlRows0CloseDropDownForm() { cmbSSml->setText(FmlDataClient->FieldByName(QStringLiteral("ssml")).AsString()); }

// Checks in a fixed order and stops at the first failure, returning Refuse's result and pointing
// at the offending widget; soft warnings are confirmed only after all hard checks pass.
bool TfrmPersonDlg::DataCheck()
{
    if (!LengthLimit::CheckAll(this))
        return false;
    const bool leader = edtRylx->currentText() == kLeader;
    if (cmbSSml->text().isEmpty())
        return TMessageBox::Refuse(this, QStringLiteral("所属目录不可为空！"), DBVertGridEh_ssml);
    if (edtXm->text().isEmpty())
        return TMessageBox::Refuse(this, QStringLiteral("姓名不可为空！"), edtXm);
    if (edtRylx->currentText().isEmpty())
        return TMessageBox::Refuse(this, QStringLiteral("人员类型不可为空！"), edtRylx);
    // For a leader, other rows with the same catalog, the same credit code and type "组长" are
    // counted, excluding FstrRyid, which is empty for a new member. Example: with a leader already
    // in catalog A under code X, a second one there gives 1 and is refused. The credit code is
    // used here before its own emptiness check further down.
    if (leader) {
        // One group leader per catalog item and credit code; the member itself does not count.
        qint64 leaders = 0;
        try {
            leaders = m_db.Rows().CountMatching(
                kMembers,
                {{QStringLiteral("ssml"), cmbSSml->text()}, {QStringLiteral("tyshxydm"), edtTyshxydm->text()}, {QStringLiteral("rylx"), kLeader}},
                FstrRyid);
        } catch (const EDatabaseError&) {
            // Unreadable: no other leader is known.
        }
        if (leaders > 0)
            return TMessageBox::Refuse(this, QStringLiteral("同一个目录同一个统一社会代码只能有一个组长！"), edtSfzh);
        if (edtSfzh->text().isEmpty())
            return TMessageBox::Refuse(this, QStringLiteral("身份证号不可为空！"), edtSfzh);
        // The length alone is checked here; the digits are left to the field warning.
        if (edtSfzh->text().size() != 18)
            return TMessageBox::Refuse(this, QStringLiteral("请输入18位身份证号！"), edtSfzh);
        if (edtLxfs->text().isEmpty())
            return TMessageBox::Refuse(this, QStringLiteral("联系方式不可为空！"), edtLxfs);
    }
    if (edtZc->text().isEmpty())
        return TMessageBox::Refuse(this, QStringLiteral("职称不可为空！"), edtZc);
    if (edtXl->currentText().isEmpty())
        return TMessageBox::Refuse(this, QStringLiteral("学历不可为空！"), edtXl);
    if (edtNl->text().isEmpty())
        return TMessageBox::Refuse(this, QStringLiteral("年龄不可为空！"), edtNl);
    if (edtZy->text().isEmpty())
        return TMessageBox::Refuse(this, QStringLiteral("专业不可为空！"), edtZy);
    if (leader && Scan(QStringLiteral("RYsfzsmj"))->Text().isEmpty())
        return TMessageBox::Refuse(this, QStringLiteral("身份证扫描件尚未导入！"), Scan(QStringLiteral("RYsfzsmj"))->Edit);
    if (edtTyshxydm->text().isEmpty())
        return TMessageBox::Refuse(this, QStringLiteral("统一社会信用代码不可为空！"), edtTyshxydm);
    return TFieldWarning::Confirm(this);
}

void TfrmPersonDlg::btnOkClick()
{
    if (!DataCheck())
        return;
    // Columns and values are paired by position, so both lists must grow in the same order; scans
    // follow in kScans order.
    QStringList columns = {QStringLiteral("name"), QStringLiteral("lxfs"), QStringLiteral("sfzh"), QStringLiteral("zc"),
                           QStringLiteral("xl"),   QStringLiteral("age"),  QStringLiteral("zy")};
    QVariantList values = {edtXm->text(), edtLxfs->text(), edtSfzh->text(), edtZc->text(), edtXl->currentText(), edtNl->text(), edtZy->text()};
    for (TScanField* s : Scans) {
        columns << s->Spec().field;
        values << s->Text();
    }
    columns << QStringLiteral("rylx") << QStringLiteral("tyshxydm") << QStringLiteral("ssml") << QStringLiteral("gznd");
    values << edtRylx->currentText() << edtTyshxydm->text() << cmbSSml->text() << m_db.g_Gznd();
    const bool isNew = FstrRyid.isEmpty();
    try {
        if (!isNew) {
            m_db.Rows().Update(kMembers, FstrRyid, columns, values);
        } else {
            // Only a new row gets the generated id; FBisAddFinshed then keeps FormClose from
            // deleting its scans.
            m_db.Rows().Insert(kMembers, columns << QStringLiteral("id"), values << FstrRyidNew);
            FBisAddFinshed = true;
        }
    } catch (const EDatabaseError& e) {
        TMessageBox::Error(this, QStringLiteral("提示"),
                           (isNew ? QStringLiteral("新增项目成员失败，详见：\r") : QStringLiteral("修改项目成员信息失败，详见：\r")) + e.Message());
        return;
    }
    TMessageBox::Information(this, QStringLiteral("提示"), isNew ? QStringLiteral("新增项目成员成功！") : QStringLiteral("修改项目成员成功！"));
    // accept goes through done with Accepted, so no save prompt appears and the close handling
    // still runs.
    accept();
}

// For a rejection with unsaved changes: Cancel keeps the editor open, Yes saves and closes only
// when DataCheck passes, and No falls through to a normal close.
void TfrmPersonDlg::done(int result)
{
    // Esc, "关闭" and the close box: typed changes are not dropped without a word.
    if (result == Rejected && !FClosed && FInputs.Changed()) {
        const auto answer = TMessageBox::AskToSaveChanges(this);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes) {
            btnOkClick(); // closes the editor once the member is written
            return;
        }
    }
    if (!FClosed)
        FormClose();
    QDialog::done(result);
}

// FClosed is set first so done and the destructor do not run this again.
void TfrmPersonDlg::FormClose()
{
    FClosed = true;
    // A new member never inserted leaves no scans behind.
    if (FstrRyid.isEmpty() && !FBisAddFinshed)
        for (const char* type : {"RYpyhtsmj", "RYsbjnzm", "RYsfzsmj", "RYxlzssmj", "RYzczssmj"})
            m_db.DeleteProjFilesBy(FstrRyidNew, QString::fromLatin1(type));
}
