#pragma once
// Writes a complete program folder (db/drovik.db, db/files/, db/template.doc,
// export/) prepared for one stage of a review cycle, with dictionaries, the stage
// rows, document types, the stage checklist, a three-level catalog and records
// of the stage with real attachment files. Counts can be raised for benchmarks.

#include <QString>

struct SampleOptions {
    QString folder; // the program folder to write
    QString stage = QStringLiteral("lxps");
    QString year = QStringLiteral("2026");
    bool openProjects = false; // every project nature is an open research one
    bool withRecords = true;   // false: dictionaries and stage only
    int projects = 12;
    int units = 6;
    int catalogLeaves = 18; // entries of the third catalog level
    int members = 12;
    // Members are written beside another stage's records too (the mixed database
    // of the search benchmark); the member stage always has them.
    bool membersInAnyStage = false;
    int organisations = 5;
    int attachments = -1; // -1: the documents each record should carry
    int attachKiB = 24;   // size of each attachment file (padded documents)
    // false: every document a PDF padded to attachKiB with hex text (close to the
    // worst case of deflate); true: a clerk's mix of compressed PDFs (60 %), JPEG
    // scans (30 %) and Word documents (10 %) of typical sizes.
    bool realDocuments = false;
    // true: the first unit, organisation and member carry a wrong check character
    // in their identifiers, so the warnings of the data check can be seen.
    bool wrongIdentifiers = false;
    unsigned seed = 20261212;
};

// Every stage key the generator knows, with its stage name.
struct SampleStage {
    const char* id;
    const char* key;
    const char* name;
};
extern const SampleStage kSampleStages[];
extern const int kSampleStageCount;

// The benchmarks' large sample: 5,000 projects, 2,000 units, 400 catalog entries
// and the documents asked for (count and size of each padded document).
SampleOptions LargeSample(int attachments, int attachKiB);
// Ten times the records and documents of o (the benchmarks' "ten times" corpus):
// projects, units, members and documents; the catalog stays, as a year's catalog
// does not grow with the number of applications.
SampleOptions TenTimes(SampleOptions o);

// Writes the folder; throws EDatabaseError (or std::runtime_error) on failure.
void WriteSampleFolder(const SampleOptions& options);
