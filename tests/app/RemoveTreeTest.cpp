// Removing a folder tree: everything below goes, and links inside it are removed
// without following them, so what they point at outside stays.

#include "app/Platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void Put(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("content");
}
} // namespace

TEST(RemoveTreeTest, RemovesEverythingBelowButNothingALinkPointsAt)
{
    QTemporaryDir dir;
    const QString tree = dir.filePath("snapshot"), outside = dir.filePath("outside");
    Put(tree + "/db.db");
    Put(tree + "/files/AB/one.pdf");
    Put(tree + "/files/CD/deeper/two.pdf");
    QDir().mkpath(tree + "/files/empty");
    Put(outside + "/keep.pdf");
    ASSERT_TRUE(QFile::link(outside, tree + "/files/folder-link"));
    ASSERT_TRUE(QFile::link(outside + "/keep.pdf", tree + "/files/AB/file-link.pdf"));

    EXPECT_TRUE(Platform::RemoveTree(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFile::exists(outside + "/keep.pdf")) << "a link is removed, never followed";

    EXPECT_TRUE(Platform::RemoveTree(tree)) << "nothing left to remove";
    // The tree named through a link is not entered either.
    ASSERT_TRUE(QFile::link(outside, dir.filePath("via-link")));
    EXPECT_FALSE(Platform::RemoveTree(dir.filePath("via-link")));
    EXPECT_TRUE(QFile::exists(outside + "/keep.pdf"));
}
