#include "Maintenance.h"

#include "AttachStore.h"
#include "SharedSets.h"
#include "app/uSysEnv.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Every file below a folder, hidden ones included.
QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Name without its last extension, as the store names its files (FileID + fext).
QString NameWithoutExt(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// name without extension → path; a second file with the same name is an error.
QHash<QString, QString> MapByName(const QStringList& files)
{
    QHash<QString, QString> map;
    for (const QString& f : files) {
        const QString key = NameWithoutExt(f);
        const auto it = map.constFind(key);
        if (it != map.cend())
            throw EStoreError(QStringLiteral("附件目录中有两个同名文件（仅扩展名不同），请先处理：\n%1\n%2").arg(*it, f));
        map.insert(key, f);
    }
    return map;
}

QString Segment(int n) { return n < 10000 ? QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) : QString::number(n); }

} // namespace

QString TMaintenance::VerifyDB()
{
    QStringList findings;
    CheckFiles();
    const struct {
        const char* sql;
        const char* line;
        const char* field1;
        const char* field2;
    } rules[] = {
        {"select dwmc from tjl_dw Group by dwmc having count(dwmc) > 1", "[存在相同的单位名称]：%1", "dwmc", nullptr},
        {"Select xmmc from tjl_xm where (ZYCDDW = '') or (ZYCDDW is null)", "[承研单位为空]，项目名称：%1", "xmmc", nullptr},
        {"SELECT xmid, xmmc FROM tjl_xm WHERE xmid NOT in (SELECT ID FROM tjl_filesMapping)", "[无附件]，项目名称：%1", "xmmc", nullptr},
        {"SELECT XMMC, ZYCDDW FROM tjl_xm WHERE XMID IN (SELECT ID FROM tjl_filesMapping where ftype IN (select wdid "
         "from sysgl_gcgl_jdwdzjb) GROUP BY ID HAVING count(ID) < 3)",
         "[附件数量不足]，项目名称：%1；第一承研单位：%2", "XMMC", "ZYCDDW"},
        {"SELECT XMMC FROM tjl_xm WHERE XMID not IN (SELECT XMID FROM tjl_xmMapping)", "[主要承研单位设置错误]，项目名称：%1；", "XMMC", nullptr},
        {"SELECT XMMC, ZYCDDW FROM tjl_xm WHERE xmid IN (SELECT ID FROM tjl_filesMapping GROUP BY ID, ftype HAVING "
         "count(*) > 1)",
         "[需重新导入附件]，项目名称：%1；第一承研单位：%2", "XMMC", "ZYCDDW"},
    };
    for (const auto& rule : rules) {
        TQuery q = m_sql.RunSQL(QString::fromUtf8(rule.sql));
        if (!q.Active())
            throw EDatabaseError(QStringLiteral("数据校验失败，无法执行：%1").arg(QString::fromUtf8(rule.sql)));
        for (q.First(); !q.Eof(); q.Next()) {
            // One substitution at a time would let a "%1" inside a name be replaced again.
            const QString v1 = q.FieldByName(QString::fromUtf8(rule.field1)).AsString();
            const QString line = rule.field2 ? QString::fromUtf8(rule.line).arg(v1, q.FieldByName(QString::fromUtf8(rule.field2)).AsString())
                                             : QString::fromUtf8(rule.line).arg(v1);
            findings << line;
        }
        q.Close();
    }
    FindDupFtypeFiles(findings);
    return WriteProblemReport(findings);
}

