/*
 * Implements the report prompts with the program's own dialogs, each parented to the active
 * window. An export calls BeginExport, then Progress, then EndExport. The wait cursor lives in
 * m_cursor from the first call to the last, and the progress form exists only when BeginExport
 * asks for it.
 */
#include "ReportDialogs.h"

#include "FileDialog.h"
#include "MessageBox.h"
#include "ProgressForm.h"

#include <QApplication>
#include <QProgressBar>

QString TReportDialogs::SaveFileName(const QString& proposedName, const QString& filter, const QString& defaultExt)
{
    return TFileDialog::GetSaveFileName(QApplication::activeWindow(), QStringLiteral("另存为"), filter, defaultExt, proposedName);
}

bool TReportDialogs::RetryFileInUse(const QString& text)
{
    // True means the user chose to try again.
    return TMessageBox::Show(QApplication::activeWindow(), TMessageBox::Icon::Warning, QStringLiteral("注意"), text,
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
}

bool TReportDialogs::ConfirmOverwrite(const QString& text)
{
    return TMessageBox::Question(QApplication::activeWindow(), QStringLiteral("提示"), text, false);
}

void TReportDialogs::BeginExport(bool showProgress, int total)
{
    // Pending events are handled before the wait cursor goes up and the export starts.
    QCoreApplication::processEvents();
    m_cursor.emplace();
    if (showProgress)
        CreateProcessForm(QApplication::activeWindow(), total);
}

void TReportDialogs::Progress(int position)
{
    if (m_form)
        m_form->SetPosition(position);
}

void TReportDialogs::EndExport()
{
    // m_form is a QPointer, so this does nothing when there is no form and leaves the pointer null
    // afterwards; the next export then builds a new form.
    delete m_form;
    m_cursor.reset();
}

void TReportDialogs::CreateProcessForm(QWidget* AOwner, int total)
{
    if (m_form)
        return;
    m_form = new TProgressForm(AOwner, QStringLiteral("正在导出Excel，请稍候......"));
    m_form->setFont(QFont(QStringLiteral("宋体"), 10));
    QPalette pal = m_form->palette();
    pal.setColor(QPalette::Window, QColor(224, 229, 233));
    pal.setColor(QPalette::WindowText, Qt::black);
    m_form->setPalette(pal);
    m_form->setAutoFillBackground(true);
    m_form->SetRange(total);
    m_form->SetPosition(0);
    m_form->show();
    m_form->repaint();
}
