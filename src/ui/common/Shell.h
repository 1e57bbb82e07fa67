#pragma once
// Opening a file or folder with the program the desktop associates with it.

#include <QString>
#include <QStringList>

class QWidget;

class TShell {
public:
    // False when no program could open it (the caller tells the user).
    static bool Open(const QString& path);
    // Opens it, or tells the user that no program could open it.
    static void OpenOrTell(QWidget* parent, const QString& path);

    // Test support: while message boxes are scripted nothing is launched; the
    // paths are recorded and the result can be set.
    static const QStringList& Opened();
    static void SetScriptedResult(bool ok);
    static void Reset();
};
