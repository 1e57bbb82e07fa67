/*
 * Checks the path and file-name helpers. WashFileName turns any text into a name that can be used
 * as one file name. The path getters resolve below the folder given to SetAppPathForTesting, or
 * below the executable's folder when that is cleared. Because that setting is shared by every test
 * in the process, each test that sets it clears it again at its end.
 */
#include "app/uSysEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(WashFileName, Cases)
{
    // In each pair, separators and shell-special characters become "-". A leading "-" becomes "_",
    // so the name cannot be read as an option. Line breaks become full-width commas, and ASCII
    // whitespace at the ends is trimmed, while full-width punctuation and spaces stay.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  a/b:c*d?e  ", "a-b-c-d-e"},
        {"", ""},
        {"\\|/:*?\"<>", "_--------"}, // never a leading "-"
        {"\t\r\n 项目 名称 \x01", "项目 名称"},
        {"课题（一）：研究", "课题（一）：研究"}, // full-width punctuation stays
        {"\xe3\x80\x80全角空格\xe3\x80\x80", "\xe3\x80\x80全角空格\xe3\x80\x80"},
        {"第一行\r\n第二行\n第三行", "第一行，第二行，第三行"},
        {"../../etc/passwd", "..-..-etc-passwd"},
        {"O'Brien \"quoted\" 50%", "O'Brien -quoted- 50%"},
        // Escape sequences, C1, DEL and the marks that reorder text go; no leading "-".
        {"\x1b[2J项目\x1b]0;x\x07名称", "[2J项目]0;x名称"},
        {"\xe2\x80\xae"
         "exe.pdf\xe2\x80\xac"
         " 报告\xc2\x9b\x7f",
         "exe.pdf 报告"},
        {"\xe2\x81\xa6隔离\xe2\x81\xa9\xe2\x80\x8f", "隔离"},
        {"-rf 项目", "_rf 项目"},
        {"\xe2\x80\xae-rf", "_rf"},
        {"/etc/passwd", "_etc-passwd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WashFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(SysEnvPaths, FollowTheProgramFolderNotTheWorkingFolder)
{
    // Clearing the path makes the getters fall back to the executable's folder. The working folder
    // is moved to a fresh temporary folder to show that it is never used to build the paths.
    SetAppPathForTesting(QString());
    const QString exeDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString saved = QDir::currentPath();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    EXPECT_EQ(GetDBFullName(), exeDir + QStringLiteral("db/drovik.db"));
    EXPECT_EQ(GetAttachRootPath(), exeDir + QStringLiteral("db/files/"));
    QDir::setCurrent(saved);
}

TEST(SysEnvPaths, ExportFolderIsRecreatedAttachFolderNever)
{
    QTemporaryDir dir;
    SetAppPathForTesting(dir.path());
    const QString root = QDir(dir.path()).absolutePath() + QLatin1Char('/');
    EXPECT_EQ(GetAttachRootPath(), root + QStringLiteral("db/files/"));
    // Asking for the attachment path only names it: neither that folder nor its parent db folder
    // may be created by the call.
    EXPECT_FALSE(QFileInfo::exists(GetAttachRootPath()));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("db")));

    const QString exp = GetExpPath();
    EXPECT_EQ(exp, root + QStringLiteral("export/"));
    EXPECT_TRUE(QFileInfo(exp).isDir());
    // The export folder is deleted behind the helper's back, and the next GetExpPath call must
    // make it again.
    ASSERT_TRUE(QDir(exp).removeRecursively());
    EXPECT_TRUE(QFileInfo(GetExpPath()).isDir());
    SetAppPathForTesting(QString());
}

TEST(SysEnvPaths, RandomFilesAreFreshEmptyAndDistinct)
{
    // Each call must create a new empty file with its own name. Both files are removed at the end
    // so that the test leaves nothing behind.
    const QString a = GetARandomFile();
    const QString b = GetARandomFile();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_EQ(QFileInfo(a).size(), 0);
    QFile::remove(a);
    QFile::remove(b);
}
