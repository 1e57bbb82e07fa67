/*
 * Implements the in-memory table. Open and Refresh read every row of the provider statement into
 * packed rows that have room for the calculated fields, sort them here by the order fields, and
 * Load swaps them in with reset signals. Edits go through m_buffer: Append or Edit fill it,
 * SetFieldValue coerces each value to its field class and reruns the calculate event, and Post
 * checks required fields and writes to the update table before changing m_rows. Scroll notices are
 * held while controls are disabled and sent once when they are enabled again. The tree indexes are
 * rebuilt lazily after any change to the rows.
 */
#include "MemTable.h"

#include "DatabaseErrorText.h"
#include "Query.h"

#include <algorithm>

#include <QDate>
#include <QDateTime>

namespace {
// One statement, its failure said for the clerk.
int Run(SqliteDb& db, const QString& sql, const QVariantList& values)
{
    // Returns what Exec returns, which WriteUpdate reads as the number of rows changed; on failure
    // the statement's text is added to the message.
    try {
        return db.Exec(sql, values);
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(StatementFailureText(sql, e.Message()));
    }
}
} // namespace

TMemTable::TMemTable(SqliteDb* db, QObject* parent) : QObject(parent), m_db(db) {}

void TMemTable::SetSQL(const QString& sql, const QVariantList& params)
{
    m_sql = sql;
    m_params = params;
}

void TMemTable::SetUpdateTable(const QString& table, const QString& keyField)
{
    m_updateTable = table;
    m_keyField = keyField;
}

void TMemTable::AddCalcField(const QString& name, TFieldClass cls)
{
    TFieldDef def;
    def.name = name;
    def.cls = cls;
    def.calculated = true;
    m_calcDefs.append(def);
}

void TMemTable::SetRequired(const QString& name, bool required)
{
    m_required.removeAll(name);
    if (required)
        m_required.append(name);
}

void TMemTable::SetTree(const QString& keyField, const QString& parentField)
{
    m_treeKey = keyField;
    m_treeParent = parentField;
    InvalidateTree();
}

void TMemTable::Open()
{
    // Open on an open table does nothing; Refresh is what reads the rows again.
    if (Active())
        return;
    TRead read;
    try {
        // Load runs only after a successful read, so an Open that fails leaves the table inactive.
        read = Read();
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(StatementFailureText(m_sql, e.Message()));
    }
    Load(std::move(read));
}

TMemTable::TRead TMemTable::Read() const
{
    // Tables made by CreateDataSet have no statement and never get here.
    if (!m_db)
        throw EDatabaseError(QStringLiteral("数据集没有连接"));
    Statement st(*m_db, m_sql);
    st.Bind(m_params);
    // Each row is packed straight from SQLite's values, with room for the
    // calculated fields after the statement's columns.
    TRead read;
    const int n = st.ColumnCount();
    // For example, 3 statement columns and 2 calculated fields give rows of 5 values; positions 3
    // and 4 are filled later by CalculateBuffer during Load.
    const int width = n + int(m_calcDefs.size());
    TPackedRowBuilder builder;
    while (st.Step()) {
        builder.Start(width);
        for (int i = 0; i < n; ++i)
            builder.SetColumn(i, st, i);
        read.rows.push_back(builder.Take());
    }
    // Order names are matched to columns without regard to case, and names with no such column are
    // skipped: ["b","x"] over columns (a,b) sorts on column 1 alone.
    QVector<int> order;
    for (const QString& name : m_order) {
        for (int i = 0; i < n; ++i) {
            if (st.ColumnName(i).compare(name, Qt::CaseInsensitive) == 0) {
                order << i;
                break;
            }
        }
    }
    TPackedRow::Sort(read.rows, order);
    // For each column, the sample handed to StatementFieldDefs is its first non-null value in
    // sorted row order; a column with only nulls gives an invalid QVariant.
    read.defs = StatementFieldDefs(st, [&read](int column) {
        for (const TPackedRow& r : read.rows) {
            QVariant v = r.Value(column);
            if (!v.isNull())
                return v;
        }
        return QVariant();
    });
    return read;
}

