#include "ui/common/DocumentViewer.h"
#include "CraftedFiles.h"
#include "TriggerAction.h"
#include "WaitFor.h"
#include "WorkspaceFixture.h"
#include "app/TempFolder.h"
#include "db/DocumentStore.h"
#include "db/dbOpt.h"
#include "exchange/uDBMgr.h"
#include "preview/DocumentPreview.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DocumentPanel.h"
#include "ui/common/GridHeader.h"
#include "ui/common/Shell.h"
#include "ui/common/ThumbnailCache.h"
#include "ui/common/impProjsDlg.h"
#include "ui/project/mainUI.h"
#include "ui/project/projDlg.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {
void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

// Clicks the "查看" cell of a data row as a person does.
void ClickView(TDocumentPanel& docs, int row)
{
    QTableView* view = docs.DBGridEh1->View();
    QTest::qWait(20); // the columns take their widths
    const QRect cell = view->visualRect(view->model()->index(docs.DBGridEh1->ViewRowOfData(row), TDocumentPanel::ColView));
    ASSERT_TRUE(view->viewport()->rect().contains(cell.center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

QStringList FilesIn(const QString& folder)
{
    QStringList files;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    return files;
}

QImage Scan(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 60, 200));
    return image;
}
} // namespace

class DocumentViewerTest : public TWorkspaceFixture<TmainFrm> {
protected:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = out.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Opens the project editor on the first project with the files stored as the
    // documents of its first checklist rows, in that order; the script runs in it.
    void InEditor(ProgramFolder& folder, const QStringList& files, const std::function<void(TDlg_Proj&, TDocumentPanel&)>& script)
    {
        TmainFrm& w = OpenWorkspace(folder);
        dm->Sets.MemTblEh_projs.SetRecNo(0);
        TModal::Queue([&](QDialog& d) {
            auto& dlg = static_cast<TDlg_Proj&>(d);
            TDocumentPanel& docs = *dlg.Documents;
            while (docs.FFileDataClient->RecordCount() < files.size())
                Click(docs.spdBtnFileAdd); // a "其他文档" row for each further file
            for (int i = 0; i < files.size(); ++i)
                dm->Store().ReplaceProjFile(docs.Owner(), files[i], docs.FFileDataClient->Value(i, "ftype").toString());
            docs.RefreshFileData(docs.Owner());
            script(dlg, docs);
            dlg.CancelBtnClick();
        });
        TriggerAction(w, "ActProj_View");
    }
};

