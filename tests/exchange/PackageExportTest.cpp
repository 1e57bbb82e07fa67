/*
 * Checks the sending side of the package format. Each test opens a sample program folder, calls a
 * TBizExport method with a list of chosen ids and a list of deleted ids (both quoted), and then
 * inspects the zip it wrote and the database taken out of it. The zip must hold one deflated entry
 * with the UTF-8 name flag for each document, and the database named expData.db as its last entry.
 * That database must carry only the chosen records, the rows that hang off them and the document
 * mappings of those rows, and it must lack the tables of other stages. Each test calls Open on its
 * folder before exporting, because the exporter is built on the database that Open makes current.
 */
#include "PackageFixture.h"
#include "app/uSysEnv.h"
#include "exchange/uDBMgr.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

namespace {
// Adds nothing of its own; the sample folders, zip readers and SQL helpers all come from
// PackageFixture.
class PackageExportTest : public PackageFixture {};
} // namespace

TEST_F(PackageExportTest, ProjectPackageHoldsTheChosenRecordsAndTheirDocumentsInOrder)
{
    // The seeded lxps sample used here has exactly four projects, and the assertion below relies
    // on that count.
    ProgramFolder sender(Sample("lxps", 11));
    Open(sender);
    const QStringList projects = Ids("select XMID from tjl_xm order by XMID");
    ASSERT_EQ(projects.size(), 4);
    // The first two projects are exported and the third is listed as deleted. This leaves one
    // project in neither list, so the test can tell "chosen" apart from "not deleted".
    const QStringList exp = {QuotedStr(projects[0]), QuotedStr(projects[1])};
    const QStringList del = {QuotedStr(projects[2])}; // projects[3] is in neither list
    QStringList expectedFiles;
    // Fills expectedFiles with one line per document of the chosen projects and their units. The
    // text before the first '=' in each line is the zip entry name.
    dm->GetAllFilesBy(exp, expectedFiles);
    ASSERT_FALSE(expectedFiles.isEmpty());

    const QString zip = out.filePath("projects.zip");
    TBizExport(*dm).exportData(zip, exp, del);
    const auto entries = Entries(zip);
    // One entry per expected document plus one for the database; a duplicate or missing document
    // would change this count.
    ASSERT_EQ(entries.size(), expectedFiles.size() + 1);
    EXPECT_EQ(entries.last().name, QString("expData.db")) << "the database is the last entry";
    // A document entry is two uppercase hex characters, a backslash, a 36-character id made of hex
    // digits and dashes, and ".pdf". The backslash is the separator that later tests split on with
    // section('\\', 1).
    static const QRegularExpression form(R"(^[0-9A-F]{2}\\[0-9A-F-]{36}\.pdf$)");
    QStringList names, expectedNames;
    for (int i = 0; i < entries.size(); ++i) {
        // 0x800 is bit 11 of the zip general-purpose flags, which marks the entry name as UTF-8.
        // Method 8 is deflate.
        EXPECT_TRUE(entries[i].flags & 0x800) << "UTF-8 name flag on " << entries[i].name.toStdString();
        EXPECT_EQ(entries[i].method, 8) << "deflate";
        // The last entry is the database, so only the entries before it are matched against the
        // document name form.
        if (i + 1 < entries.size()) {
            EXPECT_TRUE(form.match(entries[i].name).hasMatch()) << entries[i].name.toStdString();
            names << entries[i].name;
        }
    }
    for (const QString& line : std::as_const(expectedFiles))
        expectedNames << line.section('=', 0, 0);
    // Both lists are sorted before comparing, because entry order is checked on its own in a later
    // test.
    names.sort();
    expectedNames.sort();
    EXPECT_EQ(names, expectedNames) << "the chosen projects' and their units' documents";

    const QString db = PackageDb(zip);
    // Tables whose names start with tbm_ are left out of project packages, while sbdwxx_xl is
    // kept.
    EXPECT_EQ(CountIn(db, "select count(*) from sqlite_master where type='table' and name like 'tbm_%'"), 0);
    EXPECT_EQ(CountIn(db, "select count(*) from sqlite_master where name = 'sbdwxx_xl'"), 1) << "project packages keep them";
    EXPECT_EQ(IdsIn(db, "select XMID from tjl_xm"), (QStringList{projects[0], projects[1]}))
        << "exactly the chosen projects; one in neither list (not shown) stays home";
    EXPECT_EQ(IdsIn(db, "select XMID from tjl_xmMapping order by XMID"), (QStringList{projects[0], projects[1]}));
    EXPECT_EQ(IdsIn(db, "select DWID from tjl_dw order by DWID"),
              IdsIn(sender.DbFile(), QString("select distinct DWID from tjl_xmMapping where XMID in (%1) order by DWID").arg(exp.join(','))))
        << "only the units of the projects carried";
    // Every mapping row in the package must point at a project or a unit that the package carries;
    // none may be orphaned.
    EXPECT_EQ(CountIn(db, "select count(*) from tjl_filesMapping where ID not in (select XMID from tjl_xm union select DWID from tjl_dw)"), 0);
    // Neither the deleted project nor the project in neither list may bring any document mapping
    // along.
    for (const QString& away : {projects[2], projects[3]})
        EXPECT_EQ(CountIn(db, "select count(*) from tjl_filesMapping where ID = '" + away + "'"), 0);
    EXPECT_EQ(IdsIn(db, "pragma integrity_check"), QStringList{"ok"});
    EXPECT_EQ(CountIn(db, "select count(*) from sysgl_zjps_mljbxx"), CountIn(sender.DbFile(), "select count(*) from sysgl_zjps_mljbxx"));
    // No file named the zip path plus ".part" is left beside the finished package.
    EXPECT_FALSE(QFileInfo::exists(zip + ".part"));

    // A chosen project whose link names no unit (NULL) carries none, and the
    // other units still stay home.
    sender.Exec(QString("update tjl_xmMapping set DWID = NULL where XMID = '%1'").arg(projects[1]));
    // After projects[1]'s link is set to NULL, the package should hold only projects[0]'s units.
    const QStringList linked = IdsIn(sender.DbFile(), QString("select DWID from tjl_xmMapping where XMID = '%1'").arg(projects[0]));
    // Makes sure the sample has units outside that set, so the equality below would fail if every
    // unit were carried.
    ASSERT_LT(linked.size(), CountIn(sender.DbFile(), "select count(*) from tjl_dw"));
    const QString unlinked = out.filePath("unlinked.zip");
    TBizExport(*dm).exportData(unlinked, exp, del);
    EXPECT_EQ(IdsIn(PackageDb(unlinked), "select DWID from tjl_dw order by DWID"), linked);
}

