/*
 * A dialog that edits one catalog entry: a property grid bound to a table of its own, plus a
 * document panel. init opens the entry, or appends a new row and parks its documents under a
 * placeholder id. Save gives a new entry its id, number and work year, moves its documents to that
 * id and posts, moving them back if the post fails. FormClose discards documents still parked for
 * a new entry that was never stored. The topic choices reload from the research field as the user
 * works.
 */
#include "fProApplyEdit.h"

#include "db/MemTable.h"
#include "db/MemTableModel.h"
#include "db/dbOpt.h"
#include "ui/common/DocumentPanel.h"
#include "ui/common/MessageBox.h"
#include "ui/common/PropertyGrid.h"

#include <QGroupBox>
#include <QVBoxLayout>

// Every new entry's document panel uses this fixed id until Save gives the entry its real one.
const QString TFrmProApplyEdit::kPlaceholderId = QStringLiteral("~!@#$%^&*");

TFrmProApplyEdit::TFrmProApplyEdit(TDatabaseOpt& db, QWidget* parent)
    : TRecordEditor(nullptr, parent), UniQuery_xmml(std::make_unique<TMemTable>()), m_db(db)
{
    setObjectName(QStringLiteral("FrmProApplyEdit"));
    setWindowTitle(QStringLiteral("科研目录"));
    resize(668, 662);

    QGroupBox* basic = nullptr;
    // InGroup returns the grid and sets basic to its group box, which the body layout places
    // below.
    DBVertGridEh_proj = TPropertyGrid::InGroup(this, QStringLiteral("目录基本信息"), QStringLiteral("DBVertGridEh_proj"), 222, basic);

    TDatabaseOpt& dm = m_db;
    TPropertyGrid& g = *DBVertGridEh_proj;
    auto memo = [](const char* field, const char* label) { return TPropRow::Make(field, label, TPropKind::Memo); };
    g.AddRow(TPropRow::Text("mlmc", "目录名称", 120));
    g.AddRow(TPropRow::Dict("yjly", "研究领域", DictPairs(dm.Lookups.Qry_yjly, "id", "yjlymc")));
    // Starts with no choices; RefreshTopics fills them from the research field.
    g.AddRow(TPropRow::Dict("xtzd", "选题重点", {}));
    g.AddRow(TPropRow::Dict("mlzy", "目录专业", DictPairs(dm.Lookups.Qry_zy)).WithEmptyChoice());
    g.AddRow(memo("yjmd", "研究目的"));
    g.AddRow(memo("jynr", "研究内容"));
    g.AddRow(memo("zyxnzb", "主要性能指标"));
    g.AddRow(memo("yjyq", "研究要求"));
    g.AddRow(memo("cgyy", "成果应用"));
    g.AddRow(memo("cgxs", "成果形式"));
    g.AddRow(TPropRow::Dict("sbbm", "申报部门", DictPairs(dm.Lookups.Qry_lsddw)));
    g.AddRow(TPropRow::Text("sbdw", "申报单位", 120));
    g.AddRow(TPropRow::Make("kssj", "开始时间", TPropKind::Date));
    g.AddRow(TPropRow::Make("jtsj", "结题时间", TPropKind::Date));
    g.AddRow(TPropRow::Make("mljf", "目录经费（单位：万元）", TPropKind::Number));
    g.AddRow(TPropRow::Text("xmly", "项目来源", 120));
    g.AddRow(TPropRow::Dict("xmlb", "项目类别", DictPairs(dm.Lookups.Qry_lb)));
    g.AddRow(TPropRow::Dict("xmjb", "项目级别", DictPairs(dm.Lookups.Qry_jb)));
    g.AddRow(TPropRow::Text("sftg", "是否通过"));
    g.AddRow(TPropRow::Dict("xmxz", "项目性质", DictPairs(dm.Lookups.Qry_xz)));
    g.AddRow(TPropRow::Dict("fgbm", "分管部门", DictPairs(dm.Lookups.Qry_fgbm)));
    g.AddRow(memo("bz", "备注"));
    // These rows stay bound to their fields but are not shown.
    for (const char* hidden : {"xmlb", "xmjb", "sftg"})
        g.SetRowVisible(QString::fromLatin1(hidden), false);

    TDocumentPanelSetup docs;
    docs.caption = QStringLiteral(" 目录文档资料 (通过表格中的按钮进行文件的添加、删除、查看)");
    docs.placeholderId = kPlaceholderId;
    docs.storedAtOnceNote = true;
    docs.checklist = TDocumentPanelSetup::Checklist::Stage;
    docs.orderByWdsx = true;
    // Reads the name row each time it is called, so the panel sees the name as currently typed,
    // even if it is unsaved.
    docs.viewName = [this] { return DBVertGridEh_proj->RowText(QStringLiteral("mlmc")); };
    Documents = new TDocumentPanel(m_db, docs, this);
    Documents->setMinimumHeight(200);

    // The fields scroll in their group and the document grid in itself; the
    // editor around them does not scroll as well.
    auto* body = new QVBoxLayout;
    // The fields get three parts of the height and the documents two.
    body->addWidget(basic, 3);
    body->addWidget(Documents, 2);
    SetBody(body, BodyScrolling::InPanes);

    // The topics follow the research field: on entering the topic row, and when a
    // research field is chosen.
    connect(DBVertGridEh_proj, &TPropertyGrid::rowEntered, this, [this](const QString& field) {
        // Both handlers match the field name in any letter case.
        if (field.toUpper() == QLatin1String("XTZD"))
            RefreshTopics();
    });
    connect(DBVertGridEh_proj, &TPropertyGrid::dropDownClosed, this, [this](const QString& field, bool) {
        if (field.compare(QLatin1String("yjly"), Qt::CaseInsensitive) == 0)
            RefreshTopics();
    });
}

