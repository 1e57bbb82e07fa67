#pragma once
// Qt item models over a TMemTable: a flat table model for grids and a one-column
// tree model for the catalog and affiliation trees. Lookup columns show a
// dictionary's name for the stored code.

#include "MemTable.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QHash>

class TQuery;

// code → name of one dictionary, for lookup columns.
using TLookupMap = QHash<QString, QString>;
TLookupMap LookupFromQuery(const TQuery& query, const QString& codeField, const QString& nameField);
TLookupMap LookupFromTable(const TMemTable& table, const QString& codeField, const QString& nameField);
// (code, name) pairs of a dictionary in its order, for drop-down lists.
QList<QPair<QString, QString>> DictPairs(const TQuery& query, const QString& codeField = QStringLiteral("dm"),
                                         const QString& nameField = QStringLiteral("mc"));

// Role that gives the table row behind an index (the same in both models).
constexpr int TableRowRole = Qt::UserRole + 1;

class TMemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TMemTableModel(TMemTable* table, QObject* parent = nullptr);

    TMemTable* Table() const { return m_table; }
    void SetLookup(const QString& field, const TLookupMap& lookup);
    void SetEditable(bool editable) { m_editable = editable; }
    // The model's columns, by field name; an empty name is a column bound to no
    // field (a button column). Without a list, every field is a column.
    void SetColumns(const QStringList& fields);
    int ColumnOf(const QString& field) const;
    int FieldOfColumn(int column) const; // -1 for an unbound column
    // What a cell shows: the lookup name for lookup columns, the text otherwise.
    QString DisplayText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // An edit the table refused (a value that does not fit the field, a row that
    // could not be written): the cell keeps its stored value, and this says why.
    void editRejected(int column, const QString& reason);

private:
    TMemTable* m_table;
    QStringList m_columnFields;
    bool m_explicitColumns = false;
    QVector<int> m_colToField;        // resolved on every reset
    QHash<int, TLookupMap> m_lookups; // by field index, resolved on every reset
    QHash<QString, TLookupMap> m_lookupByName;
    bool m_editable = false;
    bool m_resetting = false;
    void ResolveLookups();
};

class TMemTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    TMemTreeModel(TMemTable* table, const QString& displayField, QObject* parent = nullptr);

    TMemTable* Table() const { return m_table; }
    QModelIndex IndexOfRow(int row) const;
    int RowOfIndex(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void SetTitle(const QString& title) { m_title = title; }

private:
    TMemTable* m_table;
    QString m_displayField;
    QString m_title;
    bool m_resetting = false;
    void BeginReset();
    void EndReset();
};
