#pragma once
// Text from data shown where control characters would act instead of show: a
// terminal (escape sequences, carriage returns that overwrite a line), a text
// report (line breaks that split a finding) or a file name. Control characters are
// C0, DEL, C1, the bidirectional overrides, embeddings, isolates and marks that
// reorder what is shown, and the Unicode line and paragraph separators.

#include <QString>

bool IsControlChar(char32_t c);
// Each control character written visibly: "\n", "\r", "\t", "\x1B", "\u202E".
QString EscapeControls(const QString& text);
// The same, but line breaks ("\n") stay: for the program's own multi-line texts.
QString EscapeControlsKeepLines(const QString& text);
// Control characters removed.
QString StripControls(const QString& text);
