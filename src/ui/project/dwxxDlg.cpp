/*
 * An editor for the current row of the shared unit table, showing it as a property grid with a
 * document panel below. The constructor builds the rows and, in open-project mode, hides the
 * classification rows and shows the credit code and documents; otherwise it hides both. FormShow
 * opens the affiliation table and binds the documents to the record, and FormClose closes that
 * table again. Save runs all its checks before it moves any documents or posts, and CancelRecord
 * deletes documents that were moved for an insert that is then abandoned.
 */
#include "dwxxDlg.h"

#include "db/MemTableModel.h"
#include "db/dbOpt.h"
#include "reports/WorkspaceLists.h"
#include "ui/common/DocumentPanel.h"
#include "ui/common/FieldWarning.h"
#include "ui/common/MessageBox.h"
#include "ui/common/PropertyGrid.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

// The fixed id given to the document panel as its placeholder; documents move to the unit's real
// DWID only in Save, and only while sNewId is set.
const QString TDlg_jwdwxx::kPlaceholderId = QStringLiteral("!!@@##$$%%^^");

TDlg_jwdwxx::TDlg_jwdwxx(TDatabaseOpt& db, QWidget* parent) : TRecordEditor(&db.Sets.MemTblEh_jwdw, parent), m_db(db)
{
    setObjectName(QStringLiteral("Dlg_jwdwxx"));
    setWindowTitle(QStringLiteral("单位信息"));
    TDatabaseOpt& dm = m_db;

    QGroupBox* basic = nullptr;
    DBVertGridEh_dwxx = TPropertyGrid::InGroup(this, QStringLiteral("单位基本信息"), QStringLiteral("DBVertGridEh_dwxx"), 266, basic);
    TPropertyGrid& g = *DBVertGridEh_dwxx;
    g.AddRow(TPropRow::Text("CWDM", "财务单位代码", 36));
    g.AddRow(TPropRow::Text("dwmc", "单位名称", 100).WithPlaceholder(QStringLiteral("必填项")));
    g.AddRow(TPropRow::Dict("dwjb", "单位级别", DictPairs(dm.Lookups.Qry_dwjb)));
    g.AddRow(TPropRow::Dict("dwlx", "单位类型", DictPairs(dm.Lookups.Qry_dwlb)));
    g.AddRow(TPropRow::Picker("dwls", "单位隶属", "TDDFdwls", LookupFromQuery(dm.Lookups.Qry_dwls, "dm", "mc")));
    g.AddRow(TPropRow::Dict("gydw", "经费供应单位", DictPairs(dm.Lookups.Qry_gydw)));
    g.AddRow(TPropRow::Text("dwdz", "单位地址", 200));
    g.AddRow(TPropRow::Text("dwld", "单位领导（法人）", 50));
    g.AddRow(TPropRow::Text("lxr", "联系人", 50));
    g.AddRow(TPropRow::Text("lxdh", "联系电话", 50));
    g.AddRow(TPropRow::Text("tyshxydm", "统一社会信用代码(必填,与项目相关,请确认无误)", 18));
    // Attaches credit-code checking to the credit-code editor; Save asks TFieldWarning::Confirm
    // before it posts.
    TFieldWarning::AttachIdentifier(qobject_cast<QLineEdit*>(g.Editor(QStringLiteral("tyshxydm"))), TIdentifierKind::CreditCode);
    TPropRow note = TPropRow::Make("bz", "备注", TPropKind::Memo);
    note.maxLength = 500;
    g.AddRow(note);
    // The grid is bound only after every row has been added.
    g.SetDataSet(Record());

    TDocumentPanelSetup docs;
    docs.caption = QStringLiteral("文档资料信息(通过表格中的按钮进行文件的添加、删除、查看)");
    docs.placeholderId = kPlaceholderId;
    docs.storedAtOnceNote = true;
    docs.checklist = TDocumentPanelSetup::Checklist::UnitTypes;
    // The name is read each time this is called, so an edited name is used; it is empty when there
    // is no record.
    docs.viewName = [this] { return Record() ? Record()->FieldByName(QStringLiteral("dwmc")).AsString() : QString(); };
    Documents = new TDocumentPanel(m_db, docs, this);
    Documents->setMinimumHeight(200);
    // DocumentGroup points to the same panel, so hiding it hides the documents.
    DocumentGroup = Documents;

    // The documents take the height the properties leave, so that all their rows
    // show on a laptop screen.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basic, 0);
    layout->addWidget(Documents, 1);
    layout->addLayout(ButtonBar());

    // FormCreate: open-project mode decides rows and documents.
    bIsOpenProj = WorkspaceLists::IsOpenProject(dm);
    // The mode is read once, here, and Save uses it for the credit-code rule.
    if (bIsOpenProj) {
        for (const char* f : {"CWDM", "dwjb", "dwlx", "dwls", "gydw"})
            g.SetRowVisible(QString::fromLatin1(f), false);
        g.SetRowVisible(QStringLiteral("tyshxydm"), true);
        resize(700, 580);
        // Every property row in view; the documents have the rest.
        g.layout()->activate();
        // In a QScrollArea the content widget's parent is the viewport, and the viewport's parent
        // is the area, so this finds the area holding the grid.
        if (auto* area = qobject_cast<QScrollArea*>(g.parentWidget() ? g.parentWidget()->parentWidget() : nullptr))
            area->setMinimumHeight(g.sizeHint().height() + 4);
    } else {
        g.SetRowVisible(QStringLiteral("tyshxydm"), false);
        // Outside open-project mode there are no documents, so the dialog is smaller.
        DocumentGroup->hide();
        resize(625, 360);
    }
}