// 查看 of a stored PDF opens the program's viewer on the store file itself: pages
// turned by key and button, the zoom chosen in its list; the next document of the
// record is a scan turned by 90°, then a Word file that the viewer hands to the
// desktop the old way, which says when no program can open it.
TEST_F(DocumentViewerTest, PagesZoomTurnsAndHandsOtherTypesToTheDesktop)
{
    ProgramFolder folder(Sample("lxps", 40));
    ASSERT_TRUE(Scan(400, 600).save(out.filePath("营业执照.png")));
    const QStringList files = {Write("申报书.pdf", CraftedFiles::PdfPages(3)), out.filePath("营业执照.png"), Write("说明.docx", "PK\x03\x04 word")};
    InEditor(folder, files, [&](TDlg_Proj&, TDocumentPanel& docs) {
        const QStringList exported = FilesIn(GetExpPath());
        bool viewed = false;
        TModal::Queue([&](QDialog& d) {
            viewed = true;
            auto& v = static_cast<TDocumentViewer&>(d);
            ASSERT_EQ(v.Shown(), TDocumentViewer::EShown::Pdf);
            EXPECT_EQ(v.PageCount(), 3);
            EXPECT_EQ(v.lbPage->text(), "第 1 / 3 页");
            EXPECT_TRUE(v.windowTitle().contains(docs.FFileDataClient->Value(0, "wdlx").toString()));
            v.PdfView->setFocus();
            QTest::keyClick(v.PdfView, Qt::Key_PageDown);
            EXPECT_EQ(v.Page(), 1);
            EXPECT_EQ(v.lbPage->text(), "第 2 / 3 页");
            QTest::keyClick(v.PdfView, Qt::Key_End);
            EXPECT_EQ(v.lbPage->text(), "第 3 / 3 页");
            EXPECT_FALSE(v.btnNextPage->isEnabled());
            QTest::keyClick(v.PdfView, Qt::Key_PageUp);
            EXPECT_EQ(v.Page(), 1);
            Click(v.btnPrevPage);
            EXPECT_EQ(v.Page(), 0);
            QTest::keyClick(v.PdfView, Qt::Key_PageUp); // nothing before the first page
            EXPECT_EQ(v.Page(), 0);
            // Zoom: fit width at first, then the last percentage, then fit page.
            EXPECT_EQ(v.PdfView->zoomMode(), QPdfView::ZoomMode::FitToWidth);
            v.cbZoom->setFocus();
            QTest::keyClick(v.cbZoom, Qt::Key_End);
            EXPECT_EQ(v.cbZoom->currentText(), "400%");
            EXPECT_EQ(v.PdfView->zoomMode(), QPdfView::ZoomMode::Custom);
            EXPECT_DOUBLE_EQ(v.Zoom(), 4.0);
            QTest::keyClick(v.cbZoom, Qt::Key_Home);
            QTest::keyClick(v.cbZoom, Qt::Key_Down);
            EXPECT_EQ(v.cbZoom->currentText(), "适合页面");
            EXPECT_EQ(v.PdfView->zoomMode(), QPdfView::ZoomMode::FitInView);
            // Nothing was copied to look at it.
            EXPECT_EQ(FilesIn(GetExpPath()), exported);

            // The next document: the scan, fitted, turned by a quarter.
            EXPECT_FALSE(v.btnPrevDoc->isEnabled());
            Click(v.btnNextDoc);
            ASSERT_EQ(v.Shown(), TDocumentViewer::EShown::Image);
            EXPECT_EQ(v.lbPage->text(), "");
            const QSize upright = v.ImageLabel->pixmap().size();
            EXPECT_LT(upright.width(), upright.height());
            Click(v.btnRotate);
            EXPECT_EQ(v.QuarterTurns(), 1);
            const QSize turned = v.ImageLabel->pixmap().size();
            EXPECT_GT(turned.width(), turned.height());
            v.cbZoom->setFocus();
            QTest::keyClick(v.cbZoom, Qt::Key_Home);
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(v.cbZoom, Qt::Key_Down); // 100%
            EXPECT_EQ(v.cbZoom->currentText(), "100%");
            EXPECT_EQ(v.ImageLabel->pixmap().size(), QSize(600, 400));

            // The Word file: the viewer says it is not shown here; the old way opens a copy.
            Click(v.btnNextDoc);
            ASSERT_EQ(v.Shown(), TDocumentViewer::EShown::Message);
            EXPECT_TRUE(v.lbMessage->text().contains(".docx"));
            EXPECT_FALSE(v.btnNextDoc->isEnabled());
            TMessageBox::QueueAnswer(QMessageBox::Yes);
            Click(v.btnOpenWith);
            ASSERT_EQ(TShell::Opened().size(), 1);
            EXPECT_TRUE(TShell::Opened()[0].startsWith(GetExpPath()));
            EXPECT_TRUE(TShell::Opened()[0].endsWith(".docx"));
            TShell::SetScriptedResult(false);
            TMessageBox::QueueAnswer(QMessageBox::Yes);
            Click(v.btnOpenWith);
            EXPECT_EQ(Texts().last(), "没有找到打开该文件的程序！");
            TShell::SetScriptedResult(true);
            // Back on the PDF, "另存为…" writes a copy where the clerk chooses.
            Click(v.btnPrevDoc);
            Click(v.btnPrevDoc);
            const QString saved = out.filePath("copy.pdf");
            TFileDialog::QueueFileName(saved);
            Click(v.btnSaveAs);
            QFile copy(saved);
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.readAll(), CraftedFiles::PdfPages(3));
        });
        ClickView(docs, 0);
        EXPECT_TRUE(viewed);
        // 查看 of the Word file itself goes the desktop's way at once.
        TShell::Reset();
        TMessageBox::QueueAnswer(QMessageBox::Yes);
        ClickView(docs, 2);
        EXPECT_TRUE(Texts().last().endsWith("是否立即查看？"));
        ASSERT_EQ(TShell::Opened().size(), 1);
        EXPECT_TRUE(TShell::Opened()[0].endsWith(".docx"));
    });
}

