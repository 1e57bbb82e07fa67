// A 10,000-row × 22-column project list written by our .xls writer, next to
// python3-xlwt writing the same cells and formats in the same run.
// Usage: kelvara-bench-xls [folder]. Needs /usr/bin/python3 with python3-xlwt.

#include "reports/xls/XlsWorkbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {
constexpr int kRows = 10000;
constexpr int kCols = 22;

// ru_maxrss is the process's high-water mark, in KiB on Linux as the MiB figures below assume, so
// it also covers everything that ran before the workbook.
long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The same cells as xlwt_list.py writes.
void Write(TXlsWorkbook& book)
{
    TXlsSheet& s = book.AddSheet("项目列表");
    s.SetText(1, 1, "2021年度项目汇总");
    // Row 1 is the title, one cell merged across all 22 columns.
    s.Merge({1, 1, 1, kCols});
    s.SetHAlign({1, 1, 1, 1}, TXlsHAlign::Centre);
    for (int j = 0; j < kCols; ++j) {
        const int c = j + 1;
        // Columns 11–18 get a two-row header. Each even j puts a group label in row 2 over its own
        // column and the next, and every column gets its own row-3 label. For example, j = 10 puts
        // 经费安排5 over columns 11–12. The other columns merge rows 2–3.
        if (j >= 10 && j < 18) {
            if (j % 2 == 0) {
                s.SetText(2, c, QString("经费安排%1").arg(j / 2));
                s.Merge({2, c, 2, c + 1});
            }
            s.SetText(3, c, QString("年度%1").arg(j));
        } else {
            s.SetText(2, c, QString("列%1").arg(j));
            s.Merge({2, c, 3, c});
        }
        s.SetHAlign({2, c, 3, c}, TXlsHAlign::Centre);
    }
    for (int i = 1; i <= kRows; ++i) {
        // Data starts at row 4, below the title and the two header rows, so the last row is 3 +
        // kRows = 10003.
        const int r = 3 + i;
        for (int j = 0; j < kCols; ++j) {
            const int c = j + 1;
            if (j < 10) {
                s.SetText(r, c, j % 2 == 0 ? QString("项目%1-%2").arg(i).arg(j) : QString("Unit %1 研究所").arg(i % 97));
                s.SetHAlign({r, c, r, c}, TXlsHAlign::Left);
            } else if (j < 18) {
                // Values run from 0.00 to 999.99. For example, i = 1 and j = 10 give 47 / 100.0 =
                // 0.47.
                s.SetNumber(r, c, ((i * 37 + j) % 100000) / 100.0);
                s.SetNumberFormat({r, c, r, c}, "#,##0.00");
                s.SetHAlign({r, c, r, c}, TXlsHAlign::Right);
            } else if (j < 20) {
                s.SetNumber(r, c, i % 50 + j);
                s.SetHAlign({r, c, r, c}, TXlsHAlign::Centre);
            } else {
                s.SetText(r, c, QString("2021-%1-%2").arg(i % 12 + 1, 2, 10, QChar('0')).arg(i % 28 + 1, 2, 10, QChar('0')));
                s.SetHAlign({r, c, r, c}, TXlsHAlign::Centre);
            }
        }
    }
    const int last = 3 + kRows;
    s.SetVAlign({1, 1, last, kCols}, TXlsVAlign::Centre);
    s.SetWrap({1, 1, last, kCols}, true);
    for (int r = 1; r <= last; ++r)
        s.SetRowHeight(r, 50);
    for (int j = 0; j < kCols; ++j)
        s.SetColumnWidth(j + 1, 10 + j % 5);
    // Borders start at row 2, so the title row has none.
    s.SetBorders({2, 1, last, kCols}, TXlsLine::Thick, TXlsLine::Thin);
    s.PageSetup().landscape = true;
    s.PageSetup().fitWide = 1;
    // Rows 1–3 repeat at the top of each printed page. In the footer, &P and &N are the Excel
    // codes for the page number and the page count.
    s.PageSetup().titleRowFirst = 1;
    s.PageSetup().titleRowLast = 3;
    s.PageSetup().centreFooter = "第 &P 页，共 &N 页";
    s.SetZeroValuesHidden(true);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The temporary folder is used only when no folder is given, and it is deleted with its files
    // when main returns.
    QTemporaryDir tmp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const QString ours = folder + "/ours.xls", theirs = folder + "/xlwt.xls";

    const long before = PeakKiB();
    QElapsedTimer t;
    t.start();
    {
        TXlsWorkbook book;
        Write(book);
        book.Save(ours);
    }
    const double oursSeconds = t.nsecsElapsed() / 1e9;
    const long oursPeak = PeakKiB();

    QProcess p;
    // The script must print two fields, its seconds and its peak in KiB; the check below refuses
    // anything else.
    p.start("/usr/bin/python3", {QStringLiteral(KELVARA_BENCH_DIR "/xlwt_list.py"), theirs});
    p.waitForFinished(-1);
    const QStringList xlwt = QString::fromUtf8(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    if (p.exitCode() != 0 || xlwt.size() != 2) {
        std::fprintf(stderr, "xlwt run failed (is python3-xlwt installed?): %s\n", p.readAllStandardError().constData());
        return 1;
    }
    const double xlwtSeconds = xlwt.at(0).toDouble();
    std::printf("%d rows x %d columns\n", kRows, kCols);
    std::printf("ours   %7.2f s  peak %7.1f MiB (process, %.1f MiB before)  file %6.1f MiB\n", oursSeconds, oursPeak / 1024.0, before / 1024.0,
                QFileInfo(ours).size() / 1048576.0);
    std::printf("xlwt   %7.2f s  peak %7.1f MiB (python process)             file %6.1f MiB\n", xlwtSeconds, xlwt.at(1).toLong() / 1024.0,
                QFileInfo(theirs).size() / 1048576.0);
    // A ratio above 1 means our writer took longer than xlwt.
    std::printf("ratio  %.2f (ours / xlwt)\n", oursSeconds / xlwtSeconds);
    return 0;
}
