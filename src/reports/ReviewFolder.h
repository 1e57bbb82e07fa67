#pragma once
// A review folder in the export folder: "<prefix>-<stamp>/" (stamp
// "yyyy-mm-dd[hh：mm]") with one numbered sub-folder "001、<name>/" per record,
// holding copies of the record's documents. Names are washed, so a record or unit
// name cannot break out of the folder.

#include <QString>

class TReviewFolder {
public:
    explicit TReviewFolder(const QString& prefix);
    QString Path() const { return m_path; } // ends with "/"
    bool Created() const { return m_created; }
    // The next numbered sub-folder for a record, created unless create is false
    // (the number is used up either way); ends with "/".
    QString AddRecordFolder(const QString& name, bool create = true);
    int Count() const { return m_count; }

    // Copies the owner's document of a type to target + its stored extension;
    // written path or empty.
    static QString CopyDocument(const QString& owner, const QString& ftype, const QString& target);

private:
    QString m_path;
    bool m_created = false;
    int m_count = 0;
};