void TMemTable::Load(TRead read)
{
    // Sent before any member changes, so views let go of the old rows first.
    emit aboutToReset();
    m_defs = std::move(read.defs);
    // Required flags from SetRequired are matched by name without regard to case. The calculated
    // defs come after, matching the row layout of statement columns first.
    for (auto& d : m_defs)
        d.required = m_required.contains(d.name, Qt::CaseInsensitive);
    m_defs += m_calcDefs;
    m_rows = std::move(read.rows);
    // Fills each stored row's calculated values; nothing happens without calculated fields or an
    // OnCalcFields handler.
    for (int r = 0; r < int(m_rows.size()); ++r)
        CalculateBuffer(r);
    m_state = State::Browse;
    // The first row becomes current; with no rows, RecNo is -1 and Eof is true.
    m_recNo = m_rows.empty() ? -1 : 0;
    m_eof = m_rows.empty();
    m_modified = false;
    InvalidateTree();
    emit wasReset();
    emit stateChanged();
    NotifyScroll();
}

void TMemTable::CreateDataSet(const QVector<TFieldDef>& defs)
{
    // Any previous rows and fields are dropped first, and ResetRows then leaves an open table in
    // Browse with no rows.
    Close();
    m_defs = defs;
    ResetRows();
}

void TMemTable::EmptyDataSet()
{
    // On an inactive table this does nothing; rows are never deleted from the database here.
    if (Active())
        ResetRows();
}

void TMemTable::ResetRows()
{
    emit aboutToReset();
    // An unposted edit buffer is dropped without Post.
    m_buffer.clear();
    m_rows.clear();
    m_state = State::Browse;
    m_recNo = -1;
    m_eof = true;
    m_modified = false;
    InvalidateTree();
    emit wasReset();
    emit stateChanged();
    NotifyScroll();
}

void TMemTable::Close()
{
    // Close also drops an unposted edit. Unlike ResetRows, it sends no currentRowChanged.
    if (!Active())
        return;
    emit aboutToReset();
    m_state = State::Inactive;
    m_rows.clear();
    m_defs.clear();
    m_buffer.clear();
    m_recNo = -1;
    m_eof = true;
    m_modified = false;
    InvalidateTree();
    emit wasReset();
    emit stateChanged();
}

void TMemTable::Refresh()
{
    // The bookmark is empty when there is no key field or no current row; GotoBookmark is then
    // skipped, and Load leaves the first row current.
    const QString bookmark = Active() ? Bookmark() : QString();
    // The rows are read before anything is dropped: a failed read (a locked
    // database) leaves the table as it was, and the error goes to the caller.
    TRead read = Read();
    // Holds scroll notices, so those from Load and GotoBookmark become a single notice when the
    // scope ends.
    const TControlsDisabled still(*this);
    Close();
    Load(std::move(read));
    if (!bookmark.isEmpty())
        GotoBookmark(bookmark);
}

void TMemTable::RequireBrowse(const char* what) const
{
    // Only an inactive table is refused; the callers deal with the edit and insert states
    // themselves.
    if (m_state == State::Inactive)
        throw EDatabaseError(QStringLiteral("数据集未打开，不能%1").arg(QString::fromUtf8(what)));
}

void TMemTable::SetRecNo(int row)
{
    // Moving first posts a pending edit; if Post throws, the row does not move.
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
    if (m_rows.empty()) {
        m_recNo = -1;
        m_eof = true;
        return;
    }
    m_eof = false;
    // For example, with 5 rows SetRecNo(9) goes to 4 and SetRecNo(-3) goes to 0.
    const int target = std::clamp(row, 0, int(m_rows.size()) - 1);
    // Eof has already been cleared, so going back to the same row after Next ran past the end
    // resets Eof without a notice.
    if (target == m_recNo)
        return;
    m_recNo = target;
    NotifyScroll();
}

void TMemTable::Next()
{
    // On the last row, Next only sets Eof. On an empty table -1 + 1 >= 0, so it sets Eof as well.
    if (m_recNo + 1 >= RecordCount()) {
        m_eof = true;
        return;
    }
    SetRecNo(m_recNo + 1);
}

void TMemTable::Prior()
{
    // On the first row or an empty table, Prior does nothing.
    if (m_recNo > 0)
        SetRecNo(m_recNo - 1);
}

bool TMemTable::Locate(const QString& field, const QVariant& value)
{
    const int f = FieldIndex(field);
    if (f < 0)
        return false;
    // The value is compared as text and the first matching row wins; an unknown field returns
    // false and the row stays where it is.
    const QString wanted = value.toString();
    for (int i = 0; i < RecordCount(); ++i) {
        if (m_rows.at(size_t(i)).TextEquals(f, wanted)) {
            SetRecNo(i);
            return true;
        }
    }
    return false;
}

