// The check of resident ID numbers and unified social credit codes, from the
// standards' definitions: weights, check characters, birth dates, character set.

#include "app/IdentifierCheck.h"

#include <gtest/gtest.h>

namespace {

using L = TIdentifierVerdict::TLevel;

// One table row: the kind to check, the input, the expected level, and the expected reason, which
// is empty when the value is valid.
struct TCase {
    TIdentifierKind kind;
    const char* value;
    L level;
    const char* reason;
};

constexpr auto ID = TIdentifierKind::ResidentId;
constexpr auto CC = TIdentifierKind::CreditCode;

} // namespace

TEST(IdentifierCheck, TableOfValidAndInvalidIdentifiers)
{
    // A fixed day keeps the date cases stable: 20270101 is later than 13 Dec 2026, so it warns.
    const QDate today(2026, 12, 13);
    // A lowercase x is accepted as an ID check character, but a lowercase e is rejected in a
    // credit code. 20000229 is valid and 19000229 and 20230229 are not, since 2000 is a leap year
    // and 1900 and 2023 are not. A full-width digit fails the character check. A wrong length,
    // including the empty string, is an error rather than a warning.
    const TCase cases[] = {
        // Resident ID numbers.
        {ID, "11010519491231002X", L::Valid, ""},
        {ID, "11010519491231002x", L::Valid, ""},
        {ID, "110105194912310021", L::Warning, "校验位不符"},
        {ID, "110105198001010016", L::Valid, ""},
        {ID, "110105198001010017", L::Warning, "校验位不符"},
        {ID, "11010519800101001X", L::Warning, "校验位不符"},
        {ID, "110105200002290013", L::Valid, ""},
        {ID, "110105190002290017", L::Warning, "出生日期 19000229 不存在"},
        {ID, "110105202302290014", L::Warning, "出生日期 20230229 不存在"},
        {ID, "110105202701010016", L::Warning, "出生日期 20270101 晚于今天"},
        {ID, "11010519491231002", L::Error, "应为18位，实为17位"},
        {ID, "11010519491231002X1", L::Error, "应为18位，实为19位"},
        {ID, "1101051949123100AX", L::Error, "第17位“A”不是允许的字符"},
        {ID, "11010519491231002Y", L::Error, "第18位“Y”不是允许的字符"},
        {ID, "１10105194912310021", L::Error, "第1位“１”不是允许的字符"},
        // Unified social credit codes.
        {CC, "91350100M000100Y43", L::Valid, ""},
        {CC, "91512081MA62K0260E", L::Valid, ""},
        {CC, "91350100M000100Y4Z", L::Error, "第18位“Z”不是允许的字符"},
        {CC, "91350100M000100Y44", L::Warning, "校验位不符"},
        {CC, "91512081MA62K0260F", L::Warning, "校验位不符"},
        {CC, "91512081MA62K0260e", L::Error, "第18位“e”不是允许的字符"},
        {CC, "91350100I000100Y43", L::Error, "第9位“I”不是允许的字符"},
        {CC, "91350100O000100Y43", L::Error, "第9位“O”不是允许的字符"},
        {CC, "91350100Z000100Y43", L::Error, "第9位“Z”不是允许的字符"},
        {CC, "91350100S000100Y43", L::Error, "第9位“S”不是允许的字符"},
        {CC, "91350100V000100Y43", L::Error, "第9位“V”不是允许的字符"},
        {CC, "91350100M000100Y4", L::Error, "应为18位，实为17位"},
        {CC, "", L::Error, "应为18位，实为0位"},
    };
    for (const TCase& c : cases) {
        const QString value = QString::fromUtf8(c.value);
        // Only resident IDs take today's date, because only they carry a birth date.
        const TIdentifierVerdict v = c.kind == ID ? TIdentifierCheck::ResidentId(value, today) : TIdentifierCheck::CreditCode(value);
        EXPECT_EQ(v.level, c.level) << c.value;
        EXPECT_EQ(v.reason, QString::fromUtf8(c.reason)) << c.value;
        // The checkCharacter flag is set exactly when the check character is wrong; date warnings
        // and errors leave it false.
        EXPECT_EQ(v.checkCharacter, v.reason == QStringLiteral("校验位不符")) << c.value;
    }
}

TEST(IdentifierCheck, CheckCharactersFollowTheWeights)
{
    // The check characters are computed from the first 17 characters and match the valid rows of
    // the table: …002X, …Y43 and …260E.
    EXPECT_EQ(TIdentifierCheck::ResidentIdCheckCharacter(QStringLiteral("11010519491231002")), QLatin1Char('X'));
    EXPECT_EQ(TIdentifierCheck::CreditCodeCheckCharacter(QStringLiteral("91350100M000100Y4")), QLatin1Char('3'));
    EXPECT_EQ(TIdentifierCheck::CreditCodeCheckCharacter(QStringLiteral("91512081MA62K0260")), QLatin1Char('E'));
    EXPECT_EQ(TIdentifierCheck::Name(ID), QStringLiteral("身份证号"));
    EXPECT_EQ(TIdentifierCheck::Name(CC), QStringLiteral("统一社会信用代码"));
}

TEST(IdentifierCheck, FindingsNameTheIdentifierAndTheAgeFollowsTheBirthDate)
{
    const QDate today(2026, 12, 13);
    // A finding is the identifier's name followed by the verdict's reason.
    EXPECT_EQ(TIdentifierCheck::Finding(CC, TIdentifierCheck::CreditCode(QStringLiteral("91350100M000100Y44"))),
              QStringLiteral("统一社会信用代码校验位不符"));
    // A birth-date reason is joined to the name with "中的".
    EXPECT_EQ(TIdentifierCheck::Finding(ID, TIdentifierCheck::ResidentId(QStringLiteral("110105190002290017"), today)),
              QStringLiteral("身份证号中的出生日期 19000229 不存在"));
    EXPECT_EQ(TIdentifierCheck::Finding(CC, TIdentifierCheck::CreditCode(QStringLiteral("CODE1"))),
              QStringLiteral("统一社会信用代码应为18位，实为5位"));
    // A valid value gives no finding.
    EXPECT_EQ(TIdentifierCheck::Finding(CC, TIdentifierCheck::CreditCode(QStringLiteral("91350100M000100Y43"))), QString());

    // Born 31 Dec 1949: 76 on 13 Dec 2026, 77 by the year count; born 1 Jan 1980: 46 either way.
    const struct {
        const char* id;
        const char* age;
        const char* warning;
    } ages[] = {
        {"11010519491231002X", "76", ""},
        {"11010519491231002X", "77", ""},
        {"11010519491231002X", "75", "年龄与身份证号中的出生日期不符（按出生日期应为 76 岁）"},
        {"11010519491231002X", "20", "年龄与身份证号中的出生日期不符（按出生日期应为 76 岁）"},
        {"110105198001010016", "46", ""},
        {"110105198001010016", "47", "年龄与身份证号中的出生日期不符（按出生日期应为 46 岁）"},
        {"11010519491231002X", "", ""},
        {"110105194912310021", "20", ""}, // a wrong ID number is warned about on its own
        {"", "20", ""},
    };
    // An age matching either count gives no warning. So does an empty age, an ID with a wrong
    // check character or an empty ID. A mismatch names the age by exact birth date: 76, not 77.
    for (const auto& c : ages)
        EXPECT_EQ(TIdentifierCheck::AgeMismatch(QString::fromLatin1(c.id), QString::fromLatin1(c.age), today), QString::fromUtf8(c.warning))
            << c.id << " " << c.age;
}
