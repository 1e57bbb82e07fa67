/*
 * Answers the workspace's questions about projects and units, one bound query per call. The yes/no
 * checks share Exists, which asks only whether any row came back and ignores its values.
 */
#include "ProjectRecords.h"

#include "SqlRunner.h"

QStringList TProjectRecords::DuplicateUnitNames()
{
    QStringList names;
    // Grouping by name and keeping counts above one returns each repeated name once: three units
    // named A give a single "A". count(dwmc) skips nulls, so units without a name never count.
    TQuery q = TSqlRunner(m_db).RunSQL(QStringLiteral("select dwmc from tjl_dw Group by dwmc having count(dwmc) > 1"));
    for (q.First(); !q.Eof(); q.Next())
        names << q.Fields(0).AsString();
    return names;
}

bool TProjectRecords::Exists(const QString& sql, const QString& id)
{
    const TQuery q = TSqlRunner(m_db).RunSQL(sql, {id});
    return !q.IsEmpty();
}

bool TProjectRecords::LacksMainUnitName(const QString& xmid)
{
    // Both an empty string and null count as missing; a xmid with no tjl_xm row gives false.
    return Exists(QStringLiteral("Select xmmc from tjl_xm where ((ZYCDDW = '') or (ZYCDDW is null)) and xmid=? "), xmid);
}

QString TProjectRecords::LinkedUnitOf(const QString& xmid)
{
    return TSqlRunner(m_db).GetFieldValue(QStringLiteral("tjl_xmMapping"), QStringLiteral("xmid=? "), QStringLiteral("dwid"), {xmid});
}

QString TProjectRecords::UnitCodeOf(const QString& dwid, bool openProject)
{
    // openProject picks which column of the unit's row is read.
    return TSqlRunner(m_db).GetFieldValue(QStringLiteral("tjl_dw"), QStringLiteral("dwid=? "),
                                          openProject ? QStringLiteral("tyshxydm") : QStringLiteral("cwdm"), {dwid});
}

bool TProjectRecords::HasUnitLink(const QString& xmid) { return Exists(QStringLiteral("SELECT XMID FROM tjl_xmMapping where xmid=? "), xmid); }