TEST_F(PackageExportTest, EmptySelectionReplaceAndOtherExtension)
{
    ProgramFolder sender(Sample("lxps", 12));
    Open(sender);
    const QStringList all = QuotedIds("select XMID from tjl_xm order by XMID");
    const QString zip = out.filePath("p.zip");
    // An empty chosen list, with every project in the deleted list, must not create the zip at
    // all.
    TBizExport(*dm).exportData(zip, {}, all);
    EXPECT_FALSE(QFileInfo::exists(zip)) << "nothing chosen: no file";

    TBizExport(*dm).exportData(zip, all, {});
    // IdsIn returns text, so the count is compared as the string "4".
    EXPECT_EQ(IdsIn(PackageDb(zip), "select count(*) from tjl_xm"), QStringList{"4"});
    // Exporting again to the same path with one chosen project must leave a package of one
    // project, not one added to the previous four.
    TBizExport(*dm).exportData(zip, all.mid(0, 1), all.mid(1));
    EXPECT_EQ(IdsIn(PackageDb(zip), "select count(*) from tjl_xm"), QStringList{"1"}) << "the second export replaces the first";

    const QString other = out.filePath("p.xmData");
    TBizExport(*dm).exportData(other, all, {});
    // With the ".xmData" extension the package is built the same way, with the database still
    // last.
    EXPECT_EQ(Entries(other).last().name, QString("expData.db"));

    // An attachment whose store file is missing keeps its row but has no entry.
    const QString fileId = Ids("select FileID from tjl_files limit 1").first();
    const QString fext = Ids("select fext from tjl_files limit 1").first();
    // The store path of a document is the attachment root, the first two characters of the FileID
    // as a folder, then the FileID with its fext. Removing that file leaves the tjl_files row in
    // place.
    ASSERT_TRUE(QFile::remove(GetAttachRootPath() + fileId.left(2) + "/" + fileId + fext));
    TBizExport(*dm).exportData(zip, all, {});
    bool listed = false;
    for (const auto& e : Entries(zip))
        listed = listed || e.name.contains(fileId);
    EXPECT_FALSE(listed);
    // The row still travels in the package even though no entry carries its content.
    EXPECT_EQ(CountIn(PackageDb(zip), "select count(*) from tjl_files where FileID = '" + fileId + "'"), 1);
}

