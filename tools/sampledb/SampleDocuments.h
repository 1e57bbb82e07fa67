#pragma once
// Documents as a clerk's folder holds them, for the realistic sample corpus:
// PDFs whose page streams are compressed and which carry an embedded font, JPEG
// scans of text pages, and Word documents (zip-based). Deterministic from the
// generator passed in.

#include <QByteArray>
#include <QString>
#include <random>

namespace SampleDocuments {

// A PDF file of the objects given (object 1 is the catalog), with its
// cross-reference table; version such as "1.7".
QByteArray PdfFile(const QList<QByteArray>& objects, const QByteArray& version);
// A PDF of a few pages with compressed content streams and a compressed embedded
// font, about targetBytes long.
QByteArray Pdf(std::mt19937& rng, const QString& title, qsizetype targetBytes);
// A greyscale JPEG scan of an A4 text page (about 100 dpi, paper noise).
QByteArray ScanJpeg(std::mt19937& rng);
// A Word document (.docx, a zip archive) of some pages of text, written to path.
void WriteDocx(std::mt19937& rng, const QString& title, const QString& path);

} // namespace SampleDocuments
