/*
 * Keeps documents in an attachment folder under GetAttachRootPath. Each document is a file named
 * by AttachStore from its FileID and extension, with a tjl_files row for its name and a
 * tjl_filesMapping row tying it to an owner id and a type. Imports add the row and copy the file,
 * undoing both when the copy fails. Deletes collect the stored paths, remove the rows, and remove
 * files last. Exports copy a stored file out under a wished name with CopyExtension's extension.
 * BlobField2File and RelesaeAllFiles turn content kept compressed in tjl_files.nr into files, and
 * DeleteRecords and RelesaeAllFiles hold a TFolderLock while they work.
 */
#include "DocumentStore.h"

#include "AttachStore.h"
#include "DocumentNames.h"
#include "app/FolderLock.h"
#include "app/Progress.h"
#include "app/uSysEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <zlib.h>

namespace {

// Name without folder and extension, and the extension with its dot ("" when none).
void SplitFileName(const QString& path, QString& name, QString& ext)
{
    // The last dot splits, so "a.tar.gz" gives "a.tar" and ".gz", and ".bashrc" gives an empty
    // name with ".bashrc" as its extension.
    const QString base = QFileInfo(path).fileName();
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        name = base;
        ext.clear();
    } else {
        name = base.left(dot);
        ext = base.mid(dot);
    }
}

bool CopyOver(const QString& source, const QString& target)
{
    // An existing target is removed first; if that fails, false comes back without a copy.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    return CopyToNewFile(source, target);
}

} // namespace

QString TDocumentStore::ImportFile(const QString& aFilename)
{
    // Only an existing regular file is accepted; a folder or an empty name throws before any row
    // or folder is made.
    if (aFilename.isEmpty() || !QFileInfo(aFilename).isFile())
        throw EStoreError(QStringLiteral("文件不存在，无法添加为附件：%1").arg(QDir::toNativeSeparators(aFilename)));
    // A fresh GUID names both the row and the stored file, so two imports of one file give two
    // separate documents.
    const QString fileId = TSqlRunner::GenGUID();
    QString fname, fext;
    SplitFileName(aFilename, fname, fext);
    const QString target = AttachStore::FilePath(GetAttachRootPath(), fileId, fext);
    // The folder is made before the row is inserted, so a folder failure leaves no row behind.
    if (!QDir().mkpath(QFileInfo(target).path()))
        throw EStoreError(QStringLiteral("无法创建附件目录 %1").arg(QFileInfo(target).path()));
    m_sql.RunSQLNoSel(QStringLiteral("insert into tjl_files (FileID, fname, fext) values (?, ?, ?)"), {fileId, fname, fext});
    if (!CopyOver(aFilename, target)) {
        // Leave nothing behind: neither a partial copy nor a row without its file.
        QFile::remove(target);
        m_sql.RunSQLNoSel(QStringLiteral("delete from tjl_files where FileID = ?"), {fileId});
        throw EStoreError(QStringLiteral("无法将文件复制到附件目录（磁盘已满或没有权限）：%1").arg(aFilename));
    }
    return fileId;
}

QString TDocumentStore::AttachFile(const QString& aID, const QString& aFilename, const QString& aFtype)
{
    // ImportFile has already copied the file and inserted its row; only the mapping is added here.
    const QString fileId = ImportFile(aFilename);
    try {
        m_sql.RunSQLNoSel(QStringLiteral("insert into tjl_filesMapping (FileID, ID, ftype) values (?, ?, ?)"), {fileId, aID, aFtype});
    } catch (const EDatabaseError&) {
        // An unmapped document would be lost to its owner: take it back out.
        QString fname, fext;
        SplitFileName(aFilename, fname, fext);
        // The path is rebuilt from the same extension ImportFile stored, so it names the copy just
        // made.
        QFile::remove(AttachStore::FilePathOrEmpty(GetAttachRootPath(), fileId, fext));
        m_sql.RunSQLNoSel(QStringLiteral("delete from tjl_files where FileID = ?"), {fileId});
        // After the cleanup the original EDatabaseError is rethrown unchanged.
        throw;
    }
    return fileId;
}

