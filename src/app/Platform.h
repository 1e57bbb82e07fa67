#pragma once
// The few calls that differ between operating systems, in one place: making
// written files durable, replacing a file by another in one step, and whether an
// output is a terminal. Everything else uses Qt and the standard library.

#include <QString>
#include <QStringList>
#include <cstdio>

namespace Platform {

// Makes what was written below root durable. On Linux one sync of the file
// system that holds root; on Windows each of the files named is flushed.
void SyncFileSystem(const QString& root, const QStringList& files = {});
// Renames from to to, replacing a file that is there, in one step.
bool ReplaceFile(const QString& from, const QString& to);
bool IsTerminal(std::FILE* stream);

} // namespace Platform
