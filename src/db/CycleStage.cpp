#include "CycleStage.h"

#include "Query.h"

void TCycleStage::Read(SqliteDb& db)
{
    try {
        TQuery q(&db, QStringLiteral("select a.gznd,a.psjd,b.dictvalue as jdmc,b.dictkey from "
                                     "sysgl_gcgl_jdcjgl a left join tbm_psjd b on a.psjd=b.id"));
        q.Open();
        m_gznd = q.FieldByName(QStringLiteral("gznd")).AsString();
        m_jdid = q.FieldByName(QStringLiteral("psjd")).AsString();
        m_jdKey = q.FieldByName(QStringLiteral("dictkey")).AsString();
        m_jdname = q.FieldByName(QStringLiteral("jdmc")).AsString();
    } catch (const EDatabaseError&) {
        // An unreadable stage leaves the fields empty: the process report workspace opens.
    }
}

void TCycleStage::SetDateFormat()
{
    m_dtFormat.isSet = true;
    m_dtFormat.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    m_dtFormat.DateSeparator = QLatin1Char('-');
}