QString TDocumentStore::GetFileIDBy(const QString& xm_or_dw, const QString& ftype)
{
    const TQuery q = m_sql.RunSQL(QStringLiteral("select FileID from tjl_filesMapping where ID = ? and ftype = ? "), {xm_or_dw, ftype});
    // An owner with no document of that type gives an empty text, which callers use as "none".
    return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("FileID")).AsString();
}

bool TDocumentStore::hasFile(const QString& xm_or_dw, const QString& ftype)
{
    return !m_sql.RunSQL(QStringLiteral("select FileID from tjl_filesMapping where ID = ? and ftype = ? "), {xm_or_dw, ftype}).IsEmpty();
}

bool TDocumentStore::HasDocuments(const QString& owner)
{
    const TQuery q = m_sql.RunSQL(QStringLiteral("SELECT ID FROM tjl_filesMapping where id=? "), {owner});
    // A query that is not active counts as having no documents.
    return q.Active() && !q.IsEmpty();
}

int TDocumentStore::CountDocuments(const QString& owner, const QString& ftype)
{
    const TQuery q = m_sql.RunSQL(QStringLiteral("select count(*) from tjl_filesMapping fm where fm.ID=? and fm.ftype=? "), {owner, ftype});
    // A query that is not active gives 0 instead of an error.
    return q.Active() ? int(q.Fields(0).AsInteger()) : 0;
}

bool TDocumentStore::StageDocumentsComplete(const QString& owner)
{
    // sl counts the owner's mappings whose type is on the stage list, and bzsl counts the list's
    // entries: an owner with 3 listed types mapped out of 3 is complete.
    TQuery q = m_sql.RunSQL(QStringLiteral("select count(*) as sl,(select count(*) from sysgl_gcgl_jdwdzjb) bzsl  from tjl_filesMapping "
                                           "where ftype in(select wdid from sysgl_gcgl_jdwdzjb) and ID=? "),
                            {owner});
    // The counts are compared as text, and a query that is not active reports complete.
    return !q.Active() || q.FieldByName(QStringLiteral("sl")).AsString() == q.FieldByName(QStringLiteral("bzsl")).AsString();
}

QVector<TLabelledDocument> TDocumentStore::LabelledDocumentsOf(const QString& owner)
{
    QVector<TLabelledDocument> docs;
    TQuery q = m_sql.RunSQL(QStringLiteral("select a.FileID,a.ftype,b.fname,b.fext,c.wdlx from tjl_filesMapping a left join "
                                           "tjl_files b on a.FileID=b.FileID left join sysgl_gcgl_wdxx c on a.ftype=c.id "
                                           "where a.ID=? "),
                            {owner});
    for (q.First(); !q.Eof(); q.Next()) {
        const QString wdlx = q.FieldByName(QStringLiteral("wdlx")).AsString();
        // The label is the type's wdlx when the type is known to sysgl_gcgl_wdxx, otherwise the
        // file's own name; the left joins keep mappings whose type or file row is missing.
        docs.append({q.FieldByName(QStringLiteral("ftype")).AsString(), wdlx.isEmpty() ? q.FieldByName(QStringLiteral("fname")).AsString() : wdlx});
    }
    return docs;
}

QVector<TLabelledDocument> TDocumentStore::NumberedDocumentsOf(const QString& owner)
{
    QVector<TLabelledDocument> docs;
    TQuery q = m_sql.RunSQL(QStringLiteral("select a.FileID,a.ftype,b.fname,b.fext from tjl_filesMapping a left join tjl_files b "
                                           "on a.FileID=b.FileID where a.ID=? "),
                            {owner});
    int row = 0;
    // row advances for every mapping, including those hasFile rejects, so the suffix is the
    // position in the result: the third row gets "-3".
    for (q.First(); !q.Eof(); q.Next()) {
        ++row;
        const QString ftype = q.FieldByName(QStringLiteral("ftype")).AsString();
        if (hasFile(owner, ftype))
            docs.append({ftype, q.FieldByName(QStringLiteral("fname")).AsString() + QStringLiteral("-") + QString::number(row)});
    }
    return docs;
}

