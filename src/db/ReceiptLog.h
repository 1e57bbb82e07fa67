#pragma once
// The receipt log: one row per receive that changed data (window or companion),
// written in the receive's own transaction, so a receive killed before its commit
// leaves no row and one that committed always has its row. The table lives in the
// program's database alone: a package copy drops it, and a receive merges only the
// tables of its kind, so another office's log never arrives here. An undo puts the
// database back as it was before the receive; the log is carried into the copy it
// restores first, with the receipts the copy lacks marked undone (TSnapshots).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

class SqliteDb;

struct TReceipt {
    qint64 id = 0;
    QDateTime receivedAt;
    QString fileName; // the package's file name, without its folder
    qint64 fileSize = 0;
    QString sha256;           // of the whole package file, lower-case hex
    QString kind;             // what the clerk calls its records: "项目", "成员", ...
    QStringList units, codes; // sender units and their credit codes found in it
    int newRecords = 0, changedRecords = 0, identicalRecords = 0;
    int documentsWritten = 0, documentsReplaced = 0;
    QString user;       // who received it (the system's user name)
    QDateTime undoneAt; // invalid while it stands
    bool Undone() const { return undoneAt.isValid(); }
    bool operator==(const TReceipt&) const = default;
};

class TReceiptLog {
public:
    explicit TReceiptLog(SqliteDb& db) : m_db(db) {}

    static const QString kTable; // "kelvara_receipts"

    // One row, inside the caller's transaction (made with the table when missing).
    void Add(const TReceipt& receipt);
    // Every receipt, newest first; none when nothing was ever received.
    QList<TReceipt> List() const;
    // The last receipt of the very same package that still stands.
    std::optional<TReceipt> LastOf(const QString& sha256) const;
    // "此上报数据已于 2026-12-13 09:12:05 接收过"
    static QString AlreadyReceivedText(const TReceipt& receipt);

    // Before an undo puts the database file copyFile back: the log as it is now
    // goes into that copy, each receipt the copy lacks (those the undo takes back)
    // marked undone, in one transaction of the copy. Running it again changes
    // nothing more, so a restore that a kill interrupted can run it again.
    void CarryInto(const QString& copyFile) const;

    // The SHA-256 (lower-case hex) and size of a file; empty when it cannot be
    // read, or when `stop` is set while it is read.
    static QString FileSha256(const QString& file, qint64* size = nullptr, const std::atomic_bool* stop = nullptr);
    // The system's name of the user running the program.
    static QString UserName();

private:
    SqliteDb& m_db;
};
