/*
 * Describes the five record kinds in one table that the rest of the program reads through the
 * lookups at the end of this file. The table is built on first use from Projects, which fills
 * every field itself, and from Simple, which fills the shape shared by the other four kinds;
 * BuildKinds then adjusts units and members and sets each kind's sender and record-unit
 * statements. The table's order is the order of ERecordKind, so RecordKindOf finds a kind by its
 * enum value. AllRecordKinds gives the same rows in a different order, and KeyColumnsOf keeps its
 * own map of key columns per table.
 */
#include "RecordKinds.h"

#include "app/KelvaraError.h"

#include <QHash>

namespace {
// The certificate tables appear in four places: the units' child tables, the units' merge tables,
// the units' document owners (linked by sbdwzzdcbId), and the key columns in KeyColumnsOf.
const QStringList kCertificateTables = {"sysgl_sbdwxx_yyzz", "sysgl_sbdwxx_bmzzzs", "sysgl_sbdwxx_zltxrzzs", "sysgl_sbdwxx_cwsjbb"};

// This is the only kind here with its own key field, owned rows, pruning statements and linked
// owners, and the only one that sets all three flags.
TRecordKind Projects()
{
    TRecordKind k;
    k.kind = ERecordKind::Projects;
    k.dataType = QStringLiteral("dtLXXM");
    k.stageKey = QStringLiteral("lxps");
    k.companionName = QStringLiteral("project");
    k.kindName = QStringLiteral("项目");
    k.mainTable = QStringLiteral("tjl_xm");
    k.keyField = QStringLiteral("XMID");
    // The single "?" is bound to the record's XMID, so this removes the project's mapping rows.
    k.ownedRowDeletes = {QStringLiteral("delete from tjl_xmMapping where XMID = ?")};
    k.listSql = QStringLiteral("select * from cling.tjl_xm Order by SSML, ZYCDDW");
    k.listIdField = QStringLiteral("xmid");
    k.field1 = QStringLiteral("XMMC");
    k.title1 = QStringLiteral("项目名称");
    k.field2 = QStringLiteral("ZYCDDW");
    k.title2 = QStringLiteral("主要承研单位");
    k.mergeTables = {"tjl_xm", "tjl_dw", "tjl_xmMapping"};
    k.senderSql = QStringLiteral("select distinct dwmc, tyshxydm from cling.tjl_dw");
    // A project without a unit link still names its unit in ZYCDDW.
    k.recordUnitsSql =
        QStringLiteral("select r.XMID, coalesce(d.dwmc, r.ZYCDDW), d.tyshxydm %1 from tjl_xm r left join tjl_xmMapping m on m.XMID = r.XMID "
                       "left join tjl_dw d on d.DWID = m.DWID");
    // This replaces the default with both unit tables. Because it uses "union all", a unit that
    // sits in both tables is listed twice.
    k.unitsSql = QStringLiteral("select dwmc, tyshxydm from tjl_dw union all select dwmc, tyshxydm from sysgl_sbdwxx_sbdwzzdcb");
    // A unit travels with the projects that chose it, and only with them.
    // Never a bare NOT IN over a list that may hold a NULL: it would keep every
    // row. The units' list leaves NULLs out and is built once (the links have no
    // index on the unit, so a lookup per unit would read them all each time).
    k.pruneShared = {
        QStringLiteral("delete from cling.tjl_xmMapping where not exists (select 1 from cling.tjl_xm x where x.XMID = tjl_xmMapping.XMID)"),
        QStringLiteral("delete from cling.tjl_dw where DWID is null or DWID not in (select DWID from cling.tjl_xmMapping where DWID is not null)")};
    // "%1" appears twice and "%2" three times, and DocOwnersOf replaces every occurrence. The
    // result is the projects' own ids plus the DWIDs of the units mapped to them, and "union"
    // removes repeats.
    k.docOwners = QStringLiteral("select xmid from %2tjl_xm where xmid in(%1) union select dwid from %2tjl_dw where dwid in "
                                 "(select dwid from %2tjl_xmMapping where xmid in(%1))");
    // This has no "%1": it names every row of tjl_dw under the prefix, with no filter on record
    // ids.
    k.linkedOwners = QStringLiteral("select DWID from %2tjl_dw");
    k.cleanOrphans = true;
    k.duplicatesTakeLinkedUnits = true;
    k.numbersCatalogCodes = true;
    return k;
}

// Builds the common shape: the key and list id are "id", only the main table is merged, and only
// main rows own documents. Texts that may hold Chinese are read as UTF-8 and identifiers as
// Latin-1. The sender and record-unit statements stay empty and the flags stay false until
// BuildKinds sets them.
TRecordKind Simple(ERecordKind kind, const char* dataType, const char* stageKey, const char* companionName, const char* kindName, const char* table,
                   const char* listSql, const char* f1, const char* t1, const char* f2, const char* t2, QStringList dropTables)
{
    TRecordKind k;
    k.kind = kind;
    k.dataType = QString::fromLatin1(dataType);
    k.stageKey = QString::fromLatin1(stageKey);
    k.companionName = QString::fromLatin1(companionName);
    k.kindName = QString::fromUtf8(kindName);
    k.mainTable = QString::fromLatin1(table);
    k.keyField = QStringLiteral("id");
    k.listSql = QString::fromUtf8(listSql);
    k.listIdField = QStringLiteral("id");
    k.field1 = QString::fromLatin1(f1);
    k.title1 = QString::fromUtf8(t1);
    k.field2 = QString::fromLatin1(f2);
    k.title2 = QString::fromUtf8(t2);
    k.mergeTables = {k.mainTable};
    k.dropTables = std::move(dropTables);
    // This uses concatenation rather than arg so that "%1" and "%2" survive for DocOwnersOf. For
    // example, "sysgl_sbdwxx_xmzcy" gives "select id from %2sysgl_sbdwxx_xmzcy where id in(%1)".
    k.docOwners = QStringLiteral("select id from %2") + k.mainTable + QStringLiteral(" where id in(%1)");
    return k;
}

// One row per kind, in the order of ERecordKind.
QVector<TRecordKind> BuildKinds()
{
    // Each push must follow the enum's order, because the indexed assignments below and
    // RecordKindOf depend on it.
    QVector<TRecordKind> kinds;
    kinds << Projects();
    kinds << Simple(ERecordKind::Catalog, "dtML", "mlps", "catalog", "科研目录", "sysgl_zjps_mljbxx",
                    "select * from cling.sysgl_zjps_mljbxx Order by xh", "MLMC", "目录名称", "sbdw", "申报单位",
                    {"tjl_dw", "tjl_xm", "tjl_xmMapping", "sysgl_jhys_tgxmjbxx"});
    kinds << Simple(ERecordKind::ProcessProjects, "dtTGXM", "", "process", "过程报告项目", "sysgl_jhys_tgxmjbxx",
                    "select * from cling.sysgl_jhys_tgxmjbxx Order by xmxh", "XMMC", "项目名称", "zycddw", "主要承担单位",
                    {"tjl_dw", "tjl_xm", "tjl_xmMapping", "sysgl_zjps_mljbxx"});
    // Units and members are built as locals so their fields can be changed before they are pushed.
    TRecordKind units = Simple(ERecordKind::Units, "dtSBDW", "dwcj", "unit", "申报单位", "sysgl_sbdwxx_sbdwzzdcb",
                               "select * from cling.sysgl_sbdwxx_sbdwzzdcb Order by dwmc", "DWMC", "申报单位", "DWDZ", "单位地址",
                               {"tjl_dw", "tjl_xm", "tjl_xmMapping", "sysgl_jhys_tgxmjbxx", "sysgl_sbdwxx_xmzcy", "sysgl_zjps_mljbxx",
                                "sysgl_gcgl_jdcjgl", "sysgl_gcgl_jdwdzjb", "sysgl_gcgl_wdxx"});
    units.dropUnitDictionaries = true;
    units.childTables = kCertificateTables;
    units.mergeTables = QStringList{units.mainTable} + kCertificateTables;
    // The unit itself and each of its certificates own documents.
    QStringList owners;
    // With four certificate tables this gives five selects joined by "union": four keyed by
    // sbdwzzdcbId and a last one on the unit's own Id.
    for (const QString& t : kCertificateTables)
        owners << QStringLiteral("select id from %2") + t + QStringLiteral(" where sbdwzzdcbId in(%1)");
    owners << QStringLiteral("select id from %2sysgl_sbdwxx_sbdwzzdcb where Id in(%1)");
    units.docOwners = owners.join(QStringLiteral(" union "));
    kinds << units;
    TRecordKind members =
        Simple(ERecordKind::Members, "dtMLCY", "cycj", "member", "成员", "sysgl_sbdwxx_xmzcy", "select * from cling.sysgl_sbdwxx_xmzcy Order by id",
               "name", "姓名", "zc", "职称",
               {"tjl_dw", "tjl_xm", "tjl_xmMapping", "sysgl_jhys_tgxmjbxx", "sysgl_sbdwxx_yyzz", "sysgl_sbdwxx_bmzzzs", "sysgl_sbdwxx_zltxrzzs",
                "sysgl_sbdwxx_cwsjbb", "sysgl_sbdwxx_sbdwzzdcb", "sysgl_gcgl_jdcjgl", "sysgl_gcgl_jdwdzjb", "sysgl_gcgl_wdxx", "sysgl_zjps_mljbxx"});
    members.dropUnitDictionaries = true;
    kinds << members;
    // Who a package speaks for: the units its records name (the catalog and the
    // process reports carry a unit name only).
    kinds[qsizetype(ERecordKind::Catalog)].senderSql = QStringLiteral("select distinct sbdw, '' from cling.sysgl_zjps_mljbxx");
    kinds[qsizetype(ERecordKind::ProcessProjects)].senderSql = QStringLiteral("select distinct zycddw, '' from cling.sysgl_jhys_tgxmjbxx");
    kinds[qsizetype(ERecordKind::Units)].senderSql = QStringLiteral("select distinct dwmc, tyshxydm from cling.sysgl_sbdwxx_sbdwzzdcb");
    kinds[qsizetype(ERecordKind::Members)].senderSql = QStringLiteral("select distinct '', tyshxydm from cling.sysgl_sbdwxx_xmzcy");
    // The catalog's own entries name no unit: only those a unit applied for are records of one.
    kinds[qsizetype(ERecordKind::Catalog)].recordUnitsSql =
        QStringLiteral("select r.id, r.sbdw, '' %1 from sysgl_zjps_mljbxx r where coalesce(r.sbdw, '') <> ''");
    // "%1" follows the three columns here as in every record-unit statement; the caller fills it
    // or leaves it empty.
    kinds[qsizetype(ERecordKind::ProcessProjects)].recordUnitsSql = QStringLiteral("select r.id, r.zycddw, '' %1 from sysgl_jhys_tgxmjbxx r");
    kinds[qsizetype(ERecordKind::Units)].recordUnitsSql = QStringLiteral("select r.id, r.dwmc, r.tyshxydm %1 from sysgl_sbdwxx_sbdwzzdcb r");
    // A member's unit name comes from the first unit row with the same credit code, and is NULL
    // when no unit matches.
    kinds[qsizetype(ERecordKind::Members)].recordUnitsSql =
        QStringLiteral("select r.id, (select o.dwmc from sysgl_sbdwxx_sbdwzzdcb o where o.tyshxydm = r.tyshxydm limit 1), r.tyshxydm %1 "
                       "from sysgl_sbdwxx_xmzcy r");
    // Q_ASSERT checks the order only in debug builds; a release build trusts the push order.
    for (qsizetype i = 0; i < kinds.size(); ++i)
        Q_ASSERT(int(kinds.at(i).kind) == int(i));
    return kinds;
}

const QVector<TRecordKind>& Table()
{
    // As a function-local static, the table is built once, on the first call, and C++ makes that
    // first initialisation thread-safe.
    static const QVector<TRecordKind> kinds = BuildKinds();
    return kinds;
}
} // namespace

