/*
 * The shared behaviour of the modal record editors: the button bar, the layout of the body, a
 * snapshot of the field values taken on first show, and a question about unsaved changes on every
 * close. Every close ends in done. OK and Cancel set m_closing after their own checks; the close
 * box, or a call from elsewhere, reaches done without it and is asked there. Subclasses supply
 * Save, CancelRecord and the FormShow and FormClose steps.
 */
#include "RecordEditor.h"

#include "DocumentPanel.h"
#include "DropDownForm.h"
#include "LengthLimit.h"
#include "MessageBox.h"
#include "WindowFit.h"
#include "db/MemTable.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// One hook serves the whole program, kept in a function-local static. Every editor calls it, and a
// later SetWorkspacePaneHook replaces it.
std::function<void(bool)>& PaneHook()
{
    static std::function<void(bool)> hook;
    return hook;
}
} // namespace

void TRecordEditor::SetWorkspacePaneHook(std::function<void(bool)> hook) { PaneHook() = std::move(hook); }

TRecordEditor::TRecordEditor(TMemTable* record, QWidget* parent) : QDialog(parent), m_record(record)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("确定"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("关闭"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    m_buttons->addWidget(OKBtn);
    m_buttons->addWidget(CancelBtn);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TRecordEditor::SetBody(QLayout* body, BodyScrolling scrolling)
{
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("EditorBody"));
    body->setContentsMargins(0, 0, 0, 0);
    contents->setLayout(body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    if (scrolling == BodyScrolling::InPanes) {
        layout->addWidget(contents, 1);
    } else {
        QScrollArea* area = WindowFit::Scrolling(contents);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        layout->addWidget(area, 1);
    }
    layout->addLayout(m_buttons);
}

void TRecordEditor::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    // This runs only on the first show after opening. The snapshot is taken after FormShow, so
    // values that FormShow itself puts into the record do not count as changes.
    if (PaneHook())
        PaneHook()(false);
    FormShow();
    m_opened = FieldValues();
}

QVariantMap TRecordEditor::FieldValues() const
{
    QVariantMap values;
    const TMemTable* t = EditedTable();
    // A missing or inactive table, or no current row (unless a row is being inserted), gives an
    // empty map; that map then equals an empty snapshot.
    if (!t || !t->Active() || (t->RecNo() < 0 && t->GetState() != TMemTable::State::Insert))
        return values;
    // As text: an emptied field equals one never filled.
    const QVariantMap raw = RecordValues(*t);
    for (auto it = raw.begin(); it != raw.end(); ++it)
        values.insert(it.key(), it.value().toString());
    return values;
}

bool TRecordEditor::HasChanges() const { return m_shown && FieldValues() != m_opened; }

int TRecordEditor::ConfirmClose()
{
    if (HasChanges()) {
        const auto answer = TMessageBox::AskToSaveChanges(this);
        if (answer == QMessageBox::Cancel)
            return -1; // back to the editor with the edits as they are
        if (answer == QMessageBox::Yes)
            return SaveChecked() ? Accepted : -1; // refused by a check: the editor stays open
    }
    // Both No and an unchanged record end here: the row is reverted and the result is Rejected.
    CancelRecord();
    return Rejected;
}

void TRecordEditor::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        CancelBtnClick(); // Esc is the close button
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TRecordEditor::SaveChecked() { return LengthLimit::CheckAll(this) && Save(); }

void TRecordEditor::OKBtnClick()
{
    if (!SaveChecked())
        return;
    m_closing = true;
    done(Accepted);
}

void TRecordEditor::CancelBtnClick()
{
    const int result = ConfirmClose();
    if (result < 0)
        return;
    m_closing = true;
    done(result);
}

void TRecordEditor::done(int result)
{
    if (!m_closing) { // the close box, or a close from the program
        result = ConfirmClose();
        if (result < 0)
            return;
    }
    // This is cleared first, so the next close that does not come through OK or Cancel asks again.
    m_closing = false;
    // The pane comes back only if this editor's show hid it. Resetting m_shown makes a later show
    // of the same dialog take a new snapshot and hide the pane again.
    if (m_shown && PaneHook())
        PaneHook()(true);
    m_shown = false;
    FormClose();
    QDialog::done(result);
}

void TRecordEditor::OpenRecord(TDocumentPanel& docs, const QString& keyField, QString& sNewId, QString& oldId)
{
    // Tag 1 is a row just appended: it is not put into edit state here, and its documents are kept
    // under the panel's new id. An existing row goes into edit state, and its key is kept in
    // oldId.
    if (Tag == 1) {
        docs.SetRecord(m_record->FieldByName(keyField).AsString(), true);
        sNewId = docs.sNewId;
    } else {
        sNewId.clear();
        m_record->Edit();
        oldId = m_record->FieldByName(keyField).AsString();
        docs.SetRecord(oldId, false);
    }
}

void TRecordEditor::RevertRecord(TDocumentPanel& docs, const QString& sNewId)
{
    // Documents are dropped only when a new id was handed out, that is, for a new record.
    if (!sNewId.isEmpty())
        docs.DiscardNewDocuments();
    if (m_record && m_record->Active())
        m_record->Cancel();
}