TEST_F(PackageExportTest, UnitPackageCarriesCertificatesOfChosenUnitsOnly)
{
    ProgramFolder sender(Sample("dwcj", 13));
    Open(sender);
    const QStringList units = Ids("select id from sysgl_sbdwxx_sbdwzzdcb order by id");
    ASSERT_EQ(units.size(), 3);
    const QString zip = out.filePath("units.zip");
    // units[0] is chosen, units[1] is deleted, and units[2] is in neither list.
    TBizExport(*dm).exportSbdwData(zip, {QuotedStr(units[0])}, {QuotedStr(units[1])});
    const QString db = PackageDb(zip);
    EXPECT_EQ(IdsIn(db, "select id from sysgl_sbdwxx_sbdwzzdcb"), QStringList{units[0]}) << "exactly the chosen unit";
    // For each of the four certificate tables, the chosen unit's rows travel whole and must be
    // non-empty, and none of the deleted unit's rows may travel.
    for (const char* t : {"sysgl_sbdwxx_yyzz", "sysgl_sbdwxx_bmzzzs", "sysgl_sbdwxx_zltxrzzs", "sysgl_sbdwxx_cwsjbb"}) {
        const QString sql = QString("select count(*) from %1 where sbdwzzdcbId = '%2'").arg(t, units[0]);
        EXPECT_EQ(CountIn(db, sql), CountIn(sender.DbFile(), sql)) << t;
        EXPECT_GT(CountIn(db, sql), 0) << t;
        EXPECT_EQ(CountIn(db, QString("select count(*) from %1 where sbdwzzdcbId = '%2'").arg(t, units[1])), 0) << t;
    }
    // A unit package drops the project, catalog, process and other lookup tables listed here.
    for (const char* gone : {"tjl_xm", "sysgl_zjps_mljbxx", "sysgl_gcgl_wdxx", "sbdwxx_dwxz", "tbm_zy"})
        EXPECT_EQ(CountIn(db, QString("select count(*) from sqlite_master where name = '%1'").arg(gone)), 0) << gone;
    // Documents: the chosen unit's and its certificates', no one else's.
    const QString owners = "select id from sysgl_sbdwxx_sbdwzzdcb where id = '" + units[0] +
                           "' union select id from sysgl_sbdwxx_yyzz where sbdwzzdcbId = '" + units[0] +
                           "' union select id from sysgl_sbdwxx_bmzzzs where sbdwzzdcbId = '" + units[0] +
                           "' union select id from sysgl_sbdwxx_zltxrzzs where sbdwzzdcbId = '" + units[0] +
                           "' union select id from sysgl_sbdwxx_cwsjbb where sbdwzzdcbId = '" + units[0] + "'";
    // Counts the mapping rows owned by the unit or any of its certificates in the sender.
    const qint64 expected = CountIn(sender.DbFile(), "select count(*) from tjl_filesMapping where ID in (" + owners + ")");
    EXPECT_EQ(CountIn(db, "select count(*) from tjl_filesMapping"), expected);
    // The entry count is compared with the mapping row count plus one, which holds only while each
    // such document has a single mapping in the sample.
    EXPECT_EQ(Entries(zip).size(), expected + 1);
}

TEST_F(PackageExportTest, CatalogProcessAndMemberPackagesDropOtherStagesTables)
{
    // For each stage: its main table, a table the package must drop, and a table it must keep.
    const struct {
        const char* stage;
        const char* table;
        const char* gone;
        const char* kept;
    } kinds[] = {{"mlps", "sysgl_zjps_mljbxx", "tjl_xm", "sysgl_gcgl_wdxx"},
                 {"ktbg", "sysgl_jhys_tgxmjbxx", "sysgl_zjps_mljbxx", "sysgl_gcgl_jdwdzjb"},
                 {"cycj", "sysgl_sbdwxx_xmzcy", "sysgl_sbdwxx_sbdwzzdcb", "tjl_files"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.stage);
        ProgramFolder sender(Sample(k.stage, 14));
        Open(sender);
        // In each case the first two ids are chosen and the third is deleted.
        const QStringList ids = QuotedIds(QString("select id from %1 order by id").arg(k.table));
        ASSERT_GE(ids.size(), 3);
        const QString zip = out.filePath(QString("%1.zip").arg(k.stage));
        TBizExport e(*dm);
        // Each stage has its own export method; the code after the dispatch is shared by all
        // three.
        if (QString(k.stage) == "mlps")
            e.exportMlxmData(zip, ids.mid(0, 2), ids.mid(2, 1));
        else if (QString(k.stage) == "ktbg")
            e.exportTgxmData(zip, ids.mid(0, 2), ids.mid(2, 1));
        else
            e.exportXmcyData(zip, ids.mid(0, 2), ids.mid(2, 1));
        const QString db = PackageDb(zip);
        EXPECT_EQ(CountIn(db, QString("select count(*) from %1").arg(k.table)), 2) << "exactly the chosen records";
        EXPECT_EQ(CountIn(db, QString("select count(*) from sqlite_master where name = '%1'").arg(k.gone)), 0);
        EXPECT_EQ(CountIn(db, QString("select count(*) from sqlite_master where name = '%1'").arg(k.kept)), 1);
        // Every document mapping must belong to a carried row of the stage's main table.
        EXPECT_EQ(CountIn(db, QString("select count(*) from tjl_filesMapping where ID not in (select id from %1)").arg(k.table)), 0);
    }
}

