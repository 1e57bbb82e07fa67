#pragma once
// A real SQLite table of projects-like rows in a temporary database, loaded into a
// TMemTable, for the window components.

#include "db/MemTable.h"
#include "db/SqliteDb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class GridFixture : public ::testing::Test {
protected:
    GridFixture();
    QVariant Stored(const QString& id, const QString& field);
    void AddRows(int count); // more rows named "bulk N"

    QTemporaryDir dir;
    SqliteDb db;
    TMemTable table;
};
