#include "ProgramFolder.h"

#include "app/uSysEnv.h"
#include "db/SqliteDb.h"

ProgramFolder::ProgramFolder(const QString& stage, bool withRecords)
{
    SampleOptions o;
    o.stage = stage;
    o.withRecords = withRecords;
    o.catalogLeaves = 6;
    o.projects = 4;
    o.units = 3;
    o.members = 4;
    o.organisations = 2;
    o.attachKiB = 2;
    Write(o);
}

ProgramFolder::ProgramFolder(const SampleOptions& options) { Write(options); }

void ProgramFolder::Write(SampleOptions options)
{
    options.folder = m_dir.path();
    WriteSampleFolder(options);
    SetAppPathForTesting(m_dir.path());
}

ProgramFolder::~ProgramFolder() { SetAppPathForTesting(QString()); }

void ProgramFolder::Exec(const QString& sql, const QVariantList& params) const
{
    SqliteDb db;
    db.Open(DbFile());
    db.Exec(sql, params);
}
