/*
 * Builds test files as raw bytes in memory: minimal PDFs and a PNG. Pages gives each page callback
 * the next free object number, starting at 3. It collects the page references, then adds the page
 * tree (2) and the catalog (1) last. Assemble writes the objects in order, records each one's byte
 * offset by object number, and closes with the cross-reference table and trailer. BigPng writes
 * the PNG signature and three chunks through Chunk, deflating identical white rows into a stream
 * far smaller than the picture it describes.
 */
#include "CraftedFiles.h"

#include <QList>
#include <QPair>
#include <QtEndian>
#include <functional>
#include <zlib.h>

namespace CraftedFiles {
namespace {
using TObject = QPair<int, QByteArray>; // number, body

// Length counts only the raw data bytes; the newline before endstream lies outside it.
QByteArray Stream(const QByteArray& dict, const QByteArray& data)
{
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The objects in the order given (the catalog, number 1, may come last), the
// cross-reference table and the trailer.
QByteArray Assemble(const QList<TObject>& objects)
{
    // The second line is the customary comment of high bytes that marks a PDF as binary.
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    // Offsets are indexed by object number, so object numbers must run from 1 to N without gaps,
    // whatever order the objects come in.
    QList<qint64> offsets(objects.size() + 1, 0);
    for (const TObject& o : objects) {
        offsets[o.first] = out.size();
        out += QByteArray::number(o.first) + " 0 obj\n" + o.second + "\nendobj\n";
    }
    const qint64 xref = out.size();
    // Entry 0 is the standard free head with generation 65535. Each in-use entry after it has a
    // fixed width: a 10-digit offset, generation 0 and 'n'.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int n = 1; n <= objects.size(); ++n)
        out += QByteArray::number(offsets[n]).rightJustified(10, '0') + " 00000 n \n";
    // startxref gives the byte offset of the table, and /Root 1 0 R names the catalog.
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray Box(QSizeF points) { return "[0 0 " + QByteArray::number(points.width()) + " " + QByteArray::number(points.height()) + "]"; }

// Pages first, then the page tree and the catalog: a file cut short loses its root.
QByteArray Pages(int pages, int claimed, const std::function<QList<TObject>(int page, int first)>& pageObjects)
{
    QList<TObject> objects;
    QByteArray kids;
    // Numbers 1 and 2 are reserved for the catalog and the page tree, so page objects start at 3.
    // The first object of each page is its /Page, which is what kids refers to.
    int next = 3;
    for (int p = 0; p < pages; ++p) {
        const QList<TObject> own = pageObjects(p, next);
        kids += QByteArray::number(next) + " 0 R ";
        objects += own;
        next += int(own.size());
    }
    // /Count comes from `claimed`, not from the number of kids, which lets PdfClaimingPages
    // overstate its length.
    objects.append({2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(claimed) + " >>"});
    objects.append({1, "<< /Type /Catalog /Pages 2 0 R >>"});
    return Assemble(objects);
}
} // namespace

QByteArray PdfPages(int pages, QSizeF points)
{
    return Pages(pages, pages, [points](int page, int first) {
        // The colour varies by page: page 0 gets 0 0.4 1, page 1 gets 0.5 0.4 0, page 2 gets 1 0.4
        // 1, and then it repeats.
        const QByteArray colour = QByteArray::number((page % 3) / 2.0) + " 0.4 " + QByteArray::number(1.0 - (page % 2)) + " rg ";
        // The square sits 72 points in from the left and bottom, is 144 points narrower than the
        // page and a third of its height tall; on A4 that is 451 by about 281 points.
        return QList<TObject>{
            {first, "<< /Type /Page /Parent 2 0 R /MediaBox " + Box(points) + " /Contents " + QByteArray::number(first + 1) + " 0 R >>"},
            {first + 1,
             Stream("", colour + "72 72 " + QByteArray::number(points.width() - 144) + " " + QByteArray::number(points.height() / 3) + " re f")}};
    });
}

QByteArray PdfClaimingPages(int claimed)
{
    const QSizeF a4(595, 842);
    // The one real page is always A4 with a blue square, whatever count the tree claims.
    return Pages(1, claimed, [a4](int, int first) {
        return QList<TObject>{
            {first, "<< /Type /Page /Parent 2 0 R /MediaBox " + Box(a4) + " /Contents " + QByteArray::number(first + 1) + " 0 R >>"},
            {first + 1, Stream("", "0 0 1 rg 72 72 200 200 re f")}};
    });
}

QByteArray ScannedPdf(int pages, const QByteArray& jpeg, int widthPx, int heightPx)
{
    const QSizeF a4(595, 842);
    return Pages(pages, pages, [&](int, int first) {
        // The JPEG bytes go in unchanged as a DCTDecode image. The content stream's cm matrix
        // scales the unit image square to the full 595×842 page.
        const QByteArray image = Stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(widthPx) + " /Height " +
                                            QByteArray::number(heightPx) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode",
                                        jpeg);
        return QList<TObject>{{first, "<< /Type /Page /Parent 2 0 R /MediaBox " + Box(a4) + " /Resources << /XObject << /Im0 " +
                                          QByteArray::number(first + 2) + " 0 R >> >> /Contents " + QByteArray::number(first + 1) + " 0 R >>"},
                              {first + 1, Stream("", "q 595 0 0 842 0 0 cm /Im0 Do Q")},
                              {first + 2, image}};
    });
}

namespace {
QByteArray Chunk(const char* type, const QByteArray& data)
{
    // A PNG chunk holds a big-endian length of the data alone, then the type and data, then a
    // CRC-32 over the type and data but not the length.
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray body = QByteArray(type) + data;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
    return out + crc;
}
} // namespace

QByteArray BigPng(int width, int height)
{
    // The header bytes not set below stay zero: compression, filter and interlace method 0.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 1; // bit depth
    header[9] = 0; // greyscale
    // Rows of white pixels (filter byte 0), deflated row by row.
    QByteArray row(1 + (width + 7) / 8, char(0xFF));
    // Each row is filter byte 0 followed by width/8 bytes, rounded up, with every bit set, and a
    // set bit at one bit per pixel greyscale is white. For 30000 pixels a row is 1 + 3750 bytes.
    row[0] = 0;
    z_stream z{};
    deflateInit(&z, 9);
    QByteArray compressed;
    QByteArray buffer(1 << 16, '\0');
    // The loop runs once more at y == height with no input and Z_FINISH, which closes the deflate
    // stream.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = reinterpret_cast<Bytef*>(last ? nullptr : row.data());
        z.avail_in = last ? 0 : uInt(row.size());
        // Output is drained in 64 KiB pieces. A buffer left full means deflate may have more to
        // give, so the loop repeats until some space is left over.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // The file is the signature, IHDR, a single IDAT holding the whole stream, and an empty IEND.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", compressed) + Chunk("IEND", {});
}

} // namespace CraftedFiles
