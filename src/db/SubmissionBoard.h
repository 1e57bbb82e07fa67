#pragma once
// "上报情况": the collecting office's overview of who has submitted in its stage.
// One line per submitting unit: the units the office expects (its units tables)
// and every unit its records name, with the number of records, their documents
// present and the required ones missing (by the stage's document rule, the one
// the record checks use), identifiers that fail their check, the last receipt
// that named the unit and a status. Also the receipts per day for the chart.
// Read in a few set-based statements, so a large office opens it at once.

#include "RecordKinds.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

class SqliteDb;
struct TReceipt;

struct TBoardUnit {
    QString name; // empty: records that name no unit
    QString code; // unified social credit code, when known
    int records = 0;
    int documents = 0; // documents attached to its records
    int missing = 0;   // required documents its records lack
    // Records the stage's document rule finds incomplete: a type missing, or one
    // held twice (the record checks report both).
    int incomplete = 0;
    int warnings = 0; // identifiers (its credit code, its records' ID numbers) that fail their check
    QDateTime lastReceipt;

    enum class EStatus { Silent, Complete, Incomplete };
    EStatus Status() const;
    // "未上报", "已上报", "已上报但有缺项"
    static QString StatusText(EStatus status);
    QString StatusText() const { return StatusText(Status()); }
    // The name as the office reads it ("（未填写单位）" for records without one).
    QString ShownName() const;
};

struct TDayCount {
    QDate day;
    int count = 0;
    bool operator==(const TDayCount&) const = default;
};

class TSubmissionBoard {
public:
    // Reads the board of the records of a kind; throws EDatabaseError.
    static TSubmissionBoard Load(SqliteDb& db, const TRecordKind& kind);

    QVector<TBoardUnit> units; // those not heard from first, then incomplete, then complete; by name within
    QVector<TDayCount> receiptsPerDay;

    // Standing receipts of records of kindName per day, from the first day one
    // came to the last, days without one included.
    static QVector<TDayCount> ReceiptsPerDay(const QList<TReceipt>& receipts, const QString& kindName);
    int Count(TBoardUnit::EStatus status) const;
};
