#pragma once
// Two program folders (a sender and a receiver) and helpers to look into packages
// with an independent reader (Python's zipfile).

#include "ProgramFolder.h"
#include "db/dbOpt.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

struct ZipEntry {
    QString name;
    int flags = 0;
    int method = 0;
};

class PackageFixture : public ::testing::Test {
protected:
    ~PackageFixture() override;
    static SampleOptions Sample(const QString& stage, unsigned seed);
    // Makes the folder current and opens a data module on it.
    TDatabaseOpt& Open(ProgramFolder& folder);
    QStringList QuotedIds(const QString& sql);
    QStringList Ids(const QString& sql);
    static QList<ZipEntry> Entries(const QString& zipFile);
    // Extracts the package database for inspection; returns its path.
    QString PackageDb(const QString& zipFile);
    static qint64 CountIn(const QString& dbFile, const QString& sql);
    static QStringList IdsIn(const QString& dbFile, const QString& sql);
    // Rewrites an archive with Python's zipfile: entries (name → file) in order.
    static void WriteZip(const QString& zipFile, const QList<QPair<QString, QString>>& entries);
    static int Python(const QString& script, const QStringList& args, QString* out = nullptr);
    // Receives the whole package into the open folder under an undo point, as the
    // window and the companion do.
    void ReceiveWhole(const QString& zipFile);
    // A package of every project of the sample sender folder of a seed, written to zipFile.
    QString MakeProjectPackage(unsigned seed, const QString& zipFile);
    // Every entry of an archive written to a file of its own: (entry name, file), in order.
    QList<QPair<QString, QString>> Unpack(const QString& zipFile);
    // A package crafted from a real one: its database changed by SQL run with
    // Python's sqlite3, documents (entry name → content) added before the database,
    // and no integrity manifest (as from an installation that writes none).
    QString Crafted(const QString& zipFile, const QString& name, const QString& sql, const QList<QPair<QString, QByteArray>>& documents = {});

    // One office's projects in two states that differ only in project A's
    // undertaking unit: in `shared` A and B both link unit U (which has
    // documents), in `moved` A links a unit V of its own, with a document. A
    // package of A from each side.
    struct TUnitSwap {
        std::unique_ptr<ProgramFolder> shared, moved;
        QString a, b, u, v;
        QStringList uDocs; // FileIDs of U's documents
        QString vDocFile;  // V's document in the store of `moved`
        QString fromShared, fromMoved;
    };
    TUnitSwap MakeUnitSwap(unsigned seed);
    // After a receive of every record of the other side's package: A links the
    // package's unit; B still links U, which keeps every document and its file;
    // V is gone with its document when `moved` received, and arrived otherwise.
    static void ExpectUnitSwapReceived(const TUnitSwap& s, bool intoShared);

    std::unique_ptr<TDatabaseOpt> dm;
    QTemporaryDir out;
};
