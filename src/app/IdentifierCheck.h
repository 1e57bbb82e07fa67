#pragma once
// The check of the two identifiers a record may carry: the resident ID number
// (17 digits, a check character, the birth date in digits 7–14) and the unified
// social credit code (18 characters of a 31-letter set, the last one a check
// character). A form that is not the identifier at all (length, character set)
// is an error; a wrong check character or an impossible birth date is a warning:
// the clerk may have typed it wrong, or the paper may be wrong, and decides.

#include <QDate>
#include <QString>
#include <optional>
#include <utility>

enum class TIdentifierKind { ResidentId, CreditCode };

struct TIdentifierVerdict {
    enum TLevel { Valid, Warning, Error };
    TLevel level = Valid;
    // Why, in Chinese, without the identifier's name ("校验位不符").
    QString reason{};
    // True for a wrong check character (the review marks these "校验位不符").
    bool checkCharacter = false;
    // True for a birth date that does not exist or lies in the future.
    bool birthDate = false;

    bool IsValid() const { return level == Valid; }
};

class TIdentifierCheck {
public:
    // today: the day a birth date may not lie after.
    static TIdentifierVerdict ResidentId(const QString& id, const QDate& today);
    static TIdentifierVerdict CreditCode(const QString& code);
    // The check of either kind; a birth date is checked against today's date.
    static TIdentifierVerdict Check(TIdentifierKind kind, const QString& value);
    // The identifier's name for the clerk: "身份证号" or "统一社会信用代码".
    static QString Name(TIdentifierKind kind);
    // What fails, for the clerk, with the identifier's name: "统一社会信用代码校验位不符",
    // "身份证号中的出生日期 19000229 不存在"; empty for a valid verdict.
    static QString Finding(TIdentifierKind kind, const TIdentifierVerdict& verdict);
    // The age a valid ID number's birth date gives on today, and the year count
    // (today's year minus the birth year) a form may hold instead; nothing when the
    // ID number fails its check.
    static std::optional<std::pair<int, int>> AgesOf(const QString& id, const QDate& today);
    // The warning when a stated age (whole years, as typed) fits neither age the
    // valid ID number gives: "年龄与身份证号中的出生日期不符（按出生日期应为 45 岁）";
    // empty when they agree or either is missing or unusable.
    static QString AgeMismatch(const QString& id, const QString& age, const QDate& today);
    // The check character the first 17 characters call for (assumed well-formed).
    static QChar ResidentIdCheckCharacter(const QString& first17);
    static QChar CreditCodeCheckCharacter(const QString& first17);
};
