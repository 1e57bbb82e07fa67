/*
 * Edits one row of the project table in a property grid that sits beside a document panel. The
 * constructor builds the rows and binds the grid to Record(). FormShow sets the year captions,
 * opens the unit lookup and opens the record, and FormClose closes that lookup again. Confirming a
 * catalog in SSML copies that catalog entry's department, speciality, dates and category into the
 * row. Save checks the yearly amounts against the catalog budget and checks the name; for a new
 * project it moves the documents from sNewId to the project id before posting, and moves them back
 * if the post fails.
 */
#include "projDlg.h"

#include "app/uSysEnv.h"

#include "db/MemTableModel.h"
#include "db/dbOpt.h"
#include "reports/WorkspaceLists.h"
#include "ui/common/DocumentPanel.h"
#include "ui/common/MessageBox.h"
#include "ui/common/PropertyGrid.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

const QString TDlg_Proj::kPlaceholderId = QStringLiteral("~!@#$%^&");

namespace {
// These are the five yearly amount fields, in year order. SetFieldCaption labels index i with the
// work year plus i, and Save sums all five against the catalog budget.
const char* const kYearFields[] = {"JFAP_1ND", "JFAP_2ND", "JFAP_3ND", "JFAP_4ND", "JFAP_5ND"};

// A catalog date, or today when it is empty or the zero date.
QVariant CatalogDate(const QString& text)
{
    // For example, an empty string or one starting with 1899 gives today's date in ISO form, while
    // "2021-03-15 00:00:00" keeps only its first ten characters and gives "2021-03-15".
    if (text.trimmed().isEmpty() || text.startsWith(QLatin1String("1899")))
        return CurrentDateTime().date().toString(Qt::ISODate);
    return text.left(10);
}
} // namespace

TDlg_Proj::TDlg_Proj(TDatabaseOpt& db, QWidget* parent) : TRecordEditor(&db.Sets.MemTblEh_projs, parent), m_db(db)
{
    setObjectName(QStringLiteral("Dlg_Proj"));
    setWindowTitle(QStringLiteral("科研项目"));
    resize(1040, 580);

    QGroupBox* basic = nullptr;
    // InGroup hands back the grid's group box through basic, and the side-by-side layout below
    // needs that box.
    DBVertGridEh_proj = TPropertyGrid::InGroup(this, QStringLiteral("项目基本信息"), QStringLiteral("DBVertGridEh_proj"), 286, basic);

    TDatabaseOpt& dm = m_db;
    TPropertyGrid& g = *DBVertGridEh_proj;
    g.AddRow(TPropRow::Text("XMMC", "项目名称", 200).WithPlaceholder(QStringLiteral("必填项")));
    g.AddRow(TPropRow::Picker("SSML", "所属目录（区分目录项目和技术革新项目）", "TDDFKyml", LookupFromTable(dm.Sets.MemTblEh_catalog, "dm", "mc")));
    g.AddRow(TPropRow::Dict("FGBM", "分管部门", DictPairs(dm.Lookups.Qry_fgbm)).WithEmptyChoice());
    g.AddRow(TPropRow::Dict("ZY", "专业", DictPairs(dm.Lookups.Qry_zy)).WithEmptyChoice());
    g.AddRow(TPropRow::Picker("ZYCDDW", "主要承担单位", "TDDFCddw"));
    g.AddRow(TPropRow::Text("XZDW", "联合申报单位（多个单位间以“、”分隔）", 200));
    g.AddRow(TPropRow::Text("XMFZR", "项目负责人（多人姓名间以“、”分隔）", 100));
    g.AddRow(TPropRow::Make("YJQZSJ_LXSJ", "立项时间（填2020年6月）", TPropKind::Date));
    g.AddRow(TPropRow::Make("YJQZSJ_JTSJ", "结题时间（按目录要求）", TPropKind::Date));
    g.AddRow(TPropRow::Dict("XMJB", "项目级别", DictPairs(dm.Lookups.Qry_jb)));
    g.AddRow(TPropRow::Dict("XMXZ", "项目性质", DictPairs(dm.Lookups.Qry_xz)));
    g.AddRow(TPropRow::Dict("XMLB", "项目类别", DictPairs(dm.Lookups.Qry_lb)));
    TPropRow brief =
        TPropRow::Make("XMJJJNDJDYQ", "项目简介及年度进度要求（符合匿名要求）", TPropKind::Memo).WithPlaceholder(QStringLiteral("（不超过200字）"));
    brief.maxLength = 440;
    g.AddRow(brief);
    g.AddRow(TPropRow::Make("JFAP_ZGSCalc", "总概算（万元）", TPropKind::ReadOnly).AsMoney());
    for (int i = 0; i < 5; ++i)
        g.AddRow(TPropRow::Make(kYearFields[i], QString::number(2020 + i) + "年度", TPropKind::Number).AsMoney());
    g.AddRow(TPropRow::Text("ZTC", "主题词", 200));
    TPropRow note = TPropRow::Make("BZ", "备注", TPropKind::Memo);
    note.maxLength = 200;
    g.AddRow(note);
    g.SetDataSet(Record());

    TDocumentPanelSetup docs;
    docs.caption = QStringLiteral("文档资料信息(通过表格中的按钮进行文件的添加、删除、查看)");
    docs.placeholderId = kPlaceholderId;
    docs.storedAtOnceNote = true;
    docs.checklist = TDocumentPanelSetup::Checklist::Stage;
    // Viewed copies are named after the project itself.
    docs.viewName = [this] { return DBVertGridEh_proj->RowText(QStringLiteral("XMMC")); };
    Documents = new TDocumentPanel(m_db, docs, this);
    Documents->setMinimumHeight(200);

    // The properties and the documents side by side, so that every property row
    // shows without scrolling on a laptop screen.
    auto* body = new QHBoxLayout;
    body->addWidget(basic, 1);
    body->addWidget(Documents, 1);
    SetBody(body);

    // A catalog picked fills the fields that follow it; a cancelled pick changes nothing.
    connect(DBVertGridEh_proj, &TPropertyGrid::dropDownClosed, this, [this](const QString& field, bool ok) {
        // Only a confirmed pick on the SSML row, matched regardless of case, fills the catalog
        // fields; drop-downs on other rows are ignored.
        if (ok && field.compare(QLatin1String("SSML"), Qt::CaseInsensitive) == 0)
            DBVertGridEh_projRows1CloseDropDownForm();
    });
}

