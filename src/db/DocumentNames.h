#pragma once
// Names that come with documents, from the database or a package, are data: a
// field naming a document holds a file name only, and a document is handed to the
// desktop only when its type is one the program stores and opens. Copies made
// outside the store (viewing, review folders) keep to safe names and lengths.

#include <QString>
#include <QStringList>

namespace DocumentNames {

// The columns of the record tables that name a stored document (a file name).
const QStringList& NameColumns();
// A value reduced to its last component: what follows the last "/" or "\", with
// a leading drive ("C:") dropped; "." and ".." give an empty text.
QString LastComponent(const QString& value);
// True when the value is a plain file name already (LastComponent keeps it).
bool IsPlainName(const QString& value);

// True for the document types the program stores and opens (PDF, images, Office
// and WPS documents, text), by extension with its dot, in any letter case.
bool IsOpenableType(const QString& fext);
// The extension a copy outside the store carries: the stored one for an openable
// type; otherwise the dot becomes "_" ("x.exe" → "x_exe"), so the copy never
// carries a type the desktop would run.
QString CopyExtension(const QString& fext);

// A name part cut to at most maxUnits characters and 3 × maxUnits UTF-8 bytes by
// taking characters out of its middle (the start and the end stay, joined by
// "…"), so a numbering at the start and a time stamp at the end survive.
QString Shortened(const QString& name, int maxUnits);
// base + " （n）" for n > 1: the name of the n-th copy with the same name.
QString Numbered(const QString& base, int n);

} // namespace DocumentNames
