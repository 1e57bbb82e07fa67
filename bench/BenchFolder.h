#pragma once
// The large program folder a benchmark works on: the folder named on the command
// line (or the default), written once with the generator when it has no database.

#include "SampleDb.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

// 5,000 projects, 2,000 units, 400 catalog entries; attachments as the caller sets.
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

// Absolute path of the folder; true in *written when it was written now.
inline QString BenchFolder(int argc, char** argv, const QString& fallback, SampleOptions o, bool* written = nullptr)
{
    const QString folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : fallback).absolutePath();
    const bool missing = !QFileInfo::exists(folder + QStringLiteral("/db/drovik.db"));
    if (missing) {
        std::printf("writing %s (%d projects, %d units, %d attachments of %d KiB) ...\n", qPrintable(folder), o.projects, o.units, o.attachments,
                    o.attachKiB);
        o.folder = folder;
        WriteSampleFolder(o);
    }
    if (written)
        *written = missing;
    return folder;
}
