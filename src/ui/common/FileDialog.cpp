/*
 * Wraps the open and save dialogs so each opens in the folder last used for its filter in this
 * run, falling back to the export folder and then the home folder. Each wrapper remembers the
 * folder of the file chosen. When message boxes are scripted no dialog appears: the call is
 * recorded in Shown and takes the next queued name. A call with nothing queued is reported through
 * the unexpected-box hook and returns empty, as a cancel. Filters are kept as the windows write
 * them and turned into Qt's form only for real dialogs.
 */
#include "FileDialog.h"

#include "MessageBox.h"
#include "app/uSysEnv.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QQueue>
#include <QRegularExpression>

namespace {
// Queued names are taken first in, first out. The records grow until Reset.
struct Script {
    QQueue<QString> names;
    QList<TFileDialog::Record> shown;
};

// The folder last used for each kind of file (its filter), for this run.
QHash<QString, QString>& LastFolders()
{
    static QHash<QString, QString> folders;
    return folders;
}
Script& S()
{
    static Script s;
    return s;
}

QString Scripted(const TFileDialog::Record& record)
{
    S().shown.append(record);
    if (!S().names.isEmpty())
        return S().names.dequeue();
    // The hook is optional; with none set, the missing name is simply a cancel.
    if (TMessageBox::UnexpectedBox)
        TMessageBox::UnexpectedBox(QStringLiteral("unexpected file dialog \"%1\"").arg(record.title));
    return {};
}

QString WithDefaultExt(QString name, const QString& defaultExt)
{
    // Scripted saves get the extension here, while real dialogs add it through setDefaultSuffix.
    // For example, "report" with "zip" becomes "report.zip". "a.txt" and an empty name (a cancel)
    // are left as they are.
    if (!name.isEmpty() && !defaultExt.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + defaultExt;
    return name;
}
} // namespace

QString TFileDialog::ToQtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read in caption/pattern pairs, and a trailing odd part is dropped. For example,
    // "上报数据(zip)|*.zip|上报数据|*.xmData" becomes "上报数据(zip) (*.zip);;上报数据 (*.xmData)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& caption = parts.at(i);
        // Several patterns joined by ';' become Qt's space-separated list: "*.jpg;*.png" gives
        // "*.jpg *.png".
        QString patterns = QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" means every file, also one without an extension.
        const bool everyFile = patterns == QLatin1String("*.*") || patterns == QLatin1String("*");
        if (everyFile)
            patterns = QStringLiteral("*");
        if (caption != parts.at(i + 1))
            out << QStringLiteral("%1 (%2)").arg(caption, patterns);
        else if (everyFile) // a caption that only repeats its pattern says what it means
            out << QStringLiteral("所有文件 (*)");
        else
            out << patterns;
    }
    return out.join(QStringLiteral(";;"));
}

QString TFileDialog::SuffixOfFilter(const QString& qtFilter)
{
    // "上报数据 (*.xmData)" → "xmData"; no single plain suffix → empty.
    static const QRegularExpression first(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch m = first.match(qtFilter);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString TFileDialog::StartFolder(const QString& filter)
{
    const QString last = LastFolders().value(filter);
    // A remembered folder is used only while it still exists as a directory.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString exports = GetExpPath();
    return QFileInfo(exports).isDir() ? exports : QDir::homePath();
}

void TFileDialog::RememberFolder(const QString& filter, const QString& chosenFile)
{
    // A cancel returns an empty name and leaves the remembered folder unchanged.
    if (!chosenFile.isEmpty())
        LastFolders().insert(filter, QFileInfo(chosenFile).absolutePath());
}

QString TFileDialog::GetOpenFileName(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt)
{
    const QString folder = StartFolder(filter);
    QString chosen;
    if (TMessageBox::Scripted())
        chosen = Scripted({false, title, filter, defaultExt, QString(), folder});
    else
        chosen = QFileDialog::getOpenFileName(parent, title, folder, ToQtFilter(filter));
    RememberFolder(filter, chosen);
    return chosen;
}

std::unique_ptr<QFileDialog> TFileDialog::MakeSaveDialog(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt,
                                                         const QString& initialName)
{
    auto dialog = std::make_unique<QFileDialog>(parent, title, StartFolder(filter), ToQtFilter(filter));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(defaultExt);
    if (!initialName.isEmpty())
        dialog->selectFile(initialName);
    // The kind of file the user picks in the list decides the extension added.
    QFileDialog* d = dialog.get();
    QObject::connect(d, &QFileDialog::filterSelected, d, [d, defaultExt](const QString& chosen) {
        const QString ext = SuffixOfFilter(chosen);
        // A filter with no plain suffix, such as "所有文件 (*)", falls back to the caller's default
        // extension.
        d->setDefaultSuffix(ext.isEmpty() ? defaultExt : ext);
    });
    return dialog;
}

QString TFileDialog::GetSaveFileName(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt,
                                     const QString& initialName)
{
    QString chosen;
    if (TMessageBox::Scripted()) {
        chosen = WithDefaultExt(Scripted({true, title, filter, defaultExt, initialName, StartFolder(filter)}), defaultExt);
    } else {
        const std::unique_ptr<QFileDialog> dialog = MakeSaveDialog(parent, title, filter, defaultExt, initialName);
        // An accepted dialog with no selected file counts as a cancel.
        if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            chosen = dialog->selectedFiles().constFirst();
    }
    RememberFolder(filter, chosen);
    return chosen;
}

void TFileDialog::QueueFileName(const QString& fileName) { S().names.enqueue(fileName); }
const QList<TFileDialog::Record>& TFileDialog::Shown() { return S().shown; }
int TFileDialog::PendingFileNames() { return int(S().names.size()); }

void TFileDialog::Reset()
{
    S().names.clear();
    S().shown.clear();
    // The remembered folders are cleared too, so each test's dialogs start from the export folder.
    LastFolders().clear();
}
