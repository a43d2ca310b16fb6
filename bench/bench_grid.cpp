// The data grid over the overview cursor: scrolling to a screenful of coin
// records far from the last one (so none of its rows is cached), reading them
// and repainting the whole grid, on the 100,000-coin collection of
// orvinta-bench. The SQLite twin reads the same screenful of rows by row id,
// with no painting: the floor under the grid's reading.

#include "bench/benchsupport.h"
#include "platform/controls/datasource.h"
#include "platform/controls/dbgrid.h"
#include "platform/db/tablecursor.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>

#include <sqlite3.h>

namespace orv::bench {

namespace {

// The overview grid's columns, in its order.
QList<ctl::DBGridColumn> overviewColumns()
{
    return {{QStringLiteral("Land"), QStringLiteral("Land"), 120},
            {QStringLiteral("Aarstal"), QStringLiteral("Årstal"), 50},
            {QStringLiteral("Regent"), QStringLiteral("Regent"), 160},
            {QStringLiteral("Legering"), QStringLiteral("Legering"), 120},
            {QStringLiteral("Jubilaeum"), QStringLiteral("Jubilæum"), 60},
            {QStringLiteral("Antal"), QStringLiteral("Antal"), 45},
            {QStringLiteral("Paalydende1"), QStringLiteral("Pålydende1"), 70},
            {QStringLiteral("Paalydende2"), QStringLiteral("Pålydende2"), 70},
            {QStringLiteral("Vaerdi1"), QStringLiteral("Konserveringsgrad"), 110}};
}

// Screenful starts spread over the whole table, each far from the one before.
int nextTop(int top, int last)
{
    return int((qint64(top) + 7919 * 13) % (qint64(last) + 1));
}

void grid_screenful_orvinta(benchmark::State &state)
{
    db::TableCursor all(QStringLiteral("MontAllTable"));
    all.setDatabaseFolder(g_folder);
    all.setTableName(QStringLiteral("MontReg.DB"));
    all.open();
    ctl::DataSource source(QStringLiteral("MontAllSource"), &all);
    ctl::DBGrid grid;
    grid.setColumns(overviewColumns());
    grid.setDataSource(&source);
    grid.resize(1000, 640);
    grid.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = grid.verticalScrollBar();
    const int last = bar->maximum();
    int top = 0;
    for (auto _ : state) {
        top = nextTop(top, last);
        bar->setValue(top);
        grid.repaint(); // headers and cells, painted now
    }
    state.counters["rows_shown"] = double(grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize() + 1);
    state.counters["rows"] = double(all.rowCount());
}

void grid_screenful_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw.db,
                       "SELECT Land, Aarstal, Regent, Legering, Jubilaeum, Antal, Paalydende1, Paalydende2, Vaerdi1 "
                       "FROM MontReg WHERE rowid >= ?1 ORDER BY rowid LIMIT ?2",
                       -1, &st, nullptr);
    const int rows = 35; // a screenful of the grid above (its rows_shown)
    const int last = int(raw.ids("SELECT rowid FROM MontReg")) - rows;
    int top = 0;
    for (auto _ : state) {
        top = nextTop(top, last);
        sqlite3_bind_int64(st, 1, top + 1);
        sqlite3_bind_int(st, 2, rows);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 9; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

} // namespace

BENCHMARK(grid_screenful_orvinta)->Name("grid_screenful/orvinta")->Unit(benchmark::kMillisecond);
BENCHMARK(grid_screenful_sqlite)->Name("grid_screenful/sqlite")->Unit(benchmark::kMillisecond);

} // namespace orv::bench