QVector<TLabelledDocument> TDocumentStore::CertificateScansOf(const TCertificateKind& kind, const QString& unitId)
{
    QVector<TLabelledDocument> scans;
    // The kind's table and label column are the program's own names.
    TQuery q = m_sql.RunSQL(QStringLiteral("select a.FileID,a.ftype,b.fname,b.fext,c.%1 as label,d.dwmc from tjl_filesMapping a "
                                           "left join tjl_files b on a.FileID=b.FileID inner join %2 c on a.id=c.id left join "
                                           "sysgl_sbdwxx_sbdwzzdcb d on d.id=c.sbdwzzdcbId where c.sbdwzzdcbId=? order by c.rowid")
                                .arg(kind.labelColumn, kind.table),
                            {unitId});
    int row = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        ++row;
        // A fixed label replaces the column value, and the row number is appended either way: the
        // second scan with fixed label "x" is "x2".
        const QString label = kind.fixedLabel.isEmpty() ? q.FieldByName(QStringLiteral("label")).AsString() : kind.fixedLabel;
        scans.append({q.FieldByName(QStringLiteral("ftype")).AsString(), label + QString::number(row)});
    }
    return scans;
}

QString TDocumentStore::ExportFils(const QString& xm_or_dw, const QString& ftype, const QString& aFilename)
{
    const QString id = GetFileIDBy(xm_or_dw, ftype);
    if (id.isEmpty())
        throw EStoreError(QStringLiteral("没有该类型的附件，无法导出"));
    return ExportFile(id, aFilename);
}

bool TDocumentStore::SourceOf(const QString& AFileID, QString& source, QString& fext)
{
    // False only when no tjl_files row exists. A row whose id or extension AttachStore refuses
    // still returns true with an empty source, which callers check separately.
    TQuery q = m_sql.RunSQL(QStringLiteral("Select FileID, fext from tjl_files where FileID = ? "), {AFileID});
    if (q.IsEmpty())
        return false;
    fext = q.FieldByName(QStringLiteral("fext")).AsString();
    q.Close();
    source = AttachStore::FilePathOrEmpty(GetAttachRootPath(), AFileID, fext);
    return true;
}

namespace {
// The wished name without its extension: what follows the last dot of the file
// name goes (the stored extension takes its place).
QString WithoutExtension(const QString& aFilename)
{
    const qsizetype dot = aFilename.lastIndexOf(QLatin1Char('.'));
    const qsizetype sep = aFilename.lastIndexOf(QLatin1Char('/'));
    // A dot counts only after the last "/", so "dir.v1/name" keeps its whole text and gets the
    // extension appended.
    return dot > sep ? aFilename.left(dot) : aFilename;
}
} // namespace

QString TDocumentStore::ExportFile(const QString& AFileID, const QString& aFilename)
{
    QString source, fext;
    if (!SourceOf(AFileID, source, fext))
        throw EStoreError(QStringLiteral("附件记录不存在，无法导出"));
    // An empty source means AttachStore refused the id or extension.
    if (source.isEmpty())
        throw EStoreError(QStringLiteral("附件编号或扩展名不合法，无法导出"));
    if (!QFileInfo(source).isFile())
        throw EStoreError(QStringLiteral("附件目录中没有该文件，无法导出：%1").arg(QDir::toNativeSeparators(source)));
    // A type the desktop would run never leaves the store under its own extension.
    const QString target = WithoutExtension(aFilename) + DocumentNames::CopyExtension(fext);
    // CopyOver replaces any file already at target, unlike ExportFilsAsNew, which looks for a free
    // name.
    if (!CopyOver(source, target))
        throw EStoreError(QStringLiteral("无法写入文件 %1（文件可能正在使用，或没有写入权限）").arg(QDir::toNativeSeparators(target)));
    return target;
}

bool TDocumentStore::StoredDocumentOf(const QString& xm_or_dw, const QString& ftype, QString& path, QString& fext, QString* fileId)
{
    const QString id = GetFileIDBy(xm_or_dw, ftype);
    // fileId is filled even when nothing is found (then empty), and true may come with an empty
    // path, as SourceOf allows.
    if (fileId)
        *fileId = id;
    return !id.isEmpty() && SourceOf(id, path, fext);
}

