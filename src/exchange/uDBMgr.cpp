#include "uDBMgr.h"

#include "PackageSql.h"
#include "SealedPackage.h"
#include "app/Platform.h"
#include "app/Progress.h"
#include "app/SystemError.h"
#include "app/uSysEnv.h"
#include "db/AttachStore.h"
#include "db/RecordKinds.h"
#include "db/dbOpt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>
#include <vector>

using namespace PackageSql;

namespace {
constexpr qint64 kCopyMargin = qint64(16) << 20; // kept free beside a database copy
// Documents handed to the zip writer at a time: what it holds of a document
// before it is written (its source path, its compression job) stays bounded.
constexpr qsizetype kZipBatch = 4096;

// The store file of a package entry ("ab\\abcdef.pdf"): the same path
// AttachStore::FilePathOrEmpty gives for the document's id and extension.
QString StorePathOf(const QString& storeRoot, const QByteArray& entry)
{
    return QDir::cleanPath(QDir::cleanPath(storeRoot) + QLatin1Char('/') + QString::fromUtf8(entry).replace(QLatin1Char('\\'), QLatin1Char('/')));
}
} // namespace

// ---------------------------------------------------------------- TBizDB

TBizDB::TBizDB(TDatabaseOpt& db) : FDb(db) {}

TBizDB::~TBizDB()
{
    try {
        UnAttachDB();
    } catch (const EDatabaseError&) {
        // The connection closes with its module; the copy goes below either way.
    }
    if (!FCopyFile.isEmpty())
        QFile::remove(FCopyFile);
}

QString TBizDB::GetDBFile() const { return GetDBFullName(); }

QString TBizDB::AttachDBFile(const QString& aDBFile)
{
    UnAttachDB();
    if (!FCopyFile.isEmpty())
        QFile::remove(FCopyFile);
    QString why;
    FCopyFile = GetARandomFile(&why);
    if (FCopyFile.isEmpty())
        throw EPackageError(why);
    QFile::remove(FCopyFile);
    const QString folder = QFileInfo(FCopyFile).absolutePath();
    const qint64 needed = QFileInfo(aDBFile).size() + kCopyMargin;
    if (FreeSpace(folder) < needed)
        why = QStringLiteral("临时文件夹 %1 所在的磁盘空间不足（需要 %2 MB）")
                  .arg(QDir::toNativeSeparators(folder))
                  .arg((needed + (1 << 20) - 1) >> 20);
    else if (!CopyToNewFile(aDBFile, FCopyFile, &why))
        why = QStringLiteral("无法把数据库复制到临时文件夹：") + why;
    else {
        try {
            Db().RunSQLNoSel(QStringLiteral("attach ? AS cling"), {FCopyFile});
        } catch (const EDatabaseError& e) {
            why = QStringLiteral("无法打开数据库副本 %1：%2").arg(QDir::toNativeSeparators(FCopyFile), e.Message());
        }
    }
    if (!why.isEmpty()) {
        QFile::remove(FCopyFile);
        FCopyFile.clear();
        FAttDB.clear();
        throw EPackageError(why);
    }
    FAttDB = QStringLiteral("cling");
    return FCopyFile;
}

void TBizDB::UnAttachDB()
{
    if (FAttDB.isEmpty())
        return;
    FDb.RunSQLNoSel(QStringLiteral("detach cling"));
    FAttDB.clear();
}

// ---------------------------------------------------------------- TBizExport

void TBizExport::Compress()
{
    // Without the compaction the copy would still hold the deleted rows of the
    // records that stay home in its free pages: no package then.
    if (FAttDB.isEmpty())
        return;
    try {
        Db().RunSQLNoSel(QStringLiteral("VACUUM ") + FAttDB);
    } catch (const EDatabaseError&) {
        throw EPackageError(QStringLiteral("无法压缩数据库副本（临时文件夹所在的磁盘空间可能不足）：%1").arg(Db().UniConn.LastError()));
    }
}

void TBizExport::DropTablesLike(const QString& pattern)
{
    TQuery q = Db().RunSQL(QStringLiteral("select name from cling.sqlite_master where type = 'table' and name like ?"), {pattern});
    QStringList script;
    for (const QString& name : Column(q))
        script << QStringLiteral("drop table cling.%1;").arg(QuotedIdent(name));
    q.Close();
    Db().RunSQLs(script);
}

void TBizExport::DelDicTbm() { DropTablesLike(QStringLiteral("tbm_%")); }
void TBizExport::DelDwDicSbdwxx() { DropTablesLike(QStringLiteral("sbdwxx_%")); }

