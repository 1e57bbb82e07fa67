#pragma once
// Open and save dialogs of every window. Filters are written as the windows state
// them ("上报数据(zip)|*.zip|上报数据|*.xmData"). In tests the chosen names are
// queued ahead (an empty name is a cancel) and every dialog shown is recorded.

#include <QList>
#include <QString>
#include <memory>

class QFileDialog;

class QWidget;

class TFileDialog {
public:
    struct Record {
        bool save;
        QString title;
        QString filter;
        QString defaultExt;
        QString initialName;
        QString folder; // where the dialog opens
    };

    // Empty text when the user cancels.
    static QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt = QString());
    static QString GetSaveFileName(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt = QString(),
                                   const QString& initialName = QString());
    // The folder a dialog for this kind of file opens in: the one last used for the
    // kind in this run, else the export folder.
    static QString StartFolder(const QString& filter);
    static void RememberFolder(const QString& filter, const QString& chosenFile);
    // The save dialog GetSaveFileName shows (the desktop's own where there is one).
    static std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt,
                                                       const QString& initialName);
    // "desc|*.a|desc2|*.b" → "desc (*.a);;desc2 (*.b)"; a caption that only repeats
    // its pattern is left out ("*.zip"), and "*.*|*.*" is "所有文件 (*)".
    static QString ToQtFilter(const QString& filter);
    // The suffix of the first pattern of a Qt filter ("上报数据 (*.xmData)" → "xmData").
    static QString SuffixOfFilter(const QString& qtFilter);

    // Test support (scripted whenever message boxes are scripted).
    static void QueueFileName(const QString& fileName);
    static const QList<Record>& Shown();
    static int PendingFileNames();
    static void Reset();
};
