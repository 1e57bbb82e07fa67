/*
 * Exposes an in-memory table to Qt views, as a flat grid model and as a one-column tree model, and
 * builds the code-to-name dictionaries that lookup columns show. Both models follow the table's
 * signals. While the table resets, a flag makes them report no rows and ignore row-level signals,
 * and the reset closes only once the table's controls are enabled again. The grid re-resolves its
 * column-to-field map and its lookups at every reset, because field indexes can change. Edits go
 * back through the table's Edit, SetFieldValue and Post calls.
 */
#include "MemTableModel.h"

#include "Query.h"

// When a code occurs twice, QHash::insert keeps the name from the later row.
TLookupMap LookupFromQuery(const TQuery& query, const QString& codeField, const QString& nameField)
{
    TLookupMap map;
    for (const auto& [code, name] : DictPairs(query, codeField, nameField))
        map.insert(code, name);
    return map;
}

// Returns an empty map when either field is missing from the table; a repeated code keeps its last
// row's name.
TLookupMap LookupFromTable(const TMemTable& table, const QString& codeField, const QString& nameField)
{
    TLookupMap map;
    const int c = table.FieldIndex(codeField);
    const int n = table.FieldIndex(nameField);
    if (c < 0 || n < 0)
        return map;
    for (int r = 0; r < table.RecordCount(); ++r)
        map.insert(table.Value(r, c).toString(), table.Value(r, n).toString());
    return map;
}

// Unlike the lookup map, this keeps every row in query order, repeated codes included, so a
// drop-down shows the dictionary as it is stored.
QList<QPair<QString, QString>> DictPairs(const TQuery& query, const QString& codeField, const QString& nameField)
{
    QList<QPair<QString, QString>> pairs;
    const int c = query.FieldIndex(codeField);
    const int n = query.FieldIndex(nameField);
    if (c < 0 || n < 0)
        return pairs;
    for (const auto& row : query.Rows())
        pairs.append({row.at(c).toString(), row.at(n).toString()});
    return pairs;
}

