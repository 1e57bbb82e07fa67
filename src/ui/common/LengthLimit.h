#pragma once
// Length limits of text inputs that never cut stored data: an input shows its
// whole value, is marked (red frame, tooltip naming the limit) while it is longer
// than its limit, and the editor's save is refused with a message naming the
// field and its limit until the clerk shortens it.

#include <QString>

class QLineEdit;
class QWidget;

namespace LengthLimit {

// Gives the input a limit of maxLength characters (0: none) under the caption
// the refusal names. The input itself takes any length.
void Attach(QLineEdit* edit, int maxLength, const QString& caption);
// The refusal's text: "“caption”最多 n 个字，现有 m 个字，请缩短后再保存。"
QString Refusal(const QString& caption, int maxLength, qsizetype length);
// True when every limited input below root fits; otherwise refuses the save for
// the first one that does not (message, focus on it) and gives false.
bool CheckAll(QWidget* root);

} // namespace LengthLimit
