#include "PackageFixture.h"
#include "app/uSysEnv.h"
#include "db/AttachStore.h"
#include "exchange/uDBMgr.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
class IncomingDocumentsTest : public PackageFixture {};
} // namespace

// A look at an incoming record's documents before the receive: listed from the
// incoming copy and taken out of the package into the folder given, never beside
// it, whatever the package names; a document the package lacks is said; nothing
// of the program's own data changes.
TEST_F(IncomingDocumentsTest, IncomingDocumentsAreListedAndTakenOutIntoTheFolderGiven)
{
    const QString zip = MakeProjectPackage(51, out.filePath("projects.zip"));
    ProgramFolder receiver(Sample("lxps", 52));
    Open(receiver);
    const QString xmid = IdsIn(PackageDb(zip), "select XMID from tjl_xm order by XMID").first();
    // The same record with two more documents: a runnable one with its content,
    // one named but not carried.
    const QString crafted = Crafted(zip, "crafted.zip",
                                    "insert into tjl_files(FileID, fname, fext) values ('EVIL0001', 'evil', '.exe');"
                                    "insert into tjl_filesMapping(FileID, ID, ftype) values ('EVIL0001', '" +
                                        xmid +
                                        "', 'ZZ1');"
                                        "insert into tjl_files(FileID, fname, fext) values ('GONE0001', 'gone', '.pdf');"
                                        "insert into tjl_filesMapping(FileID, ID, ftype) values ('GONE0001', '" +
                                        xmid + "', 'ZZ2');",
                                    {{AttachStore::EntryName("EVIL0001", ".exe"), "evil bytes"}});
    TBizImport imp(*dm);
    imp.LoadZipFile(crafted, ERecordKind::Projects);
    const QList<TBizImport::TIncomingDocument> docs = imp.IncomingDocumentsOf(xmid);
    ASSERT_GE(docs.size(), 3);
    QTemporaryDir taken;
    int ordinary = 0;
    for (const TBizImport::TIncomingDocument& d : docs) {
        SCOPED_TRACE(d.fileId.toStdString());
        if (d.fileId == "GONE0001") {
            try {
                imp.ExtractIncoming(d, taken.path());
                ADD_FAILURE() << "a document the package lacks was taken out";
            } catch (const EPackageError& e) {
                EXPECT_TRUE(e.Message().startsWith("上报数据中没有附件")) << e.Message().toStdString();
            }
            continue;
        }
        const QString path = imp.ExtractIncoming(d, taken.path());
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(taken.path()).absolutePath());
        if (d.fileId == "EVIL0001") {
            EXPECT_FALSE(path.endsWith(".exe")) << "a runnable type never keeps its extension: " << path.toStdString();
            EXPECT_EQ(ReadAll(path), "evil bytes");
        } else {
            ++ordinary;
            EXPECT_EQ(QFileInfo(path).suffix().toLower(), d.fext.mid(1).toLower());
            EXPECT_FALSE(ReadAll(path).isEmpty());
        }
    }
    EXPECT_GE(ordinary, 1);
    EXPECT_EQ(QDir(taken.path()).entryList(QDir::Files).size(), docs.size() - 1);
    EXPECT_EQ(CountIn(GetDBFullName(), "select count(*) from tjl_files where FileID in ('EVIL0001', 'GONE0001')"), 0);
}