TMemTableModel::TMemTableModel(TMemTable* table, QObject* parent) : QAbstractTableModel(parent), m_table(table)
{
    // The flag makes nested resets open only one model reset, so beginResetModel and endResetModel
    // stay paired.
    connect(table, &TMemTable::aboutToReset, this, [this] {
        if (!m_resetting) {
            m_resetting = true;
            beginResetModel();
        }
    });
    // While the table's controls are disabled, the reset stays open, and a later wasReset closes
    // it. Field indexes are resolved again before the views query the model.
    connect(table, &TMemTable::wasReset, this, [this] {
        if (m_resetting && !m_table->ControlsDisabled()) {
            ResolveLookups();
            m_resetting = false;
            endResetModel();
        }
    });
    // Row signals that arrive during a reset are dropped, because the reset already covers them
    // and a begin call would have no matching end.
    connect(table, &TMemTable::aboutToInsertRow, this, [this](int row) {
        if (!m_resetting)
            beginInsertRows({}, row, row);
    });
    connect(table, &TMemTable::rowInserted, this, [this](int) {
        if (!m_resetting)
            endInsertRows();
    });
    connect(table, &TMemTable::aboutToRemoveRow, this, [this](int row) {
        if (!m_resetting)
            beginRemoveRows({}, row, row);
    });
    connect(table, &TMemTable::rowRemoved, this, [this](int) {
        if (!m_resetting)
            endRemoveRows();
    });
    // The whole row is marked changed, since any field, and so any lookup text, may have moved.
    connect(table, &TMemTable::rowChanged, this, [this](int row) {
        if (!m_resetting && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // Builds the first column map; without it, columnCount is zero until the first reset.
    ResolveLookups();
}

// The lookup is kept by field name so that it survives resets that renumber fields. Every cell is
// then marked changed, because any column may now show names.
void TMemTableModel::SetLookup(const QString& field, const TLookupMap& lookup)
{
    m_lookupByName.insert(field, lookup);
    ResolveLookups();
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TMemTableModel::SetColumns(const QStringList& fields)
{
    beginResetModel();
    m_columnFields = fields;
    m_explicitColumns = true;
    ResolveLookups();
    endResetModel();
}

// A field that is unknown or has no column gives -1. A field bound to two columns gives the first.
int TMemTableModel::ColumnOf(const QString& field) const
{
    const int f = m_table->FieldIndex(field);
    return f < 0 ? -1 : int(m_colToField.indexOf(f));
}

int TMemTableModel::FieldOfColumn(int column) const { return (column >= 0 && column < m_colToField.size()) ? m_colToField.at(column) : -1; }

// Rebuilds m_colToField and m_lookups from field names. With no column list, column i is field i.
// Lookups for fields the table lacks are skipped here but stay in m_lookupByName for later resets.
void TMemTableModel::ResolveLookups()
{
    m_colToField.clear();
    if (m_explicitColumns) {
        for (const QString& f : m_columnFields)
            m_colToField.append(f.isEmpty() ? -1 : m_table->FieldIndex(f));
    } else {
        for (int i = 0; i < m_table->FieldDefs().size(); ++i)
            m_colToField.append(i);
    }
    m_lookups.clear();
    for (auto it = m_lookupByName.cbegin(); it != m_lookupByName.cend(); ++it) {
        const int f = m_table->FieldIndex(it.key());
        if (f >= 0)
            m_lookups.insert(f, it.value());
    }
}

// Reporting no rows or columns during a reset keeps views from reading a table that is changing.
int TMemTableModel::rowCount(const QModelIndex& parent) const { return (parent.isValid() || m_resetting) ? 0 : m_table->RecordCount(); }

int TMemTableModel::columnCount(const QModelIndex& parent) const { return (parent.isValid() || m_resetting) ? 0 : int(m_colToField.size()); }

// A code missing from the dictionary shows as empty text, because QHash::value returns a default
// QString.
QString TMemTableModel::DisplayText(int row, int column) const
{
    const int field = FieldOfColumn(column);
    if (field < 0)
        return {};
    const QVariant v = m_table->Value(row, field);
    // A null value shows as empty, even in a lookup column.
    if (v.isNull())
        return {};
    const auto it = m_lookups.constFind(field);
    if (it != m_lookups.cend())
        return it->value(v.toString());
    return TField(QString(), v).AsString();
}

QVariant TMemTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(index.row(), index.column());
    // The edit role gives the stored value, such as a code, not the shown name.
    case Qt::EditRole: {
        const int field = FieldOfColumn(index.column());
        return field < 0 ? QVariant() : m_table->Value(index.row(), field);
    }
    case TableRowRole:
        return index.row();
    case Qt::TextAlignmentRole: {
        const int field = FieldOfColumn(index.column());
        if (field < 0)
            return {};
        const TFieldClass cls = m_table->FieldDefs().at(field).cls;
        // Numbers are right-aligned, unless a lookup replaces them with names.
        if ((cls == TFieldClass::Integer || cls == TFieldClass::Decimal) && !m_lookups.contains(field))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

QVariant TMemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Vertical headers number rows from 1, so row 0 shows 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    const int field = FieldOfColumn(section);
    return field < 0 ? QString() : m_table->FieldDefs().at(field).name;
}

// Writes a single field of the table's current record, after first moving to the edited row.
bool TMemTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid) || !m_editable)
        return false;
    const int fieldIndex = FieldOfColumn(index.column());
    if (fieldIndex < 0 || m_table->FieldDefs().at(fieldIndex).calculated)
        return false;
    const QString field = m_table->FieldDefs().at(fieldIndex).name;
    try {
        m_table->SetRecNo(index.row());
        m_table->Edit();
        m_table->SetFieldValue(field, value);
        m_table->Post();
    } catch (const EDatabaseError& e) {
        m_table->Cancel();
        emit editRejected(index.column(), e.Message());
        return false;
    }
    return true;
}

// A cell is editable only when the model allows edits and the column is bound to a field that is
// not calculated.
Qt::ItemFlags TMemTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int field = FieldOfColumn(index.column());
    if (m_editable && index.isValid() && field >= 0 && !m_table->FieldDefs().at(field).calculated)
        f |= Qt::ItemIsEditable;
    return f;
}