QString TMaintenance::WriteProblemReport(const QStringList& findings)
{
    if (findings.isEmpty())
        return {};
    const QString path = GetExpPath() + QStringLiteral("数据问题%1.txt").arg(NameTimeStamp(CurrentDateTime()));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw EDatabaseError(QStringLiteral("无法写入数据问题报告 %1：%2").arg(path, f.errorString()));
    const QByteArray text = (findings.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    if (f.write(text) != text.size() || !f.commit())
        throw EDatabaseError(QStringLiteral("无法写入数据问题报告 %1：%2").arg(path, f.errorString()));
    return path;
}

void TMaintenance::CheckFiles()
{
    const QString root = GetAttachRootPath();
    if (!QFileInfo(root).isDir())
        throw EStoreError(QStringLiteral("附件目录不存在：%1").arg(root));
    QHash<QString, QString> files = MapByName(FilesBelow(root));
    if (files.isEmpty())
        return; // an empty store deletes nothing, not even rows

    TQuery q = m_sql.RunSQL(QStringLiteral("Select FileID from tjl_files"));
    if (!q.Active())
        throw EDatabaseError(QStringLiteral("无法读取附件记录"));
    QStringList missing;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString id = q.Fields(0).AsString();
        if (!files.remove(id))
            missing << id;
    }
    q.Close();
    for (const QString& stray : std::as_const(files)) {
        QFile f(stray);
        if (!f.remove())
            throw EStoreError(QStringLiteral("无法删除附件目录中的多余文件 %1：%2").arg(stray, f.errorString()));
    }
    if (!missing.isEmpty())
        m_sql.RunForIds(QStringLiteral("delete from tjl_files where FileID in "), missing);
}

void TMaintenance::FindDupFtypeFiles(QStringList& aList)
{
    TQuery q = m_sql.RunSQL(QStringLiteral("SELECT ID, ftype FROM tjl_filesMapping WHERE ftype like '01%' GROUP BY ID, "
                                           "ftype HAVING count(*) > 1 ORDER BY ID, ftype"));
    if (!q.Active())
        throw EDatabaseError(QStringLiteral("无法读取附件对应关系"));
    QList<QPair<QString, QString>> pairs;
    for (q.First(); !q.Eof(); q.Next())
        pairs.append({q.Fields(0).AsString(), q.Fields(1).AsString()});
    q.Close();

    const QString root = GetAttachRootPath();
    for (const auto& [id, ftype] : pairs) {
        aList << QString(48, QLatin1Char('>'));
        TQuery d = m_sql.RunSQL(QStringLiteral("SELECT c.XMMC, c.ZYCDDW, a.FileID, d.fext, b.mc as ftypemc FROM "
                                               "tjl_filesMapping a, tbm_ftype b, tjl_xm c, tjl_files d WHERE (a.ID = ?) and "
                                               "(a.ftype = ?) and (a.ID = c.XMID) and (a.ftype = b.dm) and (a.FileID = "
                                               "d.FileID)"),
                                {id, ftype});
        if (!d.Active())
            throw EDatabaseError(QStringLiteral("无法读取重复附件"));
        if (!d.IsEmpty()) {
            aList << QStringLiteral("项目名称：%1").arg(d.FieldByName(QStringLiteral("XMMC")).AsString());
            aList << QStringLiteral("文档类型：%1").arg(d.FieldByName(QStringLiteral("ftypemc")).AsString());
        }
        QStringList lines;
        for (d.First(); !d.Eof(); d.Next()) {
            const QString fileId = d.FieldByName(QStringLiteral("FileID")).AsString();
            const QString path = AttachStore::FilePath(root, fileId, d.FieldByName(QStringLiteral("fext")).AsString());
            const QFileInfo fi(path);
            if (!fi.isFile())
                throw EStoreError(QStringLiteral("找不到文件 %1").arg(path));
            lines << QStringLiteral("  SQL语句：%1").arg(QStringLiteral("delete from tjl_files where FileID = %1;").arg(QuotedStr(fileId)));
            lines << QStringLiteral("  文档路径：%1").arg(QDir::toNativeSeparators(path));
            lines << QStringLiteral("  最后修改时间：%1").arg(NameTimeStamp(fi.lastModified()));
            lines << QStringLiteral("  *****************");
        }
        d.Close();
        aList << lines;
        aList << QString(49, QLatin1Char('<'));
    }
}

