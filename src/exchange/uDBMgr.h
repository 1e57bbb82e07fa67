#pragma once
// Submission packages: a zip archive holding the attachment files of the chosen
// records and "expData.db", a pruned copy of the sender's database. TBizExport
// writes them for the five kinds of records; TBizImport opens one (or a bare
// database with a "files" folder beside it) and merges it into the live database.

#include "KnownSenders.h"
#include "ZipArchive.h"
#include "app/KelvaraError.h"
#include "app/LockedFolder.h"
#include "db/ReceiptLog.h"
#include "db/RecordKinds.h"

#include <QHash>
#include <QStringList>
#include <future>
#include <memory>
#include <optional>

class SqliteDb;
class TDatabaseOpt;

// Failures of package handling, with a message for the user.
class EPackageError : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

// The user stopped the operation before it changed anything: news, not a failure.
class EPackageCancelled : public EPackageError {
public:
    using EPackageError::EPackageError;
};

// A receive that committed (the data is in) but could not finish its file work
// now: the next start finishes it. Not a failure: the undo point stays.
class EReceivedUnfinished : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

class TBizDB {
public:
    // Works on the given data module's connection.
    explicit TBizDB(TDatabaseOpt& db);
    virtual ~TBizDB();
    TBizDB(const TBizDB&) = delete;
    TBizDB& operator=(const TBizDB&) = delete;

    virtual void Compress() {}
    QString GetDBFile() const;
    QString DBFile() const { return GetDBFile(); }
    // Attaches a private copy of a database file as "cling"; returns the copy's path.
    // Throws EPackageError with the reason, and then nothing is attached.
    QString AttachDBFile(const QString& aDBFile);
    void UnAttachDB();
    QString AttachedAlias() const { return FAttDB; }

protected:
    TDatabaseOpt& Db() const { return FDb; }
    TDatabaseOpt& FDb;
    QString FAttDB;
    QString FCopyFile; // the private copy attached now
};

class TBizExport : public TBizDB {
public:
    using TBizDB::TBizDB;
    void Compress() override;
    // Identifier lists hold quoted ids ("'id'"), as made by QuotedStr. The package
    // holds exactly the records of expProjs; the list of the others is not needed
    // to prune the copy (rows not shown to the user are in neither list).
    void exportData(const QString& aFileName, const QStringList& expProjs, const QStringList& delProjs);
    void exportMlxmData(const QString& aFileName, const QStringList& expProjs, const QStringList& delProjs);
    void exportTgxmData(const QString& aFileName, const QStringList& expProjs, const QStringList& delProjs);
    void exportSbdwData(const QString& aFileName, const QStringList& expProjs, const QStringList& delProjs);
    void exportXmcyData(const QString& aFileName, const QStringList& expProjs, const QStringList& delProjs);

    void DelDicTbm();
    void DelDwDicSbdwxx();

    // Writes the package of a kind: a copy pruned to exactly the chosen records and
    // the rows they name, and the store files of its document rows. Every failure
    // throws EPackageError with its reason and leaves no file under the name (an
    // earlier package there stays whole); a target inside the program folder is
    // refused. When a receiving office's public key is set (TKeyStore) the
    // package is sealed to it and signed, unless plain packages are asked for;
    // the plain zip is then only ever in this run's temporary folder.
    void Export(ERecordKind kind, const QString& aFileName, const QStringList& expProjs);
    // Writes the plain zip even when an office's key is set.
    void SetPlain(bool plain) { FPlain = plain; }
    // Whether the last Export wrote a sealed package.
    bool WroteSealed() const { return FWroteSealed; }

private:
    void DropTablesLike(const QString& pattern);
    // The integrity manifest of every entry the writer has written so far, into
    // the package database.
    static void WriteManifest(const QString& dbFile, const TZipWriter& zip);
    bool FPlain = false;
    bool FWroteSealed = false;
};

class TReceiveJournal;

class TBizImport : public TBizDB {
public:
    explicit TBizImport(TDatabaseOpt& db);
    ~TBizImport() override;

