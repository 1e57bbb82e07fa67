/*
 * Tests the shared dialog and helper layer on its own, without a workspace. Message boxes and file
 * dialogs answer from queued scripts and record what they showed; TShell records open requests;
 * FormatFloat renders sectioned number formats; actions get shortcuts and icons; and the progress
 * window has a fixed shape. The scripted helpers keep queues and records across calls. For that
 * reason the tests reset the file dialog and shell state, and put back the UnexpectedBox hook they
 * replaced, before returning. The standard-dialog test reads Qt's translated button and label
 * texts directly, so it depends on the Chinese translations being loaded.
 */
#include "ui/common/Actions.h"
#include "ui/common/FileDialog.h"
#include "ui/common/FormatFloat.h"
#include "ui/common/MessageBox.h"
#include "ui/common/ProgressForm.h"
#include "ui/common/Shell.h"
#include <QProgressBar>

#include "app/uSysEnv.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(MessageBoxes, ScriptedAnswersAndRecords)
{
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    // The one queued Yes answers the next question, and Question returns true for Yes.
    EXPECT_TRUE(TMessageBox::Question(nullptr, "询问", "删除该文件？"));
    TMessageBox::Information(nullptr, "提示", "数据已导入！");
    ASSERT_EQ(TMessageBox::Shown().size(), 2);
    // The record of the question keeps its title, icon, Yes|No buttons and No default.
    const auto& q = TMessageBox::Shown().at(0);
    EXPECT_EQ(q.title, QString("询问"));
    EXPECT_EQ(q.icon, TMessageBox::Icon::Question);
    EXPECT_EQ(q.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(q.defaultButton, QMessageBox::No) << "questions that may lose work default to No";
    EXPECT_EQ(TMessageBox::Shown().at(1).text, QString("数据已导入！"));

    // A question nobody answered ahead is reported and answered with its default.
    QStringList unexpected;
    // UnexpectedBox is swapped for a collector of reports about boxes that had no queued answer;
    // the saved handler is put back before the assertions.
    auto saved = TMessageBox::UnexpectedBox;
    TMessageBox::UnexpectedBox = [&](const QString& what) { unexpected << what; };
    // An unanswered question takes its default: No gives false. Passing true as the fourth
    // argument makes Yes the default, so that call returns true.
    EXPECT_FALSE(TMessageBox::Question(nullptr, "询问", "覆盖吗？"));
    EXPECT_TRUE(TMessageBox::Question(nullptr, "询问", "继续吗？", true));
    // An unanswered file dialog is reported as well, and it returns an empty name, the same result
    // as a cancel.
    EXPECT_EQ(TFileDialog::GetOpenFileName(nullptr, "打开", "*.*|*.*"), QString());
    TMessageBox::UnexpectedBox = saved;
    // Three reports: the two questions and the file dialog, in the order they were asked.
    ASSERT_EQ(unexpected.size(), 3);
    EXPECT_TRUE(unexpected.at(0).contains("覆盖吗？"));
    EXPECT_TRUE(unexpected.at(2).contains("打开"));
    TFileDialog::Reset();
}

TEST(FileDialogs, QueuedNamesFiltersAndDefaultExtension)
{
    // The "caption|pattern|caption|pattern" form becomes Qt's "caption (pattern)" entries, joined
    // with ";;".
    EXPECT_EQ(TFileDialog::ToQtFilter("上报数据(zip)|*.zip|上报数据|*.xmData"), QString("上报数据(zip) (*.zip);;上报数据 (*.xmData)"));
    // A caption that only repeats its pattern is not shown twice; "*.*" is every file.
    EXPECT_EQ(TFileDialog::ToQtFilter("*.*|*.*"), QString("所有文件 (*)"));
    EXPECT_EQ(TFileDialog::ToQtFilter("*.zip|*.zip"), QString("*.zip"));
    // Patterns separated by ';' become one space-separated list inside the parentheses.
    EXPECT_EQ(TFileDialog::ToQtFilter("PDF文件|*.pdf;*.PDF"), QString("PDF文件 (*.pdf *.PDF)"));
    // Names are taken in queue order. The save dialog adds the default extension to a name that
    // has none: "/tmp/package" becomes "/tmp/package.zip".
    TFileDialog::QueueFileName("/tmp/package");
    TFileDialog::QueueFileName("");
    EXPECT_EQ(TFileDialog::GetSaveFileName(nullptr, "制作上报数据...", "上报数据(zip)|*.zip", "zip"), QString("/tmp/package.zip"));
    EXPECT_EQ(TFileDialog::GetOpenFileName(nullptr, "接收上报数据", "*.zip|*.zip"), QString()) << "an empty name is a cancel";
    // Both dialogs are recorded, including the one that was cancelled.
    ASSERT_EQ(TFileDialog::Shown().size(), 2);
    EXPECT_TRUE(TFileDialog::Shown().at(0).save);
    EXPECT_EQ(TFileDialog::Shown().at(0).defaultExt, QString("zip"));
    TFileDialog::Reset();
}

TEST(ShellOpen, RecordsAndReportsFailure)
{
    QTemporaryDir dir;
    // An existing folder opens; a missing file reports failure.
    EXPECT_TRUE(TShell::Open(dir.path()));
    EXPECT_FALSE(TShell::Open(dir.path() + "/missing.xls"));
    // With the scripted result set to false, even the existing folder reports failure.
    TShell::SetScriptedResult(false);
    EXPECT_FALSE(TShell::Open(dir.path()));
    // Every open request is recorded, failures included: three calls give three entries.
    EXPECT_EQ(TShell::Opened().size(), 3);
    TShell::Reset();
}

TEST(DisplayFormat, Sections)
{
    const struct {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"#,##0.00;-#,##0.00;#", 1234567.891, "1,234,567.89"},
        {"#,##0.00;-#,##0.00;#", -1234.5, "-1,234.50"},
        {"#,##0.00;-#,##0.00;#", 0, ""},
        {"#,##0.00;-#,##0.00;#", 0.5, "0.50"},
        {"0.##", 2.5, "2.5"},
        {"#,##0", 999, "999"},
        {"#,##0", 1000, "1,000"},
        {"0.00万元", 12, "12.00万元"},
        {"#,##0.00", -3, "-3.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), QString::fromUtf8(c.text)) << c.format << " " << c.value;
}

TEST(Actions, AcceleratorsIconsAndIdleUpdate)
{
    QObject owner;
    int runs = 0;
    // The "&Z" marker in the caption becomes the Alt+Z shortcut, and the theme name "document-new"
    // resolves to a non-null icon.
    QAction* a = MakeAction(&owner, "ActDw_new", "新增承研单位(&Z)", "document-new", [&] { ++runs; });
    EXPECT_EQ(a->shortcut(), QKeySequence("Alt+Z"));
    EXPECT_EQ(a->objectName(), QString("ActDw_new"));
    EXPECT_FALSE(a->icon().isNull());
    EXPECT_TRUE(TIcons::Get("no-such-theme-icon").isNull()) << "nothing drawn in place of a missing icon";
    a->trigger();
    EXPECT_EQ(runs, 1);

    int updates = 0;
    new TIdleUpdater(&owner, [&] { ++updates; });
    // qWait runs the event loop for 30 ms, so the idle callback gets at least one chance to run.
    QTest::qWait(30);
    EXPECT_GE(updates, 1);
}

// Qt's own Chinese texts: the buttons of a message box and the labels of the file
// dialog, as the offscreen platform shows them.
TEST(StandardDialogs, ChineseButtonsAndLabels)
{
    // Button texts come from Qt's own translations; the test requires Chinese texts for Yes, No,
    // Cancel and Ok.
    auto box = TMessageBox::Build(nullptr, TMessageBox::Icon::Question, "提示", "是否删除？",
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
    EXPECT_TRUE(box->button(QMessageBox::Yes)->text().contains("是")) << box->button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box->button(QMessageBox::No)->text().contains("否"));
    EXPECT_TRUE(box->button(QMessageBox::Cancel)->text().contains("取消"));
    EXPECT_EQ(box->windowTitle(), "提示");
    auto ok = TMessageBox::Build(nullptr, TMessageBox::Icon::Information, "提示", "完成", QMessageBox::Ok, QMessageBox::Ok);
    EXPECT_TRUE(ok->button(QMessageBox::Ok)->text().contains("确定")) << ok->button(QMessageBox::Ok)->text().toStdString();

    auto dialog = TFileDialog::MakeSaveDialog(nullptr, "制作上报数据...", "上报数据(zip)|*.zip", "zip", "上报.zip");
    // DontUseNativeDialog forces Qt's widget dialog, whose labels and push buttons can be
    // collected as child widgets once it is shown.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->show();
    QStringList texts;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        texts << l->text();
    for (QAbstractButton* b : dialog->findChildren<QPushButton*>())
        texts << b->text();
    const QString all = texts.join("|");
    EXPECT_TRUE(all.contains("文件名")) << all.toStdString();
    EXPECT_TRUE(all.contains("保存")) << all.toStdString();
    EXPECT_TRUE(all.contains("取消")) << all.toStdString();
    // No English label may remain among the collected texts.
    EXPECT_FALSE(all.contains("File name")) << all.toStdString();
}

// A file dialog opens in the export folder, then where that kind of file was last chosen.
TEST(FileDialogs, StartInTheExportFolderThenTheLastFolderOfTheKind)
{
    QTemporaryDir program, elsewhere;
    // The program folder is pointed at a temporary directory, so GetExpPath lies inside it. mkpath
    // creates the export folder the first dialog starts in, and the empty path at the end puts the
    // setting back.
    SetAppPathForTesting(program.path() + "/");
    QDir().mkpath(GetExpPath());
    // The first open picks a file elsewhere; the second open with the same filter starts in that
    // folder. The save with an .xls filter is a different kind of file, so it starts in the export
    // folder again.
    TFileDialog::QueueFileName(elsewhere.filePath("a.zip"));
    TFileDialog::GetOpenFileName(nullptr, "打开", "上报数据(zip)|*.zip");
    TFileDialog::QueueFileName(QString());
    TFileDialog::GetOpenFileName(nullptr, "打开", "上报数据(zip)|*.zip");
    TFileDialog::QueueFileName(QString());
    TFileDialog::GetSaveFileName(nullptr, "保存", "Excel文件|*.xls", "xls");
    ASSERT_EQ(TFileDialog::Shown().size(), 3);
    EXPECT_EQ(QDir(TFileDialog::Shown().at(0).folder), QDir(GetExpPath()));
    EXPECT_EQ(QDir(TFileDialog::Shown().at(1).folder), QDir(elsewhere.path()));
    EXPECT_EQ(QDir(TFileDialog::Shown().at(2).folder), QDir(GetExpPath())) << "another kind of file";
    TFileDialog::Reset();
    SetAppPathForTesting(QString());
}

TEST(ProgressWindow, Shape)
{
    TProgressForm form(nullptr);
    EXPECT_EQ(form.size(), QSize(300, 30));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    // SetRange(10) then SetPosition(4) leaves the gauge at value 4.
    form.SetRange(10);
    form.show();
    form.SetPosition(4);
    EXPECT_EQ(form.Gauge()->value(), 4);
}
