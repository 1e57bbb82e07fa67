#include "DesktopSetup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Resources of a static library are brought in by name, from the global namespace.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace {
const QString kOwnTheme = QStringLiteral("kelvara");
const QString kOwnThemePath = QStringLiteral(":/icons");
} // namespace

namespace DesktopSetup {

bool InstallChineseTranslations()
{
    InitIconResources();
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    // One translator for the life of the program.
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* t = new QTranslator(qApp);
    for (const QString& folder : folders) {
        if (t->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            QCoreApplication::installTranslator(t);
            translator = t;
            return true;
        }
    }
    delete t;
    return false;
}

void InstallIcons()
{
    InitIconResources();
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(kOwnThemePath))
        paths << kOwnThemePath;
    QIcon::setThemeSearchPaths(paths);
    // Without a desktop theme (a minimal desktop, the offscreen platform) the
    // distribution's Adwaita where it is installed, else the program's own icons.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        bool adwaita = false;
        for (const QString& p : std::as_const(paths))
            adwaita = adwaita || QFileInfo::exists(p + QStringLiteral("/Adwaita/index.theme"));
        QIcon::setThemeName(adwaita ? QStringLiteral("Adwaita") : kOwnTheme);
    }
    QIcon::setFallbackThemeName(kOwnTheme);
    QIcon app;
    for (int size : {32, 48, 256})
        app.addFile(QStringLiteral(":/icons/kelvara-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(app);
}

void Install()
{
    InstallChineseTranslations();
    InstallIcons();
}

QStringList OwnIconNames()
{
    InitIconResources();
    QStringList names;
    for (const QFileInfo& f : QDir(kOwnThemePath + QStringLiteral("/kelvara/24x24/actions")).entryInfoList({QStringLiteral("*.png")}))
        names << f.completeBaseName();
    return names;
}

} // namespace DesktopSetup
