#include "FileDialog.h"

#include "MessageBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QQueue>
#include <QRegularExpression>

namespace {
struct Script {
    QQueue<QString> names;
    QList<TFileDialog::Record> shown;
};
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
    if (TMessageBox::UnexpectedBox)
        TMessageBox::UnexpectedBox(QStringLiteral("unexpected file dialog \"%1\"").arg(record.title));
    return {};
}

QString WithDefaultExt(QString name, const QString& defaultExt)
{
    if (!name.isEmpty() && !defaultExt.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + defaultExt;
    return name;
}
} // namespace

QString TFileDialog::ToQtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts.at(i), QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return out.join(QStringLiteral(";;"));
}

QString TFileDialog::SuffixOfFilter(const QString& qtFilter)
{
    // "上报数据 (*.xmData)" → "xmData"; no single plain suffix → empty.
    static const QRegularExpression first(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch m = first.match(qtFilter);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString TFileDialog::GetOpenFileName(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt)
{
    if (TMessageBox::Scripted())
        return Scripted({false, title, filter, defaultExt, QString()});
    return QFileDialog::getOpenFileName(parent, title, QString(), ToQtFilter(filter));
}

QString TFileDialog::GetSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                                     const QString& defaultExt, const QString& initialName)
{
    if (TMessageBox::Scripted())
        return WithDefaultExt(Scripted({true, title, filter, defaultExt, initialName}), defaultExt);
    QFileDialog dialog(parent, title, initialName, ToQtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultExt);
    // The kind of file the user picks in the list decides the extension added.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, defaultExt](const QString& chosen) {
        const QString ext = SuffixOfFilter(chosen);
        dialog.setDefaultSuffix(ext.isEmpty() ? defaultExt : ext);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void TFileDialog::QueueFileName(const QString& fileName) { S().names.enqueue(fileName); }
const QList<TFileDialog::Record>& TFileDialog::Shown() { return S().shown; }
int TFileDialog::PendingFileNames() { return int(S().names.size()); }

void TFileDialog::Reset()
{
    S().names.clear();
    S().shown.clear();
}
