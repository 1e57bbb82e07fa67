#include "ui/common/KelvaraApplication.h"
#include "ui/common/MessageBox.h"

#include <gtest/gtest.h>

// Every window test answers its message boxes ahead; a box nobody expected fails
// the test that raised it.
class ScriptedBoxes : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        TMessageBox::Reset();
        TMessageBox::SetScripted(true);
        TMessageBox::UnexpectedBox = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (TMessageBox::PendingAnswers() > 0)
            ADD_FAILURE() << TMessageBox::PendingAnswers() << " queued message box answer(s) were never used";
        TMessageBox::Reset();
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    TKelvaraApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScriptedBoxes);
    return RUN_ALL_TESTS();
}
