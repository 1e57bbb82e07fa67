#pragma once
// Reading a stored or incoming document for a person to look at: the first page
// of a PDF or a scanned picture as an image, within bounds. A document is data
// (it may come from a package): a file too large, a picture whose header claims
// more pixels than a scan has, a PDF that does not load or claims more pages than
// any application carries, or one whose page takes too long is refused, never
// decoded without limit. Widget-free; the viewer and the thumbnails build on it.

#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>

class QPdfDocument;

namespace DocumentPreview {

enum class EKind { Pdf, Image, Other };

// What the program shows itself: PDF, and JPEG/PNG/TIFF/BMP scans (by the stored
// extension, with or without its dot, any letter case).
EKind KindOf(const QString& fext);

struct TLimits {
    qint64 maxBytes = qint64(200) * 1024 * 1024; // the store's own limit for one document
    qint64 maxPixels = 150'000'000;              // an A4 page scanned at 1200 dpi is 140 million
    int maxPages = 10'000;
    int allocationMb = 1024; // what one picture may take in memory while it is decoded
    int timeoutMs = 8'000;   // one page or picture
};
const TLimits& Limits();

// Shown in place of a document that cannot be shown.
QString CannotShowText();

// Why a picture is refused before any pixel is decoded (empty: it may be read).
QString ImageRefusal(const QString& path);
// The picture, decoded within the limits; scaled to fit box when box is valid.
// A null image when it is refused or cannot be read.
QImage ReadImage(const QString& path, QSize box = QSize());

// Loads a PDF into doc and checks it against the limits; empty when it may be
// shown, else the reason (for a log; the person sees CannotShowText()).
QString LoadPdf(QPdfDocument& doc, const QString& path);
// The size of a rendered PDF page that fits box (keeping the page's proportions).
QSize FitPage(QSizeF pagePoints, QSize box);

// The first page of a PDF or the picture, fitted into box, in the calling thread.
// A null image when the document cannot be shown.
QImage RenderFirst(const QString& path, EKind kind, QSize box);
// The same on the preview threads (two at most), never in the calling one.
QFuture<QImage> RenderFirstAsync(const QString& path, EKind kind, QSize box);
// The same, waiting at most timeoutMs: a null image when it failed or is late (a
// late render finishes on its thread and is dropped).
QImage RenderFirstBounded(const QString& path, EKind kind, QSize box, int timeoutMs = Limits().timeoutMs);

} // namespace DocumentPreview
