#include "SchemaResource.h"

#include "ProgramColumns.h"
#include "SqliteDb.h"

#include <QFile>

static void InitDataResource()
{
    // The resource lives in a static library; make sure the linker keeps it.
    Q_INIT_RESOURCE(data);
}

QString PreparedSchemaSQL()
{
    InitDataResource();
    QFile f(QStringLiteral(":/data/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("内置的数据库结构缺失"));
    return QString::fromUtf8(f.readAll());
}

void CreatePreparedSchema(SqliteDb& db)
{
    Transaction tr(db);
    db.ExecScript(PreparedSchemaSQL());
    // With the columns the program adds itself, as every folder it opens has them.
    ProgramColumns::AddMissing(db);
    tr.Commit();
}
