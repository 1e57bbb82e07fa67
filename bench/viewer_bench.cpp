// The document viewer on scans: the first page of a 50-page scanned PDF (A4 pages
// scanned at 150 dpi, greyscale JPEG) ready in the viewer, and the thumbnails of a
// record with 20 documents (scanned PDFs and JPEG scans) made on the preview
// threads while the window's event loop goes on; its longest stall is printed.
// Three runs each, then the medians.
// Usage: kelvara-bench-viewer [folder] (default bench-data/viewer; written each run).

#include "CraftedFiles.h"
#include "preview/DocumentPreview.h"
#include "ui/common/DocumentViewer.h"
#include "ui/common/KelvaraApplication.h"
#include "ui/common/ThumbnailCache.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {
// A page of text-like strokes, as a scanner gives it.
QByteArray ScanJpeg(int w, int h, int seed)
{
    QImage page(w, h, QImage::Format_Grayscale8);
    page.fill(245);
    QPainter p(&page);
    QRandomGenerator random{quint32(seed)};
    for (int y = 120; y < h - 120; y += 28)
        for (int x = 110; x < w - 110; x += 9 + int(random.bounded(8)))
            p.fillRect(x, y, 6, 14 + int(random.bounded(6)), QColor::fromRgb(40, 40, 40));
    p.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "JPEG", 75);
    return jpeg;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    TKelvaraApplication app(argc, argv);
    const QString folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bench-data/viewer")).absolutePath();
    QDir().mkpath(folder);
    const QByteArray jpeg = ScanJpeg(1240, 1754, 1);
    const QString scanned = folder + QStringLiteral("/scanned-50.pdf");
    Write(scanned, CraftedFiles::ScannedPdf(50, jpeg, 1240, 1754));
    std::printf("50-page scanned PDF: %.1f MiB\n", QFile(scanned).size() / 1048576.0);

    std::vector<double> firstPage;
    for (int run = 1; run <= 3; ++run) {
        QElapsedTimer clock;
        clock.start();
        TDocumentViewer viewer({{QStringLiteral("扫描件"), scanned, QStringLiteral(".pdf"), {}}}, 0);
        viewer.resize(1093, 614);
        viewer.show();
        // The page at the view's width, as its renderer draws it.
        QPdfDocument doc;
        doc.load(scanned);
        const QSize box(viewer.PdfView->viewport()->width(), 100000);
        const QImage page = doc.render(0, DocumentPreview::FitPage(doc.pagePointSize(0), box));
        const double s = clock.nsecsElapsed() / 1e9;
        firstPage.push_back(s);
        std::printf("first page         run %d   %.3f s   (%d pages, page %dx%d)\n", run, s, viewer.PageCount(), page.width(), page.height());
    }
    std::printf("first page         median %.3f s\n", Median(firstPage));

    // A record's 20 documents: ten one-page scanned PDFs and ten JPEG scans.
    QStringList docs;
    for (int i = 0; i < 20; ++i) {
        const QByteArray scan = ScanJpeg(1240, 1754, 10 + i);
        const QString path = folder + QStringLiteral("/doc-%1.%2").arg(i).arg(i % 2 ? QStringLiteral("jpg") : QStringLiteral("pdf"));
        Write(path, i % 2 ? scan : CraftedFiles::ScannedPdf(1, scan, 1240, 1754));
        docs << path;
    }
    std::vector<double> all, stalls;
    for (int run = 1; run <= 3; ++run) {
        TThumbnailCache& cache = TThumbnailCache::Instance();
        cache.Clear();
        QElapsedTimer clock, tick;
        clock.start();
        tick.start();
        qint64 longest = 0;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, tick.restart()); });
        beat.start(5);
        for (int i = 0; i < docs.size(); ++i)
            cache.Get(QStringLiteral("run%1-%2").arg(run).arg(i), docs[i], docs[i].endsWith(QLatin1String(".pdf")) ? ".pdf" : ".jpg");
        longest = std::max(longest, tick.restart());
        while (cache.PendingCount() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        beat.stop();
        const double s = clock.nsecsElapsed() / 1e9;
        all.push_back(s);
        stalls.push_back(longest / 1000.0);
        std::printf("20 thumbnails      run %d   %.3f s   longest stall of the event loop %.3f s\n", run, s, longest / 1000.0);
    }
    std::printf("20 thumbnails      median %.3f s, longest stall median %.3f s\n", Median(all), Median(stalls));
    return 0;
}
