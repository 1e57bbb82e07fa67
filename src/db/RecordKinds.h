#pragma once
// The five kinds of records a workspace keeps and a package carries, in one table:
// the main table and key, the rows that belong to a record, who owns its
// documents, the incoming list of the import review, the tables a receive merges
// and how a package copy is pruned. Package code, deletes and checks read this
// table instead of switching on the data type: start-up picks the workspace by
// the stage key, the companion names a kind by its companion name, the list
// writer picks the layout by the kind.

#include <QString>
#include <QStringList>
#include <QVector>

// The five kinds; every kind has exactly one row in the table below.
enum class ERecordKind {
    Projects,        // "dtLXXM": research projects with their undertaking units
    Catalog,         // "dtML": catalog entries
    ProcessProjects, // "dtTGXM": projects reporting on their progress
    Units,           // "dtSBDW": declaring units with their certificates
    Members,         // "dtMLCY": project team members
};

struct TRecordKind {
    ERecordKind kind;
    QString dataType; // the import data type: "dtLXXM", "dtML", "dtTGXM", "dtSBDW", "dtMLCY"
    // The stage whose workspace keeps these records; empty for the process
    // reports, whose workspace opens for every stage key no other kind names.
    QString stageKey;
    QString companionName; // the companion's --kind value: "project", "catalog", ...
    QString kindName;      // what the clerk calls the records: "项目", "成员", ...
    QString mainTable;     // one row per record
    QString keyField;
    // Tables whose rows belong to a record through "sbdwzzdcbId" (certificates).
    QStringList childTables;
    // Statements (one "?" = record key) removing the record's own rows besides the
    // main row and the children.
    QStringList ownedRowDeletes;

    // Incoming list of the import review: statement over "cling", id column and the
    // two shown columns with their titles.
    QString listSql, listIdField, field1, title1, field2, title2;

    // The units a package of these records speaks for: a statement over "cling"
    // of (unit name, credit code) pairs.
    QString senderSql;

    // The unit each record of the local database comes from: a statement of
    // (record key, unit name, credit code) over the main table as "r", so that
    // columns of the record can be added to it; and the units the office expects
    // to hear from (unit name, credit code): the declaring organisations, and for
    // projects also the undertaking units.
    QString recordUnitsSql;
    QString unitsSql = QStringLiteral("select dwmc, tyshxydm from sysgl_sbdwxx_sbdwzzdcb");

    // Business tables a receive merges (the two document tables come on top).
    QStringList mergeTables;

    // Package copy: drop the unit dictionaries, drop these tables, then (after the
    // records not chosen are gone) run these statements on "cling" so that shared
    // rows arrive only with a record that names them.
    bool dropUnitDictionaries = false;
    QStringList dropTables;
    QStringList pruneShared;

    // Sub-select of the document owners of the records in %1 (a quoted id list),
    // over the schema prefix %2 ("cling." or empty).
    QString docOwners;

    // Sub-select over the schema prefix %2 of the owners that are linked to the
    // records rather than part of them (a project's undertaking units): in a
    // package their documents come after the records' own.
    QString linkedOwners;

    // A receive removes the local copies of incoming records with their children;
    // for projects also the units they are linked to.
    bool duplicatesTakeLinkedUnits = false;

    // Projects: a receive numbers the catalog hierarchy codes of the local tree in
    // its own transaction, as the project workspace does when it opens, so the
    // workspace finds nothing left to change. Other kinds keep the codes they bring.
    bool numbersCatalogCodes = false;

    // Projects and units: orphan mappings, documents and links are cleaned before
    // checks and packages. Other stages keep documents of tables this does not know.
    bool cleanOrphans = false;

    // The document owners statement for a schema and a list of quoted ids.
    QString DocOwnersOf(const QString& quotedIds, const QString& schemaPrefix) const;
};

// The columns that name rows of a table a package carries (keys and the links to
// other rows); a row with none of them NULL can be named. Empty for other tables.
QStringList KeyColumnsOf(const QString& table);

// Every kind, the catalog last (every database carries the catalog).
const QVector<TRecordKind>& AllRecordKinds();
const TRecordKind& RecordKindOf(ERecordKind kind);
// The kind a stage's workspace keeps and exchanges: the kind named by the stage
// key, the process reports for every other key.
const TRecordKind& RecordKindOfStage(const QString& stageKey);
// The kind of a companion name ("project", any letter case); throws EKelvaraError
// naming an unknown one.
const TRecordKind& RecordKindOfCompanionName(const QString& name);
// The companion names, for the usage lines: "project（项目）、catalog（科研目录）…".
QString CompanionKindNames();