QString TDocumentStore::ExportFilsAsNew(const QString& xm_or_dw, const QString& ftype, const QString& aFilename)
{
    const QString id = GetFileIDBy(xm_or_dw, ftype);
    QString source, fext;
    // No document of the type, or no row for it, gives an empty result instead of an error.
    if (id.isEmpty() || !SourceOf(id, source, fext))
        return {};
    if (source.isEmpty())
        throw EStoreError(QStringLiteral("附件编号或扩展名不合法"));
    if (!QFileInfo(source).isFile())
        throw EStoreError(QStringLiteral("附件目录中没有该文件"));
    const QString base = WithoutExtension(aFilename);
    const QString ext = DocumentNames::CopyExtension(fext);
    QString error;
    // Tries base, base（2）, … up to base（999）, passing over existing names and symbolic links: with
    // "a.pdf" and "a（2）.pdf" present, the copy becomes "a（3）.pdf".
    for (int n = 1; n < 1000; ++n) {
        const QString target = DocumentNames::Numbered(base, n) + ext;
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        QFile in(source);
        // QFile::copy never replaces a file: a name taken meanwhile goes on to the next.
        if (in.copy(target))
            return target;
        // A failed copy onto a name that now exists means another writer took it; any other
        // failure ends the search with Qt's error text.
        if (QFileInfo::exists(target))
            continue;
        error = in.errorString();
        break;
    }
    // Only running through every number without an error gives the fixed message.
    if (error.isEmpty())
        error = QStringLiteral("同名文件过多");
    throw EStoreError(QStringLiteral("无法写入文件（%1）").arg(error));
}

qint64 TDocumentStore::GetFileSize(const QString& Filename)
{
    // -1 marks a missing path or a folder, so 0 still means an existing empty file.
    const QFileInfo fi(QFileInfo(Filename).absoluteFilePath());
    if (!fi.exists() || fi.isDir())
        return -1;
    return fi.size();
}

