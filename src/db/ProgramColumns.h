#pragma once
// Columns this program adds to the prepared tables itself and fills from other
// rows: the catalog's hierarchy code (mlccdm) and each project's copy of its
// catalog entry's code. Every database the program opens or creates gets them,
// and a package that lacks them is received with them filled by the same rule.

#include <QString>
#include <QStringList>

class SqliteDb;

namespace ProgramColumns {

struct TColumn {
    QString table, name, type;
};
const QList<TColumn>& All();
// Whether a column of a table is one of them (letter case ignored).
bool IsOne(const QString& table, const QString& column);
// Adds the ones a database (schema "main" or an attached alias) lacks; returns
// the tables that got a column. Throws EDatabaseError when it cannot change it.
QStringList AddMissing(SqliteDb& db, const QString& schema = QStringLiteral("main"));
// Fills them by their rule inside the caller's transaction: every catalog entry
// numbered by its place in the catalog tree (a root "0001", its second child
// "00010002", ...; entries in a cycle keep their code), every project given the
// code of its catalog entry.
void Fill(SqliteDb& db);

} // namespace ProgramColumns
