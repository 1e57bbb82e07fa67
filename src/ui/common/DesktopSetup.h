#pragma once
// What the program sets up once for its windows to look finished on a Chinese
// desktop: Qt's own Chinese texts for the standard dialogs and buttons, the icon
// theme (the desktop's, else the distribution's Adwaita, with the program's own
// icons for every name either lacks), and the application icon.

#include <QString>
#include <QStringList>

namespace DesktopSetup {

// Loads Qt's Chinese translations (qtbase_zh_CN) from Qt's translations folder or a
// "translations" folder beside the executable; false when none was found.
bool InstallChineseTranslations();
// Chooses the icon themes and sets the application icon.
void InstallIcons();
// Both, as the program starts.
void Install();

// The icon names the program's own theme provides.
QStringList OwnIconNames();

} // namespace DesktopSetup
