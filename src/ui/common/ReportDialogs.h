#pragma once
// The workbook exporter's questions and progress window, shown with the program's
// message boxes and file dialogs. The application object installs it.

#include "reports/ReportPrompts.h"

#include <QPointer>
#include <optional>

#include "BusyOverlay.h"
#include "ProgressForm.h"
class QWidget;

class TReportDialogs : public IReportPrompts {
public:
    QString SaveFileName(const QString& proposedName, const QString& filter, const QString& defaultExt) override;
    bool RetryFileInUse(const QString& text) override;
    bool ConfirmOverwrite(const QString& text) override;
    void BeginExport(bool showProgress, int total) override;
    void Progress(int position) override;
    void EndExport() override;

    // The progress window: borderless 300×30, framed, centred on the screen; built once.
    void CreateProcessForm(QWidget* AOwner, int total);
    TProgressForm* ProcessForm() const { return m_form; }

private:
    QPointer<TProgressForm> m_form;
    std::optional<TWaitCursor> m_cursor; // the wait cursor of an export
};
