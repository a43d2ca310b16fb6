// Collections in and out on the 100,000-coin collection: the CSV export, the
// import of that export into an empty collection, the import of an
// OpenNumismat collection of 10,000 coins without photos, and the online
// backup. Twins: the plainest SQLite that moves the same rows (a query
// written out with fprintf, INSERT ... SELECT from the attached source), and
// `cp` of the five files for the backup.

#include "bench/benchsupport.h"
#include "collection/schema.h"
#include "collection/transfer/backup.h"
#include "collection/transfer/exporter.h"
#include "collection/transfer/importer.h"
#include "collection/transfer/snapshot.h"
#include "tests/opennumismatfixture.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace orv::bench;

namespace {

// One temporary directory for the whole run, kept in a static so it lives until the program exits;
// every scratch path is made inside it, so whatever a benchmark leaves behind goes with it.
QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The serial is shared by all names and only ever grows, so each call gives a new path, even when
// the name repeats: scratch("export") then scratch("out") give "export-1" and "out-2".
QString scratch(const char *name)
{
    static int serial = 0;
    return QDir(workDir().path()).filePath(QStringLiteral("%1-%2").arg(QString::fromLatin1(name)).arg(++serial));
}

// ru_maxrss is the high-water mark of the whole process, so it includes every benchmark run before
// this one and never drops. On Linux it is counted in kilobytes, so a value of 2,097,152 is
// reported as 2048 MB.
void peakMemory(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

// The export of the benchmark collection, made once.
const QString &exportedCsv()
{
    // The lambda runs on the first call only; later calls return the same folder. The import
    // benchmark calls this before its timed loop, so making the export is not measured there.
    static const QString folder = [] {
        const QString f = scratch("export");
        orv::transfer::exportCollection(g_folder, f);
        return f;
    }();
    return folder;
}

// An OpenNumismat collection of 10,000 coins without photos, made once.
const QString &openNumismatFile()
{
    static const QString file = [] {
        const QString f = scratch("opennumismat") + QStringLiteral(".db");
        // Opens the file in Create mode, then builds the coins table and the other tables from the
        // test fixture's statements before any insert.
        orv::db::Connection db(f, orv::db::Connection::Access::Create);
        db.exec(QString::fromLatin1(orv::test::kCoinsTable));
        db.exec(QString::fromLatin1(orv::test::kOtherTables));
        // BEGIN here and COMMIT below wrap all 10,000 inserts in one transaction, so the fixture
        // is written to disk once, not once per row.
        db.exec(QStringLiteral("BEGIN"));
        // Quantity is always 1 and status always 'owned', so only 13 placeholders are bound,
        // numbered 1 to 13 in column order.
        orv::db::Statement ins(
            db, QStringLiteral("INSERT INTO coins (id, title, value, unit, country, year, ruler, material, quantity, "
                               "grade, mintmark, subject, note, catalognum1, status) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, 'owned')"));
        const char *const grades[] = {"UNC", "XF", "VF", "F", "VG", "AU-55"};
        // A worked row, i = 7: value 1 + 7 % 20 = 8, unit "Krone" because 7 % 3 is 1, country
        // "Land 7", year 1807, ruler "Regent 7", material "Sølv", grade grades[1] = "XF". The
        // moduli give 40 countries, 150 rulers and years from 1800 to 2019.
        for (int i = 1; i <= 10000; ++i) {
            ins.bindInt(1, i);
            ins.bindText(2, QStringLiteral("Mønt %1").arg(i));
            ins.bindInt(3, 1 + i % 20);
            ins.bindText(4, i % 3 ? QStringLiteral("Krone") : QStringLiteral("Øre"));
            ins.bindText(5, QStringLiteral("Land %1").arg(i % 40));
            ins.bindInt(6, 1800 + i % 220);
            ins.bindText(7, QStringLiteral("Regent %1").arg(i % 150));
            ins.bindText(8, i % 2 ? QStringLiteral("Sølv") : QStringLiteral("Kobber"));
            ins.bindText(9, QString::fromLatin1(grades[i % 6]));
            ins.bindText(10, QStringLiteral("KM"));
            ins.bindText(11, QStringLiteral("Portræt og våben"));
            ins.bindText(12, QStringLiteral("Købt %1").arg(i));
            ins.bindText(13, QStringLiteral("KM# %1").arg(i));
            ins.step();
            // reset lets the same prepared statement be bound and stepped again for the next row.
            ins.reset();
        }
        db.exec(QStringLiteral("COMMIT"));
        return f;
    }();
    return file;
}

// Each call makes a separate, newly created collection, so no import ever lands on rows left by an
// earlier iteration.
QString emptyCollection()
{
    const QString f = scratch("empty");
    orv::collection::createCollection(f);
    return f;
}

void export_csv_orvinta(benchmark::State &state)
{
    for (auto _ : state) {
        const QString out = scratch("out");
        orv::transfer::exportCollection(g_folder, out);
        // Removing the output is paused, so only the export itself is timed.
        state.PauseTiming();
        QDir(out).removeRecursively();
        state.ResumeTiming();
    }
    peakMemory(state);
}

// The connection is opened and the query prepared inside the timed loop, so their cost is counted,
// as it is for the export it is paired with.
void export_csv_sqlite(benchmark::State &state)
{
    for (auto _ : state) {
        RawDb raw("MontReg.DB");
        const QString out = scratch("raw") + QStringLiteral(".csv");
        FILE *f = std::fopen(out.toUtf8().constData(), "wb");
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw.db,
                           "SELECT Regnr, Land, Aarstal, Regent, Legering, Jubilaeum, Antal, Paalydende1, "
                           "Paalydende2, Vaerdi1, Version, Motiv, Notater1 FROM MontReg ORDER BY Regnr",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 13; ++c) {
                const unsigned char *t = sqlite3_column_text(st, c);
                // Every field is wrapped in double quotes, and only fields after the first get a
                // leading comma. A NULL column comes back as a null pointer and is written as "".
                std::fprintf(f, c ? ",\"%s\"" : "\"%s\"", t ? reinterpret_cast<const char *>(t) : "");
            }
            std::fputs("\r\n", f);
        }
        sqlite3_finalize(st);
        std::fclose(f);
        state.PauseTiming();
        QFile::remove(out);
        state.ResumeTiming();
    }
}

