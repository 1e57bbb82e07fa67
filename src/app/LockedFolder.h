#pragma once
// A working folder that lives exactly as long as its owner. The lock file beside
// it ("<folder>.lock") is taken before the folder is made and held while the
// object lives, so a sweep — by another process, or a later start of the program —
// never removes the folder of an owner that is still alive, and the folders of
// owners that ended (also by a kill: the system drops the lock with the process)
// are removed by RemoveEnded().

#include <QString>
#include <memory>

class TLockedFolder {
public:
    // Makes a new, empty folder named `prefix` followed by eight random hex digits
    // (the prefix holds the path). Null, with the reason in error, when it cannot be made.
    static std::unique_ptr<TLockedFolder> Make(const QString& prefix, QString* error = nullptr);
    // Removes the folder, then its lock file.
    ~TLockedFolder();
    TLockedFolder(const TLockedFolder&) = delete;
    TLockedFolder& operator=(const TLockedFolder&) = delete;

    QString Path() const { return m_folder; }
    QString FilePath(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

    // Removes the folders in `dir` whose names match `pattern` (e.g. "run-*") and
    // whose owner is gone: their lock is free, or they have none (the lock file is
    // always made first). `except` names a folder to leave alone.
    static void RemoveEnded(const QString& dir, const QString& pattern, const QString& except = {});

private:
    TLockedFolder() = default;
    QString m_folder;
    qintptr m_lock = -1;
};
