#pragma once
// The check of the two identifiers a record may carry: the resident ID number
// (17 digits, a check character, the birth date in digits 7–14) and the unified
// social credit code (18 characters of a 31-letter set, the last one a check
// character). A form that is not the identifier at all (length, character set)
// is an error; a wrong check character or an impossible birth date is a warning:
// the clerk may have typed it wrong, or the paper may be wrong, and decides.

#include <QDate>
#include <QString>

enum class TIdentifierKind { ResidentId, CreditCode };

struct TIdentifierVerdict {
    enum TLevel { Valid, Warning, Error };
    TLevel level = Valid;
    // Why, in Chinese, without the identifier's name ("校验位不符").
    QString reason{};
    // True for a wrong check character (the review marks these "校验位不符").
    bool checkCharacter = false;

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
    // The check character the first 17 characters call for (assumed well-formed).
    static QChar ResidentIdCheckCharacter(const QString& first17);
    static QChar CreditCodeCheckCharacter(const QString& first17);
};