QStringList TDocumentStore::StoredPaths(const QString& SQL_For_Tjl_Files, const QVariantList& params)
{
    // The query must yield FileID and fext columns; rows whose path AttachStore refuses are
    // skipped.
    TQuery q = m_sql.RunSQL(SQL_For_Tjl_Files, params);
    QStringList paths;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString path = AttachStore::FilePathOrEmpty(GetAttachRootPath(), q.FieldByName(QStringLiteral("FileID")).AsString(),
                                                          q.FieldByName(QStringLiteral("fext")).AsString());
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

void TDocumentStore::RemoveStoredFiles(const QStringList& paths)
{
    for (const QString& p : paths)
        QFile::remove(p); // a file that cannot go (in use) stays as a stray; the rows are gone
}

QStringList TDocumentStore::DeleteFileRowsByID(const QString& id, const QString& ftype)
{
    // One filter serves both the select and the delete, so the collected paths match the removed
    // rows. A null ftype covers every type of the owner, while an empty non-null ftype still adds
    // the type filter.
    QString where = QStringLiteral("FileID in (select FileID from tjl_filesMapping where ID = ?");
    QVariantList params = {id};
    if (!ftype.isNull()) {
        where += QStringLiteral(" and ftype = ?");
        params << ftype;
    }
    where += QLatin1Char(')');
    // Paths are read before the delete, because afterwards the rows naming them are gone.
    const QStringList paths = StoredPaths(QStringLiteral("select * from tjl_files where ") + where, params);
    m_sql.RunSQLNoSel(QStringLiteral("delete from tjl_files where ") + where, params);
    return paths;
}

void TDocumentStore::UnmappingFilesByID(const QString& id, const QString& ftype)
{
    // As in DeleteFileRowsByID, only a null ftype means every type.
    if (ftype.isNull())
        m_sql.RunSQLNoSel(QStringLiteral("delete from tjl_filesMapping where ID = ? "), {id});
    else
        m_sql.RunSQLNoSel(QStringLiteral("delete from tjl_filesMapping where ID = ? and ftype = ? "), {id, ftype});
}

// The rows go first: a delete that fails (a read-only or damaged database)
// leaves every document where it was.
void TDocumentStore::DeleteProjFilesBy(const QString& xmid)
{
    // tjl_files rows go before the mappings because their subselect finds the FileIDs through
    // those mappings, and files go only after both deletes succeeded.
    const QStringList paths = DeleteFileRowsByID(xmid);
    UnmappingFilesByID(xmid);
    RemoveStoredFiles(paths);
}

void TDocumentStore::DeleteProjFilesBy(const QString& xmid, const QString& ftype)
{
    // A null ftype becomes the empty text, so this overload always filters by type: it removes
    // only mappings of the empty type, never all of the owner's documents.
    const QString type = ftype.isNull() ? QStringLiteral("") : ftype;
    const QStringList paths = DeleteFileRowsByID(xmid, type);
    UnmappingFilesByID(xmid, type);
    RemoveStoredFiles(paths);
}

void TDocumentStore::DeleteRecords(const TRecordKind& kind, const QStringList& ids)
{
    if (ids.isEmpty())
        return;
    // The lock lives until the function returns, so it also covers the file removals after the
    // commit.
    const TFolderLock lock;
    lock.Require();
    QStringList paths;
    {
        // Commit is reached only when every statement ran; files are removed after the block, once
        // the rows are committed.
        Transaction tr(m_db);
        for (const QString& id : ids) {
            // Owners are the record itself plus every child row that points at it through
            // sbdwzzdcbId, since documents can belong to either.
            QStringList owners{id};
            for (const QString& child : kind.childTables) {
                TQuery q(&m_db);
                q.SetSQL(QStringLiteral("select id from %1 where sbdwzzdcbId = ?").arg(child), {id});
                q.Open();
                for (; !q.Eof(); q.Next())
                    owners << q.Fields(0).AsString();
            }
            for (const QString& owner : owners) {
                TQuery q(&m_db);
                q.SetSQL(QStringLiteral("select FileID, fext from tjl_files where FileID in (select FileID from tjl_filesMapping where ID = ?)"),
                         {owner});
                q.Open();
                for (; !q.Eof(); q.Next()) {
                    const QString path = AttachStore::FilePathOrEmpty(GetAttachRootPath(), q.Fields(0).AsString(), q.Fields(1).AsString());
                    if (!path.isEmpty())
                        paths << path;
                }
                // tjl_files rows go before the mappings, since their delete finds the FileIDs
                // through those mappings.
                m_db.Exec(QStringLiteral("delete from tjl_files where FileID in (select FileID from tjl_filesMapping where ID = ?)"), {owner});
                m_db.Exec(QStringLiteral("delete from tjl_filesMapping where ID = ?"), {owner});
            }
            // Then the child rows, the kind's extra owned rows (each SQL takes the record id as
            // its one parameter), and last the main row keyed by kind.keyField.
            for (const QString& child : kind.childTables)
                m_db.Exec(QStringLiteral("delete from %1 where sbdwzzdcbId = ?").arg(child), {id});
            for (const QString& sql : kind.ownedRowDeletes)
                m_db.Exec(sql, {id});
            m_db.Exec(QStringLiteral("delete from %1 where %2 = ?").arg(kind.mainTable, kind.keyField), {id});
        }
        tr.Commit();
    }
    for (const QString& p : std::as_const(paths))
        QFile::remove(p); // a file that cannot go (in use) stays as a stray; the rows are gone
}

QString TDocumentStore::ReplaceProjFile(const QString& aID, const QString& aFilename, const QString& aFtype)
{
    QStringList earlier;
    // The earlier FileIDs are gathered first, so the new document is attached before any old one
    // goes; if AttachFile throws, the old documents stay.
    TQuery q = m_sql.RunSQL(QStringLiteral("select FileID from tjl_filesMapping where ID = ? and ftype = ?"), {aID, aFtype});
    for (q.First(); !q.Eof(); q.Next())
        earlier << q.Fields(0).AsString();
    q.Close();
    const QString fileId = AttachFile(aID, aFilename, aFtype);
    for (const QString& old : earlier) {
        if (old == fileId)
            continue;
        const QStringList paths = StoredPaths(QStringLiteral("select * from tjl_files where FileID = ?"), {old});
        // Each old document loses its file row and only its own mapping; its stored file is
        // removed last.
        m_sql.RunSQLNoSel(QStringLiteral("delete from tjl_files where FileID = ?"), {old});
        m_sql.RunSQLNoSel(QStringLiteral("delete from tjl_filesMapping where ID = ? and ftype = ? and FileID = ?"), {aID, aFtype, old});
        RemoveStoredFiles(paths);
    }
    return fileId;
}

void TDocumentStore::AddFilesOfQuery(const QString& sql, QStringList& aFilesList)
{
    TQuery q = m_sql.RunSQL(sql);
    QSet<QString> names;
    // Entries have the form "name=path". Names already in the list are gathered, so a document met
    // again, here or in an earlier call, is added only once.
    for (const QString& line : aFilesList)
        names.insert(line.section(QLatin1Char('='), 0, 0));
    const QString root = GetAttachRootPath();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString id = q.FieldByName(QStringLiteral("FileID")).AsString();
        const QString fext = q.FieldByName(QStringLiteral("fext")).AsString();
        const QString path = AttachStore::FilePathOrEmpty(root, id, fext);
        // Documents whose path AttachStore refuses, or whose stored file is missing, are left out.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        const QString entry = AttachStore::EntryName(id, fext);
        if (names.contains(entry))
            continue;
        names.insert(entry);
        aFilesList << entry + QLatin1Char('=') + path;
    }
    q.Close();
}

