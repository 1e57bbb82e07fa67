// The program's own temporary folder: per user and closed to others, one folder
// per run, and what a run killed at any moment left (a copy of an incoming
// database with ID numbers) removed by the next start, while the folders of runs
// still alive stay.

#include "app/TempFolder.h"
#include "PackageFixture.h"
#include "app/Platform.h"
#include "app/uSysEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

int Mode(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Every file below a folder (relative paths).
QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

class TempFolderTest : public PackageFixture {};

} // namespace

TEST_F(TempFolderTest, RandomFilesLieInThisRunsFolderOfTheUserAlone)
{
    const QString file = GetARandomFile();
    ASSERT_FALSE(file.isEmpty());
    const QString run = TempFolder::OfThisRun();
    EXPECT_TRUE(file.startsWith(run)) << file.toStdString();
    EXPECT_TRUE(run.startsWith(TempFolder::Root()));
    EXPECT_TRUE(TempFolder::Root().startsWith(QDir::tempPath() + "/kelvara-"));
    EXPECT_EQ(Mode(TempFolder::Root()), 0700);
    QFile::remove(file);
}

TEST_F(TempFolderTest, FoldersOfEndedRunsGoThoseOfLivingRunsStay)
{
    const QString root = TempFolder::Root();
    const QString mine = TempFolder::OfThisRun();
    ASSERT_FALSE(mine.isEmpty());
    // A run that ended (nobody holds its lock), one still alive (its lock held),
    // and a folder whose owner never got to make its lock.
    for (const char* name : {"run-ended000", "run-alive000", "run-nolock00"}) {
        ASSERT_TRUE(QDir().mkpath(root + name));
        QFile f(root + name + "/copy.tmp");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ID numbers");
    }
    {
        QFile ended(root + "run-ended000.lock");
        ASSERT_TRUE(ended.open(QIODevice::WriteOnly));
    }
    bool busy = false;
    QString error;
    const qintptr alive = Platform::LockFile(root + "run-alive000.lock", busy, error);
    ASSERT_GE(alive, 0) << error.toStdString();
    RemoveStaleTempFiles();
    EXPECT_FALSE(QFile::exists(root + "run-ended000"));
    EXPECT_FALSE(QFile::exists(root + "run-ended000.lock"));
    EXPECT_FALSE(QFile::exists(root + "run-nolock00"));
    EXPECT_TRUE(QFile::exists(root + "run-alive000/copy.tmp"));
    EXPECT_TRUE(QFileInfo(mine).isDir()) << "this run's own folder stays";
    Platform::UnlockFile(alive);
    RemoveStaleTempFiles();
    EXPECT_FALSE(QFile::exists(root + "run-alive000"));
}

TEST_F(TempFolderTest, AReceiveKilledLeavesNoCopyOfTheIncomingDatabaseAfterTheNextStart)
{
    const QString zip = MakeProjectPackage(101, out.filePath("p.zip"));
    ProgramFolder receiver(Sample("lxps", 102));
    // The children keep their temporary files in a system folder of the test's own.
    QTemporaryDir tmp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp.path());
    const auto run = [&](const QString& program, const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode();
    };
    for (const int killAt : {1, 12}) {
        SCOPED_TRACE(killAt);
        ASSERT_EQ(run(KELVARA_RECEIVE_CHILD, {receiver.Path(), zip, QString::number(killAt)}), -1) << "killed";
        // What the killed run left: the copy of the package's database, for the user alone.
        const QStringList left = FilesUnder(tmp.path());
        ASSERT_FALSE(left.filter(".tmp").isEmpty()) << left.join(' ').toStdString();
        const QString root = tmp.path() + "/kelvara-" + Platform::UserId();
        EXPECT_EQ(Mode(root), 0700);
        for (const QString& f : left)
            EXPECT_EQ(Mode(tmp.path() + "/" + f), 0600) << f.toStdString();
        // The next start (of the companion) removes it, and ends with nothing of its own left.
        EXPECT_EQ(run(KELVARA_CLI, {"--folder", receiver.Path(), "verify"}) >= 0, true);
        EXPECT_EQ(FilesUnder(tmp.path()), QStringList()) << "nothing left behind";
    }
}
