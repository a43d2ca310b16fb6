/*
 * Implements the import, export, backup and check subcommands behind one entry point,
 * runSubcommand. It builds the Qt application object, answers --help, and sends the remaining
 * arguments to the runner named by argv[1]. Any exception becomes a one-line message and status 1.
 * Import and backup first settle an import that was cut off earlier; export does not, and check
 * settles one only under --repair. Long transfers report progress through a ProgressLine, which
 * draws on stderr only when stderr is a terminal and must outlive the transfer.
 */
#include "tools/mkdata/subcommands.h"

#include "collection/schema.h"
#include "collection/transfer/backup.h"
#include "collection/transfer/exporter.h"
#include "collection/transfer/importer.h"
#include "collection/transfer/importjournal.h"
#include "platform/base/error.h"
#include "platform/db/sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace orv::mkdata {

// Each line starts with seven spaces to line up under "Usage: " in the main usage. subcommandUsage
// + 7 skips them when this text is printed on its own.
const char subcommandUsage[] = "       orvinta-mkdata import DATA FILE... [--again]\n"
                               "       orvinta-mkdata export DATA DEST\n"
                               "       orvinta-mkdata backup DATA DEST\n"
                               "       orvinta-mkdata check DATA [--repair]\n"
                               "\n"
                               "  import   adds the coins of FILE to the collection in the data folder DATA,\n"
                               "           in one go: on any error nothing is imported. FILE is an\n"
                               "           OpenNumismat collection (.db), or CSV files written by export\n"
                               "           (or their folder). Values that do not fit are listed. A file\n"
                               "           imported before is refused unless --again is given.\n"
                               "  export   writes the collection as CSV into the new folder DEST, one file\n"
                               "           per table (MontLand.csv, MontRege.csv, MontLege.csv, MontReg.csv),\n"
                               "           UTF-8 with a byte-order mark, a header line of field names.\n"
                               "           CSV carries no pictures: importing an export into an empty\n"
                               "           collection gives back the same collection without its pictures.\n"
                               "  backup   copies the five table files into the new folder DEST; safe while\n"
                               "           Orvinta runs and saves.\n"
                               "  check    runs SQLite's integrity check on the five table files, compares\n"
                               "           the counts MontReg.DB keeps with its coins, and reports an import\n"
                               "           cut off before it finished (Import.pending) and coins whose\n"
                               "           country is missing from MontLand.DB. Exits non-zero on any fault.\n"
                               "           With --repair it first makes the counts again from the coins and\n"
                               "           settles a cut-off import (completed when all of it is there,\n"
                               "           undone otherwise), then checks again.\n";

