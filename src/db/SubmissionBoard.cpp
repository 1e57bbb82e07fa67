/*
 * Builds the per-unit view of one record kind: every known unit with its record count, stored
 * documents, missing document types, incomplete records, identifier warnings and last receipt,
 * plus the receipts per day. Load reads, in order, the kind's unit list, the document checklist,
 * the documents per owner, the kind's records with their own identifier columns, and the receipt
 * log. It matches each row to a unit through a TUnitIndex over board.units, which adds units it
 * has not seen. Status is derived from the counts, and the units end sorted by status rank, then
 * by shown name.
 */
#include "SubmissionBoard.h"

#include "DocumentStore.h"
#include "IdentifierFindings.h"
#include "ReceiptLog.h"
#include "SqliteDb.h"

#include <QHash>
#include <QMap>
#include <algorithm>

TBoardUnit::EStatus TBoardUnit::Status() const
{
    // A unit with no records is silent whatever else it has; one incomplete record makes it
    // incomplete.
    if (records == 0)
        return EStatus::Silent;
    return incomplete > 0 ? EStatus::Incomplete : EStatus::Complete;
}

QString TBoardUnit::StatusText(EStatus status)
{
    switch (status) {
    case EStatus::Silent:
        return QStringLiteral("未上报");
    case EStatus::Incomplete:
        return QStringLiteral("已上报但有缺项");
    case EStatus::Complete:
        // Complete falls through to the final return, which also covers any value outside the
        // switch.
        break;
    }
    return QStringLiteral("已上报");
}

QString TBoardUnit::ShownName() const
{
    if (!name.isEmpty())
        return name;
    return code.isEmpty() ? QStringLiteral("（未填写单位）") : code;
}

namespace {

// The units by credit code first, by name where a record or receipt names no
// code (the catalog and the process reports carry a unit name only).
class TUnitIndex {
public:
    explicit TUnitIndex(QVector<TBoardUnit>& units) : m_units(units) {}

    int Find(const QString& rawName, const QString& rawCode) const
    {
        // Names are trimmed, and codes are trimmed and upper-cased, so " ab1 " and "AB1" find the
        // same unit.
        const QString name = rawName.trimmed(), code = rawCode.trimmed().toUpper();
        if (!code.isEmpty())
            if (const auto it = m_byCode.constFind(code); it != m_byCode.cend())
                return *it;
        if (const auto it = m_byName.constFind(name); it != m_byName.cend()) {
            const QString& known = m_units[*it].code;
            // A name match counts when the caller gives no code or the codes are equal.
            if (code.isEmpty() || known == code)
                return *it;
            // A unit known by its name alone until now learns its code; one of
            // the same name with another code is another unit.
            if (known.isEmpty()) {
                Learn(*it, code);
                return *it;
            }
        }
        return -1;
    }
    int FindOrAdd(const QString& rawName, const QString& rawCode)
    {
        const int found = Find(rawName, rawCode);
        if (found >= 0)
            return found;
        const QString name = rawName.trimmed(), code = rawCode.trimmed().toUpper();
        const int i = int(m_units.size());
        TBoardUnit unit;
        unit.name = name;
        unit.code = code;
        m_units.append(unit);
        // A second unit of the same name leaves the name pointing at the first unit, so the second
        // can be found only by its code.
        if (!m_byName.contains(name))
            m_byName.insert(name, i);
        if (!code.isEmpty())
            Learn(i, code);
        return i;
    }

private:
    void Learn(int i, const QString& code) const
    {
        // Learn is const, yet it changes m_units through the reference and m_byCode because that
        // hash is mutable, which lets Find attach a code.
        m_units[i].code = code;
        m_byCode.insert(code, i);
    }
    QVector<TBoardUnit>& m_units;
    mutable QHash<QString, int> m_byCode, m_byName;
};

struct TOwnerDocuments {
    int documents = 0, sl = 0, types = 0;
};

} // namespace

