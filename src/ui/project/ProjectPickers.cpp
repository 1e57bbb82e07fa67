#include "ProjectPickers.h"

#include "cddwDDF.h"
#include "dwlsDDF.h"
#include "kymlDDF.h"

void RegisterProjectPickers()
{
    TDropDownForm::RegisterClass(QStringLiteral("TDDFKyml"), [] { return new TDDFKyml; });
    TDropDownForm::RegisterClass(QStringLiteral("TDDFCddw"), [] { return new TDDFCddw; });
    TDropDownForm::RegisterClass(QStringLiteral("TDDFdwls"), [] { return new TDDFdwls; });
}
