#pragma once

#include "platform/db/danishcollation.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

namespace orv::bench {

// The collection every benchmark works on.
extern QString g_folder;

// A raw SQLite connection to one table file, with the same collation as ours.
struct RawDb
{
    explicit RawDb(const char *file);
    ~RawDb();
    // Runs a query and collects its first column; returns the row count.
    qint64 ids(const char *sql, const char *text = nullptr);
    void exec(const char *sql);
    sqlite3 *db = nullptr;
};

// The first country in the country list's order.
QString firstCountry();

// The collection of 1,000,000 coins (made at its first use), and a run of a
// benchmark on it in place of the usual collection.
const QString &millionFolder();
void onMillion(void (*run)(benchmark::State &), benchmark::State &state);
// Adds the one coin of a country that sorts last.
void addLastCountryCoin(const QString &folder, int regnr);
// The report's benchmarks on the million coins.
void registerReportMillion();
// The statistics window's groups on the million coins.
void registerStatisticsMillion();

} // namespace orv::bench