void TDlg_Proj::SetFieldCaption()
{
    // toInt turns the work year into the base for the later labels, while the first label shows
    // g_Gznd's own text.
    const int year = m_db.g_Gznd().toInt();
    DBVertGridEh_proj->SetLabel(QStringLiteral("YJQZSJ_LXSJ"), QStringLiteral("立项时间（填") + m_db.g_Gznd() + QStringLiteral("年6月）"));
    for (int i = 0; i < 5; ++i)
        DBVertGridEh_proj->SetLabel(kYearFields[i], (i == 0 ? m_db.g_Gznd() : QString::number(year + i)) + QStringLiteral("年度"));
}

bool TDlg_Proj::IsModifed() const
{
    const TMemTable* t = Record();
    // Returns true when the table is open and either has unposted changes or is still in edit or
    // insert mode. A null or closed table counts as unmodified.
    return t && t->Active() && (t->Modified() || t->GetState() == TMemTable::State::Edit || t->GetState() == TMemTable::State::Insert);
}

void TDlg_Proj::FormShow()
{
    SetFieldCaption();
    try {
        // A failure to open the unit lookup is swallowed, so the editor still shows.
        m_db.Lookups.Qry_dw.Open();
    } catch (const EDatabaseError&) {
    }
    // OpenRecord belongs to the base editor; it receives the document panel along with sNewId,
    // which Save and CancelRecord read afterwards.
    OpenRecord(*Documents, QStringLiteral("XMID"), sNewId, strOldXmid);
    DBVertGridEh_proj->Refresh();
}

