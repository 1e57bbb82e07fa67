#pragma once
// A review folder in the export folder: "<prefix>-<stamp>/" (stamp
// "yyyy-mm-dd[hh：mm]") with one numbered sub-folder "001、<name>/" per record,
// holding copies of the record's documents. Names are washed and shortened to a
// safe length (the numbering and the extension stay), a copy never replaces
// another one (the second of a name is numbered "（2）"), and every folder or copy
// that could not be written is kept with its reason for the caller to report.

#include <QString>
#include <QStringList>

class TDocumentStore;

class TReviewFolder {
public:
    // The copies come from store.
    TReviewFolder(TDocumentStore& store, const QString& prefix);
    QString Path() const { return m_path; } // ends with "/"
    bool Created() const { return m_created; }
    // The next numbered sub-folder for a record, created unless create is false
    // (the number is used up either way); ends with "/". A folder that cannot be
    // made is recorded as a failure.
    QString AddRecordFolder(const QString& name, bool create = true);
    // Numbers used so far.
    int Count() const { return m_count; }
    // Records whose folder was written and whose every copy was written.
    int Written() const { return m_count - int(m_failedRecords); }

    // Copies the owner's document of a type into folder (ending with "/") as
    // name + its stored extension (a type the desktop would run gets a harmless
    // one), the name shortened and numbered when taken. Written path, or empty: a
    // failure is recorded, an owner without such a document is not one.
    QString CopyDocument(const QString& owner, const QString& ftype, const QString& folder, const QString& name);
    // Records a folder or copy of the current record that was not written.
    void Fail(const QString& what, const QString& why);
    // Every folder or copy that was not written: "name：reason".
    const QStringList& Failures() const { return m_failures; }

    // Longest record name in a folder name and longest copy name (characters; the
    // UTF-8 length stays under three times as many bytes).
    static constexpr int kFolderNameUnits = 40;
    static constexpr int kFileNameUnits = 80;

private:
    TDocumentStore& m_store;
    QString m_path;
    bool m_created = false;
    int m_count = 0;
    int m_lastFailedRecord = 0;
    qsizetype m_failedRecords = 0;
    QStringList m_failures;
};