TSubmissionBoard TSubmissionBoard::Load(SqliteDb& db, const TRecordKind& kind)
{
    TSubmissionBoard board;
    TUnitIndex index(board.units);
    {
        // Columns 0 and 1 are the name and the code; a row with both blank adds no unit.
        Statement q(db, kind.unitsSql);
        while (q.Step())
            if (!q.Text(0).trimmed().isEmpty() || !q.Text(1).trimmed().isEmpty())
                index.FindOrAdd(q.Text(0), q.Text(1));
    }

    int checklistRows = 0, requiredTypes = 0;
    {
        Statement q(db, TDocumentStore::ChecklistSql());
        // With no checklist row both counts stay 0, so no type is required.
        if (q.Step()) {
            checklistRows = q.Value(0).toInt();
            requiredTypes = q.Value(1).toInt();
        }
    }
    QHash<QString, TOwnerDocuments> documents;
    {
        Statement q(db, TDocumentStore::StageDocumentsSql());
        // The map is keyed by the owning record's id in column 0, followed by the documents, sl
        // and types counts.
        while (q.Step())
            documents.insert(q.Text(0), {q.Value(1).toInt(), q.Value(2).toInt(), q.Value(3).toInt()});
    }

    // The identifiers a record carries of its own; the credit code that names its
    // unit is checked once, with the unit.
    QVector<TIdentifierKind> idKinds;
    QString idColumns;
    for (const TIdentifierColumn& c : IdentifierColumns())
        if (kind.mainTable.compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0 && QLatin1String(c.column) != QLatin1String("tyshxydm")) {
            // Each column is appended as ", r.column" to fill the %1 of recordUnitsSql, so its
            // values arrive from column 3 on, in the order of idKinds.
            idColumns += QStringLiteral(", r.%1").arg(QLatin1String(c.column));
            idKinds << c.kind;
        }
    {
        Statement q(db, kind.recordUnitsSql.arg(idColumns));
        while (q.Step()) {
            // The record's unit is added if the unit list did not have it.
            TBoardUnit& unit = board.units[index.FindOrAdd(q.Text(1), q.Text(2))];
            ++unit.records;
            // A record with no documents gets zero counts from value()'s default.
            const TOwnerDocuments docs = documents.value(q.Text(0));
            unit.documents += docs.documents;
            // With 4 required types and 1 present, 3 are missing; more present than required
            // counts as 0, not as a negative number.
            const int missing = std::max(0, requiredTypes - docs.types);
            unit.missing += missing;
            if (missing > 0 || !TDocumentStore::StageDocumentsComplete(docs.sl, checklistRows))
                ++unit.incomplete;
            for (int i = 0; i < idKinds.size(); ++i) {
                const QString value = q.Text(3 + i);
                // Empty identifiers are not checked, and only invalid ones add a warning.
                if (!value.isEmpty() && !TIdentifierCheck::Check(idKinds.at(i), value).IsValid())
                    ++unit.warnings;
            }
        }
    }
    for (TBoardUnit& unit : board.units)
        if (!unit.code.isEmpty() && !TIdentifierCheck::CreditCode(unit.code).IsValid())
            ++unit.warnings;

    const QList<TReceipt> receipts = TReceiptLog(db).List();
    for (const TReceipt& r : receipts) {
        // Undone receipts and those of other kinds are skipped. Units a receipt names that the
        // board lacks are ignored, since Find adds nothing.
        if (r.Undone() || r.kind != kind.kindName)
            continue;
        const auto heard = [&](int i) {
            // This keeps the latest receivedAt per unit; an invalid lastReceipt is replaced by any
            // receipt's time.
            if (i >= 0 && (!board.units[i].lastReceipt.isValid() || board.units[i].lastReceipt < r.receivedAt))
                board.units[i].lastReceipt = r.receivedAt;
        };
        for (const QString& name : r.units)
            heard(index.Find(name, QString()));
        for (const QString& code : r.codes)
            heard(index.Find(QString(), code));
    }
    board.receiptsPerDay = ReceiptsPerDay(receipts, kind.kindName);

    std::stable_sort(board.units.begin(), board.units.end(), [](const TBoardUnit& a, const TBoardUnit& b) {
        static constexpr int rank[] = {0, 2, 1}; // Silent, Complete, Incomplete
        // The status's enum value indexes the table, and lower ranks sort first. Because
        // stable_sort is used, units whose rank and name compare equal keep their load order.
        const int ra = rank[int(a.Status())], rb = rank[int(b.Status())];
        if (ra != rb)
            return ra < rb;
        return QString::localeAwareCompare(a.ShownName(), b.ShownName()) < 0;
    });
    return board;
}

QVector<TDayCount> TSubmissionBoard::ReceiptsPerDay(const QList<TReceipt>& receipts, const QString& kindName)
{
    QMap<QDate, int> perDay;
    for (const TReceipt& r : receipts)
        if (!r.Undone() && r.kind == kindName && r.receivedAt.isValid())
            ++perDay[r.receivedAt.date()];
    QVector<TDayCount> days;
    if (perDay.isEmpty())
        return days;
    // Days between the first and last with no receipt are filled with 0, so receipts on the 3rd
    // and 5th give 3rd 1, 4th 0, 5th 1.
    for (QDate d = perDay.firstKey(); d <= perDay.lastKey(); d = d.addDays(1))
        days.append({d, perDay.value(d)});
    return days;
}

int TSubmissionBoard::Count(TBoardUnit::EStatus status) const
{
    return int(std::count_if(units.cbegin(), units.cend(), [status](const TBoardUnit& u) { return u.Status() == status; }));
}