TFrmProApplyEdit::~TFrmProApplyEdit() = default;

void TFrmProApplyEdit::init(const QString& id)
{
    strOldGuid = id;
    TMemTable& t = *UniQuery_xmml;
    FbIsNew = id.isEmpty();
    m_db.Catalog().OpenForEditing(t, id);
    if (!FbIsNew) {
        // An id that names no entry leaves the table out of edit mode, and Save then stores
        // nothing.
        if (!t.IsEmpty())
            t.Edit();
        sNewId.clear();
        Documents->SetRecord(id, false);
    } else {
        // Append leaves the table in the Insert state, which Save treats as something to store
        // even while it is empty.
        t.Append();
        Documents->SetRecord(kPlaceholderId, true);
        // The id the new documents actually sit under, needed to move them back if saving fails.
        sNewId = Documents->sNewId;
    }
    DBVertGridEh_proj->SetDataSet(&t);
    // Runs after binding, so the topic list matches the loaded research field.
    RefreshTopics();
}

void TFrmProApplyEdit::RefreshTopics()
{
    TMemTable& t = *UniQuery_xmml;
    // With no open table the topics of an empty research field are asked for.
    const QString field = t.Active() ? t.FieldByName(QStringLiteral("yjly")).AsString() : QString();
    TQuery q;
    try {
        q = m_db.Catalog().TopicsOf(field);
    } catch (const EDatabaseError&) {
        // On a database error the topic choices stay as they were.
        return;
    }
    DBVertGridEh_proj->SetRowChoices(QStringLiteral("xtzd"), DictPairs(q, QStringLiteral("id"), QStringLiteral("xtzd")));
}

QString TFrmProApplyEdit::GetNextXh() { return m_db.Catalog().NextNumber(); }

bool TFrmProApplyEdit::Save()
{
    TMemTable& t = *UniQuery_xmml;
    if (!t.Active() || (t.IsEmpty() && t.GetState() != TMemTable::State::Insert))
        return true; // an id that names no entry: nothing to store
    QString id = strOldGuid;
    if (FbIsNew) {
        // The generated id is stored with its dashes removed.
        id = m_db.GenGUID().remove(QLatin1Char('-'));
        t.SetFieldValue(QStringLiteral("id"), id);
        t.SetFieldValue(QStringLiteral("xh"), GetNextXh());
        t.SetFieldValue(QStringLiteral("mlnd"), m_db.g_Gznd());
        // Documents move to the new id before the post, which is why a failed post has to move
        // them back.
        Documents->MoveToRecord(id);
    }
    try {
        // A table in the Browse state has nothing pending, so Post is skipped.
        if (t.GetState() != TMemTable::State::Browse)
            t.Post();
    } catch (const EDatabaseError& e) {
        // Not stored: a new entry's documents go back under the placeholder.
        QString message = e.Message();
        if (FbIsNew) {
            try {
                m_db.Checklist().MoveDocuments(id, sNewId);
            } catch (const EDatabaseError& back) {
                message += QStringLiteral("\n附件未能移回：") + back.Message();
            }
        }
        TMessageBox::Error(this, QStringLiteral("提示"), message);
        return false;
    }
    // Clearing this keeps FormClose from discarding documents that now belong to the stored entry.
    sNewId.clear(); // the documents belong to the entry now
    Documents->SetRecord(id, false);
    // With the table closed, a later CancelRecord finds it inactive and does nothing.
    t.Close();
    return true;
}

void TFrmProApplyEdit::CancelRecord()
{
    if (UniQuery_xmml->Active())
        UniQuery_xmml->Cancel();
}

void TFrmProApplyEdit::FormClose()
{
    // Only a new entry whose documents are still parked under the placeholder has anything to
    // discard.
    if (!sNewId.isEmpty()) {
        Documents->DiscardNewDocuments();
        sNewId.clear();
    }
}
