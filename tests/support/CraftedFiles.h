#pragma once
// Real documents made byte by byte for the viewer tests: small PDFs with pages of
// plain drawing, the hostile ones (a page tree that claims more pages than it has,
// a file cut short) and a PNG whose header claims a huge picture that its few
// compressed bytes would inflate into.

#include <QByteArray>
#include <QSizeF>

namespace CraftedFiles {

// A PDF of `pages` pages of the given size in points, each a coloured square.
QByteArray PdfPages(int pages, QSizeF points = QSizeF(595, 842));
// A PDF whose page tree says it has `claimed` pages and holds one.
QByteArray PdfClaimingPages(int claimed);
// A PDF of `pages` pages each showing the same JPEG picture over the whole page (a scan).
QByteArray ScannedPdf(int pages, const QByteArray& jpeg, int widthPx, int heightPx);
// A valid 1-bit greyscale PNG of width × height white pixels.
QByteArray BigPng(int width, int height);

} // namespace CraftedFiles