QString TMemTable::Bookmark() const
{
    // The update key is used, or the tree key when no update key is set.
    const QString key = m_keyField.isEmpty() ? m_treeKey : m_keyField;
    if (m_recNo < 0 || key.isEmpty())
        return {};
    return Value(m_recNo, key).toString();
}

int TMemTable::RowOfKey(const QString& key) const
{
    const int f = FieldIndex(m_keyField.isEmpty() ? m_treeKey : m_keyField);
    if (f < 0)
        return -1;
    // A linear scan; with duplicate keys, the first row is found.
    for (int i = 0; i < RecordCount(); ++i)
        if (m_rows.at(size_t(i)).TextEquals(f, key))
            return i;
    return -1;
}

bool TMemTable::GotoBookmark(const QString& bookmark)
{
    const int row = RowOfKey(bookmark);
    if (row < 0)
        return false;
    SetRecNo(row);
    return true;
}

int TMemTable::FieldIndex(const QString& name) const
{
    // Names are mostly given as declared: those are found without folding case.
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs.at(i).name == name)
            return i;
    // Falls back to a match without regard to case only when no name matches exactly.
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TField TMemTable::FieldByName(const QString& name) const
{
    const int f = FieldIndex(name);
    if (f < 0)
        throw EDatabaseError(QStringLiteral("字段 '%1' 不存在").arg(name));
    // Reads come from the stored row while the calculate event works on it, else from the edit
    // buffer while editing, else from the current row; an empty table reads null.
    if (m_calcRow >= 0)
        return TField(m_defs.at(f).name, Value(m_calcRow, f));
    if (m_state == State::Edit || m_state == State::Insert)
        return TField(m_defs.at(f).name, m_buffer.at(f));
    if (m_recNo < 0)
        return TField(m_defs.at(f).name, QVariant());
    return TField(m_defs.at(f).name, Value(m_recNo, f));
}

QVariant TMemTable::Value(int row, const QString& field) const
{
    const int f = FieldIndex(field);
    return f < 0 ? QVariant() : Value(row, f);
}

QVariant TMemTable::Coerce(int field, const QVariant& value) const
{
    // Null or invalid values stay null for every field class.
    if (value.isNull() || !value.isValid())
        return QVariant();
    const TFieldDef& def = m_defs.at(field);
    switch (def.cls) {
    case TFieldClass::Integer: {
        // A blank string becomes null. "12.7" fails toLongLong, and its double is cut to 12;
        // "-3.9" gives -3.
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        if (ok)
            return v;
        const double d = value.toDouble(&ok);
        if (ok)
            return qlonglong(d);
        throw EDatabaseError(QStringLiteral("“%1”不是有效的整数（字段 %2）").arg(value.toString(), def.name));
    }
    case TFieldClass::Decimal: {
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("“%1”不是有效的数值（字段 %2）").arg(value.toString(), def.name));
        return d;
    }
    // Dates are kept as "yyyy-MM-dd" text; any other value is kept as its string, unchecked.
    case TFieldClass::Date:
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        return value.toString();
    case TFieldClass::Text:
        return value.toString();
    case TFieldClass::Other:
        return value;
    }
    return value;
}

void TMemTable::SetFieldValue(const QString& name, const QVariant& value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw EDatabaseError(QStringLiteral("数据集不在编辑或插入状态，不能修改字段 %1").arg(name));
    const int f = FieldIndex(name);
    if (f < 0)
        throw EDatabaseError(QStringLiteral("字段 '%1' 不存在").arg(name));
    // m_calcRow is set only inside CalculateBuffer, which also forces the Insert state so the
    // check above passes. The write goes straight into the stored row, without touching the buffer
    // or the modified flag.
    if (m_calcRow >= 0) {
        m_rows[size_t(m_calcRow)].SetValue(f, Coerce(f, value));
        return;
    }
    m_buffer[f] = Coerce(f, value);
    // Writes made by the calculate event neither mark the record modified nor start the
    // calculation again.
    if (!m_calculating) {
        m_modified = true;
        CalculateBuffer();
    }
}