void TDocumentStore::GetAllFilesBy(const QStringList& aProjsList, QStringList& aFilesList)
{
    const QString ids = aProjsList.join(QLatin1Char(','));
    AddFilesOfQuery(QStringLiteral("Select FileID, fext from tjl_files where FileID in (select FileID from "
                                   "tjl_filesMapping where ID in (%1) )")
                        .arg(ids),
                    aFilesList);
    // When the stage's records are projects, the documents of every unit mapped to them in
    // tjl_xmMapping are added too, without repeating entries.
    if (RecordKindOfStage(m_stage.JdKey()).kind == ERecordKind::Projects)
        AddFilesOfQuery(QStringLiteral("Select FileID, fext from tjl_files where FileID in (select FileID from "
                                       "tjl_filesMapping where ID in (SELECT DISTINCT DWID from tjl_xmMapping WHERE "
                                       "XMID in (%1)) )")
                            .arg(ids),
                        aFilesList);
}

void TDocumentStore::GetAllFilesByDw(const QString& aProjsList, QStringList& aFilesList)
{
    AddFilesOfQuery(QStringLiteral("Select FileID, fext from tjl_files where FileID in (select FileID from "
                                   "tjl_filesMapping where ID in (%1) )")
                        .arg(aProjsList),
                    aFilesList);
}

void TDocumentStore::BlobField2File(const QByteArray& aField, const QString& aFilename)
{
    // The blob is an 8-byte length followed by zlib data, so anything shorter cannot even hold the
    // length.
    if (aField.size() < 8)
        throw EStoreError(QStringLiteral("附件内容已损坏（长度不足 8 字节）：%1").arg(QFileInfo(aFilename).fileName()));
    qint64 length = 0;
    // The length is little-endian: byte 7 is shifted in first and ends highest, so bytes 10 00 00
    // 00 00 00 00 00 give 16. A set top bit makes it negative, which is refused below.
    for (int i = 7; i >= 0; --i)
        length = (length << 8) | quint8(aField.at(i));
    // With 100 packed bytes, any length over 104224 is refused.
    const qint64 packed = aField.size() - 8;
    // Deflate cannot expand data more than about 1032 times; a larger length is a lie.
    if (length < 0 || length > packed * 1032 + 1024)
        throw EStoreError(QStringLiteral("附件内容已损坏（长度 %1 不合理）：%2").arg(length).arg(QFileInfo(aFilename).fileName()));

    // QSaveFile writes to a temporary file and replaces aFilename only on commit, so a failed
    // release leaves any earlier file as it was.
    QSaveFile out(aFilename);
    if (!out.open(QIODevice::WriteOnly))
        throw EStoreError(QStringLiteral("无法写入文件 %1：%2").arg(aFilename, out.errorString()));
    // The inflate state is released on every way out.
    struct TInflate {
        z_stream zs{};
        // ready records whether inflateInit succeeded, so inflateEnd runs only on a stream that
        // was set up.
        bool ready = inflateInit(&zs) == Z_OK;
        ~TInflate()
        {
            if (ready)
                inflateEnd(&zs);
        }
    } inflater;
    if (!inflater.ready)
        throw EStoreError(QStringLiteral("无法初始化解压缩"));
    z_stream& zs = inflater.zs;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aField.constData() + 8));
    // The whole compressed part is given at once, and each pass only resets the output buffer.
    zs.avail_in = uInt(packed);
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    qint64 written = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk.data());
        zs.avail_out = uInt(chunk.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qint64 produced = chunk.size() - zs.avail_out;
        // More output than the stated length ends the release as corrupt data, which also bounds
        // what is written to disk.
        if (written + produced > length) {
            rc = Z_DATA_ERROR;
            break;
        }
        if (produced > 0 && out.write(chunk.constData(), produced) != produced)
            throw EStoreError(QStringLiteral("写入文件失败（磁盘已满？）：%1").arg(aFilename)); // the save file is dropped
        written += produced;
        // Z_OK with no output and no input left means the stream needs more data than the blob
        // holds; without this check the loop would never end.
        if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
            rc = Z_BUF_ERROR; // the stream ends early
            break;
        }
    }
    // Anything but a complete stream of exactly the stated length discards the temporary file.
    if (rc != Z_STREAM_END || written != length) {
        out.cancelWriting();
        throw EStoreError(QStringLiteral("附件内容不是有效的压缩数据，释放已停止：%1").arg(QFileInfo(aFilename).fileName()));
    }
    if (!out.commit())
        throw EStoreError(QStringLiteral("写入文件失败：%1（%2）").arg(aFilename, out.errorString()));
}

