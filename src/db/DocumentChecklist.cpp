/*
 * Builds the opened, bound queries behind a record editor's document list: the checklist's
 * document types, one extra type row, and the owner's free documents. It also looks up a file's
 * stored name and moves every mapping from one owner to another. Every query method goes through
 * Opened, which binds the parameters and opens the query on the shared database, so callers can
 * read rows at once. The checklist queries left-join the owner's mapped files onto the types, so a
 * type with no file still yields a row with empty file fields.
 */
#include "DocumentChecklist.h"

#include "SqlRunner.h"

// Binds params in order to the ? marks in sql and opens the query; any error from Open goes on to
// the caller.
TQuery TDocumentChecklist::Opened(const QString& sql, const QVariantList& params)
{
    TQuery q(&m_db);
    q.SetSQL(sql, params);
    q.Open();
    return q;
}

TQuery TDocumentChecklist::ChecklistOf(EChecklist checklist, const QString& owner, bool orderByWdsx)
{
    // Shared join: the owner's files with their mapping type, matched to a checklist row when
    // owner and type agree. Its ? is the second bound value, so both checklist queries pass owner
    // twice: once as xmid in the inner select, once here.
    const QString files = QStringLiteral("left join ( select fm.id,f.FileID,f.fname,f.fext,fm.ftype from tjl_files f,tjl_filesMapping fm "
                                         "where f.FileID=fm.FileID and fm.id=? ) s on m.xmid=s.id  and m.wdid=s.ftype ");
    // UnitTypes lists every type in sysgl_gcgl_wdxx whose xmzt equals the fixed value; its rows
    // have no m.id column and are never ordered, whatever orderByWdsx says.
    if (checklist == EChecklist::UnitTypes)
        return Opened(QStringLiteral("select m.wdlx,m.wdsx,s.FileID,s.fname,s.fext,m.wdid as ftype from ( select ? as xmid,b.wdlx,b.wdsx,"
                                     "b.id as wdid from sysgl_gcgl_wdxx b where b.xmzt='700509' ) m ") +
                          files,
                      {owner, owner});
    // Stage and None both take this branch: the types listed in sysgl_gcgl_jdwdzjb, joined to
    // their wdxx entry, leaving out that same xmzt value.
    QString sql = QStringLiteral("select m.id,m.wdlx,m.wdsx,s.FileID,s.fname,s.fext,m.wdid as ftype from ( select ? as xmid,a.id,"
                                 "b.wdlx,b.wdsx,a.wdid from sysgl_gcgl_jdwdzjb a inner join sysgl_gcgl_wdxx b on a.wdid=b.id  "
                                 "where b.xmzt!='700509' ) m ") +
                  files;
    if (orderByWdsx)
        sql += QStringLiteral("order by wdsx  ");
    return Opened(sql, {owner, owner});
}

TQuery TDocumentChecklist::TypeRowOf(const QString& owner, const QString& ftype, const QString& label)
{
    // The select 1 table yields exactly one row, and the left join on 1 adds the owner's first
    // file of that type, or nulls when there is none. Values bind in order: ftype as id, label as
    // wdlx, ftype as wdsx, ftype as ftype, then owner and ftype for the inner filter.
    return Opened(QStringLiteral("select ? as id,? as wdlx,? as wdsx,f.FileID,f.fname,f.fext,? as ftype from (select 1) x left join "
                                 "(select f.FileID,f.fname,f.fext from tjl_files f,tjl_filesMapping fm where f.FileID=fm.FileID "
                                 "and fm.ID=? and fm.ftype=? limit 1) f on 1"),
                  {ftype, label, ftype, ftype, owner, ftype});
}

TQuery TDocumentChecklist::FreeDocumentsOf(const QString& owner, const QString& prefix, const QString& except)
{
    // Rows carry a fixed label and a wdsx of 999. The prefix goes through TSqlRunner::LikePrefix,
    // and backslash is the LIKE escape. The type equal to except is left out, so an empty except
    // leaves out only mappings whose ftype is empty.
    return Opened(QStringLiteral("select fm.id,'其他文档' as wdlx,999 as wdsx,f.FileID,f.fname,f.fext,fm.ftype from tjl_files f,"
                                 "tjl_filesMapping fm where f.FileID=fm.FileID and fm.id=? and fm.ftype like ? escape '\\' "
                                 "and fm.ftype <> ? "),
                  {owner, TSqlRunner::LikePrefix(prefix), except});
}

bool TDocumentChecklist::StoredNameOf(const QString& fileId, QString& fname, QString& fext)
{
    // An EDatabaseError from the query becomes a false return instead of propagating.
    try {
        const TQuery q = Opened(QStringLiteral("select fname,fext from tjl_files where FileID=?"), {fileId});
        fname = q.Fields(0).AsString();
        fext = q.Fields(1).AsString();
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

void TDocumentChecklist::MoveDocuments(const QString& from, const QString& to)
{
    // Only the owner id of the mapping rows changes; tjl_files rows and stored files are keyed by
    // FileID and stay as they are.
    TSqlRunner(m_db).RunSQLNoSel(QStringLiteral("update tjl_filesMapping set id=? where id=? "), {to, from});
}
