#pragma once
// Where the program keeps its data. A portable folder (the executable beside its
// db/ folder) is used as it is. An installed program (no db/ beside it) keeps its
// data in the user's data folder ($XDG_DATA_HOME/kelvara, ~/.local/share/kelvara by
// default); the first start creates it from the prepared database and the
// questionnaire template installed with the program (share/kelvara/).

#include <QString>

struct TProgramFolder {
    QString folder;       // with a trailing '/'
    bool created = false; // made now: the user is told where it is
};

// exeDir: the executable's folder; userData: the user's data folder (empty: the
// platform's); shared: where the prepared files are (empty: exeDir/../share/kelvara).
// Throws EKelvaraError when the folder cannot be made.
TProgramFolder PrepareProgramFolder(const QString& exeDir, const QString& userData = {}, const QString& shared = {});
