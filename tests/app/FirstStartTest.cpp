// Where the program keeps its data: a portable folder as it is; an installed
// program makes the user's folder from the prepared files on its first start.

#include "app/FirstStart.h"
#include "ProgramFolder.h"
#include "app/uSysEnv.h"
#include "db/dbOpt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FirstStart, PortableFolderInstalledFirstStartAndMissingPreparedFiles)
{
    ProgramFolder portable;
    TProgramFolder place = PrepareProgramFolder(portable.Path());
    EXPECT_EQ(place.folder, portable.Path());
    EXPECT_FALSE(place.created);

    // An installed layout: usr/bin without db/, the prepared files in usr/share/kelvara.
    QTemporaryDir root;
    const QString bin = root.filePath("usr/bin"), shared = root.filePath("usr/share/kelvara"), home = root.filePath("home/.local/share");
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(shared));
    EXPECT_THROW(PrepareProgramFolder(bin, home), EKelvaraError) << "nothing prepared: a clear refusal";
    ASSERT_TRUE(QFile::copy(portable.DbFile(), shared + "/drovik.db"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KELVARA_SOURCE_DIR) + "/data/template.doc", shared + "/template.doc"));

    place = PrepareProgramFolder(bin, home);
    EXPECT_TRUE(place.created);
    EXPECT_EQ(place.folder, home + "/kelvara/");
    for (const char* f : {"db/drovik.db", "db/template.doc"})
        EXPECT_TRUE(QFile::exists(place.folder + f)) << f;
    EXPECT_TRUE(QFileInfo(place.folder + "db/files").isDir());
    {
        // A working database: the data module opens on it.
        SetProgramFolder(place.folder);
        TDatabaseOpt dm;
        EXPECT_NO_THROW(dm.DataModuleCreate());
        EXPECT_EQ(dm.g_jdKey(), QString("lxps"));
        SetProgramFolder({});
    }
    const TProgramFolder again = PrepareProgramFolder(bin, home);
    EXPECT_FALSE(again.created) << "made once";
    EXPECT_EQ(again.folder, place.folder);
    portable.Activate();
}
