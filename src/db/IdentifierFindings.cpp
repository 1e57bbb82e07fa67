/*
 * Runs every stored identifier in the listed columns through its check and turns each failure into
 * one warning line. For each column a query reads the naming column and the identifier, skips NULL
 * and empty values, and orders the rows by rowid. Only the failing verdict's reason, the record's
 * name and the value reach the line.
 */
#include "IdentifierFindings.h"

#include "SqlRunner.h"
#include "app/VisibleText.h"

namespace {

// One table may appear twice, as sysgl_sbdwxx_xmzcy does here. Its two columns are checked apart,
// so one member can get two lines.
constexpr TIdentifierColumn kColumns[] = {
    {"tjl_dw", "tyshxydm", TIdentifierKind::CreditCode, "dwmc", "单位名称"},
    {"sysgl_sbdwxx_sbdwzzdcb", "tyshxydm", TIdentifierKind::CreditCode, "dwmc", "单位名称"},
    {"sysgl_sbdwxx_xmzcy", "sfzh", TIdentifierKind::ResidentId, "name", "成员姓名"},
    {"sysgl_sbdwxx_xmzcy", "tyshxydm", TIdentifierKind::CreditCode, "name", "成员姓名"},
};

} // namespace

std::span<const TIdentifierColumn> IdentifierColumns() { return kColumns; }

QStringList TIdentifierFindings::Warnings()
{
    QStringList lines;
    for (const TIdentifierColumn& c : kColumns) {
        // Column 0 is the name and column 1 is the identifier, matching Fields(0) and Fields(1)
        // below.
        const QString sql = QStringLiteral("select %1, %2 from %3 where %2 is not null and %2 <> '' order by rowid")
                                .arg(QString::fromLatin1(c.nameColumn), QString::fromLatin1(c.column), QString::fromLatin1(c.table));
        TQuery q = m_sql.RunSQL(sql);
        const QString name = TIdentifierCheck::Name(c.kind);
        for (q.First(); !q.Eof(); q.Next()) {
            const QString value = q.Fields(1).AsString();
            const TIdentifierVerdict v = TIdentifierCheck::Check(c.kind, value);
            if (v.IsValid())
                continue;
            // A value's control characters are written visibly: a line break must
            // not split a finding or forge one.
            lines << QStringLiteral("[警告：%1%2]，%3：%4；%1：%5")
                         .arg(name, EscapeControls(v.reason), QString::fromUtf8(c.nameLabel), EscapeControls(q.Fields(0).AsString()),
                              EscapeControls(value));
        }
        q.Close();
    }
    return lines;
}
