#pragma once
// The large program folder a benchmark works on, and how a benchmark reports.
//
// Usage of every benchmark: NAME [--real] [folder]. The folder (default
// bench-data/store, or bench-data/store-real with --real) is written once with the
// generator when it has no database: 5,000 projects, 2,000 units, 400 catalog
// entries and the benchmark's documents, padded PDFs or, with --real, a clerk's
// mix of compressed PDFs, JPEG scans and Word files.

#include "SampleDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>

inline SampleOptions LargeSample(int attachments, int attachKiB)
{
    SampleOptions o;
    o.projects = 5000;
    o.units = 2000;
    o.catalogLeaves = 400;
    o.attachments = attachments;
    o.attachKiB = attachKiB;
    return o;
}

// Absolute path of the folder named by the arguments; written when missing.
inline QString BenchFolder(int argc, char** argv, const QString& fallback, SampleOptions o, bool* written = nullptr)
{
    QString folder = fallback;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--real")) {
            o.realDocuments = true;
            if (folder == fallback)
                folder = fallback + QStringLiteral("-real");
        } else {
            folder = a;
        }
    }
    folder = QDir(folder).absolutePath();
    // Named as given or relative to where the benchmark runs, so printed figures
    // say nothing of this machine's folders.
    std::printf("corpus: %s documents in %s\n", o.realDocuments ? "real" : "padded",
                qPrintable(QDir::toNativeSeparators(QDir::current().relativeFilePath(folder))));
    const bool missing = !QFileInfo::exists(folder + QStringLiteral("/db/drovik.db"));
    if (written)
        *written = missing;
    if (missing) {
        std::printf("writing it (%d projects, %d units, %d documents) ...\n", o.projects, o.units, o.attachments);
        std::fflush(stdout);
        o.folder = folder;
        WriteSampleFolder(o);
    }
    return folder;
}

inline double Seconds(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

inline QString LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QStringLiteral("unknown");
}

inline double Median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One line per run of a pair and the median ratio.
inline void ReportPair(const char* what, const QList<double>& ours, const QList<double>& tools)
{
    QList<double> ratios;
    for (int i = 0; i < ours.size(); ++i) {
        ratios << ours[i] / tools[i];
        std::printf("%-18s run %d   ours %9.3f s   tools %9.3f s   ratio %.2f\n", what, i + 1, ours[i], tools[i], ratios.last());
    }
    std::printf("%-18s median ratio %.2f\n", what, Median(ratios));
}