void TDlg_Proj::DBVertGridEh_projRows1CloseDropDownForm()
{
    TMemTable& t = *Record();
    const QString ssml = t.FieldByName(QStringLiteral("SSML")).AsString();
    // This is the query of the catalog entry named by SSML; if it is not active, nothing in the
    // row changes.
    TQuery q = m_db.Catalog().Entry(ssml);
    if (!q.Active())
        return;
    // An SSML that names no entry clears the catalog-derived fields (dates: today).
    q.First();
    const QString fgbm = q.FieldByName(QStringLiteral("fgbm")).AsString();
    const QString mlzy = q.FieldByName(QStringLiteral("mlzy")).AsString();
    const QString kssj = q.FieldByName(QStringLiteral("kssj")).AsString();
    const QString jtsj = q.FieldByName(QStringLiteral("jtsj")).AsString();
    const QString xmlb = q.FieldByName(QStringLiteral("xmlb")).AsString();
    q.Close();
    t.Edit();
    t.SetFieldValue(QStringLiteral("FGBM"), fgbm);
    t.SetFieldValue(QStringLiteral("ZY"), mlzy);
    // Catalog dates pass through CatalogDate, so an empty or zero date becomes today's date.
    t.SetFieldValue(QStringLiteral("YJQZSJ_LXSJ"), CatalogDate(kssj));
    t.SetFieldValue(QStringLiteral("YJQZSJ_JTSJ"), CatalogDate(jtsj));
    t.SetFieldValue(QStringLiteral("XMLB"), xmlb);
    DBVertGridEh_proj->Refresh();
}

bool TDlg_Proj::Save()
{
    TMemTable& t = *Record();
    TDatabaseOpt& dm = m_db;
    DBVertGridEh_proj->ClearPlaceholderValues(); // a hint left as it was is no name
    const QString ssml = t.FieldByName(QStringLiteral("SSML")).AsString();
    QString mlccdm;
    double budget = 0;
    {
        // The level code and budget come from the entry named by SSML. With no entry, mlccdm stays
        // empty and budget stays 0, which skips the budget check.
        TQuery q = dm.Catalog().Entry(ssml);
        if (q.Active() && !q.IsEmpty()) {
            mlccdm = q.FieldByName(QStringLiteral("mlccdm")).AsString();
            budget = q.FieldByName(QStringLiteral("MLJF")).AsFloat();
        }
        q.Close();
    }
    // For example, a budget of 100 with years 30, 40, 40, 0, 0 totals 110, so the user is asked.
    // No is the default and returns without saving.
    if (budget > 0) {
        double total = 0;
        for (const char* f : kYearFields)
            total += t.FieldByName(QString::fromLatin1(f)).AsFloat();
        if (total > budget &&
            TMessageBox::Show(this, TMessageBox::Icon::Information, QStringLiteral("提示"), QStringLiteral("项目总概算已大于目录经费，仍要保存吗？"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return false;
    }
    const QString name = t.FieldByName(QStringLiteral("XMMC")).AsString().trimmed();
    const QString xmid = t.FieldByName(QStringLiteral("XMID")).AsString();
    t.Edit();
    // MLCCDM is written before the name check, so it follows the current SSML even when the save
    // is then refused.
    t.SetFieldValue(QStringLiteral("MLCCDM"), mlccdm);
    if (name.isEmpty()) {
        TMessageBox::Warning(this, QStringLiteral("提示"), QStringLiteral("必须填写项目名称！") + xmid);
        t.Edit();
        return false;
    }
    // For a new project, the documents held under sNewId move under the real id before the post,
    // so the stored project owns them.
    if (!sNewId.isEmpty())
        Documents->MoveToRecord(xmid);
    const QString dwid = dm.Projects().LinkedUnitOf(xmid);
    const bool openProject = WorkspaceLists::IsOpenProject(dm);
    // The unit code comes from the unit linked to this project, with IsOpenProject passed through
    // to UnitCodeOf.
    t.SetFieldValue(QStringLiteral("TYSHXYDM"), dm.Projects().UnitCodeOf(dwid, openProject));
    try {
        t.Post();
    } catch (const EDatabaseError& e) {
        // The project was never stored: its documents go back under the placeholder.
        QString message = e.Message();
        if (!sNewId.isEmpty()) {
            try {
                // This undoes MoveToRecord. A failure here is appended to the post's own message
                // instead of replacing it.
                dm.Checklist().MoveDocuments(xmid, sNewId);
            } catch (const EDatabaseError& back) {
                message += QStringLiteral("\n附件未能移回：") + back.Message();
            }
        }
        TMessageBox::Error(this, QStringLiteral("提示"), message);
        return false;
    }
    sNewId.clear(); // the documents now belong to the project
    // The panel is rebound to the stored project id, now that no placeholder owns its documents.
    Documents->SetRecord(xmid, false);
    TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("数据已保存"));
    return true;
}

void TDlg_Proj::CancelRecord() { RevertRecord(*Documents, sNewId); }

void TDlg_Proj::FormClose() { m_db.Lookups.Qry_dw.Close(); }
