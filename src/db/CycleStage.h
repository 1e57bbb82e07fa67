#pragma once
// The stage of the review cycle, read once from the stage row at start-up: the
// work year, the stage id, key and name, and the date format the windows use.

#include <QString>

class SqliteDb;

// Date conversion settings the windows pass when turning text into dates.
struct TFormatSettings {
    bool isSet = false;
    QString ShortDateFormat;
    QChar DateSeparator;
};

class TCycleStage {
public:
    // Reads the stage row; an unreadable row leaves the fields empty, which opens
    // the process report workspace.
    void Read(SqliteDb& db);
    void SetDateFormat();

    const QString& Gznd() const { return m_gznd; }
    const QString& JdId() const { return m_jdid; }
    const QString& JdKey() const { return m_jdKey; }
    const QString& JdName() const { return m_jdname; }
    const TFormatSettings& DateFormat() const { return m_dtFormat; }
    // The work year as a number when it is a four-digit year, else 0.
    int WorkYear() const;
    // Why the years of the cycle cannot be counted from the work year (its value
    // and where to correct it); empty when they can.
    QString WorkYearProblem() const;

private:
    QString m_gznd;
    QString m_jdid;
    QString m_jdKey;
    QString m_jdname;
    TFormatSettings m_dtFormat;
};