void TBizExport::Export(ERecordKind kindOf, const QString& aFileName, const QStringList& expProjs)
{
    if (expProjs.isEmpty())
        return;
    if (IsProgramDataPath(aFileName))
        throw EPackageError(ProgramDataRefusal(aFileName));
    if (const QString folder = QFileInfo(aFileName).absolutePath(); !QFileInfo(folder).isDir())
        throw EPackageError(
            QStringLiteral("无法写入 %1：文件夹 %2 不存在").arg(QDir::toNativeSeparators(aFileName), QDir::toNativeSeparators(folder)));
    FWroteSealed = false;
    // Sealed to the office whose key is set, signed with this installation's key.
    std::optional<QByteArray> recipient;
    TSigningKey signer;
    try {
        if (!FPlain)
            recipient = TKeyStore().RecipientKey();
        if (recipient)
            signer = TKeyStore().SigningKey();
    } catch (const EKelvaraError& e) {
        throw EPackageError(e.Message());
    }
    const TRecordKind& kind = RecordKindOf(kindOf);
    QString copy;
    try {
        copy = AttachDBFile(GetDBFile());
    } catch (const EPackageError& e) {
        throw EPackageError(QStringLiteral("无法制作数据库副本：") + e.Message());
    }
    TDatabaseOpt& db = Db();
    DelDicTbm();
    if (kind.dropUnitDictionaries)
        DelDwDicSbdwxx();
    QStringList script;
    for (const QString& t : kind.dropTables)
        script << QStringLiteral("drop table if exists cling.%1;").arg(QuotedIdent(t));
    script << QStringLiteral("drop table if exists cling.kelvara_pending_files;");
    // The office's own log of what it received stays home.
    script << QStringLiteral("drop table if exists cling.%1;").arg(TReceiptLog::kTable);
    // The search index stays home: the receiving side keeps its own in step.
    script << QStringLiteral("drop table if exists cling.%1;").arg(TSearchIndex::TableName())
           << QStringLiteral("drop table if exists cling.%1_pending;").arg(TSearchIndex::TableName());
    // The copy keeps exactly the chosen records: what the user did not tick, or
    // could not see, stays home. Their ids go into a table of this connection's
    // own, a few hundred at a time: spliced whole into each statement, tens of
    // thousands of ids would be parsed (and held) again by every one of them.
    script << QStringLiteral("drop table if exists temp.kelvara_chosen;")
           << QStringLiteral("create temp table kelvara_chosen (id text primary key);");
    constexpr qsizetype kIdsAtOnce = 500;
    for (qsizetype i = 0; i < expProjs.size(); i += kIdsAtOnce)
        script << QStringLiteral("insert or ignore into temp.kelvara_chosen (id) values (%1);")
                      .arg(expProjs.mid(i, kIdsAtOnce).join(QStringLiteral("),(")));
    const QString ids = QStringLiteral("select id from temp.kelvara_chosen");
    script << QStringLiteral("delete from cling.%1 where %2 not in (%3);").arg(kind.mainTable, kind.keyField, ids);
    for (const QString& t : kind.childTables)
        script << QStringLiteral("delete from cling.%1 where sbdwzzdcbId not in (%2);").arg(t, ids);
    for (const QString& s : kind.pruneShared)
        script << s + QLatin1Char(';');
    const QString owners = kind.DocOwnersOf(ids, QStringLiteral("cling."));
    // NULL-safe: a NULL owner or document id in the lists must not keep every row.
    script << QStringLiteral("with owner(id) as (%1) delete from cling.tjl_filesMapping where FileID is null or not exists "
                             "(select 1 from owner where owner.id = tjl_filesMapping.ID);")
                  .arg(owners)
           << QStringLiteral("delete from cling.tjl_files where not exists (select 1 from cling.tjl_filesMapping m where m.FileID = "
                             "tjl_files.FileID);")
           << QStringLiteral("drop table temp.kelvara_chosen;");
    db.RunSQLs(script);
    // The package carries the store files of exactly the document rows it keeps:
    // the records' own documents first, then those of the units they link (a
    // document of both counts as the record's), by owner.
    // Held as UTF-8 entry names only: a package may carry hundreds of thousands.
    std::vector<QByteArray> files;
    const QString storeRoot = GetAttachRootPath();
    {
        QString order = QStringLiteral("(select min(m.ID) from cling.tjl_filesMapping m where m.FileID = f.FileID), f.FileID");
        if (!kind.linkedOwners.isEmpty())
            order.prepend(QStringLiteral("not exists (select 1 from cling.tjl_filesMapping m where m.FileID = f.FileID and m.ID is not null and "
                                         "m.ID not in (%1)), ")
                              .arg(QString(kind.linkedOwners).replace(QStringLiteral("%2"), QStringLiteral("cling."))));
        // Stepped through, not read whole.
        Statement q(db.UniConn, QStringLiteral("select f.FileID, f.fext from cling.tjl_files f order by ") + order);
        QSet<QByteArray> entries; // in lower case
        while (q.Step()) {
            const QString id = q.Text(0), fext = q.Text(1);
            const QString path = AttachStore::FilePathOrEmpty(storeRoot, id, fext);
            const QString entry = AttachStore::EntryName(id, fext);
            if (!path.isEmpty() && QFileInfo(path).isFile()) {
                QByteArray lower = entry.toLower().toUtf8();
                if (!entries.contains(lower)) {
                    entries.insert(std::move(lower));
                    files.push_back(entry.toUtf8());
                    files.back().squeeze();
                }
            }
        }
    }
    Compress();
    UnAttachDB();

    // Written beside the target first, so that a failure never leaves half a
    // package under the chosen name and an earlier package is replaced whole.
    const QString part = aFileName + QStringLiteral(".part");
    const auto dropPart = [&] {
        QFile::remove(part);
        QFile::remove(copy);
        FCopyFile.clear();
    };
    try {
        // The user may stop until the package is renamed into place; nothing stays then.
        const TCancellable cancellable;
        // A sealed package is encrypted while the zip is written: its plain bytes
        // never reach the disk.
        std::unique_ptr<SealedPackage::TSealingWriter> sealer;
        if (recipient)
            sealer = std::make_unique<SealedPackage::TSealingWriter>(part, *recipient, signer);
        std::unique_ptr<TZipWriter> zipWriter = sealer ? std::make_unique<TZipWriter>(part, *sealer) : std::make_unique<TZipWriter>(part);
        TZipWriter& zip = *zipWriter;
        // In batches: the writer holds a document's source and job only until it
        // is written, each name once.
        const qsizetype total = qsizetype(files.size());
        for (qsizetype first = 0; first < total; first += kZipBatch) {
            const qsizetype end = std::min(total, first + kZipBatch);
            for (qsizetype i = first; i < end; ++i) {
                zip.AddFile(QString::fromUtf8(files[size_t(i)]), StorePathOf(storeRoot, files[size_t(i)]));
                files[size_t(i)] = QByteArray();
            }
            zip.WriteQueued([total](int done, int) {
                TProgress::Report(QStringLiteral("制作上报数据"), done, int(total));
                TProgress::ThrowIfCancelled();
            });
        }
        files = {};
        // The documents' hashes were taken while they were compressed; the
        // database that lists them goes last.
        WriteManifest(copy, zip);
        zip.AddFile(QStringLiteral("expData.db"), copy);
        zip.Close();
        if (sealer)
            sealer->Finish();
        TProgress::ThrowIfCancelled();
    } catch (const EOperationCancelled&) {
        dropPart();
        throw EPackageCancelled(QStringLiteral("已取消制作上报数据，没有写出任何文件。"));
    } catch (const EKelvaraError& e) {
        dropPart();
        throw EPackageError(ChineseSystemError(e.Message()));
    } catch (...) {
        dropPart();
        throw;
    }
    QFile::remove(copy);
    FCopyFile.clear();
    if (!Platform::ReplaceFile(part, aFileName)) {
        QFile::remove(part);
        throw EPackageError(QStringLiteral("无法写入文件 %1（文件可能正在使用，或没有写入权限）").arg(QDir::toNativeSeparators(aFileName)));
    }
    FWroteSealed = recipient.has_value();
}

