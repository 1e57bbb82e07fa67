#pragma once
// The large program folder a benchmark works on, and how a benchmark reports.
//
// Usage of every benchmark: NAME [--ten] [--real] [folder]. The folder (default
// bench-data/store, bench-data/store-ten with --ten, and -real appended with
// --real) is written once with the generator when it has no database: 5,000
// projects, 2,000 units, 400 catalog entries and the benchmark's documents, padded
// PDFs or, with --real, a clerk's mix of compressed PDFs, JPEG scans and Word
// files. --ten asks for ten times the records and documents (50,000 projects,
// 20,000 units; the catalog stays at 400 entries, as a year's catalog does not
// grow with the number of applications).

#include "SampleDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif

// Whether the flag (such as "--ten") is among the arguments.
inline bool HasFlag(int argc, char** argv, const char* flag)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0)
            return true;
    return false;
}

// The number of runs of each pair: --runs=N, 3 unless given (a quick check of a
// benchmark on the large corpora can ask for one).
inline int Runs(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            return std::max(1, std::atoi(argv[i] + 7));
    return 3;
}

// The sample the arguments ask for: --ten scales the records and documents by
// ten, --real asks for a clerk's documents.
inline SampleOptions ScaledSample(int argc, char** argv, SampleOptions o)
{
    if (HasFlag(argc, argv, "--ten"))
        o = TenTimes(o);
    o.realDocuments = o.realDocuments || HasFlag(argc, argv, "--real");
    return o;
}

// Absolute path of the folder named by the arguments; written when missing.
inline QString BenchFolder(int argc, char** argv, const QString& fallback, SampleOptions o, bool* written = nullptr)
{
    o = ScaledSample(argc, argv, o);
    QString named;
    QString suffix;
    if (HasFlag(argc, argv, "--ten"))
        suffix += QStringLiteral("-ten");
    if (HasFlag(argc, argv, "--real"))
        suffix += QStringLiteral("-real");
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            named = QString::fromLocal8Bit(argv[i]);
    QString folder = QDir(named.isEmpty() ? fallback + suffix : named).absolutePath();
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

// An installation without records to receive into, written at folder.
inline QString Receiver(const QString& folder)
{
    SampleOptions o;
    o.folder = folder;
    o.withRecords = false;
    o.catalogLeaves = 400;
    WriteSampleFolder(o);
    return folder;
}

// Runs a standard tool to its end; a failure is told on stderr.
inline void Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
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

// One machine-readable line per measured work, which scripts/bench_figures.sh
// collects into its tables: summary|work|ours|reference|ratio|target.
inline void Summary(const char* work, const QString& ours, const QString& reference, const QString& ratio, const char* target)
{
    std::printf("summary|%s|%s|%s|%s|%s\n", work, qPrintable(ours), qPrintable(reference), qPrintable(ratio), target);
}

// One line per run of a pair and the median ratio; with a target, also the
// summary line (median of ours, median of the reference, median ratio).
inline void ReportPair(const char* what, const QList<double>& ours, const QList<double>& tools, const char* target = nullptr)
{
    QList<double> ratios;
    for (int i = 0; i < ours.size(); ++i) {
        ratios << ours[i] / tools[i];
        std::printf("%-18s run %d   ours %9.3f s   tools %9.3f s   ratio %.2f\n", what, i + 1, ours[i], tools[i], ratios.last());
    }
    std::printf("%-18s median ratio %.2f\n", what, Median(ratios));
    if (target)
        Summary(what, QString::asprintf("%.3f s", Median(ours)), QString::asprintf("%.3f s", Median(tools)),
                QString::asprintf("%.2f", Median(ratios)), target);
}

// Peak resident memory of one phase. On Linux, writing "5" to /proc/self/clear_refs
// resets the high-water mark of the process's resident memory (VmHWM in
// /proc/self/status) to what it holds now, so VmHWM read after the phase is the
// phase's own peak, not the peak of the process's whole life (the generator, an
// earlier phase), though it includes what the process held when the phase began
// (returned by ResetPeakMemory; what earlier phases freed is first handed back to
// the system, so it is not counted again). Elsewhere both return 0.
inline double PeakMiB();
inline double ResetPeakMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            f.write("5");
    }
    return PeakMiB();
}

inline double PeakMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
