/*
 * Loads the single stage row of the review cycle and derives the work year from it. Read must run
 * before the getters return anything but empty text, and SetDateFormat only fills the date
 * settings the windows pass on.
 */
#include "CycleStage.h"

#include "Query.h"

#include <QRegularExpression>

void TCycleStage::Read(SqliteDb& db)
{
    try {
        // The query has no where clause, so the values come from the row the query stands on after
        // Open. The left join keeps that row even when its psjd has no matching stage.
        TQuery q(&db, QStringLiteral("select a.gznd,a.psjd,b.dictvalue as jdmc,b.dictkey from "
                                     "sysgl_gcgl_jdcjgl a left join tbm_psjd b on a.psjd=b.id"));
        q.Open();
        // The fields are assigned in this order, so an exception part-way keeps the ones set
        // before it.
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

int TCycleStage::WorkYear() const
{
    static const QRegularExpression year(QStringLiteral("^[0-9]{4}$"));
    // Exactly four ASCII digits are required. "2026" gives 2026, while " 2026" and "26" give 0,
    // and so does "0000", which WorkYearProblem then reports.
    return year.match(m_gznd).hasMatch() ? m_gznd.toInt() : 0;
}

QString TCycleStage::WorkYearProblem() const
{
    if (WorkYear() > 0)
        return {};
    const QString value =
        m_gznd.isEmpty() ? QStringLiteral("数据库中没有工作年度") : QStringLiteral("数据库中的工作年度“%1”不是四位数字的年份").arg(m_gznd.left(40));
    return value + QStringLiteral("（应为例如 2026）。请在数据库文件 db\\drovik.db 的表 sysgl_gcgl_jdcjgl 中把字段 gznd 改为四位数字的年份，"
                                  "或换用为本评审周期准备的数据库。");
}
