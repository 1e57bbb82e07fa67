#pragma once
// The commands of the command-line companion, on the program folder already set:
// each prints in Chinese and returns the exit status.

#include <QStringList>

namespace Cli {

// The exit status of a command that would change the folder while another
// process is changing it (nothing was done; try again later).
constexpr int kFolderBusy = 3;
// The exit status of a data check that found warnings only (identifiers that
// fail their check): nothing stops a package.
constexpr int kWarningsOnly = 4;

// The data verification report; 1 when it has errors, kWarningsOnly when it has
// warnings only.
int Verify();
// Each package (or every .zip / .xmData file of a folder given) received whole,
// as the review dialog does with every record ticked; one line each and a
// summary. With dryRun, what each would change, and nothing changes. 0 when all
// were received (or could be), 1 otherwise.
// A sealed package is opened with the office's receiving key (its passphrase
// from passphraseFile, when protected) and its signature checked; one whose
// sender's key differs from the one remembered is refused unless acceptNewKey.
struct TReceiveOptions {
    bool dryRun = false;
    bool acceptNewKey = false;
    QString passphraseFile;
};
int Receive(const QStringList& packages, const TReceiveOptions& options);
inline int Receive(const QStringList& packages, bool dryRun) { return Receive(packages, TReceiveOptions{dryRun, false, {}}); }
// Restores the database and the store as the last snapshot has them (taken
// before each receive, release or delete); 1 when there is none, or when the
// database changed after that operation and force is not given.
int Undo(bool force);
// The receipt log, newest first: one receive per entry (time, package, its
// SHA-256, kind, sender units, counts, who received it, whether it was undone).
int Receipts();
// The ids and names of the records of a kind (the stage's kind when empty), as
// make --ids takes them.
int List(const QString& kind);
// "全库查找": the records holding the text, grouped by kind, the field and the text
// marked; rebuild fills the search index anew first. 0 when something was
// found, 1 when nothing was.
int Find(const QString& text, bool rebuild);
// A package of a kind (project, catalog, process, unit, member) with the records
// of the ids given, or all of them. An existing file is replaced only when asked;
// a target inside the program folder is refused.
// Sealed to the receiving office when its public key is set, unless plain.
int Make(const QString& kind, const QString& outFile, const QStringList& ids, bool all, bool replace, bool plain = false);
// The office's receiving key pair, made once (a passphrase from the file protects
// its secret half); refused when one exists.
int MakeOfficeKey(const QString& passphraseFile);
// The office's public key written to a file for the senders; its fingerprint.
int ExportOfficeKey(const QString& outFile);
// The receiving office's public key taken from its file: packages are sealed to it.
int SetOfficeKey(const QString& keyFile);
// The senders whose signing keys the office remembers.
int KnownSenders();
// The first line of a passphrase file; the reason printed and false when unreadable.
bool ReadPassphrase(const QString& file, QString& passphrase);
// The list workbook of the workspace the stage opens, with every record; 1 when
// it cannot be written (an existing file is never replaced).
int ExportList(const QString& outFile);
// The usage text.
QString Help();
// Columns a terminal shows a text in (a Chinese character takes two).
int DisplayWidth(const QString& text);
// A line on stdout / stderr, control characters shown visibly.
void Print(const QString& text);
void PrintError(const QString& text);

} // namespace Cli
