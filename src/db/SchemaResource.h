#pragma once
// The statements that create a prepared database, built into the program.

#include <QString>

class SqliteDb;

QString PreparedSchemaSQL();
// Creates every table of a prepared database in an empty database.
void CreatePreparedSchema(SqliteDb& db);