void TDlg_jwdwxx::FormShow()
{
    // A failure to open the affiliation table is ignored, so the dialog still shows.
    try {
        m_db.Sets.MemTblEh_dwls.Open();
    } catch (const EDatabaseError&) {
    }
    // Binds the document panel to this record by its DWID, passing the ids that Save and
    // CancelRecord use later.
    OpenRecord(*Documents, QStringLiteral("DWID"), sNewId, strOldDwid);
    DBVertGridEh_dwxx->Refresh();
}

bool TDlg_jwdwxx::Save()
{
    TMemTable& t = *Record();
    DBVertGridEh_dwxx->ClearPlaceholderValues(); // a hint left as it was is no name
    const QString dwmc = t.FieldByName(QStringLiteral("dwmc")).AsString();
    // The check uses the trimmed name, so a name of only spaces is refused; the message after
    // saving shows the name as it was entered.
    const QString name = dwmc.trimmed();
    const QString id = t.FieldByName(QStringLiteral("DWID")).AsString().trimmed();
    if (name.isEmpty()) {
        TMessageBox::Warning(this, QStringLiteral("提示"), QStringLiteral("必须填写单位名称！") + t.FieldByName(QStringLiteral("DWID")).AsString());
        // Each refusal returns the record to edit mode, so the user can correct it and save again.
        t.Edit();
        return false;
    }
    // Every check before anything moves or is said: a refused save shows only why.
    if (bIsOpenProj && t.FieldByName(QStringLiteral("tyshxydm")).AsString().isEmpty()) {
        TMessageBox::Warning(this, QStringLiteral("提示"), QStringLiteral("开放项目必须填写单位统一社会信用代码！"));
        t.Edit();
        return false;
    }
    if (!TFieldWarning::Confirm(this)) {
        t.Edit();
        return false;
    }
    // sNewId is cleared after the move so a second save does not move the documents again;
    // m_movedTo remembers the target for CancelRecord.
    if (!sNewId.isEmpty()) {
        Documents->MoveToRecord(id);
        sNewId.clear();
        Documents->SetRecord(id, false);
        m_movedTo = id;
    }
    // If posting throws, the documents have already moved, and m_movedTo lets CancelRecord remove
    // them if the insert is then abandoned.
    try {
        t.Post();
    } catch (const EDatabaseError& e) {
        TMessageBox::Error(this, QStringLiteral("提示"), e.Message());
        return false;
    }
    TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("保存单位信息：") + dwmc);
    return true;
}

void TDlg_jwdwxx::CancelRecord()
{
    // A new unit whose documents already moved to its id (a save refused by the
    // credit-code check) and that is never saved would leave them without owner.
    if (!m_movedTo.isEmpty() && Record() && Record()->GetState() == TMemTable::State::Insert)
        m_db.DeleteUnitFilesBy(m_movedTo);
    // m_movedTo is cleared before the record is reverted, so a later cancel cannot delete these
    // documents a second time.
    m_movedTo.clear();
    RevertRecord(*Documents, sNewId);
}

// Closes the affiliation table that FormShow opened.
void TDlg_jwdwxx::FormClose() { m_db.Sets.MemTblEh_dwls.Close(); }