void TDocumentStore::RelesaeAllFiles()
{
    const TFolderLock lock;
    lock.Require();
    // hasnr tells whether a row keeps content without fetching every blob up front.
    TQuery q = m_sql.RunSQL(QStringLiteral("Select FileID, fname, fext, nr is not null as hasnr from tjl_files"));
    struct Row {
        QString id, fname, fext;
        bool hasContent;
    };
    QVector<Row> rows;
    // All rows are read into memory and the query is closed before the loop, which updates and
    // deletes rows of the same table.
    for (q.First(); !q.Eof(); q.Next())
        rows.append({q.FieldByName(QStringLiteral("FileID")).AsString(), q.FieldByName(QStringLiteral("fname")).AsString(),
                     q.FieldByName(QStringLiteral("fext")).AsString(), q.FieldByName(QStringLiteral("hasnr")).AsInteger() != 0});
    q.Close();

    const QString root = GetAttachRootPath();
    QStringList gone;
    qint64 done = 0;
    for (const Row& r : rows) {
        // Progress is reported before each document, counting from 1 up to the row count.
        TProgress::Report(QStringLiteral("释放附件"), ++done, rows.size());
        const QString path = AttachStore::FilePathOrEmpty(root, r.id, r.fext);
        // An id or extension AttachStore refuses stops the whole release and names the document.
        if (path.isEmpty())
            throw EStoreError(QStringLiteral("附件“%1%2”的编号或扩展名不合法，释放已停止").arg(r.fname, r.fext));
        if (r.hasContent) {
            if (!QDir().mkpath(QFileInfo(path).path()))
                throw EStoreError(QStringLiteral("无法创建附件目录 %1").arg(QFileInfo(path).path()));
            // Each blob is fetched on its own, so only one document's content is in memory at a
            // time.
            TQuery blob(&m_db, QStringLiteral("select nr from tjl_files where FileID = ?"));
            blob.SetSQL(blob.SQL(), {r.id});
            blob.Open();
            try {
                BlobField2File(blob.Fields(0).AsBytes(), path);
            } catch (const EStoreError& e) {
                // The message gains the document's name and extension.
                throw EStoreError(QStringLiteral("%1（%2%3）").arg(e.Message(), r.fname, r.fext));
            }
            // Content is cleared only after its file was written, so a row whose release throws
            // keeps its content for a later run.
            m_db.Exec(QStringLiteral("update tjl_files set nr = NULL where FileID = ?"), {r.id});
        }
        // A document kept in the store (content or not) keeps its row; only rows
        // that end without a file go.
        if (!QFileInfo(path).isFile())
            gone << r.id;
    }
    // Rows without a file and their mappings are deleted together after the loop; if the loop
    // threw, none of them are deleted.
    if (!gone.isEmpty()) {
        m_sql.RunForIds(QStringLiteral("delete From tjl_files where FileID in "), gone);
        m_sql.RunForIds(QStringLiteral("delete From tjl_filesMapping where FileID in "), gone);
    }
}
