#pragma once
// A stage workspace opened on a sample program folder, with the fixed clock of
// the names it writes and the helpers its tests share: the texts of the message
// boxes shown, counts in the live database, files to attach (sparse when large)
// and screenshots for the test artefacts folder.

#include "PackageFixture.h"
#include "app/uSysEnv.h"
#include "db/Query.h"
#include "ui/common/FileDialog.h"
#include "ui/common/MessageBox.h"
#include "ui/common/Modal.h"
#include "ui/common/impProjsDlg.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <memory>

template <class TWindow> class TWorkspaceFixture : public PackageFixture {
protected:
    static inline const QDateTime kNow{QDate(2026, 12, 12), QTime(10, 30, 5)};

    TWorkspaceFixture() { SetCurrentDateTimeForTesting(kNow); }
    ~TWorkspaceFixture() override
    {
        win.reset();
        SetCurrentDateTimeForTesting({});
    }
    TWindow& OpenWorkspace(ProgramFolder& folder, int height = 700)
    {
        win.reset();
        Open(folder);
        win = std::make_unique<TWindow>(*dm);
        win->resize(1345, height);
        win->show();
        return *win;
    }
    static QStringList Texts()
    {
        QStringList out;
        for (const auto& r : TMessageBox::Shown())
            out << r.text;
        return out;
    }
    qint64 Count(const QString& sql, const QVariantList& params = {})
    {
        TQuery q(&dm->UniConn);
        q.SetSQL(sql, params);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    QString MakeFile(const QString& name, qint64 size = 0)
    {
        const QString path = out.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("document body");
        if (size > 0)
            f.resize(size); // sparse: the hole takes no disk
        return path;
    }
    static void Screenshot(QWidget& w, const QString& name)
    {
        const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../test-artifacts");
        QDir().mkpath(folder);
        w.grab().save(folder + "/" + name);
    }
    // The receiving office: scripted boxes and dialogs start afresh, and the next
    // import dialog takes the package, ticks every record and imports it.
    void QueueReceive(const QString& zip, ERecordKind dataType)
    {
        TMessageBox::Reset();
        TMessageBox::SetScripted(true);
        TFileDialog::Reset();
        TModal::Queue([zip, dataType](QDialog& d) {
            auto& dlg = static_cast<TDlg_ImpProjs&>(d);
            EXPECT_EQ(dlg.FsDataType, dataType);
            TFileDialog::QueueFileName(zip);
            dlg.bnFileClick();
            dlg.N1Click();
            dlg.OKBtnClick();
        });
    }
    std::unique_ptr<TWindow> win;
};
