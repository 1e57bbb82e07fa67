/*
 * Turns a stored document into one preview image. KindOf picks PDF or picture from the extension.
 * FileRefusal, ImageRefusal and LoadPdf check the file size, the pixel count in the picture header
 * and the PDF page count against Limits() before anything is decoded. RenderFirst then decodes the
 * picture, or renders page one of the PDF, scaled into a box. Every refusal function returns an
 * empty string when the document may be shown and a reason otherwise. RenderFirstAsync runs
 * RenderFirst on a shared two-thread pool, and RenderFirstBounded waits on that future up to a
 * deadline.
 */
#include "DocumentPreview.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QPdfDocument>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace DocumentPreview {

// The dot and the case are dropped before comparing, so ".PDF" becomes "pdf" and gives Pdf, and
// "Tiff" gives Image. Any other extension, and an empty one, gives Other.
EKind KindOf(const QString& fext)
{
    QString ext = fext.toLower();
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    if (ext == QLatin1String("pdf"))
        return EKind::Pdf;
    for (const char* image : {"jpg", "jpeg", "png", "tif", "tiff", "bmp"})
        if (ext == QLatin1String(image))
            return EKind::Image;
    return EKind::Other;
}

const TLimits& Limits()
{
    // Built once, from the TLimits defaults, on the first call; C++ makes that first
    // initialisation thread-safe for the preview threads.
    static const TLimits limits;
    return limits;
}

QString CannotShowText() { return QStringLiteral("无法显示此文件"); }

namespace {
// The checks run in this order: not a regular file (a folder counts as missing), zero bytes, then
// more than maxBytes. A file of exactly maxBytes passes.
QString FileRefusal(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("文件不存在");
    if (info.size() == 0)
        return QStringLiteral("文件是空的");
    if (info.size() > Limits().maxBytes)
        return QStringLiteral("文件太大");
    return QString();
}
} // namespace

QString ImageRefusal(const QString& path)
{
    if (const QString refusal = FileRefusal(path); !refusal.isEmpty())
        return refusal;
    // The header alone tells the size; nothing is decoded yet.
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        return QStringLiteral("不是可以读取的图片");
    // The product is taken in qint64 so a header claiming 20000 × 20000 gives 400 million, which
    // is refused, instead of overflowing int.
    if (qint64(size.width()) * size.height() > Limits().maxPixels)
        return QStringLiteral("图片的像素太多（%1 × %2）").arg(size.width()).arg(size.height());
    return QString();
}

// ImageRefusal opens the header itself, so a fresh reader is needed here. For example, a 4000×3000
// scan in an 800×800 box is decoded straight at 800×600.
QImage ReadImage(const QString& path, QSize box)
{
    if (!ImageRefusal(path).isEmpty())
        return QImage();
    QImageReader reader(path);
    // Whatever the header said, decoding never takes more than this.
    reader.setAllocationLimit(Limits().allocationMb);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (box.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // Catches a decoded picture that still exceeds the box, for example when the reader did not
    // honour the scaled size.
    if (box.isValid() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QString LoadPdf(QPdfDocument& doc, const QString& path)
{
    if (const QString refusal = FileRefusal(path); !refusal.isEmpty())
        return refusal;
    if (doc.load(path) != QPdfDocument::Error::None || doc.status() != QPdfDocument::Status::Ready)
        return QStringLiteral("不是可以读取的 PDF 文件（或已加密）");
    if (doc.pageCount() <= 0)
        return QStringLiteral("PDF 文件没有页");
    if (doc.pageCount() > Limits().maxPages)
        return QStringLiteral("PDF 文件声称有 %1 页").arg(doc.pageCount());
    // Only page 0 is measured, because RenderFirst renders only that page.
    const QSizeF first = doc.pagePointSize(0);
    if (first.isEmpty())
        return QStringLiteral("PDF 文件的页面大小不对");
    return QString();
}

QSize FitPage(QSizeF pagePoints, QSize box)
{
    if (pagePoints.isEmpty() || !box.isValid())
        return QSize();
    // For example, an A4 page of 595×842 points in a 400×400 box scales to 282.7×400, which toSize
    // rounds to 283×400. An empty page or an invalid box gives a null QSize.
    return pagePoints.scaled(QSizeF(box), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
}

QImage RenderFirst(const QString& path, EKind kind, QSize box)
{
    if (kind == EKind::Image)
        return ReadImage(path, box);
    if (kind != EKind::Pdf)
        return QImage();
    QPdfDocument doc;
    if (!LoadPdf(doc, path).isEmpty())
        return QImage();
    const QImage page = doc.render(0, FitPage(doc.pagePointSize(0), box));
    doc.close();
    return page;
}

namespace {
// Never destroyed. When the application object goes, the renders not yet
// started are dropped and those under way are waited for (within their time
// bound): a render still inside the PDF library while the program's statics are
// torn down would abort the program on its way out.
QThreadPool& Pool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // At most two renders run at once; further calls wait in the queue.
        p->setMaxThreadCount(2);
        qAddPostRoutine([] {
            Pool().clear();
            Pool().waitForDone(Limits().timeoutMs);
        });
        return p;
    }();
    return *pool;
}
} // namespace

QFuture<QImage> RenderFirstAsync(const QString& path, EKind kind, QSize box)
{
    // The lambda captures its arguments by value, so the task does not depend on the caller's
    // objects once it is queued.
    return QtConcurrent::run(&Pool(), [path, kind, box] { return RenderFirst(path, kind, box); });
}

QImage RenderFirstBounded(const QString& path, EKind kind, QSize box, int timeoutMs)
{
    QFuture<QImage> future = RenderFirstAsync(path, kind, box);
    // The deadline starts after queueing, so time spent waiting behind other renders counts
    // against timeoutMs. A negative timeoutMs makes a QDeadlineTimer that never expires.
    const QDeadlineTimer deadline(timeoutMs);
    while (!future.isFinished()) {
        // Giving up here leaves the task running on its pool thread; its result is simply never
        // read.
        if (deadline.hasExpired())
            return QImage();
        QThread::msleep(2);
    }
    return future.result();
}

} // namespace DocumentPreview
