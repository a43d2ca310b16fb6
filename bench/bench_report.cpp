// The overview's list report on the 100,000-coin collection of orvinta-bench
// (about 2,440 pages): laying it out (the walk of the overview cursor and the
// breaking into pages), the preview up to its first page on screen, the
// whole report as a PDF file, and the preview of a 1,000-coin collection.
// The walk alone is paired with SQLite reading the same rows in the same
// order.

#include "app/Unit2.h"
#include "bench/benchsupport.h"
#include "collection/generator.h"
#include "collection/schema.h"
#include "platform/db/tablecursor.h"
#include "platform/report/reportpreview.h"
#include "platform/report/reportsource.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace orv::bench {

namespace {

const char *const kFields[]
    = {"Land", "Aarstal", "Regent", "Legering", "Paalydende1", "Paalydende2", "Antal", "Vaerdi1"};

// The overview cursor in country order, as the overview opens.
std::unique_ptr<db::TableCursor> overview(const QString &folder)
{
    auto cursor = std::make_unique<db::TableCursor>(QStringLiteral("MontAllTable"));
    cursor->setDatabaseFolder(folder);
    cursor->setTableName(QStringLiteral("MontReg.DB"));
    cursor->setIndexName(QStringLiteral("IndexLand"));
    cursor->open();
    return cursor;
}

// A collection of 1,000 coins, made once.
const QString &smallFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString f = QDir(dir.path()).filePath(QStringLiteral("Data"));
        collection::createCollection(f);
        collection::fillCoins(f, 1000);
        return f;
    }();
    return folder;
}

// The preview up to its first page on screen: the report laid out from the
// cursor, the window shown maximised and its first page painted.
void previewFirstPage(db::TableCursor &cursor, benchmark::State &state)
{
    int pages = 0;
    for (auto _ : state) {
        TQRListForm report(cursor);
        report.layOut();
        report::PreviewWindow window(report);
        window.showMaximized();
        window.repaint();
        QCoreApplication::processEvents();
        pages = report.pageCount();
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
}

void report_walk_orvinta(benchmark::State &state)
{
    auto cursor = overview(g_folder);
    report::CursorSource source(*cursor);
    QStringList fields;
    for (const char *f : kFields)
        fields << QLatin1String(f);
    source.setFields(fields);
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        source.beginWalk();
        for (bool more = source.first(); more; more = source.next()) {
            for (int f = 0; f < 8; ++f)
                benchmark::DoNotOptimize(source.fieldText(f));
            ++rows;
        }
        source.endWalk(true);
    }
    state.counters["rows"] = double(rows);
}

void report_walk_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw.db,
                       "SELECT Land, Aarstal, Regent, Legering, Paalydende1, Paalydende2, Antal, Vaerdi1 "
                       "FROM MontReg ORDER BY Land COLLATE DANISH, Regnr",
                       -1, &st, nullptr);
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 8; ++c)
                benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))));
            ++rows;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["rows"] = double(rows);
}

void report_layout_orvinta(benchmark::State &state)
{
    auto cursor = overview(g_folder);
    int pages = 0;
    for (auto _ : state) {
        TQRListForm report(*cursor);
        report.layOut();
        pages = report.pageCount();
    }
    state.counters["pages"] = pages;
}

void report_preview_first_page_orvinta(benchmark::State &state)
{
    auto cursor = overview(g_folder);
    previewFirstPage(*cursor, state);
}

void report_preview_1000_orvinta(benchmark::State &state)
{
    auto cursor = overview(smallFolder());
    previewFirstPage(*cursor, state);
}

void report_pdf_orvinta(benchmark::State &state)
{
    auto cursor = overview(g_folder);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("list.pdf"));
    int pages = 0;
    for (auto _ : state) {
        TQRListForm report(*cursor);
        report.layOut();
        QPdfWriter writer(path);
        report.render(writer);
        pages = report.pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["pdf_mb"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

// The report's first page in the preview, beside the rows the first page
// shows and the count the page count follows from.
void report_first_page_orvinta(benchmark::State &state)
{
    auto cursor = overview(g_folder);
    previewFirstPage(*cursor, state);
}
void report_first_page_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw.ids("SELECT count(*) FROM MontReg"));
        benchmark::DoNotOptimize(raw.ids("SELECT Land, Aarstal, Regent, Legering, Paalydende1, Paalydende2, Antal, "
                                         "Vaerdi1 FROM MontReg ORDER BY Land COLLATE DANISH, Regnr LIMIT 60"));
    }
}

} // namespace

BENCHMARK(report_walk_orvinta)->Name("report_walk/orvinta")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(report_walk_sqlite)->Name("report_walk/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(report_layout_orvinta)->Name("report_layout/orvinta")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(report_preview_first_page_orvinta)
    ->Name("report_preview_first_page/orvinta")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(report_preview_1000_orvinta)->Name("report_preview_1000/orvinta")->Unit(benchmark::kMillisecond);
BENCHMARK(report_pdf_orvinta)->Name("report_pdf/orvinta")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(report_first_page_orvinta)->Name("report_first_page/orvinta")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(report_first_page_sqlite)->Name("report_first_page/sqlite")->Unit(benchmark::kMillisecond);

void registerReportMillion()
{
    benchmark::RegisterBenchmark("report_first_page_1m/orvinta",
                                 [](benchmark::State &state) { onMillion(report_first_page_orvinta, state); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("report_first_page_1m/sqlite", [](benchmark::State &state) {
        onMillion(report_first_page_sqlite, state);
    })->Unit(benchmark::kMillisecond);
}

} // namespace orv::bench
