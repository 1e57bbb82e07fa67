/*
 * Wraps one SQLite connection and its prepared statements in objects that release their handles in
 * destructors, and turns every failing result code into an EDatabaseError carrying SQLite's own
 * message. SqliteDb opens, configures and probes the file. Statement compiles one statement on
 * that connection, binds a QVariant list and steps through the rows, reading columns either as
 * QVariants or as raw views. Transaction issues BEGIN and rolls back in its destructor unless
 * Commit ran. Close uses sqlite3_close_v2, which defers the real close until open statements are
 * finalized.
 */
#include "SqliteDb.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <memory>
#include <sqlite3.h>

namespace {

QString ErrorText(sqlite3* db, const QString& what)
{
    // With no handle SQLite has no message to give, so a fixed text is used instead; a non-empty
    // what goes before the detail, joined by a colon.
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no connection");
    return what.isEmpty() ? detail : what + QStringLiteral(": ") + detail;
}

} // namespace

SqliteDb::~SqliteDb() { Close(); }

void SqliteDb::Open(const QString& fileName, bool allowCreate, bool readOnly)
{
    // Reopening drops any earlier connection first, so the object never holds two.
    Close();
    // Read-only ignores allowCreate; without allowCreate, a missing file fails instead of being
    // created.
    const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | (allowCreate ? SQLITE_OPEN_CREATE : 0));
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 may return a handle even when it fails, so its message is read before
        // that handle is closed.
        const QString msg = ErrorText(db, QStringLiteral("无法打开数据库 %1").arg(fileName));
        sqlite3_close(db);
        throw EDatabaseError(msg);
    }
    m_db = db;
    m_fileName = fileName;
    // A statement waits up to 5 seconds on a lock held by another connection before it fails as
    // busy.
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_extended_result_codes(m_db, 1);
    // Databases from elsewhere (packages, attached copies) are data, never code:
    // no functions of the schema run with trust, and plain SQL cannot corrupt a file.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    try {
        // SQLite opens lazily; reading the schema tells a database from any other file.
        Statement probe(*this, QStringLiteral("select count(*) from sqlite_master"));
        probe.Step();
    } catch (const EDatabaseError& e) {
        // Closing here leaves the object unopened when the file is not a database, so IsOpen is
        // false after the throw.
        Close();
        throw EDatabaseError(QStringLiteral("无法打开数据库 %1: %2").arg(fileName, e.Message()));
    }
}

void SqliteDb::Close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

int SqliteDb::Exec(const QString& sql, const QVariantList& params)
{
    // Only the first statement of sql is compiled, and stepping to the end discards any rows a
    // select returns.
    Statement st(*this, sql);
    st.Bind(params);
    while (st.Step()) {
    }
    // The count comes from the connection, so it is the number of rows changed by the last insert,
    // update or delete run on it.
    return sqlite3_changes(m_db);
}

void SqliteDb::ExecScript(const QString& sql)
{
    if (!m_db)
        throw EDatabaseError(QStringLiteral("数据库未连接"));
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    const char* end = tail + text.size();
    // Each pass compiles the next statement and moves tail to the text after it; the loop stops
    // when the text is used up.
    while (tail && tail < end) {
        sqlite3_stmt* raw = nullptr;
        const char* next = nullptr;
        if (sqlite3_prepare_v2(m_db, tail, int(end - tail), &raw, &next) != SQLITE_OK)
            throw EDatabaseError(ErrorText(m_db, {}));
        // Finalized on every way out.
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, &sqlite3_finalize);
        tail = next;
        if (!stmt)
            continue; // white space or a comment
        int rc;
        // Rows are stepped over and dropped, and only SQLITE_DONE counts as success; a failure
        // leaves the earlier statements already run, so undoing them is the caller's transaction's
        // job.
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throw EDatabaseError(ErrorText(m_db, {}));
    }
}

bool SqliteDb::IsReadOnly() const { return m_db && sqlite3_db_readonly(m_db, "main") == 1; }

bool SqliteDb::InTransaction() const { return m_db && !sqlite3_get_autocommit(m_db); }

qint64 SqliteDb::LastInsertRowId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

QString SqliteDb::LastError() const { return ErrorText(m_db, {}); }

