/*
 * Carries out each companion command against the program folder's database, prints its results and
 * returns the exit code. Verify, receive and undo first take the folder lock and stop with
 * kFolderBusy when it is held elsewhere; receipts, list, find, export-list and make take none.
 * Each command opens its own TDatabaseOpt through DataModuleCreate. Long operations report to a
 * TTerminalProgress on stderr, set through TProgressScope, and its line is ended with Break before
 * results print. Every line passes PrintTo, and values from data go through Shown first.
 */
#include "CliCommands.h"

#include "TerminalProgress.h"
#include "app/FolderLock.h"
#include "app/SystemError.h"
#include "app/VisibleText.h"
#include "app/uSysEnv.h"
#include "db/RecordKinds.h"
#include "db/Snapshots.h"
#include "db/dbOpt.h"
#include "exchange/PackageKeys.h"
#include "exchange/uDBMgr.h"
#include "reports/WorkspaceLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringView>
#include <cstdio>
#include <optional>

namespace Cli {

namespace {

// Every line printed: control characters from data shown, not obeyed; the C
// library's English reasons said in Chinese. Values from data that the commands
// put into a line go through Shown() first, so a line break in them shows too.
void PrintTo(std::FILE* out, const QString& text)
{
    // Translation runs before escaping so the Chinese replacement still finds the original
    // wording; line breaks in the program's own multi-line texts stay.
    std::fprintf(out, "%s\n", EscapeControlsKeepLines(ChineseSystemError(text)).toUtf8().constData());
}
// Unlike PrintTo's escaping, this also makes "\n" visible, so a data value can never start a new
// line.
QString Shown(const QString& value) { return EscapeControls(value); }

// The kind a --kind value names; nothing (after the reason) when it names none.
const TRecordKind* KindOfName(const QString& name)
{
    // RecordKindOfCompanionName throws for an unknown name; the message is printed here, and null
    // tells the caller to exit with 2.
    try {
        return &RecordKindOfCompanionName(name);
    } catch (const EKelvaraError& e) {
        PrintError(e.Message());
        return nullptr;
    }
}

// Packages named, a folder standing for its packages (in name order).
QStringList Expand(const QStringList& args)
{
    QStringList files;
    for (const QString& a : args) {
        // A folder contributes only its .zip and .xmData files, sorted by name, without entering
        // subfolders; any other path is passed on as it is, even if it does not exist.
        if (QFileInfo(a).isDir()) {
            const QDir dir(a);
            for (const QString& f : dir.entryList({QStringLiteral("*.zip"), QStringLiteral("*.xmData")}, QDir::Files, QDir::Name))
                files << dir.filePath(f);
        } else {
            files << a;
        }
    }
    return files;
}

// Commands that change the folder hold its lock for their whole run; none runs
// while another process (the program or a second companion) is changing it.
bool FolderFree(const TFolderLock& lock)
{
    // When the lock was not obtained, its refusal text is printed and the caller returns
    // kFolderBusy.
    if (lock.Held())
        return true;
    PrintError(lock.Refusal());
    return false;
}

// Each record's name (the first column of the review list) by its id.
QHash<QString, QString> RecordNames(TDatabaseOpt& dm, const TRecordKind& rk, const QString& schema)
{
    QHash<QString, QString> names;
    // The schema is a parameter so the dry run can read the same table from another attached
    // schema; a duplicate id keeps the last name read.
    TQuery q = dm.RunSQL(QStringLiteral("select %1, %2 from %3.%4").arg(rk.keyField, rk.field1, schema, rk.mainTable));
    for (q.First(); !q.Eof(); q.Next())
        names.insert(q.Fields(0).AsString(), q.Fields(1).AsString());
    return names;
}

// The key of a received sealed package is remembered for its units; the data is
// in either way.
void RememberSender(const TBizImport& imp)
{
    try {
        // A failure to remember the sender is printed but not rethrown: the package's data is
        // already merged and stays.
        imp.RememberSender();
    } catch (const EKelvaraError& e) {
        PrintError(e.Message());
    }
}

} // namespace

void Print(const QString& text) { PrintTo(stdout, text); }
void PrintError(const QString& text) { PrintTo(stderr, text); }

// Counts code points, not UTF-16 units, so a character beyond the BMP such as U+20000 is one
// character of two columns. For example, "  verify" is 8 wide and "数据" is 4.
int DisplayWidth(const QString& text)
{
    int width = 0;
    for (const char32_t c : QStringView(text).toUcs4()) {
        // East Asian wide and full-width characters take two columns.
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) || (c >= 0xAC00 && c <= 0xD7A3) ||
                          (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

QString Help()
{
    static const struct {
        const char* usage;
        const char* text; // lines separated by "\n"
    } commands[] = {
        {"verify", "数据校验；发现问题时写出“数据问题”报告，退出码为 1；\n只有警告（身份证号、统一社会信用代码校验未通过）时退出码为 4"},
        {"receive [--dry-run] [--accept-new-key] [--passphrase-file 文件] 文件或目录...",
         "接收上报数据（目录表示其中全部 .zip / .xmData 文件），\n每个文件全部接收或全部不接收；--dry-run "
         "做接收时的全部检查，\n只列出将发生的变化，不作改动；加密的上报数据（任何文件名）\n用本单位的收件密钥解密并核对签名，"
         "口令从口令文件的第一行读取；\n发送方密钥与以往不同时只在给出 --accept-new-key 时接收"},
        {"undo [--force]", "撤销上次接收（或窗口中的释放、删除），数据库和附件恢复原状；之后又有修改时须加 --force"},
        {"make --kind 类型 --out 文件 (--ids 编号,编号... | --all) [--replace] [--plain]",
         "制作上报数据；类型：project（项目）、catalog（科研目录）、\nprocess（过程报告）、unit（申报单位）、member（成员）；\n已有同名文件时只在给出"
         " --replace 时替换；设置了收件单位公钥时\n加密并签名，--plain 仍写出不加密的上报数据"},
        {"make-office-key [--passphrase-file 文件]",
         "生成本单位的收件密钥（只能生成一次；私钥丢失或忘记口令后，\n发给本单位的上报数据将无法解密），口令从口令文件的第一行读取"},
        {"export-office-key --out 文件", "导出本单位的收件公钥文件（发给各上报单位）并显示其指纹"},
        {"set-office-key 公钥文件", "设置收件单位公钥并显示其指纹（请与收件单位核对）；\n此后制作的上报数据加密发给该单位"},
        {"known-senders", "列出已知发送方（单位、签名密钥指纹、首次收到的时间）"},
        {"export-list --out 文件", "导出当前阶段的记录列表（.xls，全部记录，与窗口中导出的列表相同）"},
        {"list [--kind 类型]", "列出记录的编号和名称（供 make --ids 使用；默认为当前阶段的类型）"},
        {"receipts", "列出接收记录（最新的在前）：时间、文件、SHA-256、发送单位、\n新增/有变化/相同的记录数、附件数、接收人、是否已撤销"},
        {"find [--rebuild] 文字",
         "全库查找：列出含有此文字的项目、科研目录、单位（含证书）、成员和附件名称，\n按类别分组；--rebuild 先重建查找索引；找不到时退出码为 1"},
    };
    // The descriptions start in one column, counted in the columns a terminal
    // shows (a Chinese character takes two); a longer usage has its own line.
    constexpr int column = 38;
    QStringList lines = {QStringLiteral("用法：kelvara-cli [--folder 程序目录] 命令 [参数]"), QString(),
                         QStringLiteral("在程序目录（默认：本程序所在目录）的数据上工作，不打开窗口。"), QString(), QStringLiteral("命令：")};
    const QString indent(column, QLatin1Char(' '));
    for (const auto& c : commands) {
        const QString usage = QStringLiteral("  ") + QString::fromUtf8(c.usage);
        const QStringList text = QString::fromUtf8(c.text).split(QLatin1Char('\n'));
        const int width = DisplayWidth(usage);
        // The +2 keeps at least two spaces before the description. "  verify" (8 wide) is padded
        // with 30 spaces to column 38, while the much wider receive usage gets its own line and
        // its description starts on the next one.
        if (width + 2 <= column) {
            lines << usage + QString(column - width, QLatin1Char(' ')) + text.first();
        } else {
            lines << usage << indent + text.first();
        }
        // Further lines of a description start at the same column as its first.
        for (qsizetype i = 1; i < text.size(); ++i)
            lines << indent + text.at(i);
    }
    lines << QString() << QStringLiteral("“--” 之后的参数都当作文件名，即使以“-”开头。") << QString() << QStringLiteral("退出码：")
          << QStringLiteral("  0 成功") << QStringLiteral("  1 有问题或有文件未能接收") << QStringLiteral("  2 用法错误或无法打开数据库")
          << QStringLiteral("  3 数据正被另一个程序使用（接收/撤销进行中），未作任何改动")
          << QStringLiteral("  4 数据校验只发现警告（不影响制作上报数据）");
    return lines.join(QLatin1Char('\n'));
}

int Verify()
{
    // The check removes store files without rows and rows without files.
    const TFolderLock lock;
    if (!FolderFree(lock))
        return kFolderBusy;
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    // Orphans are cleaned only for the stage kinds whose cleanOrphans is set.
    if (RecordKindOfStage(dm.g_jdKey()).cleanOrphans)
        dm.CleanAloneData();
    TVerifyCounts counts;
    const QString report = dm.VerifyDB(&counts);
    // An empty report path means nothing was found, so the exit code is 0.
    if (report.isEmpty()) {
        Print(QStringLiteral("数据校验完成，没有发现问题。"));
        return 0;
    }
    if (counts.errors > 0)
        Print(QStringLiteral("数据校验发现问题，报告：%1").arg(QDir::toNativeSeparators(report)));
    else
        Print(QStringLiteral("数据校验只发现 %1 条警告（不影响制作上报数据），报告：%2").arg(counts.warnings).arg(QDir::toNativeSeparators(report)));
    QFile f(report);
    // The report's CRLF-separated lines are echoed through Shown; if the report cannot be opened,
    // only its path has been printed.
    if (f.open(QIODevice::ReadOnly))
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            Print(Shown(line));
    // 1 when any error was counted; kWarningsOnly when the report holds only warnings.
    return counts.errors > 0 ? 1 : kWarningsOnly;
}

int Receive(const QStringList& packages, const TReceiveOptions& options)
{
    const bool dryRun = options.dryRun;
    QString passphrase;
    if (!options.passphraseFile.isEmpty() && !ReadPassphrase(options.passphraseFile, passphrase))
        return 2;
    const QStringList files = Expand(packages);
    if (files.isEmpty()) {
        PrintError(QStringLiteral("没有要接收的上报数据文件。"));
        return 2;
    }
    // A dry run only reads; a receive holds the lock from before the first
    // snapshot to after the last package.
    std::optional<TFolderLock> lock;
    // emplace builds the lock only for a real receive, so a dry run takes no lock.
    if (!dryRun && !FolderFree(lock.emplace()))
        return kFolderBusy;
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    dm.CloseDataSet();
    const TRecordKind& rk = RecordKindOfStage(dm.g_jdKey());
    TTerminalProgress progress(stderr);
    TProgressScope scope(&progress);
    int received = 0, failed = 0;
    for (const QString& file : files) {
        const QString name = Shown(QFileInfo(file).fileName());
        // A fresh TBizImport for each file keeps one package's state out of the next; the
        // passphrase is empty when no file was given.
        TBizImport imp(dm);
        imp.SetPassphrase(passphrase);
        try {
            imp.LoadZipFile(file, rk.kind);
        } catch (const EPackageError& e) {
            Print(QStringLiteral("%1：未接收：%2").arg(name, e.Message()));
            ++failed;
            continue;
        }
        if (imp.Sealed()) {
            // Who signed it, and whether that key was seen before for its units.
            const TKnownSenders::EState state = imp.SenderState();
            QStringList units;
            // A unit is shown as name (code), or by whichever of the two is present.
            for (const TSenderUnit& u : imp.SenderUnits())
                units << (u.code.isEmpty()   ? Shown(u.name)
                          : u.name.isEmpty() ? Shown(u.code)
                                             : QStringLiteral("%1（%2）").arg(Shown(u.name), Shown(u.code)));
            Print(QStringLiteral("%1：发送方 %2；签名密钥指纹 %3；%4")
                      .arg(name, units.isEmpty() ? QStringLiteral("（未注明单位）") : units.join(QStringLiteral("、")),
                           PackageKeys::Fingerprint(imp.SenderKey()), TKnownSenders::StateText(state)));
            // A sealed package whose key differs from the one remembered for its units is refused
            // without --accept-new-key, before anything is written.
            if (state == TKnownSenders::EState::KeyDiffers && !options.acceptNewKey) {
                Print(QStringLiteral("%1：未接收：%2（确认发送方确实更换了密钥后，加上 --accept-new-key 再接收）")
                          .arg(name, TKnownSenders::KeyDiffersText()));
                ++failed;
                continue;
            }
        }
        if (imp.LacksManifest())
            Print(QStringLiteral("%1：%2").arg(name, TBizImport::LacksManifestText()));
        if (const std::optional<TReceipt> earlier = imp.EarlierReceipt())
            Print(QStringLiteral("%1：%2").arg(name, TReceiptLog::AlreadyReceivedText(*earlier)));
        int replacedDocs = 0, replacedUnits = 0;
        const QList<TBizImport::TIncomingState> states = imp.Preview(replacedDocs, &replacedUnits);
        int fresh = 0, changed = 0, same = 0;
        // Each preview state adds one to exactly one counter: New to fresh, Changed to changed,
        // anything else to same.
        for (const auto& st : states)
            (st.kind == TBizImport::TIncomingState::New ? fresh : st.kind == TBizImport::TIncomingState::Changed ? changed : same)++;
        const QString counts =
            QStringLiteral("%1 %2 条：新增 %3，有变化 %4，相同 %5").arg(rk.kindName).arg(states.size()).arg(fresh).arg(changed).arg(same);
        if (dryRun) {
            // The names before the trial prunes the copy; every check of the receive, nothing written.
            const QHash<QString, QString> names = RecordNames(dm, rk, QStringLiteral("cling"));
            const QHash<QString, QStringList> findings = imp.IdentifierFindings();
            try {
                // Passing true makes this a trial of receiving every record ("*"): all checks run,
                // nothing is written, and the result is the number of attachments the package
                // lacks.
                const int missing = imp.Receive({QStringLiteral("*")}, true);
                // Break ends the progress line on stderr before the results go to stdout.
                progress.Break();
                Print(QStringLiteral("%1：%2；将替换本地附件 %3 个%4（未作改动）")
                          .arg(name, counts)
                          .arg(replacedDocs)
                          .arg(missing > 0 ? QStringLiteral("；上报数据缺少附件 %1 个").arg(missing) : QString()));
                if (replacedUnits > 0)
                    Print(QStringLiteral("  将删除或替换本地承研单位 %1 个（仍有其他本地项目使用的单位保留）").arg(replacedUnits));
            } catch (const std::exception& e) {
                progress.Break();
                Print(QStringLiteral("%1：不能接收：%2").arg(name, TBizImport::Explain(ErrorMessage(e))));
                ++failed;
                continue;
            }
            // One line per incoming record: its id, its state, its local name, and any identifier
            // findings joined by "；".
            for (const auto& st : states)
                Print(QStringLiteral("  %1  %2  %3%4")
                          .arg(Shown(st.id), TBizImport::StateText(st), Shown(names.value(st.id)),
                               findings.contains(st.id) ? QStringLiteral("  ") + findings.value(st.id).join(QStringLiteral("；")) : QString()));
            // A dry run that passes counts as receivable; the real receive below is skipped.
            ++received;
            continue;
        }
        std::optional<TSnapshotInfo> snapshot;
        try {
            // The snapshot is taken before merging, so undo can bring back the state from before
            // this package; its title names the package.
            snapshot = TSnapshots::OfProgram(dm.UniConn).Take(QStringLiteral("接收上报数据 %1").arg(name));
            const int missing = imp.mergeAllData();
            TSnapshots::OfProgram(dm.UniConn).SealIfChanged(*snapshot); // a package of no records takes no undo slot
            progress.Break();
            RememberSender(imp);
            Print(QStringLiteral("%1：已接收 %2；替换本地附件 %3 个%4")
                      .arg(name, counts)
                      .arg(replacedDocs)
                      .arg(missing > 0 ? QStringLiteral("；上报数据缺少附件 %1 个").arg(missing) : QString()));
            ++received;
        } catch (const EReceivedUnfinished& e) {
            // The data is in and the undo point stays; the next start finishes the rest.
            progress.Break();
            // Seal, not SealIfChanged: since the data is in, the undo point is kept in every case.
            TSnapshots::OfProgram(dm.UniConn).Seal(*snapshot);
            RememberSender(imp);
            Print(QStringLiteral("%1：%2").arg(name, e.Message()));
            ++received;
        } catch (const std::exception& e) {
            progress.Break();
            // snapshot is empty when Take itself threw, so there is nothing to discard then.
            if (snapshot)
                TSnapshots::OfProgram(dm.UniConn).Discard(*snapshot); // nothing was received
            Print(QStringLiteral("%1：未接收：%2").arg(name, TBizImport::Explain(ErrorMessage(e))));
            ++failed;
        }
    }
    Print(QStringLiteral("共 %1 个文件：%2 %3 个，未接收 %4 个。")
              .arg(files.size())
              .arg(dryRun ? QStringLiteral("可接收") : QStringLiteral("已接收"))
              .arg(received)
              .arg(failed));
    // Exit 1 when any file was not received (or, in a dry run, could not be); 0 when all went
    // through.
    return failed == 0 ? 0 : 1;
}

int Undo(bool force)
{
    const TFolderLock lock;
    if (!FolderFree(lock))
        return kFolderBusy;
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    dm.CloseDataSet();
    // List().first() is treated as the latest operation: its title names what restoring would
    // undo.
    TSnapshots snapshots = TSnapshots::OfProgram(dm.UniConn);
    if (snapshots.List().isEmpty()) {
        Print(QStringLiteral("没有可以撤销的操作。"));
        return 1;
    }
    // Work done after the operation would go with it: only when asked for.
    if (!force && snapshots.ChangedSince(snapshots.List().first())) {
        PrintError(QStringLiteral("上次操作（%1）之后数据又有修改，该操作之后所做的修改也将一并撤销；确认撤销请加 --force。未作任何改动。")
                       .arg(snapshots.List().first().Title()));
        return 1;
    }
    // Exit 0 only after a restore; an empty list, or a refusal without --force, gives 1.
    const TSnapshotInfo done = snapshots.RestoreLast();
    Print(QStringLiteral("已撤销：%1").arg(done.Title()));
    return 0;
}

int Receipts()
{
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    const QList<TReceipt> receipts = TReceiptLog(dm.UniConn).List();
    if (receipts.isEmpty()) {
        Print(QStringLiteral("没有接收记录。"));
        return 0;
    }
    for (const TReceipt& r : receipts) {
        // Two lines per receipt: file, size, hash, kind and sending units with their codes; then
        // the counts, the user and any undo time.
        Print(QStringLiteral("%1  %2（%3 字节，SHA-256 %4）  %5  发送单位：%6%7")
                  .arg(r.receivedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), Shown(r.fileName))
                  .arg(r.fileSize)
                  .arg(r.sha256, r.kind, r.units.isEmpty() ? QStringLiteral("（未注明）") : Shown(r.units.join(QStringLiteral("，"))),
                       r.codes.isEmpty() ? QString() : QStringLiteral("（%1）").arg(Shown(r.codes.join(QStringLiteral("，"))))));
        Print(QStringLiteral("  新增 %1，有变化 %2，相同 %3；写入附件 %4 个，替换本地附件 %5 个；接收人 %6%7")
                  .arg(r.newRecords)
                  .arg(r.changedRecords)
                  .arg(r.identicalRecords)
                  .arg(r.documentsWritten)
                  .arg(r.documentsReplaced)
                  .arg(Shown(r.user),
                       r.Undone() ? QStringLiteral("；已于 %1 撤销").arg(r.undoneAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QString()));
    }
    return 0;
}

int List(const QString& kind)
{
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    // Without --kind, the current stage's kind is used; an unknown --kind prints its reason and
    // exits with 2.
    const TRecordKind* named = kind.isEmpty() ? &RecordKindOfStage(dm.g_jdKey()) : KindOfName(kind);
    if (!named)
        return 2;
    const TRecordKind& rk = *named;
    TQuery q;
    try {
        // Rows with a null key are skipped and the rest are listed in rowid order; a read error is
        // printed and gives 1.
        q = dm.RunSQL(QStringLiteral("select %1, %2 from %3 where %1 is not null order by rowid").arg(rk.keyField, rk.field1, rk.mainTable));
    } catch (const EDatabaseError& e) {
        PrintError(QStringLiteral("无法读取%1。%2").arg(rk.kindName, e.Message()));
        return 1;
    }
    int n = 0;
    // ++n in the loop step counts the printed rows for the closing total.
    for (q.First(); !q.Eof(); q.Next(), ++n)
        Print(QStringLiteral("%1  %2").arg(Shown(q.Fields(0).AsString()), Shown(q.Fields(1).AsString())));
    Print(QStringLiteral("共 %1 条%2。").arg(n).arg(rk.kindName));
    return 0;
}

int Find(const QString& text, bool rebuild)
{
    // A blank or whitespace-only text is a usage error, exit 2, before the database is opened.
    if (text.trimmed().isEmpty()) {
        PrintError(QStringLiteral("用法：find [--rebuild] 文字"));
        return 2;
    }
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    // --rebuild rebuilds the search index before the lookup runs.
    if (rebuild)
        dm.Search().Rebuild();
    const QVector<TSearchHit> hits = dm.Search().Find(text);
    // One block per kind: its name and count, then one line per record with the
    // field that holds the text, the text marked 【】.
    for (qsizetype i = 0; i < hits.size();) {
        // i advances only in the inner loop; end stops at the first hit of another group, so each
        // run of equal groups prints as one block.
        const ESearchGroup group = hits.at(i).group;
        qsizetype end = i;
        while (end < hits.size() && hits.at(end).group == group)
            ++end;
        Print(QStringLiteral("%1（%2 条）").arg(SearchGroupName(group)).arg(end - i));
        for (; i < end; ++i) {
            const TSearchHit& h = hits.at(i);
            // Example: value "中国科学" with matchStart 2 and matchLength 2 gives "中国【科学】".
            const QString marked = h.value.left(h.matchStart) + QStringLiteral("【") + h.value.mid(h.matchStart, h.matchLength) +
                                   QStringLiteral("】") + h.value.mid(h.matchStart + h.matchLength);
            Print(QStringLiteral("  %1  %2  %3：%4").arg(Shown(h.recordId), Shown(h.title), h.field, Shown(marked)));
        }
    }
    Print(QStringLiteral("共找到 %1 条。").arg(hits.size()));
    // Exit 1 when nothing was found, as the help states.
    return hits.isEmpty() ? 1 : 0;
}

int Make(const QString& kind, const QString& outFile, const QStringList& ids, bool all, bool replace, bool plain)
{
    // ids.isEmpty() == !all is true when both --ids and --all are given or neither is, so exactly
    // one of them is required.
    if (kind.isEmpty() || outFile.isEmpty() || (ids.isEmpty() == !all)) {
        PrintError(QStringLiteral("用法：make --kind 类型 --out 文件 (--ids 编号,编号... | --all) [--replace] [--plain]"));
        return 2;
    }
    const TRecordKind* named = KindOfName(kind);
    if (!named)
        return 2;
    const TRecordKind& rk = *named;
    const QString target = QFileInfo(outFile).absoluteFilePath();
    // A target inside the program folder, other than its export folder, is refused before the
    // database is opened.
    if (IsProgramDataPath(target)) {
        PrintError(ProgramDataRefusal(target));
        return 1;
    }
    // An existing file is overwritten only with --replace.
    if (QFileInfo::exists(target) && !replace) {
        PrintError(QStringLiteral("已存在文件（%1）；要替换它，请加上 --replace。").arg(QDir::toNativeSeparators(target)));
        return 1;
    }
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    // For such kinds, orphan data is removed before the ids are read, as in verify.
    if (rk.cleanOrphans)
        dm.CleanAloneData();
    QStringList quoted;
    if (all) {
        TQuery q = dm.RunSQL(QStringLiteral("select %1 from %2").arg(rk.keyField, rk.mainTable));
        // Ids are passed on quoted by QuotedStr; with --all, every key of the main table goes in.
        for (q.First(); !q.Eof(); q.Next())
            quoted << QuotedStr(q.Fields(0).AsString());
    } else {
        // Only ids the database has: anything else names nothing.
        for (const QString& id : ids) {
            // Each id is checked through a bound parameter; unknown ids are reported and skipped,
            // and the rest still go out.
            TQuery q = dm.RunSQL(QStringLiteral("select count(*) from %1 where %2 = ?").arg(rk.mainTable, rk.keyField), {id});
            if (q.Fields(0).AsInteger() > 0)
                quoted << QuotedStr(id);
            else
                PrintError(QStringLiteral("没有编号为 %1 的%2，已跳过。").arg(Shown(id), rk.kindName));
        }
    }
    // If no id remains, nothing is made and the exit code is 1.
    if (quoted.isEmpty()) {
        PrintError(QStringLiteral("没有选中的%1！").arg(rk.kindName));
        return 1;
    }
    TTerminalProgress progress(stderr);
    TProgressScope scope(&progress);
    bool sealed = false;
    try {
        // CloseDataSet and CompressDB run inside the try, so their failures are reported the same
        // way as the export's.
        dm.CloseDataSet();
        dm.CompressDB(QStringLiteral("main"));
        TBizExport exporter(dm);
        exporter.SetPlain(plain);
        exporter.Export(rk.kind, target, quoted);
        // WroteSealed says whether the export encrypted and signed the package; SetPlain passed
        // --plain on above.
        sealed = exporter.WroteSealed();
    } catch (const std::exception& e) {
        progress.Break();
        PrintError(QStringLiteral("上报数据制作失败：") + ErrorMessage(e));
        return 1;
    }
    progress.Break();
    Print(QStringLiteral("上报数据制作完毕！%1 %2 条：%3").arg(rk.kindName).arg(quoted.size()).arg(QDir::toNativeSeparators(target)));
    // The recipient key's fingerprint is printed for the clerk to check; value_or gives an empty
    // key when none is stored.
    if (sealed)
        Print(QStringLiteral("已加密发给收件单位（公钥指纹 %1）并签名。")
                  .arg(PackageKeys::Fingerprint(TKeyStore().RecipientKey().value_or(QByteArray()))));
    return 0;
}

int ExportList(const QString& outFile)
{
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    const QString file = QFileInfo(outFile).absoluteFilePath();
    // The same refusal as make: a list is never written into the program's data folder.
    if (IsProgramDataPath(file)) {
        PrintError(ProgramDataRefusal(file));
        return 1;
    }
    TTerminalProgress progress(stderr);
    TProgressScope scope(&progress);
    try {
        WorkspaceLists::WriteListWorkbook(dm, file);
    } catch (const std::exception& e) {
        progress.Break();
        PrintError(QStringLiteral("列表导出失败：") + ErrorMessage(e));
        return 1;
    }
    progress.Break();
    Print(QStringLiteral("已导出列表：%1").arg(QDir::toNativeSeparators(file)));
    return 0;
}

} // namespace Cli
