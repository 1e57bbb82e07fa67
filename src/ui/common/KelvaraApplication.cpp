#include "KelvaraApplication.h"

#include "MessageBox.h"
#include "ReportDialogs.h"
#include "app/KelvaraError.h"

TKelvaraApplication::TKelvaraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kelvara"));
    setApplicationDisplayName(QStringLiteral("Kelvara"));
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

void ShowApplicationError(const QString& text)
{
    TMessageBox::Error(nullptr, QStringLiteral("Kelvara"), text);
}
