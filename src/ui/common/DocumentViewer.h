#pragma once
// "查看": the program's own window for a record's documents. PDFs page by page
// (fit width, fit page or a percentage; the keys PageDown/PageUp, Home/End and the
// arrows turn the pages), JPEG/PNG/TIFF/BMP scans zoomed and turned by 90°, the
// previous and next document of the same record. Documents are read where they lie
// (the store, or the copy taken out of a package); "另存为…" writes a copy where the
// clerk chooses, and "用其他程序打开" hands the document to the desktop as before.
// A document that cannot be shown (broken, huge, not a PDF or a picture) shows a
// line that says so; the window and the program carry on.

#include <QDialog>
#include <QImage>
#include <functional>

class QComboBox;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QScrollArea;
class QStackedWidget;

struct TViewerDocument {
    QString label; // names it to the clerk ("立项报告")
    QString path;  // the file read (store file or extracted copy)
    QString fext;  // stored extension, with its dot
    // "用其他程序打开": the desktop's way for this document (the caller keeps the
    // rule that a runnable type is only ever saved, never opened).
    std::function<void(QWidget*)> openElsewhere;
};

class TDocumentViewer : public QDialog {
    Q_OBJECT
public:
    TDocumentViewer(QList<TViewerDocument> documents, int current, QWidget* parent = nullptr);
    ~TDocumentViewer() override;

    enum class EShown { Pdf, Image, Message };
    EShown Shown() const;
    int Current() const { return FCurrent; }
    // Pages of the PDF shown (0 otherwise) and the page shown, from 0.
    int PageCount() const;
    int Page() const;
    // Quarter turns of the picture shown (0..3).
    int QuarterTurns() const { return FTurns; }
    // Scale of the picture shown (1 = its own pixels) or zoom of the PDF.
    double Zoom() const;

    void ShowDocument(int index);
    void GoToPage(int page);
    void Rotate();
    void OpenElsewhere();
    void SaveAs();

    QPushButton* btnPrevDoc;
    QPushButton* btnNextDoc;
    QPushButton* btnPrevPage;
    QPushButton* btnNextPage;
    QLabel* lbPage; // "第 n / m 页"
    QComboBox* cbZoom;
    QPushButton* btnRotate;
    QPushButton* btnOpenWith;
    QPushButton* btnSaveAs;
    QStackedWidget* Stack;
    QPdfView* PdfView;
    QScrollArea* ImageArea;
    QLabel* ImageLabel;
    QLabel* lbMessage;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool PageKey(int key);
    void ShowMessage(const QString& text);
    void ApplyZoom();
    void UpdateControls();

    QList<TViewerDocument> FDocuments;
    int FCurrent = -1;
    QPdfDocument* FPdf;
    QImage FImage;
    int FTurns = 0;
    double FImageScale = 1.0;
};
