/*
 * Reads, writes and nulls the three change columns of one sysgl_jhys_tgxmjbxx row, each call
 * running a fresh TSqlRunner statement with the id bound.
 */
#include "ProjectChanges.h"

#include "SqlRunner.h"

bool TProjectChanges::Read(const QString& id, TProjectChange& change)
{
    const TQuery q = TSqlRunner(m_db).RunSQL(QStringLiteral("select bgr,bgsj,bgsm from sysgl_jhys_tgxmjbxx where ID=? "), {id});
    // An id that matches no row gives an empty result, and change is then left as the caller
    // passed it.
    if (q.IsEmpty())
        return false;
    change = {q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString()};
    return true;
}

void TProjectChanges::Save(const QString& id, const TProjectChange& change)
{
    // An id that matches no row updates nothing, and no error is raised.
    TSqlRunner(m_db).RunSQLNoSel(QStringLiteral("update sysgl_jhys_tgxmjbxx set bgr=?,bgsj=?,bgsm=? where ID=? "),
                                 {change.bgr, change.bgsj, change.bgsm, id});
}

void TProjectChanges::Clear(const QString& id)
{
    TSqlRunner(m_db).RunSQLNoSel(QStringLiteral("update sysgl_jhys_tgxmjbxx set bgr=null,bgsj=null,bgsm=null where ID=? "), {id});
}
