#pragma once
// The change of a process-stage project (who, when, what: bgr, bgsj, bgsm of
// sysgl_jhys_tgxmjbxx) as the process workspace reads, saves and clears it. Every
// value is bound.

#include "SqliteDb.h"

struct TProjectChange {
    QString bgr, bgsj, bgsm;
};

class TProjectChanges {
public:
    explicit TProjectChanges(SqliteDb& db) : m_db(db) {}

    // The project's change as stored; false when there is no such project.
    // Throws EDatabaseError when it cannot be read.
    bool Read(const QString& id, TProjectChange& change);
    // Stores the change (the date as yyyy-MM-dd text). Throws EDatabaseError.
    void Save(const QString& id, const TProjectChange& change);
    // The project has no change any more. Throws EDatabaseError.
    void Clear(const QString& id);

private:
    SqliteDb& m_db;
};