// Broken and hostile documents show "无法显示此文件" in the viewer; the window
// still answers and the next document shows.
TEST_F(DocumentViewerTest, MalformedDocumentsShowThePlaceholder)
{
    ProgramFolder folder(Sample("lxps", 41));
    const QByteArray pdf = CraftedFiles::PdfPages(2);
    const QStringList files = {Write("截断.pdf", pdf.left(pdf.size() / 2)), Write("十万页.pdf", CraftedFiles::PdfClaimingPages(100000)),
                               Write("巨图.png", CraftedFiles::BigPng(30000, 30000)), Write("空文件.pdf", QByteArray()), Write("正常.pdf", pdf)};
    InEditor(folder, files, [&](TDlg_Proj&, TDocumentPanel& docs) {
        const TMemTable& list = *docs.FFileDataClient;
        ASSERT_EQ(list.RecordCount(), files.size());
        for (int row = 0; row < list.RecordCount(); ++row) {
            const QString name = list.Value(row, "fname").toString();
            bool viewed = false;
            TModal::Queue([&](QDialog& d) {
                viewed = true;
                auto& v = static_cast<TDocumentViewer&>(d);
                EXPECT_EQ(v.Current(), row);
                if (name == "正常") {
                    EXPECT_EQ(v.Shown(), TDocumentViewer::EShown::Pdf);
                    EXPECT_EQ(v.PageCount(), 2);
                    return;
                }
                EXPECT_EQ(v.Shown(), TDocumentViewer::EShown::Message) << name.toStdString();
                EXPECT_EQ(v.lbMessage->text(), "无法显示此文件") << name.toStdString();
                EXPECT_TRUE(v.btnOpenWith->isEnabled());
                // The window still answers: it goes on to another document.
                QPushButton* other = v.btnNextDoc->isEnabled() ? v.btnNextDoc : v.btnPrevDoc;
                const int before = v.Current();
                Click(other);
                EXPECT_NE(v.Current(), before);
            });
            ClickView(docs, row);
            EXPECT_TRUE(viewed) << name.toStdString();
        }
        EXPECT_TRUE(Texts().isEmpty()) << Texts().join("|").toStdString();
    });
}

// The document list shows a thumbnail beside each stored document. They are made on
// preview threads: the list is there at once with stand-in tiles and the window
// goes on taking input; the pictures come when ready, a broken PDF gets the tile
// that says it cannot be shown, a Word file a tile with its type.
TEST_F(DocumentViewerTest, ThumbnailsComeWithoutHoldingTheWindow)
{
    TThumbnailCache& cache = TThumbnailCache::Instance();
    cache.Clear();
    ProgramFolder folder(Sample("lxps", 42));
    ASSERT_TRUE(Scan(300, 400).save(out.filePath("证书.jpg")));
    const QByteArray pdf = CraftedFiles::PdfPages(2);
    const QStringList files = {Write("申报书.pdf", pdf), out.filePath("证书.jpg"), Write("说明.docx", "PK\x03\x04 word"),
                               Write("截断.pdf", pdf.left(pdf.size() / 2))};
    InEditor(folder, files, [&](TDlg_Proj& dlg, TDocumentPanel& docs) {
        const TMemTable& list = *docs.FFileDataClient;
        QAbstractItemModel* model = docs.DBGridEh1->View()->model();
        const auto thumb = [&](int row) {
            return model->index(docs.DBGridEh1->ViewRowOfData(row), TDocumentPanel::ColFname).data(Qt::DecorationRole).value<QPixmap>();
        };
        const auto state = [&](int row) { return cache.State(list.Value(row, "FileID").toString()); };
        // Nothing was rendered on the window's thread: the list stands with tiles.
        EXPECT_EQ(state(0), TThumbnailCache::EState::Pending);
        EXPECT_EQ(state(1), TThumbnailCache::EState::Pending);
        EXPECT_EQ(state(3), TThumbnailCache::EState::Pending);
        EXPECT_EQ(state(2), TThumbnailCache::EState::NotShown);
        EXPECT_FALSE(thumb(0).isNull());
        // The window takes input meanwhile: a filter typed into the list's title row.
        QLineEdit* filter = docs.DBGridEh1->Header()->FilterEdit(TDocumentPanel::ColFname);
        ASSERT_NE(filter, nullptr);
        QTest::keyClicks(filter, "x");
        EXPECT_EQ(filter->text(), "x");
        QTest::keyClick(filter, Qt::Key_Backspace);
        EXPECT_SOON(cache.PendingCount() == 0);
        EXPECT_EQ(state(0), TThumbnailCache::EState::Done);
        EXPECT_EQ(state(1), TThumbnailCache::EState::Done);
        EXPECT_EQ(state(3), TThumbnailCache::EState::Failed);
        // The pictures are in the list: the PDF's page is white with its coloured
        // square, the scan blue.
        const QColor middle = thumb(1).toImage().pixelColor(thumb(1).width() / 2, thumb(1).height() / 2);
        EXPECT_TRUE(middle.blue() > 150 && middle.red() < 80) << middle.name().toStdString(); // a JPEG: near the blue it was
        const QImage page = thumb(0).toImage();
        EXPECT_EQ(page.size(), TThumbnailCache::Size() * thumb(0).devicePixelRatio());
        EXPECT_NE(page.pixelColor(page.width() / 2, page.height() - 5), page.pixelColor(page.width() / 2, 3));
        // The same documents again come from the cache at once.
        docs.RefreshFileData(docs.Owner());
        EXPECT_EQ(cache.PendingCount(), 0);
        EXPECT_EQ(state(0), TThumbnailCache::EState::Done);
        EXPECT_TRUE(Texts().isEmpty()) << Texts().join("|").toStdString();
        Q_UNUSED(dlg);
    });
}

