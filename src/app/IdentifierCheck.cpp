/*
 * Checks two 18-character identifiers: a resident ID number and a unified social credit code. It
 * also builds the user's message for each result. A wrong length or a character outside the
 * allowed set is an Error. A wrong check character is a Warning, and for resident IDs so is a
 * birth date (characters 7–14) that does not exist or falls after today. Passing every check
 * returns a default-made verdict. AgesOf and AgeMismatch run the resident ID check before they
 * read the birth date.
 */
#include "IdentifierCheck.h"

#include "uSysEnv.h"

#include <QDateTime>

namespace {

constexpr int kLength = 18;
constexpr int kResidentWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
constexpr char kResidentChecks[] = "10X98765432";
constexpr int kCreditWeights[17] = {1, 3, 9, 27, 19, 26, 16, 17, 20, 29, 25, 13, 8, 24, 10, 30, 28};
// The credit code's characters, value 0–30 in this order (no I, O, Z, S, V).
constexpr char kCreditSet[] = "0123456789ABCDEFGHJKLMNPQRTUWXY";

int CreditValue(QChar c)
{
    // Non-ASCII code points are refused before the narrowing to char, so none of them can truncate
    // into a set character.
    if (c.unicode() > 0x7f)
        return -1;
    // Searching only 31 characters leaves out the terminating NUL, so a NUL character is refused
    // too.
    const char* at = std::char_traits<char>::find(kCreditSet, 31, char(c.unicode()));
    return at ? int(at - kCreditSet) : -1;
}

TIdentifierVerdict Verdict(TIdentifierVerdict::TLevel level, const QString& reason, bool checkCharacter = false, bool birthDate = false)
{
    return {level, reason, checkCharacter, birthDate};
}

TIdentifierVerdict LengthError(const QString& value)
{
    return Verdict(TIdentifierVerdict::Error, QStringLiteral("应为18位，实为%1位").arg(value.size()));
}

TIdentifierVerdict CharacterError(const QString& value, qsizetype at)
{
    return Verdict(TIdentifierVerdict::Error, QStringLiteral("第%1位“%2”不是允许的字符").arg(at + 1).arg(value.at(at)));
}

} // namespace

// Needs 17 digits. Each digit is multiplied by its weight, and the sum mod 11 indexes
// kResidentChecks. For example, a sum of 100 gives 100 % 11 = 1, which is '0'.
QChar TIdentifierCheck::ResidentIdCheckCharacter(const QString& first17)
{
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += first17.at(i).digitValue() * kResidentWeights[i];
    return QLatin1Char(kResidentChecks[sum % 11]);
}

QChar TIdentifierCheck::CreditCodeCheckCharacter(const QString& first17)
{
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += CreditValue(first17.at(i)) * kCreditWeights[i];
    // The outer % 31 turns a remainder of 0 into index 0 instead of 31. For example, a sum of 40
    // gives 31 − 9 = 22, which is 'N'.
    return QLatin1Char(kCreditSet[(31 - sum % 31) % 31]);
}

TIdentifierVerdict TIdentifierCheck::ResidentId(const QString& id, const QDate& today)
{
    if (id.size() != kLength)
        return LengthError(id);
    for (qsizetype i = 0; i < kLength - 1; ++i)
        if (id.at(i) < QLatin1Char('0') || id.at(i) > QLatin1Char('9'))
            return CharacterError(id, i);
    // Upper-casing lets a lowercase x pass here. Credit codes get no such folding, so lowercase
    // letters in them are character errors.
    const QChar last = id.at(kLength - 1).toUpper();
    if ((last < QLatin1Char('0') || last > QLatin1Char('9')) && last != QLatin1Char('X'))
        return CharacterError(id, kLength - 1);
    // A check-character mismatch returns before the date is read, so an ID with both faults
    // reports only the first.
    if (last != ResidentIdCheckCharacter(id))
        return Verdict(TIdentifierVerdict::Warning, QStringLiteral("校验位不符"), true);
    const QString digits = id.mid(6, 8);
    const QDate birth = QDate::fromString(digits, QStringLiteral("yyyyMMdd"));
    if (!birth.isValid())
        return Verdict(TIdentifierVerdict::Warning, QStringLiteral("出生日期 %1 不存在").arg(digits), false, true);
    if (birth > today)
        return Verdict(TIdentifierVerdict::Warning, QStringLiteral("出生日期 %1 晚于今天").arg(digits), false, true);
    return {};
}

TIdentifierVerdict TIdentifierCheck::CreditCode(const QString& code)
{
    if (code.size() != kLength)
        return LengthError(code);
    for (qsizetype i = 0; i < kLength; ++i)
        if (CreditValue(code.at(i)) < 0)
            return CharacterError(code, i);
    if (code.at(kLength - 1) != CreditCodeCheckCharacter(code))
        return Verdict(TIdentifierVerdict::Warning, QStringLiteral("校验位不符"), true);
    return {};
}

TIdentifierVerdict TIdentifierCheck::Check(TIdentifierKind kind, const QString& value)
{
    return kind == TIdentifierKind::ResidentId ? ResidentId(value, CurrentDateTime().date()) : CreditCode(value);
}

QString TIdentifierCheck::Name(TIdentifierKind kind)
{
    return kind == TIdentifierKind::ResidentId ? QStringLiteral("身份证号") : QStringLiteral("统一社会信用代码");
}

QString TIdentifierCheck::Finding(TIdentifierKind kind, const TIdentifierVerdict& verdict)
{
    if (verdict.IsValid())
        return {};
    return Name(kind) + (verdict.birthDate ? QStringLiteral("中的") : QString()) + verdict.reason;
}

std::optional<std::pair<int, int>> TIdentifierCheck::AgesOf(const QString& id, const QDate& today)
{
    if (!ResidentId(id, today).IsValid())
        return std::nullopt;
    const QDate birth = QDate::fromString(id.mid(6, 8), QStringLiteral("yyyyMMdd"));
    const int years = today.year() - birth.year();
    // Gives years − 1 when this year's birthday has not come yet. For example, someone born
    // 2000-06-15 gets (23, 24) on 2024-03-01 and (24, 24) on 2024-06-15.
    const bool hadBirthday = std::pair(today.month(), today.day()) >= std::pair(birth.month(), birth.day());
    return std::pair(hadBirthday ? years : years - 1, years);
}

QString TIdentifierCheck::AgeMismatch(const QString& id, const QString& age, const QDate& today)
{
    bool number = false;
    const int stated = age.trimmed().toInt(&number);
    const std::optional<std::pair<int, int>> ages = number ? AgesOf(id, today) : std::nullopt;
    // An age matching either value passes. An age that is not a whole number, or an ID that fails
    // the check, reports nothing.
    if (!ages || stated == ages->first || stated == ages->second)
        return {};
    return QStringLiteral("年龄与身份证号中的出生日期不符（按出生日期应为 %1 岁）").arg(ages->first);
}