void TMemTable::CalculateBuffer(int storedRow)
{
    // m_calculating stops the event from being entered again while it runs.
    if (m_calcDefs.isEmpty() || !OnCalcFields || m_calculating)
        return;
    // The event reads and writes the edit buffer (or the stored row), as in the
    // insert state.
    const State saved = m_state;
    // The Insert state lets SetFieldValue accept the event's writes even when the table is
    // browsing; the old state comes back on both the normal path and the throwing path.
    m_state = State::Insert;
    m_calculating = true;
    m_calcRow = storedRow;
    try {
        OnCalcFields(*this);
    } catch (...) {
        m_calcRow = -1;
        m_calculating = false;
        m_state = saved;
        throw;
    }
    m_calcRow = -1;
    m_calculating = false;
    m_state = saved;
}

void TMemTable::Append()
{
    RequireBrowse("追加");
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
    // One null per field. The current row stays until Post adds the new row at the end.
    m_buffer = QVariantList(m_defs.size());
    m_state = State::Insert;
    m_modified = false;
    // Values set by OnNewRecord through SetFieldValue mark the record modified.
    if (OnNewRecord)
        OnNewRecord(*this);
    CalculateBuffer();
    emit stateChanged();
}

void TMemTable::Edit()
{
    RequireBrowse("编辑");
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    // Edit on an empty table becomes Append.
    if (m_recNo < 0) {
        Append();
        return;
    }
    m_buffer = m_rows.at(size_t(m_recNo)).Values();
    m_state = State::Edit;
    m_modified = false;
    emit stateChanged();
}

void TMemTable::Post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // BeforePost may throw to stop the post, which leaves the state in Edit or Insert.
    if (BeforePost)
        BeforePost(*this);
    CalculateBuffer();
    // The check uses the string form, so null and "" fail while 0 ("0") passes.
    for (int f = 0; f < m_defs.size(); ++f)
        if (m_defs.at(f).required && m_buffer.at(f).toString().isEmpty())
            throw EDatabaseError(QStringLiteral("字段 '%1' 必须有值").arg(m_defs.at(f).name));
    if (m_state == State::Insert) {
        // The database is written first; if that throws, m_rows is unchanged and the state stays
        // Insert, so the caller can correct the values or Cancel.
        WriteInsert(m_buffer);
        const int row = int(m_rows.size());
        emit aboutToInsertRow(row);
        // The new row goes at the end whatever the order fields are, and it becomes current.
        m_rows.push_back(TPackedRow(m_buffer));
        InvalidateTree();
        m_state = State::Browse;
        m_modified = false;
        m_recNo = row;
        m_eof = false;
        emit rowInserted(row);
    } else {
        // The key is taken from the old row, so an edited key still finds the stored record.
        WriteUpdate(m_rows.at(size_t(m_recNo)), m_buffer);
        m_rows[size_t(m_recNo)] = TPackedRow(m_buffer);
        InvalidateTree();
        m_state = State::Browse;
        m_modified = false;
        emit rowChanged(m_recNo);
    }
    m_buffer.clear();
    emit stateChanged();
    NotifyScroll();
}

void TMemTable::Cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // Nothing was stored for an insert, and RecNo is unchanged.
    m_buffer.clear();
    m_state = State::Browse;
    m_modified = false;
    emit stateChanged();
}

void TMemTable::Delete()
{
    RequireBrowse("删除");
    // In Insert, Delete only drops the unposted row; in Edit it drops the changes and then deletes
    // the stored row.
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    if (m_state == State::Edit)
        Cancel();
    if (m_recNo < 0)
        throw EDatabaseError(QStringLiteral("数据集为空，没有可删除的记录"));
    // The database row is deleted before the row in memory; a failure leaves the row in place.
    if (!m_updateTable.isEmpty()) {
        const int k = FieldIndex(m_keyField);
        Run(*m_db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_updateTable, m_keyField), {Value(m_recNo, k)});
    }
    const int row = m_recNo;
    emit aboutToRemoveRow(row);
    m_rows.erase(m_rows.begin() + row);
    InvalidateTree();
    // The same index stays current, which is now the next row, or the new last row: deleting row 2
    // of 3 leaves RecNo 1.
    m_recNo = m_rows.empty() ? -1 : std::min(row, int(m_rows.size()) - 1);
    m_eof = m_rows.empty();
    emit rowRemoved(row);
    NotifyScroll();
}