TEST_F(PackageExportTest, ProjectDocumentsComeBeforeUnitDocumentsAndTheDatabaseLast)
{
    ProgramFolder sender(Sample("lxps", 19));
    Open(sender);
    // A unit document, then a project document stored after it.
    const QString project = Ids("select XMID from tjl_xmMapping order by XMID").first();
    // The unit linked to the first project; both documents below share one source file.
    const QString unit = dm->GetFieldValue("tjl_xmMapping", "XMID = ?", "DWID", {project});
    const QString late = out.filePath("late.pdf");
    {
        QFile f(late);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 added last");
    }
    // The unit document is attached first, so the project document is the one stored later.
    ASSERT_FALSE(dm->AttachFile(unit, late, "0201").isEmpty());
    ASSERT_FALSE(dm->AttachFile(project, late, "0199").isEmpty());
    const QString zip = out.filePath("ordered.zip");
    TBizExport(*dm).exportData(zip, QuotedIds("select XMID from tjl_xm"), {});
    // The open database is closed before an outside tool reads the zip.
    dm.reset();

    QProcess unzip;
    // The system unzip with -Z1 prints one entry name per line, in stored order, without going
    // through the fixture's own zip reader.
    unzip.start("unzip", {"-Z1", zip});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    const QStringList names = QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.last(), QString("expData.db"));
    // Each document entry: 0 when a project owns it, 1 when only units do.
    const QString db = PackageDb(zip);
    QList<int> kinds;
    for (const QString& name : names.mid(0, names.size() - 1))
        kinds << int(CountIn(db, QString("select count(*) = 0 from tjl_filesMapping where FileID = '%1' and ID in (select XMID from tjl_xm)")
                                     .arg(name.section('\\', 1).section('.', 0, 0))));
    // Both groups must be present; otherwise the sortedness check below would pass trivially.
    EXPECT_TRUE(kinds.contains(0) && kinds.contains(1));
    EXPECT_TRUE(std::is_sorted(kinds.cbegin(), kinds.cend())) << "project documents first, then unit documents";
}

TEST_F(PackageExportTest, MoreDocumentsThanTheWriterTakesAtOnceAreEachCarriedOnceAndListed)
{
    // The zip writer is handed the documents a few thousand at a time: a sender
    // with more than two such batches crosses their boundaries.
    SampleOptions o = Sample("lxps", 17);
    // 8195 documents of 1 KiB each, three more than two full batches of 4096.
    o.attachments = 2 * 4096 + 3;
    o.attachKiB = 1;
    ProgramFolder sender(o);
    Open(sender);
    const QStringList all = QuotedIds("select XMID from tjl_xm order by XMID");
    QStringList expectedFiles;
    dm->GetAllFilesBy(all, expectedFiles);
    // Makes sure the sample really produced more than two batches' worth before anything is
    // measured.
    ASSERT_GT(expectedFiles.size(), 2 * 4096);

    const QString zip = out.filePath("many.zip");
    TBizExport(*dm).exportData(zip, all, {});
    QStringList names, expectedNames, listed, expectedListed;
    for (const QString& line : std::as_const(expectedFiles))
        expectedNames << line.section('=', 0, 0);
    // Unpack yields each entry name with the path of its extracted file. The database entry is
    // skipped because it is not a document.
    for (const auto& [entry, file] : Unpack(zip)) {
        if (entry == QLatin1String("expData.db"))
            continue;
        names << entry;
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        // Builds "entry size sha256-hex" from the extracted bytes, which is the same shape the
        // manifest query below concatenates.
        expectedListed << entry + " " + QString::number(content.size()) + " " + QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
    }
    // Comparing the counts first reports a duplicated or lost document directly, before the sorted
    // lists are compared.
    EXPECT_EQ(names.size(), expectedNames.size()) << "each document once";
    names.sort();
    expectedNames.sort();
    EXPECT_EQ(names, expectedNames);
    expectedListed.sort();
    // The manifest table in the package database must list each document entry with the size and
    // SHA-256 of the bytes actually stored.
    EXPECT_EQ(IdsIn(PackageDb(zip), "select entry || ' ' || size || ' ' || sha256 from kelvara_manifest order by entry"), expectedListed)
        << "the manifest lists every document with its own size and hash";
}
