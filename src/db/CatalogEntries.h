#pragma once
// The catalog entries (sysgl_zjps_mljbxx) and their topics as the catalog
// workspace and the project and member editors read and number them. Every value
// is bound.

#include "MemTable.h"
#include "Query.h"
#include "SqliteDb.h"

class TCatalogEntries {
public:
    explicit TCatalogEntries(SqliteDb& db) : m_db(db) {}

    // Every column of the entry of an id; closed when it cannot be read.
    TQuery Entry(const QString& id);
    // The id and name (mlmc) of every entry; closed when they cannot be read.
    TQuery Names();
    // How many entries of a declaring unit carry a name; 0 when unreadable.
    qint64 CountNamed(const QString& sbdw, const QString& name);
    // The next sequence number: the largest numeric xh + 1, "1" for none.
    QString NextNumber();
    // Opens an editing table on the entry of an id, or on no row for a new entry
    // (empty id); it writes back to the catalog by id. Throws EDatabaseError.
    void OpenForEditing(TMemTable& table, const QString& id);
    // The topics (id, xtzd) of a research field. Throws EDatabaseError.
    TQuery TopicsOf(const QString& field);
    // Opens a query on every topic, so that a grid names each stored one. Throws
    // EDatabaseError.
    void OpenAllTopics(TQuery& topics);

private:
    SqliteDb& m_db;
};