Statement::Statement(SqliteDb& db, const QString& sql) : m_db(db), m_sql(sql)
{
    if (!db.Handle())
        throw EDatabaseError(QStringLiteral("数据库未连接"));
    const QByteArray text = sql.toUtf8();
    // Without a tail pointer only the first statement in the text is compiled, and anything after
    // it is ignored.
    if (sqlite3_prepare_v2(db.Handle(), text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        const QString msg = ErrorText(db.Handle(), {});
        // A failed prepare may still leave a statement pointer; finalizing it is harmless when it
        // is null.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw EDatabaseError(msg);
    }
    // Text that is empty, or only white space or comments, compiles to no statement and is
    // refused.
    if (!m_stmt)
        throw EDatabaseError(QStringLiteral("空的 SQL 语句"));
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

void Statement::Bind(const QVariantList& params)
{
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    // Every ? must get a value: 2 markers with 3 values throws before anything is bound.
    if (params.size() != expected)
        throw EDatabaseError(QStringLiteral("参数个数不符：需要 %1 个，给出 %2 个").arg(expected).arg(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        const int idx = i + 1;
        int rc;
        // An invalid QVariant and a null one of any type both bind SQL NULL.
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(m_stmt, idx);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
                rc = sqlite3_bind_int64(m_stmt, idx, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, idx, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is
                // destroyed at the end of this case.
                rc = sqlite3_bind_blob64(m_stmt, idx, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate: {
                // Dates and times are stored as text in these fixed formats, so they sort and
                // compare as strings; the time carries no zone or milliseconds.
                const QByteArray t = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
                rc = sqlite3_bind_text(m_stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime: {
                const QByteArray t = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
                rc = sqlite3_bind_text(m_stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Any other type, strings included, binds as its toString text.
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(m_stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            throw EDatabaseError(ErrorText(m_db.Handle(), {}));
    }
}

bool Statement::Step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw EDatabaseError(ErrorText(m_db.Handle(), {}));
}

void Statement::Reset()
{
    // This rewinds the statement and clears its bindings, so the next run needs Bind again.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::ColumnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::ColumnName(int i) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }

QString Statement::DeclType(int i) const
{
    const char* t = sqlite3_column_decltype(m_stmt, i);
    return t ? QString::fromUtf8(t) : QString();
}

QVariant Statement::Value(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_TEXT:
        // The text is read with its byte length, so zero bytes inside it are kept.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)), sqlite3_column_bytes(m_stmt, i)));
    case SQLITE_BLOB: {
        const int n = sqlite3_column_bytes(m_stmt, i);
        // The blob is copied into the QByteArray, so the variant outlives the next Step.
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)), n));
    }
    default:
        return QVariant();
    }
}

Statement::TStorage Statement::Storage(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return TStorage::Integer;
    case SQLITE_FLOAT:
        return TStorage::Float;
    case SQLITE_TEXT:
        return TStorage::Text;
    case SQLITE_BLOB:
        return TStorage::Blob;
    default:
        return TStorage::Null;
    }
}

// Int64 and Double convert by SQLite's rules when the column holds another storage class; for
// example, the text '12' gives 12.
qint64 Statement::Int64(int i) const { return sqlite3_column_int64(m_stmt, i); }

double Statement::Double(int i) const { return sqlite3_column_double(m_stmt, i); }

QByteArrayView Statement::Utf8(int i) const
{
    // The view points into SQLite's memory and stays valid only until the next Step or Reset, or
    // until the statement is destroyed.
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return QByteArrayView(text, sqlite3_column_bytes(m_stmt, i));
}

QByteArrayView Statement::Blob(int i) const
{
    const char* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
    return QByteArrayView(data, sqlite3_column_bytes(m_stmt, i));
}

QString Statement::Text(int i) const
{
    // NULL gives a null pointer and zero length, which yields an empty string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
}

Transaction::Transaction(SqliteDb& db) : m_db(db) { m_db.Exec(QStringLiteral("BEGIN")); }

Transaction::~Transaction()
{
    // It rolls back only if the connection is still in a transaction, since a failed statement may
    // already have ended it. Errors are swallowed because a destructor must not throw.
    if (!m_done && m_db.InTransaction()) {
        try {
            m_db.Exec(QStringLiteral("ROLLBACK"));
        } catch (const EDatabaseError&) {
        }
    }
}

void Transaction::Commit()
{
    // If COMMIT throws, m_done stays false and the destructor rolls back.
    m_db.Exec(QStringLiteral("COMMIT"));
    m_done = true;
}

QString QuotedStr(const QString& value)
{
    QString s = value;
    // Doubling each quote keeps the text a single SQL literal, so it's becomes 'it''s'.
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}
