#pragma once
// The rows of a record editor's document list, read from the store's tables: the
// types a checklist asks for (the stage's documents, or every unit document type),
// a type of the editor's own, and the owner's free documents; each row with the
// owner's file of its type when there is one. Every value is bound.

#include "Query.h"
#include "SqliteDb.h"

enum class EChecklist {
    Stage,     // the stage's document list without unit types
    UnitTypes, // every unit document type
    None,      // free documents only
};

class TDocumentChecklist {
public:
    explicit TDocumentChecklist(SqliteDb& db) : m_db(db) {}

    // The checklist's types with the owner's file of each (id, wdlx, wdsx, FileID,
    // fname, fext, ftype); in list order when asked. Throws EDatabaseError.
    TQuery ChecklistOf(EChecklist checklist, const QString& owner, bool orderByWdsx);
    // One row of a type the editor adds itself, labelled as it says, with the
    // owner's file of that type if any. Throws EDatabaseError.
    TQuery TypeRowOf(const QString& owner, const QString& ftype, const QString& label);
    // The owner's free documents ("其他文档"): those whose type starts with prefix,
    // except the type named by except (empty: none excepted). Throws EDatabaseError.
    TQuery FreeDocumentsOf(const QString& owner, const QString& prefix, const QString& except);
    // The name and extension the store keeps for a file; false when it has none.
    bool StoredNameOf(const QString& fileId, QString& fname, QString& fext);
    // Moves every document of one owner to another (a new record's placeholder to
    // the record once it is saved, or back when the save failed). Throws
    // EDatabaseError.
    void MoveDocuments(const QString& from, const QString& to);

private:
    TQuery Opened(const QString& sql, const QVariantList& params);
    SqliteDb& m_db;
};