    // Loads an input; throws EPackageError with the reason when it cannot be used: not a
    // package, a database that fails its integrity check or holds triggers or
    // views, a kind of another stage. Nothing of the live database changes. A
    // sealed package (known by its header, whatever its name) is first opened
    // with the office's receiving key into this run's temporary folder and its
    // signature checked; it is refused when it is not for this office, changed,
    // cut, of an unknown format version, or the passphrase is wrong.
    void LoadZipFile(const QString& aZipFile, ERecordKind aDataType);
    // The passphrase of the office's receiving key, for a sealed package.
    void SetPassphrase(const QString& passphrase) { FPassphrase = passphrase; }
    // Whether the loaded package came sealed; the signing key it was signed with.
    bool Sealed() const { return !FSenderKey.isEmpty(); }
    QByteArray SenderKey() const { return FSenderKey; }
    // The units the loaded package speaks for (name and credit code from its records).
    QList<TSenderUnit> SenderUnits() const;
    // How the loaded sealed package's key stands among the known senders.
    TKnownSenders::EState SenderState() const;
    // After a receive of a sealed package: its key is remembered for its units.
    void RememberSender() const;
    void LoadDBFile(const QString& aDBFile, ERecordKind aDataType);
    bool Loaded() const { return !FAttDB.isEmpty(); }
    void GetBizTables(ERecordKind aDataType);
    const QStringList& bizTables() const { return FBizTables; }
    ERecordKind DataType() const { return FDataType; }

    // The incoming list of the data type: its statement (with the row's "rowid"),
    // id column and its two shown columns.
    struct ListSpec {
        QString sql, idField, field1, title1, field2, title2;
    };
    static ListSpec ListOf(ERecordKind aDataType);

    // Removes the unticked records from the incoming copy by their rowids, and
    // makes sure they are gone. Throws EPackageError (the copy then stays as it was).
    void DeleteUnselected(const QList<qint64>& rowids);
    // Receives every record left in the incoming copy (nothing when selected is
    // empty): removes the local copies of those records with their documents and
    // merges the incoming rows and documents, all or nothing, safe against a kill
    // at any instant. Returns the number of documents the package named but did
    // not carry. Throws EPackageError with a Chinese reason when nothing was
    // received, EReceivedUnfinished when the data is in but some of the file work
    // is left for the next start. A dry run makes every check of the receive
    // (documents extracted aside and checked against the manifest, the rows merged
    // in a transaction that is rolled back) and changes nothing but the incoming copy.
    int Receive(const QStringList& selected, bool dryRun = false);
    // The merge on its own (for a copy already cleaned), all or nothing.
    int mergeAllData();

    // What a receive of the incoming records would change, without changing
    // anything: each record is new, changed (by how many of the fields both sides
    // have, the list of its own documents counting as one field) or identical to
    // the local one (a project's undertaking unit counting as one field);
    // replacedDocuments counts the local documents it would replace, replacedUnits
    // the local undertaking units it would remove or replace.
    struct TIncomingState {
        enum Kind { New, Changed, Identical };
        QString id;
        Kind kind = New;
        int differences = 0;
        QStringList replacedDocuments; // the local documents its receive replaces
        QStringList replacedUnits;     // the local units its receive removes or replaces (projects)
    };
    QList<TIncomingState> Preview(int& replacedDocuments, int* replacedUnits = nullptr) const;
    // "新增" / "有变化（n 项）" / "相同".
    static QString StateText(const TIncomingState& state);
    // The incoming records whose resident ID numbers or credit codes fail their
    // check (a project answers for its undertaking units' codes): record id →
    // one finding per failing value ("统一社会信用代码校验位不符"). Nothing is
    // refused for them; the review shows them.
    QHash<QString, QStringList> IdentifierFindings() const;
    // A package without the integrity manifest: its documents cannot be checked.
    bool LacksManifest() const { return Loaded() && FLacksManifest; }
    static QString LacksManifestText() { return QStringLiteral("此上报数据没有附件清单，无法核对附件是否完整"); }
    // The loaded package file: its name, size and SHA-256 (of the whole file; a
    // bare database counts as its database file).
    QString PackageFile() const { return FPackageFile; }
    QString PackageSha256() const { return PackageHash().sha256; }
    // The receipt of an earlier receive of the very same package that still
    // stands (flagged before anything changes).
    std::optional<TReceipt> EarlierReceipt() const;
    // Mapping rows of the last receive that named documents the package lacks.
    int DanglingMappings() const { return FDangling; }
    // Document names of the last receive that came with a folder, a drive or a
    // parent reference and were reduced to their file name; one of them as it came.
    int ReducedNames() const { return FReducedNames; }
    QString ReducedExample() const { return FReducedExample; }
    // "上报数据中有 n 个文件名带有路径…" for the receive's message; empty when none.
    QString ReducedNamesNote() const;

