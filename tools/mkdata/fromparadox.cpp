/*
 * Parses the --from-paradox command line and passes the conversion to the collection library. It
 * converts one folder in place or copies it into a new folder, depending on whether the two paths
 * name the same folder. On success it prints the counts, each problem and note the result lists,
 * and the report path. An orv::Error becomes a one-line message and exit status 1.
 */
#include "tools/mkdata/fromparadox.h"

#include "collection/paradoxconversion.h"
#include "platform/base/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int convertFromParadox(int argc, char *argv[])
{
    // Exactly four arguments are accepted: the program, --from-paradox, OLD_DATA and NEW_DATA.
    // Anything else prints the usage and returns 2, the status for a wrong command line.
    if (argc != 4) {
        std::fputs("Usage: orvinta-mkdata --from-paradox OLD_DATA NEW_DATA\n"
                   "\n"
                   "Converts the Paradox tables in OLD_DATA into a new collection in NEW_DATA,\n"
                   "which must not exist; OLD_DATA is only read. Given the same folder twice,\n"
                   "converts it in place: the old files move, unchanged, into Paradox-<date>/.\n"
                   "A report of what could not be read lies beside them.\n"
                   "Exit status: 0 converted whole, 3 converted with losses (see the report),\n"
                   "1 nothing converted.\n",
                   stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString oldFolder = QString::fromLocal8Bit(argv[2]);
    const QString newFolder = QString::fromLocal8Bit(argv[3]);
    orv::collection::ConversionOptions options;
    orv::collection::ConversionResult result;
    try {
        // Equal absolute paths catch a folder given twice in the same way. Canonical paths also
        // catch links and other spellings, but canonicalFilePath is empty for a missing path, so
        // NEW_DATA must exist for that comparison to count.
        if (QFileInfo(oldFolder).absoluteFilePath() == QFileInfo(newFolder).absoluteFilePath()
            || (QFileInfo::exists(newFolder)
                && QFileInfo(oldFolder).canonicalFilePath() == QFileInfo(newFolder).canonicalFilePath()))
            result = orv::collection::convertParadoxDataFolder(oldFolder, options);
        else
            result = orv::collection::convertParadoxCollection(oldFolder, newFolder, options);
    } catch (const orv::Error &e) {
        std::fprintf(stderr, "orvinta-mkdata: %s\n", qPrintable(e.displayText()));
        return 1;
    }
    std::printf("orvinta-mkdata: converted %lld rows and %lld pictures into %s\n", result.rows, result.pictures,
                qPrintable(QDir::toNativeSeparators(QFileInfo(newFolder).absoluteFilePath())));
    for (const QString &p : std::as_const(result.problems))
        std::printf("  not carried over: %s\n", qPrintable(p));
    for (const QString &n : std::as_const(result.notes))
        std::printf("  changed: %s\n", qPrintable(n));
    std::printf("orvinta-mkdata: report: %s\n", qPrintable(QDir::toNativeSeparators(result.reportFile)));
    // 3 when the result is not complete, so a caller can tell a conversion with losses from a
    // whole one.
    return result.complete() ? 0 : 3;
}
