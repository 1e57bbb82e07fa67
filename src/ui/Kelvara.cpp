// Program entry: the data module, then exactly one workspace window chosen by the
// stage of the review cycle; the program ends when that window closes.

#include "app/FirstStart.h"
#include "app/Platform.h"
#include "app/uSysEnv.h"
#include "db/dbOpt.h"
#include "ui/StartUp.h"
#include "ui/common/KelvaraApplication.h"
#include "ui/common/MessageBox.h"

#include <QDir>
#include <QMainWindow>

int main(int argc, char** argv)
{
    // Everything the program writes (database copies, documents, reports) is
    // for its user alone, from the moment it is created.
    Platform::RestrictNewFilesToUser();
    TKelvaraApplication app(argc, argv);
    // A portable folder is used as it is; an installed program uses (and on the
    // first start makes) the user's data folder.
    TProgramFolder place;
    try {
        place = PrepareProgramFolder(QCoreApplication::applicationDirPath());
    } catch (const std::exception& e) {
        TMessageBox::Error(nullptr, QStringLiteral("提示"), ErrorMessage(e));
        return 1;
    }
    SetProgramFolder(place.folder);
    if (place.created)
        TMessageBox::Information(
            nullptr, QStringLiteral("提示"),
            QStringLiteral("已为您建立数据目录：\n%1\n数据库、附件和导出的文件都保存在这里。").arg(QDir::toNativeSeparators(place.folder)));
    TDatabaseOpt dataModule;
    std::unique_ptr<QMainWindow> mainWindow = StartUp(dataModule);
    if (!mainWindow)
        return 1; // the reason was shown
    mainWindow->show();
    return app.exec();
}
