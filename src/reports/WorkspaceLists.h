#pragma once
// The record list of each workspace: the columns of its grid, the title line over
// it, where its records come from and the layout of its list workbook. The
// workspaces build their grids from these, and the command-line companion writes
// the same workbook without a window.

#include "GridColumn.h"

#include <QString>
#include <QVector>

class TDatabaseOpt;
class TDBGridEhToExcel;
class TQuery;

namespace WorkspaceLists {

// The records of the catalog, process-report, member and unit workspaces.
extern const QString kCatalogSql, kProcessSql, kMemberSql, kUnitSql;
// The catalog entries member records name.
extern const QString kMemberCatalogSql;

// The columns of each workspace's record grid; dictionaries come from dm.
QVector<TGridColumn> ProjectColumns(TDatabaseOpt& dm);
QVector<TGridColumn> CatalogColumns(TDatabaseOpt& dm);
QVector<TGridColumn> ProcessColumns(TDatabaseOpt& dm);
QVector<TGridColumn> MemberColumns(const TQuery& catalogs);
QVector<TGridColumn> UnitColumns();

// The title line over each grid, which is also the workbook's title.
QString ProjectTitle(const TDatabaseOpt& dm);
QString CatalogTitle(const TDatabaseOpt& dm);
QString ProcessTitle(const TDatabaseOpt& dm);
QString MemberTitle(const TDatabaseOpt& dm);
QString UnitTitle();

// Open-project mode: no project kind of the dictionary is other than open, so the
// project list keeps its last column.
bool IsOpenProject(TDatabaseOpt& dm);

// The unit layout: the unit list and one sheet per kind of certificate.
void ExportUnits(TDatabaseOpt& dm, TDBGridEhToExcel& exporter);

// Writes the list workbook of the workspace the stage opens with every record:
// the project list, or the review list of the other workspaces. Throws
// EKelvaraError when the records cannot be read or the file cannot be written.
void WriteListWorkbook(TDatabaseOpt& dm, const QString& file);

} // namespace WorkspaceLists
