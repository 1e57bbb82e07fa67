/*
 * Lays out a two-column form of labelled editors, one row per TPropRow, bound to the current
 * record of a TMemTable. Show copies a field's value into its editor with signals blocked; Refresh
 * does that for every row whenever the table moves, changes, resets or changes state; Write
 * carries an edit back into the table, switching it to edit state first. The m_loading flag set by
 * Write makes Refresh skip while the table echoes the change, so the editor being typed in keeps
 * its text, and Write then reshows the other rows itself. Drop-down forms and memo popups write
 * through the same paths.
 */
#include "PropertyGrid.h"

#include "Actions.h"
#include "DateField.h"
#include "DropDownForm.h"
#include "KelvaraApplication.h"
#include "LengthLimit.h"
#include "MessageBox.h"
#include "db/MemTable.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

TPropRow TPropRow::Dict(const QString& field, const QString& label, const QList<QPair<QString, QString>>& codeNames)
{
    TPropRow r = Make(field, label, TPropKind::Dict);
    // lookupCodes keeps the given order for the combo; a repeated code is listed twice, and lookup
    // keeps its last name.
    for (const auto& [code, name] : codeNames) {
        r.lookup.insert(code, name);
        r.lookupCodes << code;
    }
    return r;
}

TPropertyGrid::TPropertyGrid(QWidget* parent) : QWidget(parent), m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setHorizontalSpacing(6);
    m_layout->setVerticalSpacing(2);
    // The editor column takes all extra width; labels keep their fixed width.
    m_layout->setColumnStretch(1, 1);
}

void TPropertyGrid::SetDataSet(TMemTable* table)
{
    // The old table's signals to this grid are dropped, so a replaced table no longer triggers
    // Refresh.
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    m_table = table;
    if (table) {
        for (auto signal : {&TMemTable::currentRowChanged, &TMemTable::rowChanged})
            connect(table, signal, this, [this](int) { Refresh(); });
        connect(table, &TMemTable::wasReset, this, &TPropertyGrid::Refresh);
        connect(table, &TMemTable::stateChanged, this, &TPropertyGrid::Refresh);
    }
    // Runs at once, so the editors show the new table, or go blank when it is null.
    Refresh();
}

void TPropertyGrid::AddRow(const TPropRow& spec)
{
    auto* label = new QLabel(spec.label, this);
    label->setWordWrap(true);
    label->setFixedWidth(m_labelWidth);
    label->setObjectName(QStringLiteral("label_%1").arg(spec.field));
    QWidget* editor = MakeEditor(spec);
    editor->setObjectName(QStringLiteral("editor_%1").arg(spec.field));
    // Lets eventFilter report the row when its editor takes focus.
    editor->installEventFilter(this);
    label->setBuddy(editor);
    const int r = int(m_rows.size());
    m_layout->addWidget(label, r, 0);
    m_layout->addWidget(editor, r, 1);
    // The rows stay packed at the top; the space below goes to an empty last row.
    m_layout->setRowStretch(r, 0);
    // Each new row moves the stretch one row down: after 3 rows, rows 0 to 2 have stretch 0 and
    // the empty row 3 has stretch 1.
    m_layout->setRowStretch(r + 1, 1);
    m_rows.append({spec, label, editor, true});
    Show(m_rows.last());
}

