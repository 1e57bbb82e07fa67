#pragma once
// The split between a workspace's record list and the panes that show the current
// record (catalog information, certificates, documents) in a vertical splitter:
// the list gets the rows it has, up to ten, and the panes the rest — never less than
// they need (their minimum height), so a document grid keeps its rows on a small
// screen. Once the user drags the splitter, that split stays and is remembered for
// the next start, per window and splitter.

#include <QObject>
#include <QPointer>

class QSplitter;
class TDataGrid;

class TRecordSplit : public QObject {
    Q_OBJECT
public:
    TRecordSplit(QSplitter* splitter, TDataGrid* grid, int maxRows = 10);
    // Sizes the panes for the rows the list has now (unless the user has sized them).
    void Fit();
    bool UserSized() const { return m_userSized; }
    // Where the split the user chose is kept.
    QString SettingsKey() const;
    // Forgets every remembered split (a new start sizes the panes afresh).
    static void ForgetAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitLater();
    void Restore();
    int GridPane() const;

    QSplitter* m_splitter;
    QPointer<TDataGrid> m_grid;
    int m_maxRows;
    bool m_userSized = false;
    bool m_restored = false;
    bool m_pending = false;
};
