#pragma once
// The operating system's reasons for failed file operations, said in Chinese. The
// C library and Qt give them in English ("No such file or directory"); the clerk
// reads them here together with the path they concern.

#include <QString>

// The reason of an errno value.
QString SystemErrorText(int errnum);
// A text with the C library's wording of a known reason in it (as Qt's
// errorString() and libzip give it), that wording replaced by the Chinese one.
QString ChineseSystemError(const QString& text);