    // The documents an incoming record carries (mapped to its id in the incoming
    // copy), for a look at them before anything is received.
    struct TIncomingDocument {
        QString fileId, fname, fext, ftype;
    };
    QList<TIncomingDocument> IncomingDocumentsOf(const QString& owner);
    // Copies one incoming document out of the package into a folder, under a name
    // of its own there (an extension that is not a plain one is left off); its
    // path. Throws EPackageError with the reason: not in the package, larger than a
    // document may be, unreadable. Nothing of the program's data changes.
    QString ExtractIncoming(const TIncomingDocument& doc, const QString& folder);

    // The Chinese explanation of a technical failure text (the technical text
    // follows in brackets), without control characters.
    static QString Explain(const QString& technical);

private:
    // Drops what the failed load attached and throws EPackageError with the message.
    [[noreturn]] void Fail(const QString& message);
    QString CheckIncomingDb(const QString& dbFile) const;
    // The kind of records a database holds: this importer's kind when it holds
    // those, else the first other it holds; nothing when it holds none.
    std::optional<ERecordKind> HeldKind(SqliteDb& probe) const;
    void CheckIncoming();
    void DropRowsWithoutKeys();
    // "with owner(id) as (...) ": the owners of the incoming records' documents.
    QString WithIncomingOwners() const;
    void PruneIncoming();
    static void RemoveEmptyFolders(const QStringList& folders);
    void CheckForeignDocuments();
    void ReduceDocumentNames();
    // Duplicate cleaning of the kind, inside Receive's transaction: local copies of
    // the incoming records go now, their store files only once the transaction has
    // committed. The incoming records are what the copy holds.
    void CleanDuplicates();
    // A document to receive, held compactly (a package may carry hundreds of
    // thousands): its id and extension as UTF-8, its archive entry and size. Where
    // it is staged and where it goes follow from the id and extension.
    struct Source {
        Source(const QString& id, const QString& fext) : name((id + fext).toUtf8()), idBytes(id.toUtf8().size()) { name.squeeze(); }
        QString Id() const { return QString::fromUtf8(name.left(idBytes)); }
        QString Fext() const { return QString::fromUtf8(name.mid(idBytes)); }
        QByteArray name;
        qsizetype idBytes = 0;
        qint64 entry = -1;
        qint64 size = 0;
    };
    QVector<Source> FindSources(int& missing);
    void MergeTables();
    QString IncomingOwners() const;
    // Whether the package has an integrity manifest (entry → size, SHA-256 in
    // hex); it stays in the incoming copy, indexed by entry.
    void LoadManifest();
    QString ManifestRefusal() const;
    // Remembers the file a load took, for the receipt; its hash is taken on a
    // thread of its own unless hashNow is false (a sealed package's opening
    // gives it).
    void NotePackage(const QString& file, bool hashNow = true);
    // Opens the sealed package FPackageFile into a new temporary zip (FOpenedZip);
    // throws what the opening refused.
    void OpenSealed();
    // The package's archive; a sealed package's opened copy is made again when
    // it was dropped before the sync of a receive that did not go through.
    TZipReader& Zip();
    // Removes the opened copy of a sealed package once the documents are out of
    // it, so the sync of a receive never writes it to the disk.
    void DropOpenedZip();
    // The receipt of a receive of the records left in the copy, before they merge.
    TReceipt ReceiptOf(int documentsWritten) const;

    QStringList FBizTables;
    TZipReader FZip;
    QString FAttDBFile;
    bool FzipFlag = true;
    ERecordKind FDataType = ERecordKind::Projects;
    std::unique_ptr<TLockedFolder> FUnpacked;
    QStringList FDeferredDeletes; // store files of replaced local documents
    int FDangling = 0;
    int FReducedNames = 0;
    QString FReducedExample;
    bool FHasManifest = false;
    bool FLacksManifest = false;
    QStringList FManifestFailures;
    QString FPassphrase;
    QString FOpenedZip; // the opened sealed package, in this run's temporary folder
    bool FOpenedDropped = false;
    QByteArray FSenderKey;
    QString FPackageFile;
    // The whole file's hash, taken on a thread of its own while the package is
    // opened and checked; waited for where it is needed.
    struct TPackageHash {
        QString sha256;
        qint64 size = 0;
    };
    std::shared_future<TPackageHash> FPackageHash;
    // Set when the load fails or another file is loaded: the hash is not needed.
    std::shared_ptr<std::atomic_bool> FStopHash;
    TPackageHash PackageHash() const { return FPackageHash.valid() ? FPackageHash.get() : TPackageHash(); }
};
