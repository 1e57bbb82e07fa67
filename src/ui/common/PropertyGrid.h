#pragma once
// The vertical property grid of the editors: one row per field of a dataset's
// current row, label on the left, an editor always open on the right. Changes go
// into the record at once (putting it into edit state); the editor posts.

#include "db/MemTableModel.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QGroupBox;
class QLabel;
class TMemTable;

enum class TPropKind { Text, Dict, Date, Number, Memo, ReadOnly, Picker };

struct TPropRow {
    QString field;
    QString label;
    TPropKind kind = TPropKind::Text;
    int maxLength = 0;       // 0: no limit
    TLookupMap lookup;       // Dict rows, and Picker/ReadOnly rows that show a name for the code
    QStringList lookupCodes; // Dict rows: codes in the list's order
    int dropDownRows = 14;
    QString dropDownForm;     // Picker rows: class name of the drop-down form
    bool emptyChoice = false; // Dict rows: the list offers "<空>", which clears the field
    int decimals = -1;        // Number and read-only rows: shown with this many decimals (money: 2)
    // Text and memo rows: a grey hint in the empty editor ("必填项"). It is never a
    // value: a stored value equal to it shows as empty and counts as empty.
    QString placeholder = {};

    static TPropRow Text(const QString& field, const QString& label, int maxLength = 0)
    {
        return {field, label, TPropKind::Text, maxLength, {}, {}, 14, {}};
    }
    static TPropRow Dict(const QString& field, const QString& label, const QList<QPair<QString, QString>>& codeNames);
    TPropRow WithEmptyChoice() const
    {
        TPropRow r = *this;
        r.emptyChoice = true;
        return r;
    }
    static TPropRow Make(const QString& field, const QString& label, TPropKind kind) { return {field, label, kind, 0, {}, {}, 14, {}}; }
    TPropRow WithPlaceholder(const QString& hint) const
    {
        TPropRow r = *this;
        r.placeholder = hint;
        return r;
    }
    // An amount of money: two decimals, like the totals.
    TPropRow AsMoney() const
    {
        TPropRow r = *this;
        r.decimals = 2;
        return r;
    }
    static TPropRow Picker(const QString& field, const QString& label, const QString& form, const TLookupMap& names = {})
    {
        return {field, label, TPropKind::Picker, 0, names, {}, 14, form};
    }
};

// The text an empty choice of a dictionary row shows.
inline const char* const kEmptyChoice = "<空>";

class TPropertyGrid : public QWidget {
    Q_OBJECT
public:
    explicit TPropertyGrid(QWidget* parent = nullptr);
    // An editor's property grid: in a titled group, scrolling when it is taller.
    static TPropertyGrid* InGroup(QWidget* owner, const QString& title, const QString& objectName, int labelWidth, QGroupBox*& group);

    void SetDataSet(TMemTable* table);
    TMemTable* DataSet() const { return m_table; }
    void AddRow(const TPropRow& row);
    void SetLabelWidth(int px);
    void SetRowVisible(const QString& field, bool visible);
    bool RowVisible(const QString& field) const;
    void SetLabel(const QString& field, const QString& text);
    // New choices of a Dict row (the record's value stays as it is).
    void SetRowChoices(const QString& field, const QList<QPair<QString, QString>>& codeNames);
    QString Label(const QString& field) const;
    QWidget* Editor(const QString& field) const;
    QStringList Fields() const;

    // Reads every editor's value from the current row again.
    void Refresh();
    // Empties the fields that hold nothing but their row's placeholder text, so that
    // the checks see them empty and the hint is never stored.
    void ClearPlaceholderValues();
    // What the user would type or choose: sets the row's editor and writes the record.
    void SetRowText(const QString& field, const QString& text);
    QString RowText(const QString& field) const;
    // Opens the picker of a Picker row under it; on OK the form's values go into the record.
    void OpenDropDown(const QString& field);

signals:
    // A picker closed, or a choice was made in a Dict row's list.
    void dropDownClosed(const QString& field, bool ok);
    void rowEntered(const QString& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        TPropRow spec;
        QLabel* label;
        QWidget* editor;
        bool visible = true;
    };
    QWidget* MakeEditor(const TPropRow& spec);
    void Write(const QString& field, const QVariant& value);
    void Show(const Row& row);
    void EditMemo(const QString& field);
    const Row* Find(const QString& field) const;

    TMemTable* m_table = nullptr;
    QGridLayout* m_layout;
    QVector<Row> m_rows;
    int m_labelWidth = 240;
    bool m_loading = false;
};