QString TRecordKind::DocOwnersOf(const QString& quotedIds, const QString& schemaPrefix) const
{
    // Works on a copy, so docOwners is unchanged. The prefix goes in first so that text inside the
    // ids is never replaced afterwards. For example, "cling." and "'a','b'" turn "select id from
    // %2t where id in(%1)" into "select id from cling.t where id in('a','b')".
    return QString(docOwners).replace(QStringLiteral("%2"), schemaPrefix).replace(QStringLiteral("%1"), quotedIds);
}

QStringList KeyColumnsOf(const QString& table)
{
    // The keys are stored in lower case and the argument is lowered before lookup, so
    // "tjl_xmMapping" finds "tjl_xmmapping". An unknown table gets an empty list from value().
    static const QHash<QString, QStringList> keys = [] {
        QHash<QString, QStringList> k;
        k.insert(QStringLiteral("tjl_xm"), {QStringLiteral("XMID")});
        k.insert(QStringLiteral("tjl_dw"), {QStringLiteral("DWID")});
        k.insert(QStringLiteral("tjl_xmmapping"), {QStringLiteral("XMID"), QStringLiteral("DWID")});
        k.insert(QStringLiteral("tjl_files"), {QStringLiteral("FileID")});
        k.insert(QStringLiteral("tjl_filesmapping"), {QStringLiteral("ID"), QStringLiteral("FileID")});
        for (const char* t : {"sysgl_zjps_mljbxx", "sysgl_jhys_tgxmjbxx", "sysgl_sbdwxx_xmzcy", "sysgl_sbdwxx_sbdwzzdcb"})
            k.insert(QString::fromLatin1(t), {QStringLiteral("id")});
        for (const QString& t : kCertificateTables)
            k.insert(t, {QStringLiteral("id"), QStringLiteral("sbdwzzdcbId")});
        return k;
    }();
    return keys.value(table.toLower());
}

