/*
 * Tests DocumentPreview from the outside, with files written to a temporary folder. KindOf sorts a
 * stored extension into Pdf, Image or Other. LoadPdf and ImageRefusal return an empty string for a
 * usable file and a message otherwise, and RenderFirstBounded returns a null image whenever a file
 * is refused. Real inputs come from CraftedFiles and from the Page helper. Hostile inputs are
 * truncated, lying, oversized, empty or plain-text files.
 */
#include "preview/DocumentPreview.h"
#include "CraftedFiles.h"

#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using DocumentPreview::EKind;

namespace {
// Puts the bytes under the given name in the temporary folder and returns the full path, so each
// case can be opened again by path.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Builds a white portrait page with a red band over its top quarter, so a scaled render is not one
// flat colour. For 400×600 the band covers rows 0 to 149.
QImage Page(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < h / 4; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(200, 30, 30));
    return image;
}
} // namespace

TEST(DocumentPreview, KindsByStoredExtension)
{
    // Extensions match in any letter case, with or without the leading dot. The compound
    // ".pdf.exe" and the empty string both fall to Other.
    for (const char* ext : {".pdf", "PDF", ".Pdf"})
        EXPECT_EQ(DocumentPreview::KindOf(ext), EKind::Pdf) << ext;
    for (const char* ext : {".jpg", ".JPEG", "png", ".tif", ".tiff", ".bmp"})
        EXPECT_EQ(DocumentPreview::KindOf(ext), EKind::Image) << ext;
    for (const char* ext : {".docx", ".doc", ".exe", "", ".pdf.exe"})
        EXPECT_EQ(DocumentPreview::KindOf(ext), EKind::Other) << ext;
}

// Real documents render: the first page of a PDF and scans in every picture format,
// fitted into the box with their proportions.
TEST(DocumentPreview, RealDocumentsRenderFittedIntoTheBox)
{
    QTemporaryDir dir;
    const QString pdf = Write(dir, "three.pdf", CraftedFiles::PdfPages(3));
    QPdfDocument doc;
    EXPECT_EQ(DocumentPreview::LoadPdf(doc, pdf), QString());
    EXPECT_EQ(doc.pageCount(), 3);
    // A4 is 595×842 points, so in a 120×120 box the height is the bound. The width is 120*595/842
    // ≈ 84.8, which is 84 in integer arithmetic, checked with a tolerance of 1.
    const QImage first = DocumentPreview::RenderFirstBounded(pdf, EKind::Pdf, QSize(120, 120));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.height(), 120);
    // The square spans from 72 to about 353 points up a page 842 points tall, which is rows 10 to
    // 50 up from the bottom of a 120-pixel render. Sampling 25 rows above the bottom therefore
    // lands inside it.
    EXPECT_NEAR(first.width(), 120 * 595 / 842, 1);
    // The square drawn on the page is there (not a blank render).
    EXPECT_NE(first.pixelColor(first.width() / 2, first.height() - 25), QColor(Qt::white));

    for (const char* format : {"jpg", "png", "tif", "bmp"}) {
        const QString path = dir.filePath(QStringLiteral("scan.") + format);
        ASSERT_TRUE(Page(400, 600).save(path, format)) << format;
        EXPECT_EQ(DocumentPreview::ImageRefusal(path), QString()) << format;
        const QImage thumb = DocumentPreview::RenderFirstBounded(path, EKind::Image, QSize(100, 100));
        ASSERT_FALSE(thumb.isNull()) << format;
        // A 400×600 page in a 100×100 box is bounded by its height, so the width is 400*100/600 ≈
        // 66.7, expected as 66. ReadImage still returns the full-size picture.
        EXPECT_EQ(thumb.size(), QSize(66, 100)) << format;
        EXPECT_EQ(DocumentPreview::ReadImage(path).size(), QSize(400, 600)) << format;
    }
}

// Hostile and broken files are refused, quickly and without decoding them whole.
TEST(DocumentPreview, HostileFilesAreRefused)
{
    QTemporaryDir dir;
    const QByteArray pdf = CraftedFiles::PdfPages(3);
    const struct {
        const char* name;
        QByteArray bytes;
        EKind kind;
    } cases[] = {
        {"truncated.pdf", pdf.left(pdf.size() / 2), EKind::Pdf},
        {"claims-100000-pages.pdf", CraftedFiles::PdfClaimingPages(100000), EKind::Pdf},
        {"30000x30000.png", CraftedFiles::BigPng(30000, 30000), EKind::Image},
        {"empty.pdf", QByteArray(), EKind::Pdf},
        {"empty.png", QByteArray(), EKind::Image},
        {"text.pdf", "first minutes", EKind::Pdf},
        {"text.jpg", "first minutes", EKind::Image},
    };
    // Each PDF case must make LoadPdf give a message. Each image case must make ImageRefusal give
    // a message and ReadImage give a null image. Every case must render to a null image.
    for (const auto& c : cases) {
        const QString path = Write(dir, c.name, c.bytes);
        if (c.kind == EKind::Pdf) {
            QPdfDocument doc;
            EXPECT_NE(DocumentPreview::LoadPdf(doc, path), QString()) << c.name;
        } else {
            EXPECT_NE(DocumentPreview::ImageRefusal(path), QString()) << c.name;
            EXPECT_TRUE(DocumentPreview::ReadImage(path).isNull()) << c.name;
        }
        EXPECT_TRUE(DocumentPreview::RenderFirstBounded(path, c.kind, QSize(100, 100)).isNull()) << c.name;
    }
    // The bomb is a real picture: its header is read and names its size.
    EXPECT_TRUE(DocumentPreview::ImageRefusal(dir.filePath("30000x30000.png")).contains("30000 × 30000"));
    // The raw rows come to about 112 MB (30000 rows of 3751 bytes), yet the file is under 1 MiB,
    // so the size in the message can only have come from the header.
    EXPECT_LT(QFile(dir.filePath("30000x30000.png")).size(), 1 << 20);
}