namespace {

// Settles an import that was cut off earlier, before a command writes or
// copies the collection, and says what became of it.
void settleFirst(const QString &data)
{
    // Settled::Nothing prints nothing, so a collection with no cut-off import adds no line.
    const transfer::Settled settled = transfer::finishInterruptedImport(data);
    if (settled == transfer::Settled::Completed)
        std::printf("orvinta-mkdata: an import that was cut off before it finished has been completed\n");
    else if (settled == transfer::Settled::Undone)
        std::printf("orvinta-mkdata: an import that was cut off before it finished has been undone; what was "
                    "saved meanwhile is kept\n");
}

int fail(const QString &message)
{
    std::fprintf(stderr, "orvinta-mkdata: %s\n", qPrintable(message));
    return 1;
}

int usageError(const QString &message)
{
    // Shows only the subcommands' usage, not the main one, and returns 2 like the main program's
    // usage errors.
    std::fprintf(stderr, "orvinta-mkdata: %s\nUsage: %s", qPrintable(message), subcommandUsage + 7);
    return 2;
}

// A progress line on a terminal, nothing otherwise.
class ProgressLine
{
public:
    // Whether stderr is a terminal is decided once, here. Redirected output therefore gets no
    // carriage-return progress lines.
    explicit ProgressLine(const char *what, const char *unit = "rows")
        : m_what(what)
        , m_unit(unit)
        , m_tty(isatty(fileno(stderr)) == 1)
    {
        m_clock.start();
    }
    // Ends a drawn progress line with a newline, so the summary that follows starts on a line of
    // its own. Each caller scopes its ProgressLine so this runs before the summary is printed.
    ~ProgressLine()
    {
        if (m_shown)
            std::fputc('\n', stderr);
    }
    // Returns an empty Progress when stderr is not a terminal. The lambda captures this, so the
    // ProgressLine must outlive every call the transfer makes to it.
    transfer::Progress function()
    {
        if (!m_tty)
            return {};
        return [this](qint64 done, qint64 total) {
            const qint64 ms = m_clock.elapsed();
            // Redraws at most every 100 ms, but always once done reaches total, so the final count
            // is shown. Because m_last starts at -1000, the first call always draws.
            if (ms - m_last < 100 && done < total)
                return true;
            m_last = ms;
            // Units per second since construction: 5000 rows at 2000 ms gives 2500 rows/s. At 0 ms
            // the rate shows as 0.
            const double rate = ms > 0 ? double(done) * 1000.0 / double(ms) : 0.0;
            // Without a known total, only the count and rate are shown. The trailing spaces cover
            // leftovers of a longer earlier line, since \r returns to the line's start without
            // clearing it.
            if (total > 0)
                std::fprintf(stderr, "\r%s: %lld/%lld %s, %.0f %s/s   ", m_what, static_cast<long long>(done),
                             static_cast<long long>(total), m_unit, rate, m_unit);
            else
                std::fprintf(stderr, "\r%s: %lld %s, %.0f %s/s   ", m_what, static_cast<long long>(done), m_unit, rate,
                             m_unit);
            std::fflush(stderr);
            m_shown = true;
            return true;
        };
    }

private:
    const char *m_what;
    const char *m_unit;
    bool m_tty;
    bool m_shown = false;
    QElapsedTimer m_clock;
    qint64 m_last = -1000;
};

int runImport(const QStringList &args)
{
    transfer::ImportOptions options;
    QStringList positional;
    // Only words starting with "--" are checked as options; "-x" is taken as a file.
    for (const QString &a : args) {
        if (a == QLatin1String("--again"))
            options.again = true;
        else if (a.startsWith(QLatin1String("--")))
            return usageError(QStringLiteral("unknown option %1").arg(a));
        else
            positional << a;
    }
    if (positional.size() < 2)
        return usageError(QStringLiteral("import needs the data folder and at least one file"));
    // The first positional word is the data folder, and all the others are files to import.
    const QString data = positional.takeFirst();
    // Settling comes first, so the new import starts from a collection with no cut-off import
    // pending.
    settleFirst(data);
    transfer::ImportReport report;
    {
        ProgressLine line("import");
        report = transfer::importFiles(data, positional, options, line.function());
    }
    std::printf("orvinta-mkdata: %s\n", qPrintable(report.summary()));
    for (const QString &n : report.noteTexts())
        std::printf("  %s\n", qPrintable(n));
    // A failed import throws and is reported by runSubcommand, so reaching this line means the
    // import was done.
    return 0;
}

int runExport(const QStringList &args)
{
    // Takes no options, only the data folder and the destination.
    if (args.size() != 2)
        return usageError(QStringLiteral("export needs the data folder and a new folder for the CSV files"));
    transfer::ExportReport report;
    {
        ProgressLine line("export");
        report = transfer::exportCollection(args.at(0), args.at(1), line.function());
    }
    std::printf("orvinta-mkdata: exported %lld countries, %lld regents, %lld alloys and %lld coin records to %s\n",
                static_cast<long long>(report.countries), static_cast<long long>(report.regents),
                static_cast<long long>(report.alloys), static_cast<long long>(report.coins),
                qPrintable(QDir::toNativeSeparators(args.at(1))));
    return 0;
}

int runBackup(const QStringList &args)
{
    if (args.size() != 2)
        return usageError(QStringLiteral("backup needs the data folder and a new folder for the copy"));
    // Settling comes first, so the copy is not taken while a cut-off import is still unsettled.
    settleFirst(args.at(0));
    {
        ProgressLine line("backup", "pages");
        transfer::backupCollection(args.at(0), args.at(1), line.function());
    }
    std::printf("orvinta-mkdata: backed up the collection to %s\n", qPrintable(QDir::toNativeSeparators(args.at(1))));
    return 0;
}

// Coins whose country is blank or not in the list of countries: the rows of
// an import cut off between its files, or of a program that wrote around
// Orvinta.
qint64 coinsWithoutCountry(const QString &data)
{
    // The countries are read into a set first. That read-only connection closes at the end of its
    // block, before MontReg.DB is opened.
    const QDir dir(data);
    QSet<QString> countries;
    {
        db::Connection lands(dir.filePath(QStringLiteral("MontLand.DB")), db::Connection::Access::ReadOnly);
        db::Statement all(lands, QStringLiteral("SELECT Land FROM MontLand WHERE Land IS NOT NULL"));
        while (all.step())
            countries.insert(all.columnText(0));
    }
    db::Connection coins(dir.filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadOnly);
    // Each distinct country is read once with its coin count. NULL Land forms one group, which
    // becomes an empty string below and is counted.
    db::Statement perCountry(coins, QStringLiteral("SELECT Land, count(*) FROM MontReg GROUP BY Land"));
    qint64 without = 0;
    while (perCountry.step()) {
        const QString land = perCountry.columnIsNull(0) ? QString() : perCountry.columnText(0);
        // Matching is exact, so a spelling that differs only in case from MontLand's entry counts
        // as missing. For example, 12 coins under an absent country add 12.
        if (land.isEmpty() || !countries.contains(land))
            without += perCountry.columnInt(1);
    }
    return without;
}

// The check of the files, and of what lies between them. Prints a line for
// each file and one for each fault; true when there is none.
bool checkAndReport(const QString &data)
{
    // Starts from the library's verdict on the files and adds the checks across them. Any of these
    // checks can turn ok to false.
    const transfer::CheckResult result = transfer::checkCollection(data);
    for (const QString &line : result.lines)
        std::printf("%s\n", qPrintable(line));
    bool ok = result.ok;
    const QString note = transfer::importNoteFile(data);
    // The note's mere presence counts as a fault, whatever state the import was left in.
    if (QFileInfo::exists(note)) {
        ok = false;
        std::printf("%s: an import was cut off before it finished and is not settled yet (check --repair "
                    "settles it)\n",
                    qPrintable(QFileInfo(note).fileName()));
    }
    try {
        // n == 1 picks the singular wording.
        if (const qint64 n = coinsWithoutCountry(data); n > 0) {
            ok = false;
            std::printf("MontReg.DB: %lld %s in MontLand.DB\n", static_cast<long long>(n),
                        n == 1 ? "coin without its country" : "coins without their country");
        }
    } catch (const std::exception &) {
        ok = false; // a file that cannot be read is reported above
    }
    return ok;
}

// Makes the counts again where they disagree with the rows, then settles a
// note of an import that was cut off (through the counts made sound, so that
// removing its rows can count them out). Prints what it did.
void repair(const QString &data)
{
    // Tallies are remade first because undoing a cut-off import counts its rows out of them. A
    // failure here is printed, but repair goes on and leaves the following check to report it.
    try {
        for (const QString &file : collection::remakeTallies(data))
            std::printf("%s: the counts were made again from the rows\n", qPrintable(file));
    } catch (const Error &e) {
        std::printf("%s\n", qPrintable(e.message())); // the check that follows reports the file
    }
    const QString note = transfer::importNoteFile(data);
    // Without an import note there is nothing more to settle.
    if (!QFileInfo::exists(note))
        return;
    const QString name = QFileInfo(note).fileName();
    transfer::Settled settled = transfer::Settled::Nothing;
    try {
        settled = transfer::finishInterruptedImport(data);
    } catch (const Error &e) {
        std::printf("%s: cannot be settled: %s\n", qPrintable(name), qPrintable(e.message()));
        return;
    }
    // Nothing here means the note exists but an import is still running, so the note is left
    // alone.
    if (settled == transfer::Settled::Nothing)
        std::printf("%s: not settled, an import is running; try again when it has finished\n", qPrintable(name));
    else if (settled == transfer::Settled::Completed)
        std::printf("%s: the import that was cut off is settled: completed\n", qPrintable(name));
    else
        std::printf("%s: the import that was cut off is settled: undone, what was saved meanwhile is kept\n",
                    qPrintable(name));
}

int runCheck(const QStringList &args)
{
    bool repairing = false;
    QStringList positional;
    for (const QString &a : args) {
        if (a == QLatin1String("--repair"))
            repairing = true;
        else if (a.startsWith(QLatin1String("--")))
            return usageError(QStringLiteral("unknown option %1").arg(a));
        else
            positional << a;
    }
    if (positional.size() != 1)
        return usageError(QStringLiteral("check needs the data folder"));
    const QString data = positional.first();
    // With --repair, a missing data folder is refused with status 1 before anything is written.
    if (repairing) {
        if (!QFileInfo(data).isDir())
            return fail(QStringLiteral("The data folder %1 does not exist").arg(QDir::toNativeSeparators(data)));
        repair(data);
    }
    // The check runs after a repair too, so the exit status describes the repaired collection.
    if (!checkAndReport(data))
        return fail(QStringLiteral("the collection in %1 is damaged").arg(QDir::toNativeSeparators(data)));
    return 0;
}

} // namespace

