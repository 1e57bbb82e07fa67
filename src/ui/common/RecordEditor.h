#pragma once
// Base of the modal record editors. An editor works on the current row of a shared
// table (Tag 1: a row just appended, Tag 2: an existing row), hides the workspace's
// left pane while it is open, and on every way of closing (Esc, "关闭", the close
// box) with a field changed since it opened asks "是否保存修改？": Yes saves (a
// refused save keeps it open), No reverts, Cancel goes back to the editor. OK saves
// and closes.

#include <QDialog>
#include <QVariantMap>
#include <functional>

class QPushButton;
class QHBoxLayout;
class QLayout;
class TDocumentPanel;
class TMemTable;

class TRecordEditor : public QDialog {
    Q_OBJECT
public:
    TRecordEditor(TMemTable* record, QWidget* parent = nullptr);

    // The workspace's hook that hides (false) and shows (true) its left pane.
    static void SetWorkspacePaneHook(std::function<void(bool shown)> hook);

    int Tag = 2;
    TMemTable* Record() const { return m_record; }

    void OKBtnClick();
    void CancelBtnClick();

    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    // Checks and posts; false keeps the editor open.
    virtual bool Save() = 0;
    // Reverts the row (an appended row disappears) and drops a new record's documents.
    virtual void CancelRecord() = 0;
    // Whether closing must ask about saving: a field differs from what it was when
    // the editor opened.
    virtual bool HasChanges() const;
    // The table whose current row the editor edits (the catalog editor has its own).
    virtual const TMemTable* EditedTable() const { return m_record; }
    virtual void FormShow() {}
    virtual void FormClose() {}

    // Opens the record and its documents: a new record (Tag 1) keeps them under the
    // panel's placeholder (sNewId); an existing one is put into edit mode (oldId).
    void OpenRecord(TDocumentPanel& docs, const QString& keyField, QString& sNewId, QString& oldId);
    // Reverts the record and drops what a new record attached.
    void RevertRecord(TDocumentPanel& docs, const QString& sNewId);
    QHBoxLayout* ButtonBar() const { return m_buttons; }
    // Lays the editor out: its fields and documents over the button bar. They
    // scroll inside the editor when the screen is too small for them; the buttons
    // stay in view. A body whose panes scroll themselves (fields in a scrolling
    // group) is not put into a scroll area of its own: one place scrolls.
    enum class BodyScrolling { InEditor, InPanes };
    void SetBody(QLayout* body, BodyScrolling scrolling = BodyScrolling::InEditor);
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

public:
    void done(int result) override;

private:
    QVariantMap FieldValues() const;
    // Asks about unsaved changes: -1 stays open, else the dialog's result.
    int ConfirmClose();
    // No field longer than its limit, then Save.
    bool SaveChecked();

    TMemTable* m_record;
    QVariantMap m_opened; // the fields as the editor opened
    QHBoxLayout* m_buttons;
    bool m_shown = false;
    bool m_closing = false;
};
