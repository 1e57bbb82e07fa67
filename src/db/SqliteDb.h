#pragma once
// Thin RAII layer over the SQLite C API: one connection, prepared statements that
// bind every value, scripts and transactions. Errors are thrown as EDatabaseError;
// callers that must stay silent catch them.

#include "app/KelvaraError.h"
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

class EDatabaseError : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens an existing database file (or creates one when allowCreate is set) and
    // checks that it really is a database. Throws on any failure.
    void Open(const QString& fileName, bool allowCreate = false, bool readOnly = false);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    // True when the open database cannot be written (opened so, or the file or
    // its folder does not allow writing).
    bool IsReadOnly() const;
    QString FileName() const { return m_fileName; }
    sqlite3* Handle() const { return m_db; }

    // One statement with bound parameters; returns the number of changed rows.
    int Exec(const QString& sql, const QVariantList& params = {});
    // Any number of statements separated by semicolons, run in order.
    void ExecScript(const QString& sql);
    bool InTransaction() const;
    qint64 LastInsertRowId() const;
    QString LastError() const;

private:
    sqlite3* m_db = nullptr;
    QString m_fileName;
};

class Statement {
public:
    Statement(SqliteDb& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(const QVariantList& params);
    // Advances to the next row; false when the statement has finished.
    bool Step();
    void Reset();
    int ColumnCount() const;
    QString ColumnName(int i) const;
    QString DeclType(int i) const;
    QVariant Value(int i) const;
    // The column's storage class and contents as SQLite holds them, for readers
    // that keep a copy of their own (no QVariant in between).
    enum class TStorage { Null, Integer, Float, Text, Blob };
    TStorage Storage(int i) const;
    qint64 Int64(int i) const;
    double Double(int i) const;
    QByteArrayView Utf8(int i) const; // a text column
    QByteArrayView Blob(int i) const; // a blob column; null when empty
    // The column as text (empty for NULL), without a QVariant in between.
    QString Text(int i) const;

private:
    SqliteDb& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
};

// Rolls back unless Commit() was called.
class Transaction {
public:
    explicit Transaction(SqliteDb& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    SqliteDb& m_db;
    bool m_done = false;
};

// Doubles single quotes and wraps the text in them: the one way program code may
// put a text value into SQL text (identifier lists built from the program's ids).
QString QuotedStr(const QString& value);