TMemTreeModel::TMemTreeModel(TMemTable* table, const QString& displayField, QObject* parent)
    : QAbstractItemModel(parent), m_table(table), m_displayField(displayField)
{
    // The tree's shape can change with any insert, delete or edit of a key; it is
    // small, so every change rebuilds it.
    connect(table, &TMemTable::aboutToReset, this, &TMemTreeModel::BeginReset);
    connect(table, &TMemTable::wasReset, this, &TMemTreeModel::EndReset);
    connect(table, &TMemTable::aboutToInsertRow, this, &TMemTreeModel::BeginReset);
    connect(table, &TMemTable::rowInserted, this, &TMemTreeModel::EndReset);
    connect(table, &TMemTable::aboutToRemoveRow, this, &TMemTreeModel::BeginReset);
    connect(table, &TMemTable::rowRemoved, this, &TMemTreeModel::EndReset);
    connect(table, &TMemTable::rowChanged, this, [this](int) {
        BeginReset();
        EndReset();
    });
}

// Nested calls open a single model reset.
void TMemTreeModel::BeginReset()
{
    if (!m_resetting) {
        m_resetting = true;
        beginResetModel();
    }
}

// The reset stays open while the table's controls are disabled.
void TMemTreeModel::EndReset()
{
    if (m_resetting && !m_table->ControlsDisabled()) {
        m_resetting = false;
        endResetModel();
    }
}

// An index's row is its position among its siblings, and its internal id is the table row. For
// example, if row 7's parent is row 2 and TreeChildRows(2) is {5, 7, 9}, the result is
// createIndex(1, 0, 7).
QModelIndex TMemTreeModel::IndexOfRow(int row) const
{
    if (m_resetting || row < 0 || row >= m_table->RecordCount())
        return {};
    const int parentRow = m_table->TreeParentRow(row);
    const QVector<int> siblings = m_table->TreeChildRows(parentRow);
    return createIndex(int(siblings.indexOf(row)), 0, quintptr(row));
}

int TMemTreeModel::RowOfIndex(const QModelIndex& index) const { return index.isValid() ? int(index.internalId()) : -1; }

QModelIndex TMemTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (m_resetting || column != 0 || row < 0)
        return {};
    // An invalid parent gives -1, so TreeChildRows(-1) lists the top-level rows.
    const QVector<int> children = m_table->TreeChildRows(RowOfIndex(parent));
    if (row >= children.size())
        return {};
    return createIndex(row, 0, quintptr(children.at(row)));
}

QModelIndex TMemTreeModel::parent(const QModelIndex& child) const
{
    if (m_resetting || !child.isValid())
        return {};
    // A top-level row's parent row is below zero, so IndexOfRow returns an invalid index, which is
    // the root.
    return IndexOfRow(m_table->TreeParentRow(RowOfIndex(child)));
}

// Only column 0 has children, and a table that is not active shows an empty tree.
int TMemTreeModel::rowCount(const QModelIndex& parent) const
{
    if (m_resetting || !m_table->Active() || (parent.isValid() && parent.column() != 0))
        return 0;
    return int(m_table->TreeChildRows(RowOfIndex(parent)).size());
}

int TMemTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TMemTreeModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = RowOfIndex(index);
    if (role == Qt::DisplayRole)
        return m_table->Value(row, m_displayField).toString();
    if (role == TableRowRole)
        return row;
    return {};
}

// The title appears only as the single column's horizontal header.
QVariant TMemTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_title;
    return {};
}