QWidget* TPropertyGrid::MakeEditor(const TPropRow& spec)
{
    const QString field = spec.field;
    switch (spec.kind) {
    case TPropKind::Dict: {
        auto* box = new QComboBox(this);
        box->setMaxVisibleItems(spec.dropDownRows);
        if (spec.emptyChoice)
            box->addItem(QString::fromUtf8(kEmptyChoice), QString());
        for (const QString& code : spec.lookupCodes)
            box->addItem(spec.lookup.value(code), code);
        // activated fires only on a choice by the user, or from SetRowText; the empty choice's
        // empty code is written as null.
        connect(box, &QComboBox::activated, this, [this, box, field](int i) {
            const QString code = box->itemData(i).toString();
            Write(field, code.isEmpty() ? QVariant() : QVariant(code));
            emit dropDownClosed(field, true);
        });
        return box;
    }
    case TPropKind::Date: {
        auto* edit = new TDateField(this);
        connect(edit, &TDateField::datePicked, this, [this, field](const QDate& d) { Write(field, d); });
        // Empty text writes null and a parsable date writes that date.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, field] {
            const QString t = edit->text().trimmed();
            const QDate d = TDateField::Parse(t);
            if (t.isEmpty())
                Write(field, QVariant());
            else if (d.isValid())
                Write(field, d);
            else if (const Row* r = Find(field)) {
                // Not a date: said once, and the stored value comes back.
                static bool telling = false;
                if (!telling) {
                    telling = true;
                    TMessageBox::Warning(this, QStringLiteral("提示"), TDateField::RefusalText(t));
                    telling = false;
                }
                // Show puts the stored value back into the editor.
                Show(*r);
            }
        });
        return edit;
    }
    case TPropKind::Number: {
        auto* edit = new QLineEdit(this);
        auto* validator = new QDoubleValidator(edit);
        validator->setNotation(QDoubleValidator::StandardNotation);
        // The C locale makes the decimal point a dot whatever the system locale; standard notation
        // refuses exponents.
        validator->setLocale(QLocale::c());
        edit->setValidator(validator);
        edit->setAlignment(Qt::AlignRight);
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& t) {
            bool ok = false;
            const double v = t.toDouble(&ok);
            // Written on each keystroke; text that does not parse yet, such as a lone "-", is
            // written as null.
            Write(field, t.trimmed().isEmpty() || !ok ? QVariant() : QVariant(v));
        });
        return edit;
    }
    case TPropKind::ReadOnly: {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(true);
        return edit;
    }
    case TPropKind::Picker: {
        auto* edit = new QLineEdit(this);
        // Read-only, so the value changes only through the drop-down form.
        edit->setReadOnly(true);
        QAction* open = edit->addAction(TIcons::Get(QStringLiteral("go-down")), QLineEdit::TrailingPosition);
        open->setObjectName(QStringLiteral("editButton"));
        connect(open, &QAction::triggered, this, [this, field] { OpenDropDown(field); });
        return edit;
    }
    case TPropKind::Memo:
    case TPropKind::Text: {
        // Memo rows are single-line editors too; the extra button opens EditMemo for long texts.
        auto* edit = new QLineEdit(this);
        LengthLimit::Attach(edit, spec.maxLength, spec.label);
        edit->setPlaceholderText(spec.placeholder);
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& t) { Write(field, t); });
        if (spec.kind == TPropKind::Memo) {
            QAction* open = edit->addAction(TIcons::Get(QStringLiteral("go-down")), QLineEdit::TrailingPosition);
            open->setObjectName(QStringLiteral("memoButton"));
            connect(open, &QAction::triggered, this, [this, field] { EditMemo(field); });
        }
        return edit;
    }
    }
    // Reached only for a kind not handled above.
    return new QLineEdit(this);
}

