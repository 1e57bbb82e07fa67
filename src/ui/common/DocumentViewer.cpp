/*
 * Shows a list of documents one at a time by switching a stacked widget between a PDF view, a
 * scroll area holding a scaled picture, and a message label. ShowDocument picks the page from the
 * kind of the file's extension and resets rotation and zoom. Every later action (page turns,
 * rotation, a zoom choice, a resize) ends in ApplyZoom and UpdateControls, which read the current
 * mode back through Shown(). The zoom combo's index encodes both fit modes at 0 and 1 and the
 * kPercents entries from 2 on, so the order of its items must match the enum and the array.
 */
#include "DocumentViewer.h"

#include "StoredDocument.h"
#include "WindowFit.h"
#include "preview/DocumentPreview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTransform>
#include <QVBoxLayout>
#include <cmath>

using DocumentPreview::EKind;

namespace {
// Zoom choices: the two fits, then percentages.
enum { ZoomFitWidth, ZoomFitPage };
// Combo indexes 2 and up map to these entries in order: index 2 is 50%, index 4 is 100%, index 9
// is 400%.
const int kPercents[] = {50, 75, 100, 125, 150, 200, 300, 400};
// A zoomed page or picture never takes more pixels than this on screen.
constexpr double kMaxShownPixels = 40'000'000;

// Builds a named push button that is not auto-default, so no button of the dialog becomes its
// default one just by taking the focus.
QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

// The stack's pages are added below in the order PdfView, ImageArea, lbMessage. Shown() tells the
// mode only by which of them is current, so no separate mode field has to be kept in step.
TDocumentViewer::TDocumentViewer(QList<TViewerDocument> documents, int current, QWidget* parent)
    : QDialog(parent), FDocuments(std::move(documents)), FPdf(new QPdfDocument(this))
{
    setObjectName(QStringLiteral("DocumentViewer"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    btnPrevDoc = Button(this, "btnPrevDoc", QStringLiteral("上一个文档"));
    btnNextDoc = Button(this, "btnNextDoc", QStringLiteral("下一个文档"));
    btnPrevPage = Button(this, "btnPrevPage", QStringLiteral("上一页"));
    btnNextPage = Button(this, "btnNextPage", QStringLiteral("下一页"));
    lbPage = new QLabel(this);
    lbPage->setObjectName(QStringLiteral("lbPage"));
    cbZoom = new QComboBox(this);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    // The two fit items go first so that their indexes equal ZoomFitWidth (0) and ZoomFitPage (1);
    // the percentages follow at 2 and up.
    cbZoom->addItems({QStringLiteral("适合宽度"), QStringLiteral("适合页面")});
    for (int p : kPercents)
        cbZoom->addItem(QStringLiteral("%1%").arg(p));
    btnRotate = Button(this, "btnRotate", QStringLiteral("旋转90°"));
    btnOpenWith = Button(this, "btnOpenWith", QStringLiteral("用其他程序打开"));
    btnSaveAs = Button(this, "btnSaveAs", QStringLiteral("另存为…"));

    auto* bar = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{btnPrevDoc, btnNextDoc, btnPrevPage, lbPage, btnNextPage, cbZoom, btnRotate})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(btnOpenWith);
    bar->addWidget(btnSaveAs);

    PdfView = new QPdfView(this);
    PdfView->setObjectName(QStringLiteral("PdfView"));
    PdfView->setPageMode(QPdfView::PageMode::SinglePage);
    PdfView->setDocument(FPdf);
    // Watching the PDF view and the picture area lets eventFilter take the page keys before these
    // views use them to scroll.
    PdfView->installEventFilter(this);
    ImageLabel = new QLabel;
    ImageLabel->setObjectName(QStringLiteral("ImageLabel"));
    ImageLabel->setAlignment(Qt::AlignCenter);
    ImageArea = new QScrollArea(this);
    ImageArea->setObjectName(QStringLiteral("ImageArea"));
    ImageArea->setAlignment(Qt::AlignCenter);
    ImageArea->setWidget(ImageLabel);
    ImageArea->installEventFilter(this);
    lbMessage = new QLabel(this);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setAlignment(Qt::AlignCenter);
    lbMessage->setWordWrap(true);
    Stack = new QStackedWidget(this);
    Stack->addWidget(PdfView);
    Stack->addWidget(ImageArea);
    Stack->addWidget(lbMessage);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(Stack, 1);
    // Large on a big screen, within the free area (title bar kept) on a laptop's.
    resize(QSize(960, 720).boundedTo(WindowFit::FreeArea(*this).size() - QSize(0, 40)));

    connect(btnPrevDoc, &QPushButton::clicked, this, [this] { ShowDocument(FCurrent - 1); });
    connect(btnNextDoc, &QPushButton::clicked, this, [this] { ShowDocument(FCurrent + 1); });
    connect(btnPrevPage, &QPushButton::clicked, this, [this] { GoToPage(Page() - 1); });
    connect(btnNextPage, &QPushButton::clicked, this, [this] { GoToPage(Page() + 1); });
    connect(btnRotate, &QPushButton::clicked, this, &TDocumentViewer::Rotate);
    connect(btnOpenWith, &QPushButton::clicked, this, &TDocumentViewer::OpenElsewhere);
    connect(btnSaveAs, &QPushButton::clicked, this, &TDocumentViewer::SaveAs);
    // ShowDocument's setCurrentIndex reaches ApplyZoom through this connection only when the index
    // actually changes, which is why ShowDocument also calls ApplyZoom itself.
    connect(cbZoom, &QComboBox::currentIndexChanged, this, [this] { ApplyZoom(); });
    connect(PdfView->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this] { UpdateControls(); });
    connect(PdfView, &QPdfView::zoomFactorChanged, this, [this] { UpdateControls(); });

    // The starting index gets the same range check as the document buttons: an index outside the
    // list shows nothing and leaves FCurrent at -1.
    ShowDocument(current);
}

// Closes the PDF before the dialog's children, FPdf among them, are destroyed.
TDocumentViewer::~TDocumentViewer() { FPdf->close(); }

TDocumentViewer::EShown TDocumentViewer::Shown() const
{
    if (Stack->currentWidget() == PdfView)
        return EShown::Pdf;
    return Stack->currentWidget() == ImageArea ? EShown::Image : EShown::Message;
}

// Outside PDF mode both the page and the page count read as 0, so the page buttons and the page
// keys have nothing to act on.
int TDocumentViewer::PageCount() const { return Shown() == EShown::Pdf ? FPdf->pageCount() : 0; }
int TDocumentViewer::Page() const { return Shown() == EShown::Pdf ? PdfView->pageNavigator()->currentPage() : 0; }
double TDocumentViewer::Zoom() const { return Shown() == EShown::Pdf ? PdfView->zoomFactor() : FImageScale; }

void TDocumentViewer::ShowMessage(const QString& text)
{
    lbMessage->setText(text);
    Stack->setCurrentWidget(lbMessage);
}

void TDocumentViewer::ShowDocument(int index)
{
    // The range check is what makes the previous and next buttons harmless at the ends of the
    // list.
    if (index < 0 || index >= FDocuments.size())
        return;
    FCurrent = index;
    const TViewerDocument& doc = FDocuments.at(index);
    setWindowTitle(QStringLiteral("查看 - ") + doc.label);
    // The earlier document's PDF, picture and quarter turns are dropped before the new kind is
    // chosen, so none of them carries over.
    FPdf->close();
    FImage = QImage();
    FTurns = 0;
    const EKind kind = DocumentPreview::KindOf(doc.fext);
    if (kind == EKind::Other) {
        ShowMessage(QStringLiteral("本程序不能显示此类文件（%1），请点“用其他程序打开”。").arg(doc.fext));
    } else if (kind == EKind::Image) {
        // Decoded on a preview thread within the limits; a late or refused picture is not shown.
        FImage = DocumentPreview::RenderFirstBounded(doc.path, kind, QSize());
        // A null image means the picture was refused or could not be decoded, and the message page
        // is shown instead.
        if (FImage.isNull()) {
            ShowMessage(DocumentPreview::CannotShowText());
        } else {
            Stack->setCurrentWidget(ImageArea);
            // Pictures start at fit page and PDFs at fit width.
            cbZoom->setCurrentIndex(ZoomFitPage);
        }
    } else {
        // The first page is tried on a preview thread first: a document that breaks
        // or stalls the renderer is never opened here.
        const bool rendered = !DocumentPreview::RenderFirstBounded(doc.path, kind, QSize(64, 64)).isNull();
        // LoadPdf only runs when the probe render succeeded, and a non-empty result from it counts
        // as failure. FPdf is closed again so that a partly loaded document is not left open.
        if (!rendered || !DocumentPreview::LoadPdf(*FPdf, doc.path).isEmpty()) {
            FPdf->close();
            ShowMessage(DocumentPreview::CannotShowText());
        } else {
            Stack->setCurrentWidget(PdfView);
            PdfView->pageNavigator()->jump(0, {}, 0);
            cbZoom->setCurrentIndex(ZoomFitWidth);
        }
    }
    // Runs even when the combo index did not change and so sent no signal.
    ApplyZoom();
    UpdateControls();
}

void TDocumentViewer::GoToPage(int page)
{
    // Rejects page turns outside PDF mode, out of range, or to the current page. Home on page 0 or
    // End on the last page therefore changes nothing.
    if (Shown() != EShown::Pdf || page < 0 || page >= FPdf->pageCount() || page == Page())
        return;
    PdfView->pageNavigator()->jump(page, {}, 0);
    UpdateControls();
}

void TDocumentViewer::Rotate()
{
    if (Shown() != EShown::Image)
        return;
    // FTurns cycles 0..3, for example 3 becomes 0. ApplyZoom rotates the unturned FImage afresh
    // every time, so repeated turns never stack up resampling.
    FTurns = (FTurns + 1) % 4;
    ApplyZoom();
}

void TDocumentViewer::OpenElsewhere()
{
    // FCurrent must index a document here; the button is only enabled when it does.
    const TViewerDocument& doc = FDocuments.at(FCurrent);
    if (doc.openElsewhere)
        doc.openElsewhere(this);
}

void TDocumentViewer::SaveAs()
{
    const TViewerDocument& doc = FDocuments.at(FCurrent);
    StoredDocument::SaveCopy(this, doc.label, doc.path, doc.fext);
}

void TDocumentViewer::ApplyZoom()
{
    const int choice = cbZoom->currentIndex();
    // Worked example: choice 4 gives kPercents[2] = 100, so a factor of 1.0. For the two fits, 1.0
    // is only a placeholder, because each fit computes its own scale.
    const double percent = choice > ZoomFitPage ? kPercents[choice - 2] / 100.0 : 1.0;
    if (Shown() == EShown::Pdf) {
        if (choice == ZoomFitWidth) {
            PdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        } else if (choice == ZoomFitPage) {
            PdfView->setZoomMode(QPdfView::ZoomMode::FitInView);
        } else {
            // A page of a huge size is never rendered beyond the bound.
            const QSizeF points = FPdf->pagePointSize(Page());
            // The number of pixels the page would take at zoom 1 on this screen. An A4 page of
            // 595×842 points at 96 dpi is about 793×1123, roughly 890,000 pixels. The cap is then
            // sqrt(40,000,000 / 890,000) ≈ 6.7, so 400% passes unchanged.
            const double pixels = points.width() * points.height() * (logicalDpiX() / 72.0) * (logicalDpiY() / 72.0);
            PdfView->setZoomMode(QPdfView::ZoomMode::Custom);
            // A page whose size reads as zero keeps the chosen percentage.
            PdfView->setZoomFactor(pixels > 0 ? std::min(percent, std::sqrt(kMaxShownPixels / pixels)) : percent);
        }
    } else if (Shown() == EShown::Image) {
        const QImage turned = FTurns ? FImage.transformed(QTransform().rotate(90.0 * FTurns)) : FImage;
        // Fits are computed against the viewport's largest size, less a 2-pixel margin.
        const QSize room = ImageArea->maximumViewportSize() - QSize(2, 2);
        double scale = percent;
        if (choice == ZoomFitWidth)
            scale = double(room.width()) / turned.width();
        else if (choice == ZoomFitPage)
            scale = std::min(double(room.width()) / turned.width(), double(room.height()) / turned.height());
        // The pixel cap applies to the fits as well. A 10000×8000 picture has 80 million pixels
        // and is held to a scale of sqrt(0.5) ≈ 0.71.
        scale = std::min(scale, std::sqrt(kMaxShownPixels / (double(turned.width()) * turned.height())));
        FImageScale = scale;
        // At least 1×1, so a very small scale never produces an empty pixmap.
        const QSize shown = (QSizeF(turned.size()) * scale).toSize().expandedTo(QSize(1, 1));
        ImageLabel->setPixmap(QPixmap::fromImage(turned.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        ImageLabel->resize(shown);
    }
    UpdateControls();
}

void TDocumentViewer::UpdateControls()
{
    const bool pdf = Shown() == EShown::Pdf;
    // The document buttons follow FCurrent's position in the list; the page buttons stay off
    // unless a PDF is shown.
    btnPrevDoc->setEnabled(FCurrent > 0);
    btnNextDoc->setEnabled(FCurrent + 1 < FDocuments.size());
    btnPrevPage->setEnabled(pdf && Page() > 0);
    btnNextPage->setEnabled(pdf && Page() + 1 < PageCount());
    lbPage->setText(pdf ? QStringLiteral("第 %1 / %2 页").arg(Page() + 1).arg(PageCount()) : QString());
    cbZoom->setEnabled(Shown() != EShown::Message);
    btnRotate->setEnabled(Shown() == EShown::Image);
    // Guards the lookups below against FCurrent being -1 when no document was ever shown.
    const bool any = FCurrent >= 0 && FCurrent < FDocuments.size();
    btnOpenWith->setEnabled(any && bool(FDocuments.at(FCurrent).openElsewhere));
    btnSaveAs->setEnabled(any && !FDocuments.at(FCurrent).path.isEmpty());
}

// Page keys are reported as handled even when GoToPage refuses the move, so at the first or last
// page they still do not scroll.
bool TDocumentViewer::PageKey(int key)
{
    switch (key) {
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Space:
        GoToPage(Page() + 1);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
        GoToPage(Page() - 1);
        return true;
    case Qt::Key_Home:
        GoToPage(0);
        return true;
    case Qt::Key_End:
        GoToPage(PageCount() - 1);
        return true;
    default:
        return false;
    }
}

// The keys are only taken while a PDF is shown; with a picture the arrows still scroll ImageArea.
bool TDocumentViewer::eventFilter(QObject* watched, QEvent* event)
{
    // The page keys turn pages instead of scrolling within the page.
    if (event->type() == QEvent::KeyPress && (watched == PdfView || watched == ImageArea) && Shown() == EShown::Pdf &&
        PageKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TDocumentViewer::keyPressEvent(QKeyEvent* event)
{
    // Covers page keys that reach the dialog itself rather than either watched view.
    if (Shown() == EShown::Pdf && PageKey(event->key()))
        return;
    QDialog::keyPressEvent(event);
}

void TDocumentViewer::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Only the fit choices depend on the viewport size, so a percentage zoom is left alone on
    // resize. QPdfView follows its own fit modes.
    if (Shown() == EShown::Image && cbZoom->currentIndex() <= ZoomFitPage)
        ApplyZoom();
}