void import_csv_orvinta(benchmark::State &state)
{
    const QString source = exportedCsv();
    for (auto _ : state) {
        // Making the empty target is paused, so only importFiles is timed.
        state.PauseTiming();
        const QString target = emptyCollection();
        state.ResumeTiming();
        orv::transfer::importFiles(target, {source});
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    peakMemory(state);
}

// The floor: the same rows copied inside SQLite from the collection itself.
void import_csv_sqlite(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = emptyCollection();
        state.ResumeTiming();
        sqlite3 *db = nullptr;
        sqlite3_open(QDir(target).filePath(QStringLiteral("MontReg.DB")).toUtf8().constData(), &db);
        // The collation is registered before the INSERT, because SQLite fails any statement that
        // needs a collation it does not have.
        orv::db::registerDanishCollation(db);
        // SELECT * depends on the source and target MontReg having the same columns in the same
        // order. The source path is placed inside single quotes in the ATTACH.
        const QByteArray sql = "PRAGMA synchronous=FULL; ATTACH '" + QDir(g_folder).filePath("MontReg.DB").toUtf8()
                               + "' AS src; INSERT INTO MontReg SELECT * FROM src.MontReg;";
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
}

void import_opennumismat_orvinta(benchmark::State &state)
{
    const QString source = openNumismatFile();
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = emptyCollection();
        state.ResumeTiming();
        orv::transfer::importFiles(target, {source});
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    peakMemory(state);
}

void import_opennumismat_sqlite(benchmark::State &state)
{
    const QString source = openNumismatFile();
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = emptyCollection();
        state.ResumeTiming();
        sqlite3 *db = nullptr;
        sqlite3_open(QDir(target).filePath(QStringLiteral("MontReg.DB")).toUtf8().constData(), &db);
        orv::db::registerDanishCollation(db);
        // The OpenNumismat columns are mapped by position. value goes to Paalydende1 and grade
        // goes to Vaerdi1; title, unit and catalognum1 are not copied.
        const QByteArray sql = "PRAGMA synchronous=FULL; ATTACH '" + source.toUtf8()
                               + "' AS src; INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Antal, "
                                 "Paalydende1, Vaerdi1, Version, Motiv, Notater1) SELECT id, country, year, ruler, "
                                 "material, quantity, value, grade, mintmark, subject, note FROM src.coins;";
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
}

void backup_orvinta(benchmark::State &state)
{
    for (auto _ : state) {
        const QString out = scratch("backup");
        orv::transfer::backupCollection(g_folder, out);
        state.PauseTiming();
        QDir(out).removeRecursively();
        state.ResumeTiming();
    }
    peakMemory(state);
}

void backup_cp(benchmark::State &state)
{
    for (auto _ : state) {
        const QString out = scratch("cp");
        // Both paths are quoted for the shell. A non-zero exit status from cp marks the run as
        // failed with SkipWithError, and the removal below still runs.
        const QByteArray command = "cp -r '" + g_folder.toUtf8() + "' '" + out.toUtf8() + "'";
        if (std::system(command.constData()) != 0)
            state.SkipWithError("cp failed");
        state.PauseTiming();
        QDir(out).removeRecursively();
        state.ResumeTiming();
    }
}

} // namespace

// None of these set Iterations, so the library chooses how many times each one runs.
BENCHMARK(export_csv_orvinta)->Name("transfer_export_csv_100k/orvinta")->Unit(benchmark::kMillisecond);
BENCHMARK(export_csv_sqlite)->Name("transfer_export_csv_100k/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK(import_csv_orvinta)->Name("transfer_import_csv_100k/orvinta")->Unit(benchmark::kMillisecond);
BENCHMARK(import_csv_sqlite)->Name("transfer_import_csv_100k/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK(import_opennumismat_orvinta)->Name("transfer_import_opennumismat_10k/orvinta")->Unit(benchmark::kMillisecond);
BENCHMARK(import_opennumismat_sqlite)->Name("transfer_import_opennumismat_10k/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK(backup_orvinta)->Name("transfer_backup_100k/orvinta")->Unit(benchmark::kMillisecond);
BENCHMARK(backup_cp)->Name("transfer_backup_100k/cp")->Unit(benchmark::kMillisecond);
