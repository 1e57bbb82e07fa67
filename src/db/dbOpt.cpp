#include "dbOpt.h"

#include "ReceiveJournal.h"
#include "Snapshots.h"

#include "app/FolderLock.h"
#include "app/uSysEnv.h"

TDatabaseOpt::TDatabaseOpt() = default;

TDatabaseOpt::~TDatabaseOpt() = default;

void TDatabaseOpt::DataModuleCreate()
{
    openDB();
    GetSysInfo();
    m_stage.SetDateFormat();
}

void TDatabaseOpt::openDB()
{
    UniConn.Open(GetDBFullName());
    // A receive that a kill or power loss interrupted is finished or undone first;
    // only when no other live process is changing the folder (its half-done work
    // is not ours to finish or sweep away).
    // An undo first: when one is recorded, it was the last change.
    if (const TFolderLock lock; lock.Held()) {
        TSnapshots::OfProgram(UniConn).Recover();
        TReceiveJournal::Recover(UniConn, GetAttachRootPath(), GetAppPath() + QStringLiteral("db"));
    }
    RemoveStaleTempFiles();
    // Owner and type together: the verification groups by both. A database made
    // before the index existed gets it here; a read-only one does without.
    if (!UniConn.IsReadOnly())
        RunSQLNoSel(QStringLiteral("create index if not exists idx_filesMapping_owner on tjl_filesMapping (ID, ftype)"));
    // Every folder has the columns the program adds itself, whichever part of
    // the program opens it first: packages made from it then match every other.
    AddXmmlccdm();
    // The search index, where the database has one, is kept in step from here.
    // A database it cannot be written to does without (a search then scans).
    try {
        m_search.Open();
    } catch (const EDatabaseError&) {
    }
    OpenDataSet();
}

void TDatabaseOpt::OpenDataSet()
{
    // The order matters: a failure leaves every later set closed.
    for (TQuery* q : Lookups.FirstGroup())
        q->Open();
    Sets.MemTblEh_projs.Open();
    Sets.MemTblEh_jwdw.Open();
    Sets.MemTblEh_catalog.Open();
    Lookups.UniQuery_xl.Open();
    Lookups.UniQuery_rylx.Open();
    Sets.MemTblEh_ML.Open();
    for (TQuery* q : Lookups.LaterGroup())
        q->Open();
}

void TDatabaseOpt::CloseDataSet()
{
    Sets.MemTblEh_projs.Close();
    Sets.MemTblEh_jwdw.Close();
    Sets.MemTblEh_catalog.Close();
    Lookups.CloseFirstGroup();
    // The second catalog tree keeps its rows; only its provider would close.
}

void TDatabaseOpt::RefreshDataSet()
{
    CloseDataSet();
    OpenDataSet();
}

bool TDatabaseOpt::hasUnit() { return RunSQL(QStringLiteral("Select count(*) from tjl_dw")).Fields(0).AsInteger() > 0; }

void TDatabaseOpt::LinkProjectToUnit(const QString& xmid, const QString& dwid)
{
    // XMID is unique in tjl_xmMapping: the replace drops the earlier link.
    RunSQLNoSel(QStringLiteral("Replace Into tjl_xmMapping (XMID, DWID) Values (?, ?)"), {xmid, dwid});
}

QString TDatabaseOpt::GetDwidBy(const QString& xmid)
{
    const TQuery q = RunSQL(QStringLiteral("select dwid from tjl_xmMapping where xmid = ? "), {xmid});
    return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("DWID")).AsString();
}
