#pragma once
// "全库查找": one text found in every kind of record of the database — projects
// (and the projects of the process reports), catalog entries, units with their
// certificates, members — and in the names of the attached documents.
//
// The index is an FTS5 table with the trigram tokenizer (kelvara_search), one row
// per source row holding the short identifying texts of that row (names, numbers,
// ID numbers, credit codes, people, file names; not the long descriptions). Its
// rowid is the source's rowid plus the source's number times 2^40, so a change
// finds its index row directly. It is detail=none (no positions: the query is the
// AND of its trigrams) and contentless (it keeps no copy of the texts), and every
// hit is checked against the source row again, so a false trigram match or a row
// left behind never shows.
//
// Upkeep: TEMP triggers on the source tables of this connection note every row
// that the program's writes change — editors, deletes, the receive's merge — with
// the text the index holds for it (which taking it out of a contentless index
// needs) in the plain table kelvara_search_pending, inside the writer's own transaction
// (the connection lets no schema code write a virtual table); the next query
// (and the end of a receive) re-indexes exactly those rows first. Being TEMP the
// triggers are never stored in the database file: a package copy carries no
// code, and the copy's pruning (on the attached copy, not on main) notes nothing.
// The package copy drops both tables (the receiving side keeps its own index). A
// database another program changed is set right by a rebuild (on demand).
//
// Queries of one or two characters (Chinese names) cannot use trigrams: they scan
// the sources with LIKE. A quote, %, _ or \ in a query is text: values are bound,
// LIKE patterns escaped, FTS terms quoted.

#include <QString>
#include <QVector>

class SqliteDb;

enum class ESearchGroup { Projects, Catalog, Units, Members, Documents };
// "项目", "科研目录", "单位", "成员", "附件".
QString SearchGroupName(ESearchGroup group);

struct TSearchHit {
    ESearchGroup group;
    QString table;    // the table the text was found in
    QString recordId; // the record that opens: project, catalog entry, unit, member; a document's owner
    QString title;    // the record's name (a document: its file name)
    QString field;    // the caption of the first field that holds the text
    QString value;    // that field's text
    int matchStart = 0;
    int matchLength = 0;
};

class TSearchIndex {
public:
    explicit TSearchIndex(SqliteDb& db) : m_db(db) {}

    static QString TableName() { return QStringLiteral("kelvara_search"); }
    bool Exists() const;
    // Keeps an index the database has in step with this connection's writes
    // from now on; writes nothing (a database without one gets it from its
    // first search of three characters or more). Throws EDatabaseError.
    void Open();
    // Fills the index anew from the sources (and keeps it in step from now on).
    void Rebuild();
    // Removes the index and its upkeep from this connection (the benchmark's
    // receive without upkeep); the next open makes it again.
    void Drop();
    // Every record holding the text, grouped in the order of ESearchGroup, at
    // most `limit` per source table. Empty text: nothing.
    QVector<TSearchHit> Find(const QString& text, int limit = 500);
    // Brings the index up to the rows the triggers noted as changed; inside an
    // open transaction as part of it. Writes nothing when nothing was noted.
    void CatchUp();

private:
    void CreateTable();
    void Fill();
    void InstallTriggers();

    SqliteDb& m_db;
};