void TMemTable::WriteInsert(const QVariantList& row)
{
    if (m_updateTable.isEmpty())
        return;
    QStringList cols, marks;
    QVariantList values;
    for (int f = 0; f < m_defs.size(); ++f) {
        // Calculated fields are skipped; every other field is written, nulls included.
        if (m_defs.at(f).calculated)
            continue;
        cols << m_defs.at(f).name;
        marks << QStringLiteral("?");
        values << row.at(f);
    }
    Run(*m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_updateTable, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
        values);
}

void TMemTable::WriteUpdate(const TPackedRow& oldRow, const QVariantList& row)
{
    if (m_updateTable.isEmpty())
        return;
    QStringList sets;
    QVariantList values;
    for (int f = 0; f < m_defs.size(); ++f) {
        if (m_defs.at(f).calculated)
            continue;
        sets << m_defs.at(f).name + QStringLiteral(" = ?");
        values << row.at(f);
    }
    // The old row's key is bound last, for the WHERE.
    values << oldRow.Value(FieldIndex(m_keyField));
    const int changed =
        Run(*m_db, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(m_updateTable, sets.join(QLatin1Char(',')), m_keyField), values);
    // No row in the table has the old key any longer; Post throws and stays in Edit.
    if (changed == 0)
        throw EDatabaseError(QStringLiteral("记录已被删除或修改，无法保存"));
}

void TMemTable::NotifyScroll()
{
    // While controls are disabled, only the fact that a notice is due is kept.
    if (m_disableCount > 0) {
        m_pendingChange = true;
        return;
    }
    // The data module's handler first, so views that follow the row see its result.
    if (OnDataChange)
        OnDataChange(*this);
    emit currentRowChanged(m_recNo);
}

void TMemTable::DisableControls()
{
    // The calls nest: only the first sends aboutToReset. After two Disable calls and one Enable,
    // controls are still disabled.
    if (m_disableCount++ == 0) {
        m_pendingChange = false;
        emit aboutToReset();
    }
}

void TMemTable::EnableControls()
{
    // An Enable with no matching Disable is ignored.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        emit wasReset();
        if (m_pendingChange) {
            m_pendingChange = false;
            NotifyScroll();
        }
    }
}

void TMemTable::BuildTree() const
{
    const int n = int(m_rows.size());
    m_parentRow = QVector<int>(n, -1);
    // n + 1 slots: index 0 holds the roots and i + 1 the children of row i.
    m_children = QVector<QVector<int>>(n + 1);
    const int kf = FieldIndex(m_treeKey);
    const int pf = FieldIndex(m_treeParent);
    if (kf >= 0 && pf >= 0) {
        QHash<QString, int> rowOfKey;
        // With duplicate keys, the later row wins.
        for (int i = 0; i < n; ++i)
            rowOfKey.insert(Value(i, kf).toString(), i);
        for (int i = 0; i < n; ++i) {
            const QString p = Value(i, pf).toString();
            // An empty or unknown parent makes a root, and so does a row that names itself.
            const int pr = p.isEmpty() ? -1 : rowOfKey.value(p, -1);
            m_parentRow[i] = (pr == i) ? -1 : pr;
        }
        // A parent chain that loops back never reaches a root; cut it so that
        // every row stays reachable.
        for (int i = 0; i < n; ++i) {
            // A chain longer than n steps must revisit a row. For A→B→A with n = 2, A's walk
            // passes 2 steps and A becomes a root; B's walk then ends at A, so B stays A's child.
            int steps = 0;
            int r = m_parentRow.at(i);
            while (r >= 0 && steps <= n) {
                r = m_parentRow.at(r);
                ++steps;
            }
            if (steps > n)
                m_parentRow[i] = -1;
        }
    }
    // Children are listed in row order.
    for (int i = 0; i < n; ++i)
        m_children[m_parentRow.at(i) + 1].append(i);
    m_treeValid = true;
}

int TMemTable::TreeParentRow(int row) const
{
    if (!m_treeValid)
        BuildTree();
    // An out-of-range row has no parent (-1).
    return (row >= 0 && row < m_parentRow.size()) ? m_parentRow.at(row) : -1;
}

QVector<int> TMemTable::TreeChildRows(int row) const
{
    if (!m_treeValid)
        BuildTree();
    // Row -1 gives the roots; any other out-of-range row gives no children.
    return (row + 1 >= 0 && row + 1 < m_children.size()) ? m_children.at(row + 1) : QVector<int>();
}
