#include "ui/common/FileDialog.h"
#include "ui/common/KelvaraApplication.h"
#include "ui/common/MessageBox.h"
#include "ui/common/Modal.h"
#include "ui/common/RecordSplit.h"
#include "ui/common/Shell.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every window test answers its message boxes ahead; a box nobody expected fails
// the test that raised it.
class ScriptedBoxes : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        TMessageBox::Reset();
        TMessageBox::SetScripted(true);
        TRecordSplit::ForgetAll(); // every test sizes its splitters afresh
        TMessageBox::UnexpectedBox = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (TMessageBox::PendingAnswers() > 0)
            ADD_FAILURE() << TMessageBox::PendingAnswers() << " queued message box answer(s) were never used";
        if (TModal::Pending() > 0)
            ADD_FAILURE() << TModal::Pending() << " queued modal window script(s) were never used";
        TMessageBox::Reset();
        TModal::Reset();
        TFileDialog::Reset();
        TShell::Reset();
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    TKelvaraApplication app(argc, argv);
    // The layout the windows remember (splitters) goes to a folder of this run.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScriptedBoxes);
    return RUN_ALL_TESTS();
}