void TBizExport::WriteManifest(const QString& dbFile, const TZipWriter& zip)
{
    SqliteDb db;
    db.Open(dbFile);
    Transaction tr(db);
    db.Exec(QStringLiteral("create table %1 (entry text primary key, size integer not null, sha256 text not null)").arg(PackageSql::kManifestTable));
    Statement add(db, QStringLiteral("insert into %1 (entry, size, sha256) values (?, ?, ?)").arg(PackageSql::kManifestTable));
    for (qsizetype i = 0; i < zip.EntryCount(); ++i) {
        add.Bind({zip.EntryName(i), zip.WrittenSize(i), QString::fromLatin1(zip.Sha256(i).toHex())});
        add.Step();
        add.Reset();
    }
    tr.Commit();
}

void TBizExport::exportData(const QString& aFileName, const QStringList& expProjs, const QStringList&)
{
    Export(ERecordKind::Projects, aFileName, expProjs);
}

void TBizExport::exportMlxmData(const QString& aFileName, const QStringList& expProjs, const QStringList&)
{
    Export(ERecordKind::Catalog, aFileName, expProjs);
}

void TBizExport::exportTgxmData(const QString& aFileName, const QStringList& expProjs, const QStringList&)
{
    Export(ERecordKind::ProcessProjects, aFileName, expProjs);
}

void TBizExport::exportSbdwData(const QString& aFileName, const QStringList& expProjs, const QStringList&)
{
    Export(ERecordKind::Units, aFileName, expProjs);
}

void TBizExport::exportXmcyData(const QString& aFileName, const QStringList& expProjs, const QStringList&)
{
    Export(ERecordKind::Members, aFileName, expProjs);
}
