/*
 * Makes temporary program folders for tests, either written from sample options or copied from
 * another folder. Both ways point the program's paths at the new folder. The destructor waits for
 * background work and then clears that path. The readers each open their own SqliteDb on the
 * database file and turn what they read into sorted text, so tests can compare results with plain
 * equality.
 */
#include "ProgramFolder.h"

#include "app/BackgroundWork.h"
#include "app/uSysEnv.h"
#include "db/Query.h"
#include "db/SqliteDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

SampleOptions ProgramFolder::Small(const QString& stage, bool withRecords)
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
    return o;
}

ProgramFolder::ProgramFolder(const QString& stage, bool withRecords) { Write(Small(stage, withRecords)); }

ProgramFolder::ProgramFolder(const SampleOptions& options) { Write(options); }

ProgramFolder::ProgramFolder(CopyOf copy)
{
    const QString from = copy.source.Path();
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The source's Path() ends in "/", so a file ".../db/drovik.db" keeps the part
        // "db/drovik.db" and is re-rooted under this folder.
        const QString target = Path() + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
    // A copy also becomes the active folder.
    SetAppPathForTesting(m_dir.path());
}

void ProgramFolder::Write(SampleOptions options)
{
    // The folder field is always overridden with this object's temporary directory.
    options.folder = m_dir.path();
    WriteSampleFolder(options);
    SetAppPathForTesting(m_dir.path());
}

ProgramFolder::~ProgramFolder()
{
    // Work the program left running on the folder (the removal after an undo)
    // ends before the folder goes.
    BackgroundWork::WaitAll();
    SetAppPathForTesting(QString());
}

void ProgramFolder::Exec(const QString& sql, const QVariantList& params) const
{
    SqliteDb db;
    db.Open(DbFile());
    db.Exec(sql, params);
}

void ProgramFolder::Activate() const { SetAppPathForTesting(m_dir.path()); }

QString ProgramFolder::Fingerprint() const
{
    SqliteDb db;
    db.Open(DbFile());
    TQuery tables(&db, "select name from sqlite_master where type = 'table' order by name");
    tables.Open();
    QStringList out;
    for (; !tables.Eof(); tables.Next()) {
        const QString t = tables.Fields(0).AsString();
        if (t == QLatin1String("kelvara_receipts"))
            continue; // Receipts()
        TQuery rows(&db, QString("select * from \"%1\"").arg(t));
        rows.Open();
        QStringList lines;
        for (const auto& r : rows.Rows()) {
            QStringList cells;
            for (const auto& v : r)
                cells << (v.isNull() ? "<null>" : v.toString());
            lines << cells.join('|');
        }
        // Rows are sorted and each table is headed by "name:count", so the stored order of rows
        // doesn't change the text.
        lines.sort();
        out << t + ":" + QString::number(lines.size()) << lines;
    }
    return out.join('\n');
}

QString ProgramFolder::Receipts() const
{
    SqliteDb db;
    db.Open(DbFile());
    TQuery has(&db, "select count(*) from sqlite_master where name = 'kelvara_receipts'");
    has.Open();
    // A database without the table yields an empty string.
    if (has.Fields(0).AsInteger() == 0)
        return {};
    TQuery rows(&db, "select file_name, file_size, sha256, kind, units, codes, new_records, changed_records, identical_records, "
                     "documents_written, documents_replaced, os_user, undone_at is not null from kelvara_receipts order by id");
    rows.Open();
    QStringList lines;
    for (const auto& r : rows.Rows()) {
        QStringList cells;
        for (const auto& v : r)
            cells << (v.isNull() ? "<null>" : v.toString().replace(QChar(0x1f), ';'));
        lines << cells.join('|');
    }
    return lines.join('\n');
}

QStringList ProgramFolder::StoreFiles() const
{
    QStringList out;
    const QString root = Path() + "db/files/";
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile file(f);
        file.open(QIODevice::ReadOnly);
        // Each line is the path relative to the store, then an MD5 of the file's contents.
        out << f.mid(root.size()) + " " + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
    }
    out.sort();
    return out;
}

QStringList ProgramFolder::DataCheckReports() const
{
    QStringList texts;
    const QDir exported(Path() + QStringLiteral("export"));
    for (const QString& name : exported.entryList({QStringLiteral("数据问题*.txt")}, QDir::Files, QDir::Name)) {
        QFile report(exported.filePath(name));
        // An unreadable report becomes a placeholder text, so the list still has one entry per
        // matching file.
        texts << (report.open(QIODevice::ReadOnly) ? QString::fromUtf8(report.readAll()) : QStringLiteral("(unreadable: %1)").arg(name));
    }
    return texts;
}
