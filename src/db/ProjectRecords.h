#pragma once
// What the project workspace's own check asks of the projects and units before a
// package or a review folder: unit names given twice, a project without its main
// unit's name or without its link to a unit. Every value is bound.

#include "SqliteDb.h"

#include <QStringList>

class TProjectRecords {
public:
    explicit TProjectRecords(SqliteDb& db) : m_db(db) {}

    // Every unit name that more than one unit carries.
    QStringList DuplicateUnitNames();
    // The project names no main unit (ZYCDDW empty or missing).
    bool LacksMainUnitName(const QString& xmid);
    // The project is linked to a unit.
    bool HasUnitLink(const QString& xmid);
    // The unit the project is linked to (empty: none). Throws EDatabaseError.
    QString LinkedUnitOf(const QString& xmid);
    // The code a project carries of its unit: the unified social credit code for
    // open projects, else the financial code. Throws EDatabaseError.
    QString UnitCodeOf(const QString& dwid, bool openProject);

private:
    bool Exists(const QString& sql, const QString& id);
    SqliteDb& m_db;
};
