#pragma once
// In-memory table: every row of a provider SELECT, a current row, and the edit cycle
// append/edit → set fields → post or cancel, with posted and deleted rows written back
// to the underlying table by key through bound parameters. Views follow it through
// the signals; walks suspend them with DisableControls/EnableControls.

#include "Field.h"
#include "PackedRow.h"
#include "SqliteDb.h"

#include <QObject>
#include <QVector>
#include <functional>
#include <vector>

class TMemTable : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Event = std::function<void(TMemTable&)>;

    explicit TMemTable(SqliteDb* db = nullptr, QObject* parent = nullptr);

    void SetConnection(SqliteDb* db) { m_db = db; }
    void SetSQL(const QString& sql, const QVariantList& params = {});
    QString SQL() const { return m_sql; }
    // Rows in the order of these fields, as an ORDER BY of them gives it (SQLite's
    // default collation; rows alike keep the order the statement gave them), put
    // in order here rather than by SQLite: a statement without ORDER BY streams
    // its rows where a sort would first copy all of them into a temporary file.
    void SetOrder(const QStringList& fields) { m_order = fields; }
    // Table and key column that posted and deleted rows are written back to.
    // Without it the table is read-only.
    void SetUpdateTable(const QString& table, const QString& keyField);
    QString KeyField() const { return m_keyField; }
    void AddCalcField(const QString& name, TFieldClass cls = TFieldClass::Decimal);
    void SetRequired(const QString& name, bool required = true);
    // Tree mode: a row whose parent key names no row (or itself) is a root.
    void SetTree(const QString& keyField, const QString& parentField);
    bool IsTree() const { return !m_treeKey.isEmpty(); }
    QString TreeKeyField() const { return m_treeKey; }

    void Open(); // fetches all rows; throws EDatabaseError
    // An in-memory list with the given fields and no rows, tied to no statement.
    void CreateDataSet(const QVector<TFieldDef>& defs);
    void EmptyDataSet(); // removes every row (nothing is written back)
    void Close();
    void Refresh(); // reopen, keeping the current row by key where possible
    bool Active() const { return m_state != State::Inactive; }
    State GetState() const { return m_state; }

    int RecordCount() const { return int(m_rows.size()); }
    int RecNo() const { return m_recNo; } // -1 when empty
    void SetRecNo(int row);
    void First() { SetRecNo(0); }
    void Last() { SetRecNo(RecordCount() - 1); }
    void Next();
    void Prior();
    bool Eof() const { return m_eof || m_rows.empty(); }
    bool IsEmpty() const { return m_rows.empty(); }
    bool Locate(const QString& field, const QVariant& value);

    // Bookmarks are key values, so they survive reloading.
    QString Bookmark() const;
    bool BookmarkValid(const QString& bookmark) const { return RowOfKey(bookmark) >= 0; }
    bool GotoBookmark(const QString& bookmark);
    int RowOfKey(const QString& key) const;

    const QVector<TFieldDef>& FieldDefs() const { return m_defs; }
    int FieldIndex(const QString& name) const;
    TField FieldByName(const QString& name) const;
    // A row or field the table does not have reads as empty.
    QVariant Value(int row, int field) const
    {
        return row >= 0 && row < RecordCount() && field >= 0 && field < m_rows[size_t(row)].Size() ? m_rows[size_t(row)].Value(field) : QVariant();
    }
    QVariant Value(int row, const QString& field) const;
    void SetFieldValue(const QString& name, const QVariant& value);

    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return m_modified; }

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    int TreeParentRow(int row) const;
    QVector<int> TreeChildRows(int row) const; // row -1: the roots
    QVector<int> TreeRootRows() const { return TreeChildRows(-1); }

    Event OnNewRecord;
    Event OnCalcFields;
    Event BeforePost;
    Event OnDataChange; // the current row changed or was reloaded

signals:
    void aboutToReset();
    void wasReset();
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentRowChanged(int row);
    void stateChanged();

private:
    // The rows of the provider statement, read before anything of the table changes.
    struct TRead {
        QVector<TFieldDef> defs;
        std::vector<TPackedRow> rows;
    };
    TRead Read() const; // throws EDatabaseError
    void ResetRows();   // an open, empty table
    void Load(TRead read);
    QVariant Coerce(int field, const QVariant& value) const;
    // Runs the calculate event on the edit buffer, or (storedRow >= 0) on a stored
    // row, whose calculated values are written into it.
    void CalculateBuffer(int storedRow = -1);
    void RequireBrowse(const char* what) const;
    void WriteInsert(const QVariantList& row);
    void WriteUpdate(const TPackedRow& oldRow, const QVariantList& row);
    void NotifyScroll();
    void InvalidateTree() const { m_treeValid = false; }
    void BuildTree() const;

    SqliteDb* m_db = nullptr;
    QString m_sql;
    QStringList m_order;
    QVariantList m_params;
    QString m_updateTable;
    QString m_keyField;
    QVector<TFieldDef> m_calcDefs;
    QStringList m_required;
    QString m_treeKey;
    QString m_treeParent;

    State m_state = State::Inactive;
    QVector<TFieldDef> m_defs;
    std::vector<TPackedRow> m_rows;
    QVariantList m_buffer;
    int m_calcRow = -1; // the stored row the calculate event works on, -1: the buffer
    int m_recNo = -1;
    bool m_eof = true;
    bool m_modified = false;
    int m_disableCount = 0;
    bool m_pendingChange = false;
    bool m_calculating = false;

    mutable bool m_treeValid = false;
    mutable QVector<int> m_parentRow;
    mutable QVector<QVector<int>> m_children; // index 0: roots, i + 1: children of row i
};

// Views of a table stay still for the life of the scope (one reset when it ends),
// whether the walk inside finishes or throws.
class TControlsDisabled {
public:
    explicit TControlsDisabled(TMemTable& table) : m_table(table) { m_table.DisableControls(); }
    ~TControlsDisabled() { m_table.EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TMemTable& m_table;
};