bool isSubcommand(const char *word)
{
    // An exact, case-sensitive match against the four names.
    for (const char *name : {"import", "export", "backup", "check"}) {
        if (std::strcmp(word, name) == 0)
            return true;
    }
    return false;
}

int runSubcommand(int argc, char *argv[])
{
    // Reading pictures' headers needs the image plug-ins, which need an
    // application object; no window is ever shown.
    QCoreApplication app(argc, argv);
    QStringList args;
    // argv[0] is the program and argv[1] the command, so the arguments start at index 2.
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // --help anywhere after the command prints the usage and returns 0 before any other argument
    // is checked.
    for (const QString &a : std::as_const(args)) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::printf("Usage: %s", subcommandUsage + 7);
            return 0;
        }
    }
    const QString command = QString::fromLocal8Bit(argv[1]);
    try {
        if (command == QLatin1String("import"))
            return runImport(args);
        if (command == QLatin1String("export"))
            return runExport(args);
        if (command == QLatin1String("backup"))
            return runBackup(args);
        // Any other command is check, since callers reach here only after isSubcommand accepted
        // argv[1].
        return runCheck(args);
    } catch (const Error &e) {
        // Error is caught first so its display text is used; other standard exceptions fall back
        // to what().
        return fail(e.displayText());
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace orv::mkdata
