// Texts for people: control characters from data shown instead of obeyed, the
// system's reasons in Chinese, and a progress line that never claims a rate of 0.

#include "app/VisibleText.h"
#include "app/Progress.h"
#include "app/SystemError.h"

#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>

TEST(VisibleText, ControlCharactersAreEscapedVisibly)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"项目名称", "项目名称"},
        {"a\x1b[2Jb", "a\\x1B[2Jb"},
        {"没有\r发现问题\n下一行\t", "没有\\r发现问题\\n下一行\\t"},
        {"\x7f\xc2\x9b\xc2\x85", "\\x7F\\x9B\\x85"},
        {"\xe2\x80\xae"
         "fdp.exe",
         "\\u202Efdp.exe"},
        {"\xe2\x81\xa6\xe2\x81\xa9\xe2\x80\x8e\xe2\x80\xa8", "\\u2066\\u2069\\u200E\\u2028"},
        {"\xf0\xa0\x80\x80 emoji \xf0\x9f\x98\x80", "\xf0\xa0\x80\x80 emoji \xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeControls(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
        // StripControls drops characters instead of escaping them, so for every case it is only
        // checked never to make the text longer.
        EXPECT_EQ(StripControls(QString::fromUtf8(c.in)).size() <= QString::fromUtf8(c.in).size(), true);
    }
    // The KeepLines variant keeps "\n" as a real line break but still escapes "\r", so a carriage
    // return taken from data cannot jump back and overwrite the start of a shown line.
    EXPECT_EQ(EscapeControlsKeepLines("一\n二\r三"), QString("一\n二\\r三"));
    EXPECT_EQ(StripControls(QString::fromUtf8("a\x1b\xe2\x80\xae"
                                              "b\n")),
              QString("ab"));
}

TEST(VisibleText, SystemReasonsInChinese)
{
    // Opening a file under a folder that does not exist makes Qt give its own reason in English.
    // ChineseSystemError must find that reason at the end of a longer Chinese message and replace
    // only that part.
    QFile missing("/nonexistent-kelvara/x.txt");
    ASSERT_FALSE(missing.open(QIODevice::ReadOnly));
    const QString said = ChineseSystemError(QStringLiteral("无法读取 /nonexistent-kelvara/x.txt：") + missing.errorString());
    EXPECT_EQ(said, QStringLiteral("无法读取 /nonexistent-kelvara/x.txt：文件或文件夹不存在"));
    EXPECT_EQ(SystemErrorText(ENOSPC), QStringLiteral("磁盘空间不足"));
    // A message that holds no known system reason is returned as it is.
    EXPECT_EQ(ChineseSystemError("上报数据中有重复的记录编号"), QStringLiteral("上报数据中有重复的记录编号"));
}

TEST(ProgressText, ARateOnlyWhenItSaysSomething)
{
    const struct {
        qint64 done, total;
        double seconds;
        const char* text;
    } cases[] = {
        {5, 5, 0.01, "制作上报数据：已处理 5 / 5 个附件"},
        {0, 100, 30, "制作上报数据：已处理 0 / 100 个附件"},
        {1, 100, 0.9, "制作上报数据：已处理 1 / 100 个附件"},
        {3, 10, 2, "制作上报数据：已处理 3 / 10 个附件（1.5 个/秒）"},
        {500, 1000, 2, "制作上报数据：已处理 500 / 1000 个附件（250 个/秒）"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressText("制作上报数据", "个附件", c.done, c.total, c.seconds), QString::fromUtf8(c.text));
}
