#pragma once
// The few calls that differ between operating systems, in one place: making
// written files durable, replacing a file by another in one step, listing a
// folder fast, whether an output is a terminal, and a lock that dies with its process. Everything else uses Qt and
// the standard library.

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

namespace Platform {

// Makes what was written below root durable. On Linux one sync of the file
// system that holds root; on Windows each of the files named is flushed.
void SyncFileSystem(const QString& root, const QStringList& files = {});
// Renames from to to, replacing a file that is there, in one step.
bool ReplaceFile(const QString& from, const QString& to);
bool IsTerminal(std::FILE* stream);
// Reads up to size bytes at offset of an open file without moving its position,
// so several threads may read one file at once. Returns the bytes read (fewer at
// the end of the file), -1 on an error.
qint64 ReadAt(const QFile& file, qint64 offset, char* data, qint64 size);
// Files and folders the process creates are for its user alone (0600 / 0700):
// called first thing by the program and the companion. Windows leaves new files
// to the folder's access rules (the user's own folders).
void RestrictNewFilesToUser();
// The user's numeric id on systems that have one (empty text elsewhere).
QString UserId();

// An exclusive lock on a file (made when missing), taken without waiting and
// released by the operating system when the process ends, however it ends. The
// handle is not passed on to programs this process starts. Returns the handle,
// or -1: busy is then true when another process holds the lock, else error says
// why the file could not be locked.
qintptr LockFile(const QString& path, bool& busy, QString& error);
void UnlockFile(qintptr handle);

enum class TEntryKind { File, Folder, Other };
// Calls found(name, kind) for every entry of a folder ("." and ".." left out; a
// link to a file is that file, a link to a folder is Other and not followed). The kind comes with the name where the file
// system gives it, so a large folder costs one read per block of names. False
// when the folder cannot be read; error then says why.
bool ListFolder(const QString& folder, const std::function<void(const QString& name, TEntryKind kind)>& found, QString& error);
// The same with each entry's number on its file system, as the folder gives it
// (no call per entry), and the device the folder is on: two names in folders of
// one device with the same non-zero number are one file. Systems without such
// numbers give 0 for both. With noFollow, a folder that is itself a link is not
// read.
bool ListFolderIds(const QString& folder, bool noFollow, const std::function<void(const QString& name, TEntryKind kind, quint64 id)>& found,
                   quint64& device, QString& error);
// Gives each named file of a folder a second name in another, existing folder:
// hard links made relative to the two open folders, so no path is looked up from
// the root again. Returns the names that could not be linked (all of them when a
// folder cannot be opened); the caller copies those.
QStringList LinkFiles(const QString& fromFolder, const QString& toFolder, const QStringList& names);
// Moves the named files of a folder into another, existing folder of the same
// file system: renames relative to the two open folders (a file of the same name
// there is replaced). Returns the names that could not be moved (all of them when
// a folder cannot be opened).
QStringList MoveFiles(const QString& fromFolder, const QString& toFolder, const QStringList& names);
// Removes the named files of a folder (a link is removed, not what it names),
// relative to the open folder; a name already gone counts as removed. Returns the
// names that are still there (all of them when the folder cannot be opened).
QStringList RemoveFiles(const QString& folder, const QStringList& names);
// Removes a folder and everything below it (links removed, never followed), one
// call a file, the sub-folders of a folder that has several on a few threads.
// True when nothing of it is left.
bool RemoveTree(const QString& folder);

} // namespace Platform
