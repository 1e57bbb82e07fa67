// kelvara-sampledb: writes a prepared program folder for one stage.

#include "SampleDb.h"
#include "db/SqliteDb.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

// Turns the command line into a SampleOptions and passes it to WriteSampleFolder to write one
// prepared program folder. The --ten option chooses the starting counts; every other option is
// applied afterwards, so counts given explicitly replace the preset ones. All count options go
// through one shared check. Usage errors end with exit status 2, a failure while writing ends with
// status 1, and success prints the folder and stage, then returns 0.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvara-sampledb"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Writes a program folder (db/drovik.db, db/files/, db/template.doc, export/) prepared for one stage.\n"
                                               "Stage keys: lxps (project application), mlps (catalog application), dwcj (unit collection),\n"
                                               "cycj (member collection); ktbg, zqjc, jtys or any other key: process report."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("program folder to write"));
    const QCommandLineOption stage({"s", "stage"}, "stage key (default lxps)", "key", "lxps");
    const QCommandLineOption year({"y", "year"}, "work year (default 2026)", "year", "2026");
    const QCommandLineOption open("open", "open-project mode: every project nature is an open one");
    const QCommandLineOption empty("empty", "dictionaries and stage only, no records");
    const QCommandLineOption projects("projects", "projects (also process-report projects)", "n");
    const QCommandLineOption units("units", "undertaking units", "n");
    const QCommandLineOption catalog("catalog", "catalog entries of the third level", "n");
    const QCommandLineOption members("members", "team members", "n");
    const QCommandLineOption orgs("orgs", "declaring organisations", "n");
    const QCommandLineOption attachments("attachments", "number of attachments (default: what each record needs)", "n");
    const QCommandLineOption attachKiB("attach-kib", "size of each attachment in KiB", "n");
    const QCommandLineOption seed("seed", "random seed", "n");
    const QCommandLineOption real("real-documents", "documents as a clerk has them (compressed PDFs, JPEG scans, Word files)");
    const QCommandLineOption ten("ten", "ten times the benchmarks' large sample: 50,000 projects, 20,000 units, 400 catalog entries, 200,000 "
                                        "documents of 50 KiB (counts given as well take their place)");
    const QCommandLineOption wrong("wrong-identifiers", "the first unit, organisation and member get a wrong check character");
    p.addOptions({stage, year, open, empty, projects, units, catalog, members, orgs, attachments, attachKiB, seed, real, ten, wrong});
    p.process(app);
    // Exactly one folder must be given; with none or several, the help text is shown and the
    // process exits with status 2.
    if (p.positionalArguments().size() != 1)
        p.showHelp(2);

    // The preset must be chosen before the option assignments below run, otherwise it would
    // overwrite them. For example, --ten --units 500 gives 500 units while keeping the other
    // preset counts.
    SampleOptions o = p.isSet(ten) ? TenTimes(LargeSample(20000, 50)) : SampleOptions();
    o.folder = p.positionalArguments().first();
    o.stage = p.value(stage);
    o.year = p.value(year);
    o.openProjects = p.isSet(open);
    o.withRecords = !p.isSet(empty);
    // When an option is absent, the target keeps its default from SampleOptions or the preset. A
    // value that is not an integer, or is negative, such as "-3" or "abc", stops the program with
    // status 2.
    auto number = [&](const QCommandLineOption& opt, int& target) {
        if (!p.isSet(opt))
            return;
        bool ok = false;
        const int v = p.value(opt).toInt(&ok);
        if (!ok || v < 0) {
            // The option's last name is its long form, so the message reads, for example,
            // "attach-kib: not a count: x".
            std::fprintf(stderr, "%s: not a count: %s\n", qPrintable(opt.names().constLast()), qPrintable(p.value(opt)));
            std::exit(2);
        }
        target = v;
    };
    number(projects, o.projects);
    number(units, o.units);
    number(catalog, o.catalogLeaves);
    number(members, o.members);
    number(orgs, o.organisations);
    number(attachments, o.attachments);
    number(attachKiB, o.attachKiB);
    o.realDocuments = p.isSet(real);
    o.wrongIdentifiers = p.isSet(wrong);
    // The seed goes through an int so it can use the shared count check, which means only seeds
    // from 0 to INT_MAX can be given.
    int s = int(o.seed);
    number(seed, s);
    o.seed = unsigned(s);
    try {
        WriteSampleFolder(o);
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "kelvara-sampledb: %s\n", qPrintable(e.Message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvara-sampledb: %s\n", e.what());
        return 1;
    }
    std::printf("wrote %s (stage %s)\n", qPrintable(o.folder), qPrintable(o.stage));
    return 0;
}
