// The statistics window's figures on the 100,000-coin collection of
// orvinta-bench: the counts per group as the window asks for them (a
// connection of its own, GROUP BY under the overview's condition, the groups
// shaped: blanks merged, the biggest 30 and the rest) beside the plain
// GROUP BY on an open connection; and the whole way from a request to the
// chart painted, through the window's thread, at opening and at a change of
// the overview's selection.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/statistik.h"
#include "bench/benchsupport.h"
#include "platform/charts/groupfigures.h"
#include "platform/db/tablecursor.h"
#include "tests/recordinganswerer.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTableWidget>

#include <sqlite3.h>

namespace orv::bench {

namespace {

// The groupings measured: by country counting records; by country and
// regent summing the quantities; by country split by alloy. The plain twin
// writes the statement by hand: the columns, and what it groups by (a unary
// plus where one pass over the table beats walking an index).
struct Case
{
    QStringList keys;
    QString stack;
    bool coins;
    const char *plainColumns;
    const char *plainGroups;
};

const Case kCases[] = {
    {{QStringLiteral("Land")}, {}, false, "Land", "Land"},
    {{QStringLiteral("Land"), QStringLiteral("Regent")}, {}, true, "Land, Regent", "+Land, +Regent"},
    {{QStringLiteral("Land")}, QStringLiteral("Legering"), false, "Land, Legering", "+Land, +Legering"},
};

void statistics_group_orvinta(benchmark::State &state)
{
    const Case &c = kCases[state.range(0)];
    db::TableCursor overview(QStringLiteral("MontAllTable"));
    overview.setDatabaseFolder(g_folder);
    overview.setTableName(QStringLiteral("MontReg.DB"));
    overview.open();
    charts::GroupQuery q;
    q.file = QDir(g_folder).filePath(QStringLiteral("MontReg.DB"));
    q.table = QStringLiteral("MontReg");
    q.keys = c.keys;
    q.stack = c.stack;
    q.sum = c.coins ? QStringLiteral("Antal") : QString();
    q.where = overview.rowsCondition(q.binds);
    charts::GroupShape shape;
    shape.restLabel = QStringLiteral("Andre");
    shape.blankLabel = QStringLiteral("(tom)");
    shape.stacked = !c.stack.isEmpty();
    qint64 groups = 0;
    for (auto _ : state) {
        const charts::GroupedFigures f = charts::shapeGroups(charts::runGroupQuery(q), shape);
        groups = f.distinct;
        benchmark::DoNotOptimize(f.total);
    }
    state.counters["groups"] = double(groups);
}

void statistics_group_sqlite(benchmark::State &state)
{
    const Case &c = kCases[state.range(0)];
    RawDb raw("MontReg.DB");
    const QByteArray sql = QStringLiteral("SELECT %1, %2 FROM MontReg GROUP BY %3")
                               .arg(QString::fromLatin1(c.plainColumns),
                                    c.coins ? QStringLiteral("SUM(Antal)") : QStringLiteral("COUNT(*)"),
                                    QString::fromLatin1(c.plainGroups))
                               .toUtf8();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw.db, sql.constData(), -1, &st, nullptr);
    qint64 groups = 0;
    for (auto _ : state) {
        groups = 0;
        qint64 total = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++groups;
            benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
            total += sqlite3_column_int64(st, sqlite3_column_count(st) - 1);
        }
        sqlite3_reset(st);
        benchmark::DoNotOptimize(total);
    }
    sqlite3_finalize(st);
    state.counters["groups"] = double(groups);
}

// The main window and its statistics window on the benchmark's collection.
struct Windows
{
    Windows()
    {
        form = new TForm1;
        dm = new TDM(nullptr, g_folder);
        form->setDataModule(dm);
        form->showCentred();
        form->Statistik1->trigger();
        window = form->statistikForm();
        settle();
    }
    ~Windows()
    {
        delete form;
        delete dm;
    }
    void settle() const
    {
        while (window->counting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        window->Diagram->repaint();
        window->Tabel->repaint();
    }
    ctl::RecordingAnswerer answers; // a first-run hint would need a person
    TForm1 *form = nullptr;
    TDM *dm = nullptr;
    TStatistikForm *window = nullptr;
};

// From a request to the chart and the table painted.
void statistics_shown_orvinta(benchmark::State &state)
{
    Windows w;
    for (auto _ : state) {
        w.window->refresh();
        w.settle();
    }
    state.counters["groups"] = double(w.window->figures().distinct);
}

// A change of the overview's selection while the window is open: a country
// and all coins in turn, each counted and painted.
void statistics_selection_orvinta(benchmark::State &state)
{
    Windows w;
    const QString country = firstCountry();
    bool one = false;
    for (auto _ : state) {
        one = !one;
        if (one)
            w.form->showOverviewSelection(QStringLiteral("Land"), country);
        else
            w.form->AlleBtnClick();
        w.settle();
    }
    state.counters["groups"] = double(w.window->figures().distinct);
}

} // namespace

BENCHMARK(statistics_group_orvinta)->Name("statistics_group/orvinta")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(statistics_group_sqlite)->Name("statistics_group/sqlite")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The groups of the million coins: each grouping beside its plain GROUP BY.
void registerStatisticsMillion()
{
    benchmark::RegisterBenchmark("statistics_group_1m/orvinta",
                                 [](benchmark::State &state) { onMillion(statistics_group_orvinta, state); })
        ->DenseRange(0, 2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("statistics_group_1m/sqlite",
                                 [](benchmark::State &state) { onMillion(statistics_group_sqlite, state); })
        ->DenseRange(0, 2)
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(statistics_shown_orvinta)
    ->Name("statistics_shown/orvinta")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(statistics_selection_orvinta)
    ->Name("statistics_selection/orvinta")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace orv::bench