void TMaintenance::CleanAloneData()
{
    m_sql.RunSQLNoSel(QStringLiteral("delete from tjl_xmMapping where XMID not in (select XMID from tjl_xm)"));
    // A unit no project has chosen yet stays: clerks enter units first. Packages
    // carry only the units of the projects they carry.
    m_sql.RunSQLNoSel(QStringLiteral("DELETE from tjl_filesMapping WHERE ID not in (select XMID from tjl_xm UNION select DWID from tjl_dw)"));
    m_sql.RunSQLNoSel(QStringLiteral("delete from tjl_filesMapping where FileID not in (select FileID from tjl_files)"));
    m_sql.RunSQLNoSel(QStringLiteral("delete from tjl_files where FileID not in (select FileID from tjl_filesMapping)"));
}

void TMaintenance::CompressDB(const QString& aDBName)
{
    static const QRegularExpression schemaName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (aDBName.isEmpty() || !schemaName.match(aDBName).hasMatch())
        return;
    m_sql.RunSQLNoSel(QStringLiteral("VACUUM ") + aDBName);
}

void TMaintenance::AddXmmlccdm()
{
    m_sql.RunSQLNoSel(QStringLiteral("ALTER TABLE sysgl_zjps_mljbxx ADD mlccdm VARCHAR(50)"));
    // The shared project table takes up the new column when it was open without it.
    if (m_sql.RunSQLNoSel(QStringLiteral("ALTER TABLE tjl_xm ADD mlccdm VARCHAR(50)")))
        m_sets.ReopenProjs();
}

void TMaintenance::UpdateXmmlccdm()
{
    TQuery q = m_sql.RunSQL(QStringLiteral("SELECT * from sysgl_zjps_mljbxx where (case when pid is null then '' else pid "
                                           "end) not in(SELECT id from sysgl_zjps_mljbxx)"));
    if (!q.Active())
        throw EDatabaseError(QStringLiteral("无法读取科研目录"));
    QStringList roots;
    for (q.First(); !q.Eof(); q.Next())
        roots << q.FieldByName(QStringLiteral("id")).AsString();
    q.Close();
    // One transaction: the codes change together, and thousands of updates stay fast.
    Transaction tr(m_db);
    int n = 0;
    for (const QString& id : roots) {
        const QString code = Segment(++n);
        m_sql.RunSQLNoSel(QStringLiteral("update sysgl_zjps_mljbxx set mlccdm=? where id=?"), {code, id});
        NumberSubtree(id, code);
    }
    m_sql.RunSQLNoSel(QStringLiteral("update tjl_xm set mlccdm=(select mlccdm from sysgl_zjps_mljbxx where id=tjl_xm.ssml)"));
    tr.Commit();
}

void TMaintenance::NumberSubtree(const QString& id, const QString& code)
{
    TQuery children(&m_db);
    children.SetSQL(QStringLiteral("SELECT id from sysgl_zjps_mljbxx where pid=? "), {id});
    children.Open();
    int n = 0;
    for (children.First(); !children.Eof(); children.Next()) {
        const QString childId = children.Fields(0).AsString();
        const QString childCode = code + Segment(++n);
        m_sql.RunSQLNoSel(QStringLiteral("update sysgl_zjps_mljbxx set mlccdm=? where id=?"), {childCode, childId});
        NumberSubtree(childId, childCode);
    }
}

void TMaintenance::RepaireDEC_files(const QString& aPath)
{
    QStringList copies;
    for (const QString& f : FilesBelow(aPath))
        if (QFileInfo(f).fileName().startsWith(QLatin1String("DEC_")))
            copies << f;
    const QHash<QString, QString> map = MapByName(copies);
    static const QRegularExpression prefix(QStringLiteral("^DEC_*"));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QFileInfo copy(it.value());
        const QString name = copy.fileName();
        const QString newName = QString(name).remove(prefix);
        // A name that would not change, or would become a folder reference, stays as it is.
        if (newName == name || newName.isEmpty() || newName == QLatin1String(".") || newName == QLatin1String(".."))
            continue;
        const QString target = copy.path() + QLatin1Char('/') + newName;
        if (QFileInfo::exists(target) && !QFile::remove(target))
            throw EStoreError(QStringLiteral("无法替换附件 %1").arg(target));
        if (!QFile::rename(copy.filePath(), target))
            throw EStoreError(QStringLiteral("无法移动 %1 到 %2").arg(copy.filePath(), target));
    }
}
