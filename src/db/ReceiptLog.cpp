/*
 * Stores receipts as rows of one table in the main schema, creating it on the first Add. The reads
 * first check that the table exists, so a database that never received returns nothing instead of
 * failing. The unit and code lists are stored joined by kSeparator and split back. CarryInto
 * copies the live log into a restored copy through an attached alias. FileSha256 and UserName are
 * standalone helpers that supply a receipt's hash, size and user.
 */
#include "ReceiptLog.h"

#include "SqliteDb.h"
#include "app/Sha256.h"

#include <QFile>
#include <QVariantList>
#include <sqlite3.h>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

const QString TReceiptLog::kTable = QStringLiteral("kelvara_receipts");

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Splitting with SkipEmptyParts turns an empty joined text back into an empty list, not a list
// holding one empty string.
const QChar kSeparator = QChar(0x1f); // between the units (and codes) of one receipt

// The schema is spliced into the text, so the same definition serves main and an attached copy.
// Because of "if not exists", Add can run it before every insert.
QString CreateSql(const QString& schema)
{
    return QStringLiteral("create table if not exists %1.kelvara_receipts (id integer primary key, received_at text not null, "
                          "file_name text, file_size integer, sha256 text, kind text, units text, codes text, "
                          "new_records integer, changed_records integer, identical_records integer, "
                          "documents_written integer, documents_replaced integer, os_user text, undone_at text)")
        .arg(schema);
}

bool HasLog(SqliteDb& db, const QString& schema)
{
    // The schema's own sqlite_master is asked, so an attached database can be checked the same
    // way.
    Statement q(db, QStringLiteral("select count(*) from %1.sqlite_master where type = 'table' and name = 'kelvara_receipts'").arg(schema));
    return q.Step() && q.Value(0).toLongLong() > 0;
}

// The order matches Read's indexes 0 to 14. CarryInto strips ", undone_at" from this text, which
// works only while that column stays last.
const QString kColumns = QStringLiteral("id, received_at, file_name, file_size, sha256, kind, units, codes, new_records, changed_records, "
                                        "identical_records, documents_written, documents_replaced, os_user, undone_at");

TReceipt Read(const Statement& q)
{
    TReceipt r;
    r.id = q.Value(0).toLongLong();
    r.receivedAt = QDateTime::fromString(q.Text(1), kTimeFormat);
    r.fileName = q.Text(2);
    r.fileSize = q.Value(3).toLongLong();
    r.sha256 = q.Text(4);
    r.kind = q.Text(5);
    r.units = q.Text(6).split(kSeparator, Qt::SkipEmptyParts);
    r.codes = q.Text(7).split(kSeparator, Qt::SkipEmptyParts);
    r.newRecords = q.Value(8).toInt();
    r.changedRecords = q.Value(9).toInt();
    r.identicalRecords = q.Value(10).toInt();
    r.documentsWritten = q.Value(11).toInt();
    r.documentsReplaced = q.Value(12).toInt();
    r.user = q.Text(13);
    // An empty undone_at leaves undoneAt invalid, so Undone() is false and the receipt stands.
    if (!q.Text(14).isEmpty())
        r.undoneAt = QDateTime::fromString(q.Text(14), kTimeFormat);
    return r;
}

} // namespace

void TReceiptLog::Add(const TReceipt& r)
{
    // Creating the table inside the caller's transaction means a rolled-back receive leaves
    // neither the table nor the row. The insert omits id, which SQLite assigns, and undone_at,
    // which stays null.
    m_db.Exec(CreateSql(QStringLiteral("main")));
    m_db.Exec(QStringLiteral("insert into main.kelvara_receipts (received_at, file_name, file_size, sha256, kind, units, codes, new_records, "
                             "changed_records, identical_records, documents_written, documents_replaced, os_user) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {r.receivedAt.toString(kTimeFormat), r.fileName, r.fileSize, r.sha256, r.kind, r.units.join(kSeparator), r.codes.join(kSeparator),
               r.newRecords, r.changedRecords, r.identicalRecords, r.documentsWritten, r.documentsReplaced, r.user});
}

QList<TReceipt> TReceiptLog::List() const
{
    QList<TReceipt> list;
    if (!HasLog(m_db, QStringLiteral("main")))
        return list;
    // The order of the receives themselves: a clock set back does not reorder them.
    Statement q(m_db, QStringLiteral("select %1 from main.kelvara_receipts order by id desc").arg(kColumns));
    while (q.Step())
        list << Read(q);
    return list;
}

std::optional<TReceipt> TReceiptLog::LastOf(const QString& sha256) const
{
    if (sha256.isEmpty() || !HasLog(m_db, QStringLiteral("main")))
        return std::nullopt;
    Statement q(m_db,
                QStringLiteral("select %1 from main.kelvara_receipts where sha256 = ? and undone_at is null order by id desc limit 1").arg(kColumns));
    // Lower-cased to match the lower-case hex that FileSha256 produces. Only receipts not undone
    // count, and the highest id wins.
    q.Bind({sha256.toLower()});
    if (!q.Step())
        return std::nullopt;
    return Read(q);
}

QString TReceiptLog::AlreadyReceivedText(const TReceipt& receipt)
{
    return QStringLiteral("此上报数据已于 %1 接收过").arg(receipt.receivedAt.toString(kTimeFormat));
}

void TReceiptLog::CarryInto(const QString& copyFile) const
{
    if (!HasLog(m_db, QStringLiteral("main")))
        return; // nothing was ever received: the copy has nothing to learn
    // The copy is opened as a separate connection, and the live file is attached by the path
    // SQLite reports for this connection's main database, so one insert can read both.
    SqliteDb copy;
    copy.Open(copyFile);
    copy.Exec(QStringLiteral("attach database ? as live"), {QString::fromUtf8(sqlite3_db_filename(m_db.Handle(), "main"))});
    {
        Transaction tr(copy);
        // Creating the table covers a copy taken before anything was received.
        copy.Exec(CreateSql(QStringLiteral("main")));
        // A receipt the copy has stays as the copy has it; one it lacks was written
        // after the copy was taken, so this undo takes its data back.
        copy.Exec(QStringLiteral("insert or ignore into main.kelvara_receipts (%1) select %2, coalesce(undone_at, ?) from live.kelvara_receipts "
                                 "where id not in (select id from main.kelvara_receipts)")
                      .arg(kColumns, QString(kColumns).remove(QStringLiteral(", undone_at"))),
                  {QDateTime::currentDateTime().toString(kTimeFormat)});
        tr.Commit();
    }
    // Detached only after the transaction has ended.
    copy.Exec(QStringLiteral("detach database live"));
}

QString TReceiptLog::FileSha256(const QString& file, qint64* size, const std::atomic_bool* stop)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    TSha256 hash;
    qint64 read = 0;
    QByteArray block;
    // Reads in 1 MiB blocks (1 << 20 bytes), so a large package is never held in memory whole;
    // stop is checked once per block.
    while (!(block = f.read(qint64(1) << 20)).isEmpty()) {
        if (stop && *stop)
            return {};
        hash.Add(block);
        read += block.size();
    }
    // A read error also ends the loop with an empty block, so it is tested here to avoid returning
    // the hash of a partial file.
    if (f.error() != QFileDevice::NoError)
        return {};
    // The size is reported only on success.
    if (size)
        *size = read;
    return QString::fromLatin1(hash.Result().toHex());
}

QString TReceiptLog::UserName()
{
#ifndef Q_OS_WIN
    // Uses the effective user's entry from the password database; when there is no entry or name,
    // the USER environment variable is used.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
#else
    return qEnvironmentVariable("USERNAME");
#endif
}
