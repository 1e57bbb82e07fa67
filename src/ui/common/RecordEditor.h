#pragma once
// Base of the modal record editors. An editor works on the current row of a shared
// table (Tag 1: a row just appended, Tag 2: an existing row), hides the workspace's
// left pane while it is open, and on every way of closing with unsaved changes asks
// whether to save them. OK saves and closes; "关闭" reverts and closes.

#include <QDialog>
#include <functional>

class QPushButton;
class QHBoxLayout;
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
    // Whether closing must ask about saving.
    virtual bool HasChanges() const = 0;
    virtual void FormShow() {}
    virtual void FormClose() {}

    // Opens the record and its documents: a new record (Tag 1) keeps them under the
    // panel's placeholder (sNewId); an existing one is put into edit mode (oldId).
    void OpenRecord(TDocumentPanel& docs, const QString& keyField, QString& sNewId, QString& oldId);
    // Reverts the record and drops what a new record attached.
    void RevertRecord(TDocumentPanel& docs, const QString& sNewId);
    QHBoxLayout* ButtonBar() const { return m_buttons; }
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

public:
    void done(int result) override;

private:
    TMemTable* m_record;
    QHBoxLayout* m_buttons;
    bool m_shown = false;
    bool m_closing = false;
};
