/*
 * Builds one certificate tab entirely from its TCertificateKind: the inputs from kind.inputs, the
 * list columns from editorColumns, and the SQL and table names used for reading and writing.
 * Refresh reopens m_list for a unit, and m_list's OnDataChange copies the current row into the
 * inputs and resets m_isNew. AddClick empties the inputs and sets m_isNew. SaveClick checks the
 * inputs and the one-per-year rule, stores the chosen scan under the record id and then calls
 * Write, which inserts or updates, reloads the list and makes the written row current. Every
 * button first asks the host whether the unit row exists.
 */
#include "CertificateTab.h"

#include "AmountEdit.h"
#include "app/uSysEnv.h"
#include "db/MemTable.h"
#include "db/RecordKinds.h"
#include "db/dbOpt.h"
#include "ui/common/BusyOverlay.h"
#include "ui/common/DataGrid.h"
#include "ui/common/LengthLimit.h"
#include "ui/common/MessageBox.h"
#include "ui/common/ScanField.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// This one format is used for the date pickers and for reading and writing stored dates;
// LoadInputs parses the first ten characters of a stored value with it.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QToolButton* Button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}
} // namespace

TCertificateTab::TCertificateTab(TDatabaseOpt& db, const TCertificateKind& kind, TCertificateHost host, QWidget* parent)
    : QWidget(parent), m_db(db), m_kind(kind), m_host(std::move(host)), m_list(std::make_unique<TMemTable>())
{
    setObjectName(QStringLiteral("tab") + kind.key);
    Grid = new TDataGrid(this);
    Grid->setObjectName(QStringLiteral("DBGridEh_") + kind.key);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnl") + kind.key);
    BuildInputs(panel);
    AddButton = Button(this, QStringLiteral("spdBtn%1_Add").arg(kind.key), QStringLiteral("新增"));
    DelButton = Button(this, QStringLiteral("spdBtn%1_Del").arg(kind.key), QStringLiteral("删除"));
    SaveButton = Button(this, QStringLiteral("spdBtn%1_Save").arg(kind.key), QStringLiteral("保存"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(AddButton);
    buttons->addWidget(DelButton);
    buttons->addWidget(SaveButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    BuildGrid();

    // Every move or change of the list's current row reloads the inputs, which also recomputes
    // m_isNew from the list.
    m_list->OnDataChange = [this](TMemTable&) { LoadInputs(); };
    connect(AddButton, &QToolButton::clicked, this, &TCertificateTab::AddClick);
    connect(DelButton, &QToolButton::clicked, this, &TCertificateTab::DelClick);
    connect(SaveButton, &QToolButton::clicked, this, &TCertificateTab::SaveClick);
}

TCertificateTab::~TCertificateTab()
{
    // The grid's views outlive this class's members: they let go of the list first.
    Grid->SetDataSet(nullptr);
}

void TCertificateTab::BuildInputs(QWidget* panel)
{
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    // groups maps each group caption to its grid. counts keeps a slot counter per group grid, and
    // plainCount keeps the counter for ungrouped inputs.
    QHash<QString, QGridLayout*> groups;
    auto* plain = new QGridLayout;
    int plainCount = 0;
    QHash<QGridLayout*, int> counts;
    for (const TCertInput& in : std::as_const(m_kind.inputs)) {
        QWidget* editor = nullptr;
        switch (in.kind) {
        case TCertInputKind::Dict: {
            auto* box = new QComboBox(panel);
            box->setEditable(true);
            editor = box;
            break;
        }
        case TCertInputKind::Year: {
            auto* box = new QComboBox(panel);
            // The box offers the years FinancialYears gives for the work year and the current
            // year; index -1 leaves it empty until a value is loaded or picked.
            box->addItems(FinancialYears(m_host.workYear, QDate::currentDate().year()));
            box->setCurrentIndex(-1);
            editor = box;
            break;
        }
        case TCertInputKind::Date: {
            auto* date = new QDateEdit(QDate::currentDate(), panel);
            date->setDisplayFormat(kDateFormat);
            date->setCalendarPopup(true);
            editor = date;
            break;
        }
        case TCertInputKind::Scan: {
            TScanSpec spec;
            spec.field = in.field;
            spec.caption = in.caption;
            // The scan field asks for the current record's id through CurrentId. m_scan keeps this
            // field for Value, LoadInputs, SaveClick and Write.
            m_scan = new TScanField(
                m_db.Store(), spec, [this] { return CurrentId(); }, panel);
            m_scan->SetStoreOnSave(m_kind.scanButton);
            m_scan->SetViewName(m_host.unitName);
            m_scan->Edit->setObjectName(in.control);
            editor = m_scan;
            break;
        }
        case TCertInputKind::Amount:
        case TCertInputKind::Text:
        case TCertInputKind::Hidden: {
            // Amount inputs refuse unwanted keys as they are typed. Every line edit gets the
            // kind's length limit, which DataCheck checks again through CheckAll.
            auto* edit = in.kind == TCertInputKind::Amount ? new TAmountEdit(panel) : new QLineEdit(panel);
            LengthLimit::Attach(edit, in.maxLength, in.caption);
            editor = edit;
            break;
        }
        }
        // The scan field's object name was already put on its inner edit above.
        if (in.kind != TCertInputKind::Scan)
            editor->setObjectName(in.control);
        m_inputs.insert(in.field, editor);
        // Hidden inputs are still registered in m_inputs, so LoadInputs, Value and Write treat
        // them like any other input; they just take no place in the layout.
        if (in.kind == TCertInputKind::Hidden) {
            editor->hide();
            continue;
        }
        QGridLayout* grid = plain;
        // Group boxes are added in the order their first input appears, and the ungrouped grid
        // goes below all of them.
        if (!in.group.isEmpty()) {
            if (!groups.contains(in.group)) {
                auto* box = new QGroupBox(in.group, panel);
                groups.insert(in.group, new QGridLayout(box));
                outer->addWidget(box);
            }
            grid = groups.value(in.group);
        }
        // n counts half-row slots in the chosen grid; counts[grid] starts at 0 the first time a
        // group is used.
        int& n = grid == plain ? plainCount : counts[grid];
        // Two inputs a line; a scan takes a line of its own.
        if (in.kind == TCertInputKind::Scan && n % 2)
            ++n;
        // For example, n 0 gives row 0 with label, editor and unit in columns 0 to 2, and n 1
        // gives row 0 with columns 3 to 5. A scan arriving at n 1 is bumped to 2, so it goes to
        // row 1 with its editor spanning columns 1 to 5, and n then jumps to 4, the next row.
        const int row = n / 2, col = (n % 2) * 3;
        grid->addWidget(new QLabel(in.caption, panel), row, col);
        if (in.kind == TCertInputKind::Scan) {
            grid->addWidget(editor, row, 1, 1, 5);
            n += 2;
            continue;
        }
        grid->addWidget(editor, row, col + 1);
        if (!in.unit.isEmpty())
            grid->addWidget(new QLabel(in.unit, panel), row, col + 2);
        ++n;
    }
    outer->addLayout(plain);
}

void TCertificateTab::BuildGrid()
{
    QVector<TGridColumn> cols;
    for (const TCertColumn& c : std::as_const(m_kind.editorColumns)) {
        TGridColumn col = TGridColumn::Field(c.field, c.caption, c.width);
        col.visible = c.visible;
        col.readOnly = true;
        cols << col;
    }
    // The footer caption goes under the first column, so a kind needs at least one editor column.
    cols.first().WithFooterText(QStringLiteral("合计"));
    Grid->SetColumns(cols);
    Grid->SetRowHeight(25);
    // A tick box per record and the select-all box over them: delete acts on the ticks.
    Grid->SetTicksEnabled(true);
    Grid->SetFooterVisible(true);
    // The grid is read-only; records change only through the input panel and the buttons.
    Grid->SetAllowEdit(false);
    Grid->setToolTip(QStringLiteral("右键打开（查看）附件"));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu_") + m_kind.key);
    QAction* view = menu->addAction(QStringLiteral("文件查看"));
    view->setObjectName(QStringLiteral("menuViewFile"));
    connect(view, &QAction::triggered, this, &TCertificateTab::ViewFileClick);
    Grid->SetContextMenu(menu);
}

void TCertificateTab::FillDictionaries()
{
    for (const TCertInput& in : std::as_const(m_kind.inputs)) {
        if (in.kind != TCertInputKind::Dict)
            continue;
        auto* box = static_cast<QComboBox*>(Input(in.field));
        // The shown text is kept across the reload, so a value no longer in the dictionary still
        // shows.
        const QString shown = box->currentText();
        box->clear();
        // Table names come from the kinds table, never from input.
        box->addItems(m_db.Rows().DictionaryNames(in.dictTable));
        box->setCurrentText(shown);
    }
}

void TCertificateTab::Refresh(const QString& unitId)
{
    m_unitId = unitId;
    // The list is closed and rebound before each open, with the unit id bound as the parameter of
    // the kind's SQL.
    m_list->Close();
    m_list->SetConnection(&m_db.UniConn);
    m_list->SetSQL(m_kind.UnitRecordsSql(), {unitId});
    try {
        m_list->Open();
    } catch (const EDatabaseError& e) {
        // A failed open is reported and the tab carries on with a closed list. LoadInputs treats
        // that list as empty and Caption counts it as 0.
        TMessageBox::Error(this, QStringLiteral("提示"), m_kind.tabCaption + QStringLiteral("读取失败：") + e.Message());
    }
    // The grid is bound on the first refresh only, and later refreshes reuse that binding.
    if (Grid->DataSet() != m_list.get())
        Grid->SetDataSet(m_list.get());
    LoadInputs();
    emit captionChanged(Caption());
}

// For example, a kind captioned X with three records gives X(3), and a closed list gives X(0).
QString TCertificateTab::Caption() const { return m_kind.tabCaption + QStringLiteral("(%1)").arg(m_list->Active() ? m_list->RecordCount() : 0); }

QString TCertificateTab::CurrentId() const
{
    if (!m_list->Active() || m_list->IsEmpty() || m_list->RecNo() < 0)
        return {};
    return m_list->FieldByName(QStringLiteral("id")).AsString();
}

void TCertificateTab::LoadInputs()
{
    // A closed or empty list means the next save inserts. With no current row, the inputs are left
    // as they are.
    m_isNew = !m_list->Active() || m_list->IsEmpty();
    if (m_isNew || m_list->RecNo() < 0)
        return;
    for (const TCertInput& in : std::as_const(m_kind.inputs)) {
        const QString value = m_list->FieldByName(in.field).AsString();
        QWidget* w = Input(in.field);
        switch (in.kind) {
        case TCertInputKind::Dict:
            static_cast<QComboBox*>(w)->setCurrentText(value);
            break;
        case TCertInputKind::Year: {
            auto* box = static_cast<QComboBox*>(w);
            // A stored year missing from the list gives index -1, which leaves the box empty.
            box->setCurrentIndex(box->findText(value));
            break;
        }
        case TCertInputKind::Date: {
            // An empty or unreadable date leaves the picker as it was.
            const QDate d = QDate::fromString(value.left(10), kDateFormat);
            if (d.isValid())
                static_cast<QDateEdit*>(w)->setDate(d);
            break;
        }
        case TCertInputKind::Scan:
            m_scan->SetText(value);
            break;
        default:
            static_cast<QLineEdit*>(w)->setText(value);
            static_cast<QLineEdit*>(w)->home(false); // a long value shows its start
        }
    }
}

QString TCertificateTab::Value(const TCertInput& in) const
{
    QWidget* w = Input(in.field);
    switch (in.kind) {
    case TCertInputKind::Dict:
    case TCertInputKind::Year:
        return static_cast<QComboBox*>(w)->currentText();
    case TCertInputKind::Date:
        // A date picker always holds a date, so a date input is never empty on save.
        return static_cast<QDateEdit*>(w)->date().toString(kDateFormat);
    case TCertInputKind::Scan:
        return m_scan->Text();
    default:
        return static_cast<QLineEdit*>(w)->text();
    }
}

bool TCertificateTab::UnitSavedOrSay()
{
    // The tab's records refer to the unit through sbdwzzdcbId, which is why every action needs the
    // unit row first.
    if (m_host.unitSaved())
        return true;
    TMessageBox::Information(this, QStringLiteral("提示"), QStringLiteral("请先保存申报单位基本信息！"));
    return false;
}

void TCertificateTab::AddClick()
{
    if (!UnitSavedOrSay())
        return;
    // A limit of 0 or less means no limit. For example, with a limit of 1 and one record already
    // listed, the add is refused with the kind's message.
    if (m_kind.limit > 0 && m_list->Active() && m_list->RecordCount() >= m_kind.limit) {
        TMessageBox::Information(this, QStringLiteral("提示"), m_kind.limitMessage);
        return;
    }
    for (const TCertInput& in : std::as_const(m_kind.inputs)) {
        QWidget* w = Input(in.field);
        switch (in.kind) {
        case TCertInputKind::Dict:
            static_cast<QComboBox*>(w)->setCurrentText(QString());
            break;
        case TCertInputKind::Scan:
            m_scan->SetText(QString());
            break;
        // Year and date inputs keep their last values; only the todayOnAdd date is reset below.
        case TCertInputKind::Year:
        case TCertInputKind::Date:
            break;
        default:
            static_cast<QLineEdit*>(w)->clear();
        }
    }
    if (!m_kind.todayOnAdd.isEmpty())
        static_cast<QDateEdit*>(Input(m_kind.todayOnAdd))->setDate(QDate::currentDate());
    m_isNew = true;
    // Input returns null for a field it does not know, hence the check; first() needs the kind to
    // have at least one input.
    if (QWidget* first = Input(m_kind.inputs.first().field))
        first->setFocus();
}

void TCertificateTab::DelClick()
{
    if (!UnitSavedOrSay())
        return;
    // The ticked rows the user sees; none ticked is said, and nothing is asked.
    const QVector<int> rows = m_list->Active() ? Grid->SelectedRows() : QVector<int>();
    if (rows.isEmpty()) {
        TMessageBox::Information(this, QStringLiteral("提示"), m_kind.noneSelected);
        return;
    }
    QStringList ids;
    for (const int row : rows)
        ids << m_list->Value(row, QStringLiteral("id")).toString();
    const int n = int(ids.size());
    if (TMessageBox::Show(this, TMessageBox::Icon::Question, QStringLiteral("提示"), m_kind.deleteQuestion.arg(n), QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::No) != QMessageBox::Yes) {
        Refresh(m_unitId);
        return;
    }
    QString failure;
    {
        // The busy overlay lasts only for this block, so it is gone before the result message
        // shows.
        TBusyScope busy(Grid->Overlay(), m_kind.deleteBusy);
        // A record with its scan (mapped under its own id), all in one transaction.
        TRecordKind kind;
        kind.mainTable = m_kind.table;
        kind.keyField = QStringLiteral("id");
        try {
            m_db.DeleteRecords(kind, ids);
        } catch (const EDatabaseError& e) {
            failure = e.Message();
        }
    }
    if (failure.isEmpty())
        TMessageBox::Information(this, QStringLiteral("提示"), m_kind.deleteDone.arg(n));
    else
        TMessageBox::Error(this, QStringLiteral("提示"), QStringLiteral("删除失败，没有删除任何记录：") + failure);
    Refresh(m_unitId);
}

bool TCertificateTab::DataCheck()
{
    // Length limits are checked first, then the required inputs in the kind's order, and the first
    // empty one refuses.
    if (!LengthLimit::CheckAll(this))
        return false;
    for (const TCertInput& in : std::as_const(m_kind.inputs)) {
        if (in.emptyMessage.isEmpty() || !Value(in).trimmed().isEmpty())
            continue;
        // For a scan, focus goes to the choose button so a file can be picked at once; Refuse's
        // result becomes the check's result.
        QWidget* focus = in.kind == TCertInputKind::Scan ? static_cast<QWidget*>(m_scan->ChooseButton) : Input(in.field);
        return TMessageBox::Refuse(this, in.emptyMessage, focus);
    }
    return true;
}

void TCertificateTab::SaveClick()
{
    if (!UnitSavedOrSay() || !DataCheck())
        return;
    // The flag is read once, so the year check, the new id and Write all agree on insert or
    // update.
    const bool insert = m_isNew;
    const QString current = CurrentId();
    if (m_kind.onePerYear) {
        // One record per year; a record keeping its own year does not count itself.
        const qint64 sameYear = m_db.Rows().CountMatching(
            m_kind.table, {{QStringLiteral("sbdwzzdcbId"), m_unitId}, {QStringLiteral("gznd"), Value(*m_kind.Input(QStringLiteral("gznd")))}},
            insert ? QString() : current);
        if (sameYear > 0) {
            TMessageBox::Refuse(this, QStringLiteral("存在重复，同一年度只能有一条记录！"), m_scan->Edit);
            return;
        }
    }
    // A new record gets a GUID with its dashes removed; an update keeps the current row's id.
    const QString id = insert ? m_db.GenGUID().remove(QLatin1Char('-')) : current;
    // The scan is stored before the row is written, and if storing fails nothing is written.
    if (!m_scan->StoreChosen(id, id))
        return;
    Write(id, insert);
}

void TCertificateTab::Write(const QString& id, bool insert)
{
    QVariantList values;
    // values follow insertColumns one to one. The id, unit id and file name are filled specially,
    // a column that names an input takes that input's value, and any other column takes the host's
    // work year.
    for (const QString& column : std::as_const(m_kind.insertColumns)) {
        if (column == QLatin1String("id"))
            values << id;
        else if (column == QLatin1String("sbdwzzdcbId"))
            values << m_unitId;
        else if (column == QLatin1String("file"))
            values << m_scan->StoredName();
        else if (const TCertInput* in = m_kind.Input(column))
            values << Value(*in);
        else // the work year of the kinds without a year input
            values << m_host.workYear;
    }
    try {
        if (insert) {
            m_db.Rows().Insert(m_kind.table, m_kind.insertColumns, values);
        } else {
            // Every column but the id, which names the row.
            QStringList columns = m_kind.insertColumns;
            // The id column and its value are removed at the same index, so the remaining columns
            // and values stay paired.
            const qsizetype idAt = columns.indexOf(QStringLiteral("id"));
            columns.removeAt(idAt);
            values.removeAt(idAt);
            m_db.Rows().Update(m_kind.table, id, columns, values);
        }
    } catch (const EDatabaseError& e) {
        // A scan stored for a record that was never written goes again.
        if (insert)
            m_db.DeleteProjFilesBy(id);
        TMessageBox::Error(this, QStringLiteral("提示"), (insert ? m_kind.insertFailed : m_kind.updateFailed) + e.Message());
        return;
    }
    // Only a successful insert runs the host's callback.
    if (insert && m_host.recordInserted)
        m_host.recordInserted();
    TMessageBox::Information(this, QStringLiteral("提示"), insert ? m_kind.insertDone : m_kind.updateDone);
    Refresh(m_unitId);
    // After the reload, the written record is made current again by its id.
    m_list->Locate(QStringLiteral("id"), id);
}

// This opens the scan of the record whose id the scan field obtains through CurrentId.
void TCertificateTab::ViewFileClick() { m_scan->ViewClick(); }
