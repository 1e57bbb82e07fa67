/*
 * Keeps one process-wide pointer to the prompts in use, starting at a silent set that cancels
 * every question and shows nothing. Passing a null pointer to SetReportPrompts brings the silent
 * set back.
 */
#include "ReportPrompts.h"

namespace {
class TSilentPrompts : public IReportPrompts {
public:
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool RetryFileInUse(const QString&) override { return false; }
    bool ConfirmOverwrite(const QString&) override { return false; }
    void BeginExport(bool, int) override {}
    void Progress(int) override {}
    void EndExport() override {}
};

TSilentPrompts g_silent;
IReportPrompts* g_prompts = &g_silent;
} // namespace

IReportPrompts& ReportPrompts() { return *g_prompts; }

void SetReportPrompts(IReportPrompts* prompts) { g_prompts = prompts ? prompts : &g_silent; }