// In the import review, choosing a record lists its incoming documents; 查看附件
// shows one in the viewer, taken out of the package into this run's temporary
// folder, before anything is received; the copy goes when the dialog closes.
TEST_F(DocumentViewerTest, TheReviewShowsAnIncomingDocumentBeforeTheReceive)
{
    ProgramFolder sender(Sample("lxps", 43));
    Open(sender);
    const QString xmid = Ids("select XMID from tjl_xm order by XMID").first();
    dm->Store().ReplaceProjFile(xmid, Write("申报书.pdf", CraftedFiles::PdfPages(3)), "01");
    const QString zip = out.filePath("projects.zip");
    TBizExport(*dm).exportData(zip, QuotedIds("select XMID from tjl_xm"), {});
    dm.reset();
    ProgramFolder receiver(Sample("lxps", 44));
    Open(receiver);
    const QStringList storeBefore = FilesIn(GetAttachRootPath());
    const qint64 projectsBefore = Count("select count(*) from tjl_xm");

    TDlg_ImpProjs dlg(*dm);
    dlg.FsDataType = ERecordKind::Projects;
    dlg.show();
    TFileDialog::QueueFileName(zip);
    QTest::mouseClick(dlg.bnFile, Qt::LeftButton);
    int row = -1;
    for (int r = 0; r < dlg.Qry_imp.RecordCount(); ++r)
        if (dlg.Qry_imp.Value(r, "xmid").toString() == xmid)
            row = r;
    ASSERT_GE(row, 0);
    QTableView* grid = dlg.DBGridEh_Imp->View();
    QTest::qWait(20);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(dlg.DBGridEh_Imp->ViewRowOfData(row), 1)).center());
    QList<QListWidgetItem*> items = dlg.lstDocuments->findItems("申报书.pdf", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << dlg.lstDocuments->count();
    QTest::mouseClick(dlg.lstDocuments->viewport(), Qt::LeftButton, {}, dlg.lstDocuments->visualItemRect(items.first()).center());
    ASSERT_TRUE(dlg.btnViewDoc->isEnabled());
    bool viewed = false;
    TModal::Queue([&](QDialog& d) {
        viewed = true;
        auto& v = static_cast<TDocumentViewer&>(d);
        EXPECT_EQ(v.Shown(), TDocumentViewer::EShown::Pdf);
        EXPECT_EQ(v.PageCount(), 3);
        EXPECT_EQ(v.windowTitle(), "查看 - 申报书.pdf");
    });
    QTest::mouseClick(dlg.btnViewDoc, Qt::LeftButton);
    EXPECT_TRUE(viewed);
    const QString taken = dlg.IncomingFolder();
    ASSERT_FALSE(taken.isEmpty());
    EXPECT_TRUE(taken.startsWith(TempFolder::OfThisRun())) << taken.toStdString();
    ASSERT_EQ(FilesIn(taken).size(), 1);
    // Nothing was received by looking.
    EXPECT_EQ(FilesIn(GetAttachRootPath()), storeBefore);
    EXPECT_EQ(Count("select count(*) from tjl_xm"), projectsBefore);
    QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(taken)) << "the copy goes with the dialog";
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join("|").toStdString();
}
