#include "KelvaraApplication.h"

#include "DesktopSetup.h"
#include "MessageBox.h"
#include "ReportDialogs.h"
#include "WindowFit.h"
#include "app/KelvaraError.h"

TKelvaraApplication::TKelvaraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // No display name: the platform would append it to every window title, and a
    // message box titled "提示" would show "提... vara".
    setApplicationName(QStringLiteral("Kelvara"));
    DesktopSetup::Install();
    WindowFit::Install();
    static TReportDialogs reportDialogs;
    SetReportPrompts(&reportDialogs);
}

TKelvaraApplication::~TKelvaraApplication() { SetReportPrompts(nullptr); }

bool TKelvaraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowApplicationError(ErrorMessage(e));
    }
    return false;
}

void ShowApplicationError(const QString& text) { TMessageBox::Error(nullptr, QStringLiteral("Kelvara"), text); }
