#pragma once
// A temporary program folder with a prepared database, which every location of
// the program points into while the object lives.

#include "SampleDb.h"

#include <QString>
#include <QTemporaryDir>

class ProgramFolder {
public:
    // Dictionaries, stage rows and catalog of the given stage, without records.
    explicit ProgramFolder(const QString& stage = QStringLiteral("lxps"), bool withRecords = false);
    explicit ProgramFolder(const SampleOptions& options);
    // A copy of another program folder, file by file.
    struct CopyOf {
        const ProgramFolder& source;
    };
    explicit ProgramFolder(CopyOf copy);
    // The small sample the tests use: a few records of each kind, 2 KiB documents.
    static SampleOptions Small(const QString& stage, bool withRecords = true);
    ~ProgramFolder();

    QString Path() const { return m_dir.path() + QLatin1Char('/'); }
    QString DbFile() const { return Path() + QStringLiteral("db/drovik.db"); }
    // Points every location of the program at this folder again.
    void Activate() const;
    // Every row of every table, in a stable order: equal texts mean equal data.
    QString Fingerprint() const;
    // Relative path, size and checksum of every file in the store.
    QStringList StoreFiles() const;
    // The data check's reports written to export/ ("数据问题*.txt"), their texts
    // in the order of their names.
    QStringList DataCheckReports() const;
    // Runs SQL on the database file through a connection of its own.
    void Exec(const QString& sql, const QVariantList& params = {}) const;

private:
    void Write(SampleOptions options);
    QTemporaryDir m_dir;
};
