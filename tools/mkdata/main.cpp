// orvinta-mkdata: makes the data folder of a new collection - the five table
// files with their indexes and the settings row - and optionally fills it
// with a sample collection or with many coin records for benchmarks.

#include "collection/generator.h"
#include "collection/schema.h"
#include "platform/base/error.h"
#include "tools/mkdata/fromparadox.h"
#include "tools/mkdata/subcommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

// Printed for --help and before each usage error's exit. Its last line leads into subcommandUsage,
// which --help prints right after it.
const char usage[] = "Usage: orvinta-mkdata [--demo | --coins N] FOLDER\n"
                     "       orvinta-mkdata --from-paradox OLD_DATA NEW_DATA\n"
                     "\n"
                     "Creates the data folder FOLDER of an Orvinta collection: the table files\n"
                     "MontLand.DB, MontRege.DB, MontLege.DB, MontReg.DB and Config.DB.\n"
                     "Refuses, changing nothing, when any of these files already exists.\n"
                     "\n"
                     "  --demo      fill it with a small sample collection with coin pictures\n"
                     "  --coins N   fill it with N generated coin records (for benchmarks)\n"
                     "  --help      show this text\n"
                     "  --version   show the version\n"
                     "  --from-paradox  convert a collection kept in Paradox tables\n"
                     "\n"
                     "Import, export, backup and check a collection:\n";

// After the subcommands in --help.
const char exitStatus[] = "\n"
                          "Exit status: 0 done; 1 failed, with the reason printed (check: a fault\n"
                          "found); 2 the command line was wrong; 3 --from-paradox converted with\n"
                          "losses, listed in its report.\n";

// Which generator, if any, fills the collection after it is created; at most one may be chosen.
enum class Fill { None, Demo, Coins };

struct Options
{
    Fill fill = Fill::None;
    // Read only when fill is Coins; parsing keeps it at 0 or more.
    int coins = 0;
    QString folder;
};

// Prints the reason, then the full usage, and returns 2, so a caller can write return
// usageError(...).
int usageError(const QString &message)
{
    std::fprintf(stderr, "orvinta-mkdata: %s\n\n%s", qPrintable(message), usage);
    return 2;
}

void fail(const QString &message)
{
    std::fprintf(stderr, "orvinta-mkdata: %s\n", qPrintable(message));
}

// Removes the table files (and journals) of a collection made by this run.
void removeTableFiles(const QString &folder)
{
    // Every table file and its "-journal" companion is tried. QFile::remove returns false for a
    // file that is not there, so a creation cut off early is cleaned as well.
    const QDir dir(folder);
    for (const QString &file : orv::collection::tableFiles()) {
        QFile::remove(dir.filePath(file));
        QFile::remove(dir.filePath(file + QStringLiteral("-journal")));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // --from-paradox is checked first and counts its own arguments, so it never reaches the option
    // loop below.
    if (argc >= 2 && qstrcmp(argv[1], "--from-paradox") == 0)
        return convertFromParadox(argc, argv);
    // A subcommand is recognised only as the first argument; "FOLDER import" would make import a
    // second folder and fail.
    if (argc > 1 && orv::mkdata::isSubcommand(argv[1]))
        return orv::mkdata::runSubcommand(argc, argv);

    Options options;
    bool haveFolder = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // --help and --version win wherever they appear, unless an earlier argument has already
        // ended the run with a usage error.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(usage, stdout);
            std::fputs(orv::mkdata::subcommandUsage, stdout);
            std::fputs(exitStatus, stdout);
            return 0;
        }
        if (arg == QLatin1String("--version")) {
            std::fputs("orvinta-mkdata " ORVINTA_VERSION "\n", stdout);
            return 0;
        }
        if (arg == QLatin1String("--demo") || arg == QLatin1String("--coins")) {
            // A second --demo or --coins, or both together, is refused rather than letting the
            // last one win.
            if (options.fill != Fill::None)
                return usageError(QStringLiteral("give either --demo or --coins, once"));
            if (arg == QLatin1String("--demo")) {
                options.fill = Fill::Demo;
                continue;
            }
            // --coins takes the next argument as its number even when it starts with '-'. "--coins
            // 500" gives 500, "--coins -5" parses but is refused below, and "--coins abc" fails
            // toInt.
            if (++i >= argc)
                return usageError(QStringLiteral("--coins needs a number"));
            bool ok = false;
            options.coins = QString::fromLocal8Bit(argv[i]).toInt(&ok);
            if (!ok || options.coins < 0)
                return usageError(QStringLiteral("--coins needs a number of 0 or more, not \"%1\"")
                                      .arg(QString::fromLocal8Bit(argv[i])));
            options.fill = Fill::Coins;
            continue;
        }
        // A lone "-" is not an option, so it is taken as the folder name.
        if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
            return usageError(QStringLiteral("unknown option %1").arg(arg));
        if (haveFolder)
            return usageError(QStringLiteral("give one folder only"));
        options.folder = arg;
        haveFolder = true;
    }
    // An empty argument passes the loop as a folder, so this empty check is what refuses it.
    if (!haveFolder || options.folder.isEmpty())
        return usageError(QStringLiteral("no folder given"));

    // Only the pictures of the sample collection need the GUI side of Qt (fonts).
    // Without a display the offscreen platform draws them just as well.
    std::unique_ptr<QCoreApplication> app;
    if (options.fill == Fill::Demo) {
        // The offscreen platform is chosen only when the environment names no platform and no X11
        // or Wayland display; a setting already present is left alone.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The application object must exist before fillDemo draws any picture. It lives until main
        // returns.
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    // createCollection refuses, touching nothing, when a table file exists.
    // Otherwise every table file is ours, and a failure removes them all, so
    // no half-made collection is left behind.
    bool anyExisted = false;
    // Recorded before createCollection runs. If a file already existed, the throw comes from
    // createCollection's refusal, and removing the files then would delete an existing collection.
    for (const QString &file : orv::collection::tableFiles())
        anyExisted = anyExisted || QFile::exists(QDir(options.folder).filePath(file));

    try {
        orv::collection::createCollection(options.folder);
        if (options.fill == Fill::Demo)
            orv::collection::fillDemo(options.folder);
        else if (options.fill == Fill::Coins)
            orv::collection::fillCoins(options.folder, options.coins);
    } catch (const orv::Error &e) {
        // A failure in creation or filling removes the table files only when this run made all of
        // them.
        if (!anyExisted)
            removeTableFiles(options.folder);
        fail(e.displayText());
        return 1;
    }

    // The absolute path shows where a relative FOLDER put the files.
    std::printf("orvinta-mkdata: created the collection in %s\n",
                qPrintable(QDir::toNativeSeparators(QDir(options.folder).absolutePath())));
    return 0;
}
