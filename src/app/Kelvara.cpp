// Program entry: the data module, then exactly one workspace window chosen by the
// stage of the review cycle; the program ends when that window closes.

#include "db/dbOpt.h"
#include "ui/StartUp.h"
#include "ui/common/KelvaraApplication.h"

#include <QMainWindow>

int main(int argc, char** argv)
{
    TKelvaraApplication app(argc, argv);
    TDatabaseOpt dataModule;
    std::unique_ptr<QMainWindow> mainWindow = StartUp(dataModule);
    if (!mainWindow)
        return 1; // the reason was shown
    mainWindow->show();
    return app.exec();
}
