/*
 * Produces sample attachment documents: PDFs of filler Chinese text padded toward a byte target
 * with random font bytes, grayscale JPEG page scans, and Word .docx packages. Pdf builds a list of
 * PDF object bodies, numbered from 1 by their position, and hands it to PdfFile, which adds the
 * header, the cross-reference table of byte offsets and the trailer. Every random choice comes
 * from the caller's mt19937 through Rand and Sentence, so the same seed and the same order of
 * calls give the same documents. WriteDocx writes each package part to a temporary file beside the
 * target, zips the parts, then removes them.
 */
#include "SampleDocuments.h"

#include "exchange/ZipArchive.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <stdexcept>
#include <zlib.h>

namespace SampleDocuments {

namespace {

const char* const kWords[] = {"项目", "研究", "技术", "单位", "申报", "经费", "预算", "年度", "目标", "任务", "成果", "指标", "方案", "实施",
                              "进度", "考核", "材料", "系统", "平台", "数据", "分析", "试验", "验证", "设计", "开发", "应用", "推广", "管理",
                              "保障", "条件", "人员", "设备", "合同", "审计", "报告", "专家", "评审", "意见", "结论", "附件", "第一", "阶段",
                              "完成", "提交", "依据", "规定", "要求", "负责", "组织", "协调", "质量", "安全", "保密", "创新"};

// Returns a value from 0 to n-1, so n must be at least 1; Rand(rng, 4) == 0 is a one-in-four
// chance.
int Rand(std::mt19937& rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

QString Sentence(std::mt19937& rng)
{
    QString s;
    // Each sentence has 8 to 21 words.
    const int words = 8 + Rand(rng, 14);
    for (int i = 0; i < words; ++i) {
        s += QString::fromUtf8(kWords[Rand(rng, int(std::size(kWords)))]);
        // About one word in nine is followed by a number from 0 to 1999.
        if (Rand(rng, 9) == 0)
            s += QString::number(Rand(rng, 2000));
    }
    // About one sentence in four ends with a full-width semicolon, the rest with a full stop.
    return s + (Rand(rng, 4) == 0 ? QStringLiteral("；") : QStringLiteral("。"));
}

QByteArray Deflate(const QByteArray& data)
{
    // compressBound gives the worst-case output size, so compress2 cannot run out of room; it then
    // sets size to the real length, which the truncate below applies.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), 6) != Z_OK)
        throw std::runtime_error("deflate failed");
    out.truncate(qsizetype(size));
    return out;
}

QByteArray Stream(const QByteArray& dict, const QByteArray& packed)
{
    // Length must equal the packed byte count exactly.
    return "<< " + dict + " /Filter /FlateDecode /Length " + QByteArray::number(packed.size()) + " >>\nstream\n" + packed + "\nendstream";
}

} // namespace

QByteArray Pdf(std::mt19937& rng, const QString& title, qsizetype targetBytes)
{
    // Between 1 and 6 pages.
    const int pages = 1 + Rand(rng, 6);
    // Objects: 1 catalog, 2 pages, 3 font, 4 font descriptor, 5 font file, then
    // a page and its content stream for each page.
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    QByteArray kids;
    for (int p = 0; p < pages; ++p)
        kids += QByteArray::number(6 + 2 * p) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    objects << "<< /Type /Font /Subtype /Type0 /BaseFont /SimSun-Subset /Encoding /Identity-H /FontDescriptor 4 0 R >>";
    objects << "<< /Type /FontDescriptor /FontName /SimSun-Subset /Flags 4 /FontFile2 5 0 R >>";
    // The placeholder keeps object 5 at index 4, so later numbers hold until the font is sized.
    objects << QByteArray(); // the font file, sized last
    qsizetype used = 0;
    for (int p = 0; p < pages; ++p) {
        // Text goes in as the hex of its UTF-8 bytes, matching the Identity-H font.
        QByteArray text = "BT /F1 16 Tf 72 780 Td <" + title.toUtf8().toHex() + "> Tj ET\n";
        for (int line = 0; line < 40; ++line)
            text += "BT /F1 10.5 Tf 72 " + QByteArray::number(750 - line * 17) + " Td <" + Sentence(rng).toUtf8().toHex() + "> Tj ET\n";
        const QByteArray content = Stream("", Deflate(text));
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + QByteArray::number(7 + 2 * p) +
                       " 0 R /Resources << /Font << /F1 3 0 R >> >> >>";
        objects << content;
        // Estimates the page's share of the file: its content stream plus 200 bytes for the page
        // object and wrapping.
        used += content.size() + 200;
    }
    // An embedded font subset is compressed binary: close to random bytes.
    QByteArray font(std::max<qsizetype>(4096, targetBytes - used - 1200), Qt::Uninitialized);
    for (char& c : font)
        c = char(rng() & 0xFF);
    objects[4] = "<< /Length1 " + QByteArray::number(font.size()) + " /Filter /FlateDecode /Length " + QByteArray::number(font.size()) +
                 " >>\nstream\n" + font + "\nendstream";
    return PdfFile(objects, "1.7");
}

QByteArray ScanJpeg(std::mt19937& rng)
{
    QImage page(827, 1169, QImage::Format_Grayscale8);
    // Paper: near white with the grain a scanner picks up.
    for (int y = 0; y < page.height(); ++y) {
        uchar* row = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x)
            row[x] = uchar(236 + Rand(rng, 14));
    }
    QPainter painter(&page);
    painter.setPen(Qt::NoPen);
    // Text lines as runs of dark glyph-sized marks.
    for (int line = 0; line < 38; ++line) {
        const int y = 110 + line * 26;
        // Line indices 0, 9, 18 and so on start 28 px in as paragraph openings; those at 8, 17 and
        // so on may stop up to 399 px short as paragraph ends.
        int x = 95 + (line % 9 == 0 ? 28 : 0);
        const int end = 730 - Rand(rng, line % 9 == 8 ? 400 : 30);
        while (x < end) {
            const int w = 9 + Rand(rng, 5);
            const int shade = 20 + Rand(rng, 70);
            painter.setBrush(QColor(shade, shade, shade));
            painter.drawRect(x, y + Rand(rng, 3), w, 12 + Rand(rng, 4));
            // Marks are 2 px apart; one gap in twelve widens by 8 px to look like a word break.
            x += w + 2 + (Rand(rng, 12) == 0 ? 8 : 0);
        }
    }
    painter.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // Saved at quality 75; throws when no JPEG writer is installed.
    if (!page.save(&buffer, "JPG", 75))
        throw std::runtime_error("JPEG writing is not available (Qt's image format plugin)");
    return out;
}

void WriteDocx(std::mt19937& rng, const QString& title, const QString& path)
{
    QString body = QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(title.toHtmlEscaped());
    // 40 to 199 paragraphs of 2 to 6 sentences each; the sentences use only the word list and
    // digits, so only the title needs escaping.
    const int paragraphs = 40 + Rand(rng, 160);
    for (int i = 0; i < paragraphs; ++i) {
        QString text;
        for (int s = 0, n = 2 + Rand(rng, 5); s < n; ++s)
            text += Sentence(rng);
        body += QStringLiteral("<w:p><w:pPr><w:ind w:firstLineChars=\"200\"/></w:pPr><w:r><w:rPr><w:rFonts w:hint=\"eastAsia\"/><w:sz "
                               "w:val=\"24\"/></w:rPr><w:t>%1</w:t></w:r></w:p>")
                    .arg(text);
    }
    const QList<QPair<QString, QByteArray>> parts = {
        {"[Content_Types].xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Types "
                                "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
                                "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                                "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
                                "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                        "Target=\"word/document.xml\"/></Relationships>"},
        {"word/document.xml", ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
                               "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                               body + "</w:body></w:document>")
                                  .toUtf8()},
    };
    TZipWriter zip(path);
    QList<QString> written;
    for (int i = 0; i < parts.size(); ++i) {
        // Each part is written to a temporary file named after the target with ".partN".
        const QString part = path + QStringLiteral(".part%1").arg(i);
        QFile f(part);
        if (!f.open(QIODevice::WriteOnly) || f.write(parts[i].second) != parts[i].second.size())
            throw std::runtime_error(("cannot write " + part).toStdString());
        f.close();
        written << part;
        zip.AddFile(parts[i].first, part);
    }
    zip.Close();
    // The temporary files are removed only after the archive is closed.
    for (const QString& part : written)
        QFile::remove(part);
}

QByteArray PdfFile(const QList<QByteArray>& objects, const QByteArray& version)
{
    // The comment line of high bytes marks the file as binary.
    QByteArray out = "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Each object's byte offset is recorded before it is written, for the cross-reference
        // table.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // Entry 0 is the head of the free list, so the table counts one more than the objects.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype off : offsets)
        out += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    // Root names object 1, so objects[0] must be the catalog; startxref gives the offset of the
    // xref keyword.
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace SampleDocuments
