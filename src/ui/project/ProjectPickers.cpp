/*
 * Registers the three drop-down pickers under their class names, each factory building a new
 * picker on the data module, or its shared sets, that was handed in.
 */
#include "ProjectPickers.h"

#include "cddwDDF.h"
#include "db/dbOpt.h"
#include "dwlsDDF.h"
#include "kymlDDF.h"

void RegisterProjectPickers(TDatabaseOpt& db)
{
    TDropDownForm::RegisterClass(QStringLiteral("TDDFKyml"), [&db] { return new TDDFKyml(db.Sets); });
    TDropDownForm::RegisterClass(QStringLiteral("TDDFCddw"), [&db] { return new TDDFCddw(db); });
    TDropDownForm::RegisterClass(QStringLiteral("TDDFdwls"), [&db] { return new TDDFdwls(db.Sets); });
}