// Fields match case-insensitively and the first matching row wins.
const TPropertyGrid::Row* TPropertyGrid::Find(const QString& field) const
{
    for (const Row& r : m_rows)
        if (r.spec.field.compare(field, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

void TPropertyGrid::Show(const Row& row)
{
    QVariant v;
    // With no table, an inactive table or an unknown field the value stays null and the editor
    // shows blank.
    if (m_table && m_table->Active() && m_table->FieldIndex(row.spec.field) >= 0)
        v = m_table->FieldByName(row.spec.field).Value();
    // Blocked so that showing a value never writes it back through the editors' handlers.
    const QSignalBlocker block(row.editor);
    if (auto* box = qobject_cast<QComboBox*>(row.editor)) {
        // A code the list does not hold (or an empty one without "<空>") shows blank.
        box->setCurrentIndex(box->findData(v.toString()));
        return;
    }
    auto* edit = qobject_cast<QLineEdit*>(row.editor);
    if (!edit)
        return;
    QString text = TField(QString(), v).AsString();
    if (!row.spec.placeholder.isEmpty() && text == row.spec.placeholder)
        text.clear(); // the grey hint shows instead
    // A non-Dict row with a lookup shows the name for a stored code, or the code itself when the
    // lookup lacks it.
    if (!row.spec.lookup.isEmpty() && row.spec.kind != TPropKind::Dict && !text.isEmpty())
        text = row.spec.lookup.value(text, text);
    bool number = false;
    // With decimals 2, a stored 3.5 shows as 3.50; a negative decimals count leaves the text as
    // stored.
    const double amount = text.toDouble(&number);
    // Not while the user types into it: the text stays as typed.
    if (row.spec.decimals >= 0 && number && !edit->hasFocus())
        text = QString::number(amount, 'f', row.spec.decimals);
    // Setting only changed text keeps the cursor in place for a value that did not change.
    if (edit->text() != text) {
        edit->setText(text);
        if (!edit->hasFocus())
            edit->home(false); // a long value shows its start
    }
}

void TPropertyGrid::Refresh()
{
    // Skipped while Write is changing the table, so the table's own signals do not reshow the
    // editor being typed in.
    if (m_loading)
        return;
    for (const Row& r : std::as_const(m_rows))
        Show(r);
}

void TPropertyGrid::ClearPlaceholderValues()
{
    // A record must be current; otherwise there is nothing to clear.
    if (!m_table || !m_table->Active() || m_table->RecNo() < 0)
        return;
    // A stored value equal to the row's hint text is written as null, which switches the table to
    // edit state.
    for (const Row& r : std::as_const(m_rows))
        if (!r.spec.placeholder.isEmpty() && m_table->FieldIndex(r.spec.field) >= 0 &&
            m_table->FieldByName(r.spec.field).AsString() == r.spec.placeholder)
            Write(r.spec.field, QVariant());
}

void TPropertyGrid::Write(const QString& field, const QVariant& value)
{
    // m_loading also blocks re-entry from handlers that the table's signals fire during the write.
    if (m_loading || !m_table || !m_table->Active())
        return;
    m_loading = true;
    try {
        // Edit is started only from browse; a record already being inserted or edited stays in
        // that state.
        if (m_table->GetState() == TMemTable::State::Browse)
            m_table->Edit();
        m_table->SetFieldValue(field, value);
    } catch (const EDatabaseError& e) {
        // Cleared before Refresh, which would otherwise skip, so the editors show the stored
        // values again.
        m_loading = false;
        ShowApplicationError(e.Message());
        Refresh();
        return;
    }
    m_loading = false;
    // Calculated rows follow; the row being typed in keeps its text as typed.
    for (const Row& r : std::as_const(m_rows))
        if (r.spec.field.compare(field, Qt::CaseInsensitive) != 0)
            Show(r);
}

void TPropertyGrid::SetRowText(const QString& field, const QString& text)
{
    const Row* r = Find(field);
    if (!r)
        return;
    if (auto* box = qobject_cast<QComboBox*>(r->editor)) {
        // Combo rows match the shown name, not the code; text not in the list changes nothing.
        const int i = box->findText(text);
        if (i >= 0) {
            box->setCurrentIndex(i);
            emit box->activated(i);
        }
        return;
    }
    auto* edit = qobject_cast<QLineEdit*>(r->editor);
    // Read-only and picker rows ignore set text.
    if (!edit || edit->isReadOnly())
        return;
    edit->setText(text);
    if (r->spec.kind == TPropKind::Date)
        emit edit->editingFinished();
    else
        emit edit->textEdited(edit->text()); // the editor's limits (max length) apply
}

QString TPropertyGrid::RowText(const QString& field) const
{
    const Row* r = Find(field);
    if (!r)
        return {};
    if (auto* box = qobject_cast<QComboBox*>(r->editor))
        return box->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(r->editor))
        return edit->text();
    return {};
}

void TPropertyGrid::SetRowChoices(const QString& field, const QList<QPair<QString, QString>>& codeNames)
{
    // Only the first matching row is changed; a matching row that is not a combo returns
    // unchanged.
    for (Row& r : m_rows) {
        if (r.spec.field.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        auto* box = qobject_cast<QComboBox*>(r.editor);
        if (!box)
            return;
        r.spec.lookup.clear();
        r.spec.lookupCodes.clear();
        for (const auto& [code, name] : codeNames) {
            r.spec.lookup.insert(code, name);
            r.spec.lookupCodes << code;
        }
        // Rebuilt with signals blocked, then Show selects the stored code again; a code no longer
        // offered shows blank.
        const QSignalBlocker block(box);
        box->clear();
        if (r.spec.emptyChoice)
            box->addItem(QString::fromUtf8(kEmptyChoice), QString());
        for (const auto& [code, name] : codeNames)
            box->addItem(name, code);
        Show(r);
        return;
    }
}

void TPropertyGrid::OpenDropDown(const QString& field)
{
    const Row* r = Find(field);
    // Needs a named drop-down form and an active table; otherwise the button does nothing.
    if (!r || r->spec.dropDownForm.isEmpty() || !m_table || !m_table->Active())
        return;
    TDropDownForm* form = TDropDownForm::GetGlobalRef(r->spec.dropDownForm);
    if (!form)
        return;
    QWidget* editor = r->editor;
    // The form opens under the editor at its width, given the current record's values.
    form->Popup(editor->mapToGlobal(QPoint(0, editor->height())), editor->width(), RecordValues(*m_table),
                [this, field](bool ok, const QVariantMap& values) {
                    // m_table is checked again because it may have been replaced or cleared while
                    // the form was open.
                    if (ok && m_table) {
                        try {
                            // All values the form returns are written into the record, not only
                            // this row's field.
                            WriteValuesToRecord(*m_table, values, false);
                        } catch (const EDatabaseError& e) {
                            ShowApplicationError(e.Message());
                        }
                        Refresh();
                    }
                    // Emitted on cancel too, with ok false.
                    emit dropDownClosed(field, ok);
                });
}

void TPropertyGrid::EditMemo(const QString& field)
{
    const Row* r = Find(field);
    if (!r)
        return;
    // A drop-down text box under the row for long texts.
    auto* popup = new QFrame(this, Qt::Popup);
    // The popup is deleted once it closes, on OK, Cancel or a click outside.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* layout = new QVBoxLayout(popup);
    auto* text = new QPlainTextEdit(popup);
    text->setObjectName(QStringLiteral("memoText"));
    // Starts from the editor's text, not the stored value.
    text->setPlainText(RowText(field));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, popup);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // The whole text goes into the row; an over-long one is marked and refused on save.
    connect(buttons, &QDialogButtonBox::accepted, popup, [this, popup, text, field] {
        // Goes through SetRowText, so the row's textEdited handler writes the text to the table.
        SetRowText(field, text->toPlainText());
        popup->close();
    });
    connect(buttons, &QDialogButtonBox::rejected, popup, &QWidget::close);
    // At least 300 pixels wide, even under a narrow editor.
    popup->resize(std::max(r->editor->width(), 300), 180);
    popup->move(r->editor->mapToGlobal(QPoint(0, r->editor->height())));
    popup->show();
    text->setFocus();
}

// The grid sits in a scroll area inside a new group box returned through group; the caller places
// the group.
TPropertyGrid* TPropertyGrid::InGroup(QWidget* owner, const QString& title, const QString& objectName, int labelWidth, QGroupBox*& group)
{
    group = new QGroupBox(title, owner);
    auto* grid = new TPropertyGrid(group);
    grid->setObjectName(objectName);
    grid->SetLabelWidth(labelWidth);
    auto* scroll = new QScrollArea(group);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(grid);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 4, 4, 4); // every row on a laptop screen
    layout->addWidget(scroll);
    return grid;
}

void TPropertyGrid::SetLabelWidth(int px)
{
    // Applies to rows added later as well as to the existing ones.
    m_labelWidth = px;
    for (const Row& r : std::as_const(m_rows))
        r.label->setFixedWidth(px);
}

void TPropertyGrid::SetRowVisible(const QString& field, bool visible)
{
    // Unlike Find, this changes every row whose field matches.
    for (Row& r : m_rows)
        if (r.spec.field.compare(field, Qt::CaseInsensitive) == 0) {
            r.visible = visible;
            r.label->setVisible(visible);
            r.editor->setVisible(visible);
        }
}

bool TPropertyGrid::RowVisible(const QString& field) const
{
    // An unknown field counts as not visible.
    const Row* r = Find(field);
    return r && r->visible;
}

void TPropertyGrid::SetLabel(const QString& field, const QString& text)
{
    for (Row& r : m_rows)
        if (r.spec.field.compare(field, Qt::CaseInsensitive) == 0)
            r.label->setText(text);
}

QString TPropertyGrid::Label(const QString& field) const
{
    const Row* r = Find(field);
    return r ? r->label->text() : QString();
}

QWidget* TPropertyGrid::Editor(const QString& field) const
{
    const Row* r = Find(field);
    return r ? r->editor : nullptr;
}

QStringList TPropertyGrid::Fields() const
{
    QStringList out;
    for (const Row& r : m_rows)
        out << r.spec.field;
    return out;
}

bool TPropertyGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Reports the row whose editor took focus; the event still goes on to normal handling.
    if (event->type() == QEvent::FocusIn)
        for (const Row& r : std::as_const(m_rows))
            if (r.editor == watched)
                emit rowEntered(r.spec.field);
    return QWidget::eventFilter(watched, event);
}