const QVector<TRecordKind>& AllRecordKinds()
{
    // The catalog last: every database carries it, so it counts only when nothing
    // else is there.
    static const QVector<TRecordKind> ordered = [] {
        QVector<TRecordKind> k;
        for (ERecordKind e : {ERecordKind::Projects, ERecordKind::ProcessProjects, ERecordKind::Units, ERecordKind::Members, ERecordKind::Catalog})
            k << RecordKindOf(e);
        return k;
    }();
    return ordered;
}

// A value outside the enum would fail at() instead of returning a row.
const TRecordKind& RecordKindOf(ERecordKind kind) { return Table().at(qsizetype(kind)); }

const TRecordKind& RecordKindOfStage(const QString& stageKey)
{
    // Kinds with an empty stage key are skipped, so both an empty key and an unknown one fall
    // through to the process reports.
    for (const TRecordKind& k : Table())
        if (!k.stageKey.isEmpty() && k.stageKey == stageKey)
            return k;
    return RecordKindOf(ERecordKind::ProcessProjects); // every other stage reports on its projects
}

const TRecordKind& RecordKindOfCompanionName(const QString& name)
{
    // The comparison ignores letter case, so "Project" and "PROJECT" both find the projects.
    for (const TRecordKind& k : Table())
        if (k.companionName.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    // The message lists the accepted names so the user can correct the value.
    throw EKelvaraError(QStringLiteral("没有“%1”这种类型；类型：%2").arg(name, CompanionKindNames()));
}

QString CompanionKindNames()
{
    QStringList names;
    for (const TRecordKind& k : Table())
        names << k.companionName;
    // Gives the names in table order, for example "project、catalog、process、unit、member".
    return names.join(QStringLiteral("、"));
}
