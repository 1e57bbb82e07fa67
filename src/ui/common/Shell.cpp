/*
 * Opens paths through QDesktopServices, except while message boxes are scripted. In that case each
 * path is only recorded in a process-wide list, and the result is the scripted result combined
 * with the file existing. Reset empties the list and sets the result back to true.
 */
#include "Shell.h"

#include "MessageBox.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
QStringList& OpenedList()
{
    static QStringList list;
    return list;
}
bool& ScriptedResult()
{
    static bool ok = true;
    return ok;
}
} // namespace

bool TShell::Open(const QString& path)
{
    if (TMessageBox::Scripted()) {
        OpenedList() << path;
        // Even a scripted true fails for a path that does not exist.
        return ScriptedResult() && QFileInfo::exists(path);
    }
    if (!QFileInfo::exists(path))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

const QStringList& TShell::Opened() { return OpenedList(); }
void TShell::SetScriptedResult(bool ok) { ScriptedResult() = ok; }

void TShell::Reset()
{
    OpenedList().clear();
    ScriptedResult() = true;
}

void TShell::OpenOrTell(QWidget* parent, const QString& path)
{
    if (!Open(path))
        TMessageBox::Warning(parent, QStringLiteral("提示"), QStringLiteral("没有找到打开该文件的程序！"));
}
