#pragma once
// What the workbook exporter asks of the user and shows while it works. The window
// layer installs the real dialogs and progress window; without them (no windows)
// every question is answered "no" and nothing is shown.

#include <QString>

class IReportPrompts {
public:
    virtual ~IReportPrompts() = default;
    // Save dialog; empty when cancelled.
    virtual QString SaveFileName(const QString& proposedName, const QString& filter, const QString& defaultExt) = 0;
    // "Target file in use" warning: true for OK, false for Cancel.
    virtual bool RetryFileInUse(const QString& text) = 0;
    // "File exists, overwrite?" question: true for Yes.
    virtual bool ConfirmOverwrite(const QString& text) = 0;
    // Start of the writing: pending events run once, wait cursor, and the progress
    // window over 0..total when asked for.
    virtual void BeginExport(bool showProgress, int total) = 0;
    virtual void Progress(int position) = 0;
    virtual void EndExport() = 0;
};

IReportPrompts& ReportPrompts();
// Installs the prompts of the window layer (nullptr restores the silent ones).
void SetReportPrompts(IReportPrompts* prompts);
