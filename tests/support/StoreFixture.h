#pragma once
// A program folder with an open data module, plus helpers to make user files and
// read the store.

#include "ProgramFolder.h"
#include "db/dbOpt.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class StoreFixture : public ::testing::Test {
protected:
    explicit StoreFixture(const QString& stage = QStringLiteral("lxps")) : folder(stage) { dm.DataModuleCreate(); }

    // A user's file outside the program folder.
    QString UserFile(const QString& name, const QByteArray& content = "content");
    QString StorePath(const QString& fileId, const QString& fext) const;
    qint64 Count(const QString& sql, const QVariantList& params = {});
    QString Value(const QString& sql, const QVariantList& params = {});
    static QByteArray ReadAll(const QString& path);
    // Stored content: 8-byte little-endian length, then a zlib stream.
    static QByteArray StoredContent(const QByteArray& data, qint64 lengthHeader = -2);

    ProgramFolder folder;
    TDatabaseOpt dm;
    QTemporaryDir user;
};
