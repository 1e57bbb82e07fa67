// "上报情况" on a large office: 500 units, 20,000 projects and 100,000 documents
// (written once with the sample generator, 1 KiB each), with 600 receipts over a
// month in the receipt log. Prints the time to read the board (the core alone)
// and to open its window (read, fill the grid, paint grid and charts), three runs
// each and their medians; the aim is an open in under 1 s.
// Usage: kelvara-bench-board [folder] (default bench-data/board).

#include "BenchFolder.h"
#include "app/uSysEnv.h"
#include "db/ReceiptLog.h"
#include "db/SubmissionBoard.h"
#include "db/dbOpt.h"
#include "ui/common/SubmissionBoardWindow.h"

#include <QApplication>
#include <QRandomGenerator>

namespace {
// Receipts of the sample's units over a month, written once.
void AddReceipts(TDatabaseOpt& dm)
{
    if (!TReceiptLog(dm.UniConn).List().isEmpty())
        return;
    QStringList names, codes;
    {
        TQuery q = dm.RunSQL(QStringLiteral("select dwmc, tyshxydm from tjl_dw"));
        for (q.First(); !q.Eof(); q.Next()) {
            names << q.Fields(0).AsString();
            codes << q.Fields(1).AsString();
        }
    }
    QRandomGenerator rng(20261213);
    Transaction tr(dm.UniConn);
    for (int i = 0; i < 600; ++i) {
        const int u = int(rng.bounded(qint64(names.size())));
        TReceipt r;
        r.receivedAt = QDateTime(QDate(2026, 11, 10).addDays(rng.bounded(30)), QTime(8 + rng.bounded(10), rng.bounded(60)));
        r.fileName = QStringLiteral("上报数据%1.zip").arg(i + 1);
        r.kind = QStringLiteral("项目");
        r.units = {names.at(u)};
        r.codes = {codes.at(u)};
        r.newRecords = 40;
        TReceiptLog(dm.UniConn).Add(r);
    }
    tr.Commit();
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    SampleOptions o;
    o.projects = 20000;
    o.units = 500;
    o.catalogLeaves = 400;
    o.attachments = 100000;
    o.attachKiB = 1;
    const QString folder = BenchFolder(argc, argv, QStringLiteral("bench-data/board"), o);
    SetAppPathForTesting(folder);
    TDatabaseOpt dm;
    dm.DataModuleCreate();
    AddReceipts(dm);
    std::printf("units %s, projects %s, documents %s, receipts %lld; load average before %s\n",
                qPrintable(dm.RunSQL(QStringLiteral("select count(*) from tjl_dw")).Fields(0).AsString()),
                qPrintable(dm.RunSQL(QStringLiteral("select count(*) from tjl_xm")).Fields(0).AsString()),
                qPrintable(dm.RunSQL(QStringLiteral("select count(*) from tjl_filesMapping")).Fields(0).AsString()),
                qlonglong(TReceiptLog(dm.UniConn).List().size()), qPrintable(LoadAverage()));
    const TRecordKind& kind = RecordKindOf(ERecordKind::Projects);
    QList<double> reads, opens;
    for (int run = 1; run <= 3; ++run) {
        int lines = 0;
        reads << Seconds([&] { lines = int(TSubmissionBoard::Load(dm.UniConn, kind).units.size()); });
        opens << Seconds([&] {
            TSubmissionBoardWindow window(dm.UniConn, kind);
            window.show();
            QApplication::processEvents(); // laid out and painted
            window.grab();
        });
        std::printf("run %d   board read %.3f s (%d units)   window open %.3f s\n", run, reads.last(), lines, opens.last());
    }
    std::printf("median  board read %.3f s   window open %.3f s (aim: under 1 s)\n", Median(reads), Median(opens));
    std::printf("load average after %s\n", qPrintable(LoadAverage()));
    return 0;
}
