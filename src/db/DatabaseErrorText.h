#pragma once
// What a technical failure text of SQLite or the file system means, said in
// Chinese for the clerk: "meaning（technical text）".

#include <QString>
#include <span>

struct TErrorMeaning {
    const char* pattern; // a piece of the technical text
    const char* meaning; // what it means to the clerk
};

// The text with the meaning of the first known piece in it put before the
// technical part (the program's own Chinese words in front stay in front), without
// control characters; the caller's own meanings are tried before the common ones.
// A text that carries its meaning already stays as it is.
QString ExplainDatabaseError(const QString& technical, std::span<const TErrorMeaning> first = {});
// The clerk's message of a failed statement: the program's own words as they are;
// else the meaning of the database's reason with the technical text in brackets;
// a reason without a known meaning in brackets after "读取数据失败" or
// "保存数据失败" (by what the statement does).
QString StatementFailureText(const QString& sql, const QString& technical);
