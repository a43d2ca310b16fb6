// orvinta-bench: every cursor operation of the program beside its raw SQLite
// twin (the plainest query that answers the same question on the same file),
// on a generated collection of 100,000 coins. Pairs are named
// <operation>/orvinta and <operation>/sqlite.

#include "app/Data.h"
#include "app/Unit1.h"
#include "bench/benchsupport.h"
#include "collection/generator.h"
#include "collection/schema.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/incrementalsearch.h"
#include "platform/db/tablecursor.h"
#include "tests/recordinganswerer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

using orv::db::TableCursor;

namespace orv::bench {

QString g_folder;

std::unique_ptr<TableCursor> openCursor(const char *name, const char *file)
{
    auto c = std::make_unique<TableCursor>(QString::fromLatin1(name));
    c->setDatabaseFolder(g_folder);
    c->setTableName(QString::fromLatin1(file));
    c->open();
    return c;
}

RawDb::RawDb(const char *file)
{
    const QByteArray path = QDir(g_folder).filePath(QString::fromLatin1(file)).toUtf8();
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    db::registerDanishCollation(db);
}

RawDb::~RawDb()
{
    sqlite3_close_v2(db);
}

qint64 RawDb::ids(const char *sql, const char *text)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (text)
        sqlite3_bind_text(st, 1, text, -1, SQLITE_STATIC);
    std::vector<qint64> out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(out.data());
    return qint64(out.size());
}

QString firstCountry()
{
    RawDb raw("MontLand.DB");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw.db, "SELECT Land FROM MontLand ORDER BY Land COLLATE DANISH LIMIT 1", -1, &st, nullptr);
    QString land;
    if (sqlite3_step(st) == SQLITE_ROW)
        land = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return land;
}

void RawDb::exec(const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

} // namespace orv::bench

using namespace orv::bench;

namespace {

struct Order
{
    const char *index;
    const char *orderBy;
    const char *field; // the search field that goes with the order
};
const Order kOrders[] = {
    {"", "rowid", "Land"},
    {"IndexLand", "Land COLLATE DANISH, Regnr", "Land"},
    {"IndexRegent", "Regent COLLATE DANISH, Regnr", "Regent"},
    {"IndexAar", "Aarstal, Regnr", "Aarstal"},
    {"IndexLeger", "Legering COLLATE DANISH, Regnr", "Legering"},
};

QByteArray orderedIds(const Order &o, const char *where = "")
{
    return QByteArray("SELECT rowid FROM MontReg ") + where + " ORDER BY " + o.orderBy;
}

// Opening the overview: the ordered list of what it shows, and its first row.
void open_overview_orvinta(benchmark::State &state)
{
    const Order &o = kOrders[state.range(0)];
    auto all = openCursor("MontAllTable", "MontReg.DB");
    all->close();
    all->setIndexName(QString::fromLatin1(o.index));
    for (auto _ : state) {
        all->open();
        benchmark::DoNotOptimize(all->fieldText(QStringLiteral("Land")));
        all->close();
    }
}
void open_overview_sqlite(benchmark::State &state)
{
    const Order &o = kOrders[state.range(0)];
    RawDb raw("MontReg.DB");
    const QByteArray sql = orderedIds(o);
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw.ids(sql.constData()));
        benchmark::DoNotOptimize(raw.ids("SELECT * FROM MontReg WHERE rowid = 1"));
    }
}

void record_count_orvinta(benchmark::State &state)
{
    auto all = openCursor("MontAllTable", "MontReg.DB");
    for (auto _ : state)
        benchmark::DoNotOptimize(all->recordCount());
}
void record_count_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.ids("SELECT count(*) FROM MontReg"));
}

void first_last_orvinta(benchmark::State &state)
{
    auto all = openCursor("MontAllTable", "MontReg.DB");
    all->setIndexName(QStringLiteral("IndexLand"));
    for (auto _ : state) {
        all->last();
        benchmark::DoNotOptimize(all->fieldText(QStringLiteral("Land")));
        all->first();
        benchmark::DoNotOptimize(all->fieldText(QStringLiteral("Land")));
    }
}
void first_last_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            raw.ids("SELECT * FROM MontReg ORDER BY Land COLLATE DANISH DESC, Regnr DESC LIMIT 1"));
        benchmark::DoNotOptimize(raw.ids("SELECT * FROM MontReg ORDER BY Land COLLATE DANISH, Regnr LIMIT 1"));
    }
}

// Changing the order keeps the current coin: the list in the new order.
void change_index_orvinta(benchmark::State &state)
{
    auto all = openCursor("MontAllTable", "MontReg.DB");
    all->moveTo(50000);
    int i = 1;
    for (auto _ : state) {
        all->setIndexName(QString::fromLatin1(kOrders[i].index));
        i = i % 4 + 1;
    }
}
void change_index_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    int i = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw.ids(orderedIds(kOrders[i]).constData()));
        i = i % 4 + 1;
    }
}

// A selection and its count: by country and by year, in country order.
const char *const kSelections[][3] = {
    {"Land", "Danmark", "WHERE Land = ?"},
    {"Aarstal", "1900", "WHERE Aarstal = ?"},
    {"Jubilaeum", "Ja", "WHERE Jubilaeum = ?"},
};
void select_and_count_orvinta(benchmark::State &state)
{
    const auto &sel = kSelections[state.range(0)];
    auto all = openCursor("MontAllTable", "MontReg.DB");
    all->setIndexName(QStringLiteral("IndexLand"));
    int n = 0;
    for (auto _ : state) {
        all->setFilter(orv::db::equalsFilter(QString::fromLatin1(sel[0]), QString::fromUtf8(sel[1])));
        all->setFiltered(true);
        n = all->recordCount();
        all->setFiltered(false);
    }
    state.counters["rows"] = n;
}
void select_and_count_sqlite(benchmark::State &state)
{
    const auto &sel = kSelections[state.range(0)];
    RawDb raw("MontReg.DB");
    const QByteArray sql = orderedIds(kOrders[1], sel[2]);
    const QByteArray all = orderedIds(kOrders[1]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw.ids(sql.constData(), sel[1]));
        benchmark::DoNotOptimize(raw.ids(all.constData()));
    }
}

// A coin cursor as the program has it: the detail of the country cursor.
struct CountryAndCoins
{
    std::unique_ptr<TableCursor> land = openCursor("LandTable", "MontLand.DB");
    std::unique_ptr<TableCursor> mont = std::make_unique<TableCursor>(QStringLiteral("MontTable"));
    CountryAndCoins()
    {
        mont->setDatabaseFolder(g_folder);
        mont->setTableName(QStringLiteral("MontReg.DB"));
        mont->setIndexFieldNames(QStringLiteral("Land"));
        mont->setMasterSource(land.get(), QStringLiteral("Land"));
        mont->open();
    }
};

const QString kJumpFields = QStringLiteral("Land;Aarstal;Regent;Legering;Jubilaeum");

// The jump's locate: five fields, in the current country's coins.
void locate_five_fields_orvinta(benchmark::State &state)
{
    CountryAndCoins c;
    c.mont->last();
    QStringList key;
    for (const QString &f : kJumpFields.split(QLatin1Char(';')))
        key << c.mont->fieldText(f);
    for (auto _ : state) {
        c.mont->first();
        benchmark::DoNotOptimize(c.mont->locate(kJumpFields, key));
    }
}
void locate_five_fields_sqlite(benchmark::State &state)
{
    CountryAndCoins c;
    c.mont->last();
    QList<QByteArray> key;
    for (const QString &f : kJumpFields.split(QLatin1Char(';')))
        key << c.mont->fieldText(f).toUtf8();
    RawDb raw("MontReg.DB");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw.db,
                       "SELECT rowid FROM MontReg WHERE Land = ?1 AND Aarstal = ?2 AND Regent = ?3 AND Legering = ?4 "
                       "AND Jubilaeum = ?5 ORDER BY Land, rowid LIMIT 1",
                       -1, &st, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < key.size(); ++i)
            sqlite3_bind_text(st, i + 1, key.at(i).constData(), -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(sqlite3_step(st));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Saving one coin record of the current country, followed by the overview's
// refresh (reopened in its order).
void post_coin_orvinta(benchmark::State &state)
{
    CountryAndCoins c;
    auto all = openCursor("MontAllTable", "MontReg.DB");
    all->setIndexName(QStringLiteral("IndexLand"));
    c.mont->setAfterPost([&](TableCursor &) {
        all->checkBrowseMode();
        all->close();
        all->open();
    });
    int i = 0;
    for (auto _ : state) {
        c.mont->edit();
        c.mont->setFieldText(QStringLiteral("Motiv"), QStringLiteral("Motiv %1").arg(++i));
        c.mont->post();
    }
}
void post_coin_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    // The same durability as the program's saves: write-ahead log, synced in
    // full at every commit.
    raw.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    const QByteArray overview = orderedIds(kOrders[1]);
    int i = 0;
    for (auto _ : state) {
        const QByteArray sql = "UPDATE MontReg SET Motiv = 'Motiv " + QByteArray::number(++i) + "' WHERE rowid = 1";
        raw.exec(sql.constData());
        benchmark::DoNotOptimize(raw.ids(overview.constData()));
    }
    raw.exec("PRAGMA journal_mode=DELETE;");
}

// Choosing a country: the coin cursor shows that country's coins.
void open_country_coins_orvinta(benchmark::State &state)
{
    auto land = openCursor("LandTable", "MontLand.DB");
    auto mont = std::make_unique<TableCursor>(QStringLiteral("MontTable"));
    mont->setDatabaseFolder(g_folder);
    mont->setTableName(QStringLiteral("MontReg.DB"));
    mont->setIndexFieldNames(QStringLiteral("Land"));
    mont->setMasterSource(land.get(), QStringLiteral("Land"));
    mont->open();
    for (auto _ : state) {
        land->next();
        if (land->isLast())
            land->first();
        benchmark::DoNotOptimize(mont->fieldText(QStringLiteral("Aarstal")));
    }
}
void open_country_coins_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    const QByteArray land = firstCountry().toUtf8();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            raw.ids("SELECT rowid FROM MontReg WHERE Land = ? ORDER BY Land, rowid", land.constData()));
        benchmark::DoNotOptimize(raw.ids("SELECT * FROM MontReg WHERE rowid = 1"));
    }
}

// The incremental search on the overview in country order: a key whose first
// match is the last coin, a key that matches nothing, and find next.
const char *const kSearchKeys[] = {"ålan", "qqq"};

void search_orvinta(benchmark::State &state)
{
    auto all = openCursor("MontAllTable", "MontReg.DB");
    all->setIndexName(QStringLiteral("IndexLand"));
    orv::ctl::IncrementalSearch find;
    find.setCursor(all.get());
    find.SearchField = QStringLiteral("Land");
    find.SearchKey = QString::fromUtf8(kSearchKeys[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(find.search());
}
void search_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    const QByteArray key = QString::fromUtf8(kSearchKeys[state.range(0)]).toUpper().toUtf8();
    const QByteArray sql = "SELECT rowid FROM MontReg WHERE instr(upper(Land), ?) > 0 "
                           "ORDER BY Land COLLATE DANISH, Regnr LIMIT 1";
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.ids(sql.constData(), key.constData()));
}

// The first keystroke after a new order: the order is changed, then its own
// field is searched, as the sort buttons set it up.
void search_after_order_change_orvinta(benchmark::State &state)
{
    auto all = openCursor("MontAllTable", "MontReg.DB");
    orv::ctl::IncrementalSearch find;
    find.setCursor(all.get());
    find.SearchKey = QStringLiteral("qqq");
    int i = 0;
    for (auto _ : state) {
        const Order &o = kOrders[1 + (i++ % 4)];
        all->setIndexName(QString::fromLatin1(o.index));
        find.SearchField = QString::fromLatin1(o.field);
        benchmark::DoNotOptimize(find.search());
    }
}
// Only the first keystroke after a new order, the order change itself not
// counted: it reads the order's field of every shown coin once.
void search_first_keystroke_orvinta(benchmark::State &state)
{
    auto all = openCursor("MontAllTable", "MontReg.DB");
    orv::ctl::IncrementalSearch find;
    find.setCursor(all.get());
    find.SearchKey = QStringLiteral("qqq");
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Order &o = kOrders[1 + (i++ % 4)];
        all->setIndexName(QString::fromLatin1(o.index));
        find.SearchField = QString::fromLatin1(o.field);
        state.ResumeTiming();
        benchmark::DoNotOptimize(find.search());
    }
}

void search_after_order_change_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    int i = 0;
    for (auto _ : state) {
        const Order &o = kOrders[1 + (i++ % 4)];
        benchmark::DoNotOptimize(raw.ids(orderedIds(o).constData()));
        const QByteArray sql = "SELECT rowid FROM MontReg WHERE instr(upper(" + QByteArray(o.field)
                               + "), 'QQQ') > 0 ORDER BY " + QByteArray(o.orderBy) + " LIMIT 1";
        benchmark::DoNotOptimize(raw.ids(sql.constData()));
    }
}

void find_next_orvinta(benchmark::State &state)
{
    auto all = openCursor("MontAllTable", "MontReg.DB");
    all->setIndexName(QStringLiteral("IndexLand"));
    orv::ctl::IncrementalSearch find;
    find.setCursor(all.get());
    find.SearchField = QStringLiteral("Regent");
    find.SearchKey = QStringLiteral("christian");
    find.search();
    for (auto _ : state) {
        if (!find.findNext())
            find.search();
    }
}
void find_next_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw.db,
                       "SELECT rowid, Land, Regnr FROM MontReg WHERE instr(upper(Regent), 'CHRISTIAN') > 0 "
                       "AND (Land COLLATE DANISH, Regnr) > (?1, ?2) ORDER BY Land COLLATE DANISH, Regnr LIMIT 1",
                       -1, &st, nullptr);
    QByteArray land;
    qint64 regnr = 0;
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, land.constData(), int(land.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, regnr);
        if (sqlite3_step(st) == SQLITE_ROW) {
            land = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
            regnr = sqlite3_column_int64(st, 2);
        } else {
            land.clear();
            regnr = 0;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Start-up to the shown main window, in-process: the window, the data module,
// the show handler opening every cursor, and the first paint.
void startup_orvinta(benchmark::State &state)
{
    orv::ctl::RecordingAnswerer answers; // a first-run hint would need a person
    for (auto _ : state) {
        auto *form = new TForm1;
        auto *dm = new TDM(nullptr, g_folder);
        form->setDataModule(dm);
        form->showCentred();
        form->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        form->hide();
        delete form;
        delete dm;
        state.ResumeTiming();
    }
    state.counters["hints"] = double(answers.requests.size());
}

} // namespace

#define ORV_PAIR(op) \
    BENCHMARK(op##_orvinta)->Name(#op "/orvinta")->Unit(benchmark::kMillisecond); \
    BENCHMARK(op##_sqlite)->Name(#op "/sqlite")->Unit(benchmark::kMillisecond)
// A pair of functions that take the case as their argument, under one name.
#define ORV_PAIR_ARG(fn, name, arg) \
    BENCHMARK(fn##_orvinta)->Name(name "/orvinta")->Arg(arg)->Unit(benchmark::kMillisecond); \
    BENCHMARK(fn##_sqlite)->Name(name "/sqlite")->Arg(arg)->Unit(benchmark::kMillisecond)

ORV_PAIR_ARG(open_overview, "open_overview_primary", 0);
ORV_PAIR_ARG(open_overview, "open_overview_by_country", 1);
ORV_PAIR_ARG(open_overview, "open_overview_by_regent", 2);
ORV_PAIR_ARG(open_overview, "open_overview_by_year", 3);
ORV_PAIR_ARG(open_overview, "open_overview_by_alloy", 4);
ORV_PAIR(record_count);
ORV_PAIR(first_last);
ORV_PAIR(change_index);
ORV_PAIR_ARG(select_and_count, "select_country_and_count", 0);
ORV_PAIR_ARG(select_and_count, "select_year_and_count", 1);
ORV_PAIR_ARG(select_and_count, "select_jubilee_and_count", 2);
ORV_PAIR(locate_five_fields);
ORV_PAIR(post_coin);
ORV_PAIR(open_country_coins);
ORV_PAIR_ARG(search, "search_last_coin", 0);
ORV_PAIR_ARG(search, "search_no_match", 1);
ORV_PAIR(search_after_order_change);
BENCHMARK(search_first_keystroke_orvinta)->Name("search_first_keystroke/orvinta")->Unit(benchmark::kMillisecond);
BENCHMARK(search_sqlite)->Name("search_first_keystroke/sqlite")->Arg(1)->Unit(benchmark::kMillisecond);
ORV_PAIR(find_next);
BENCHMARK(startup_orvinta)->Name("startup_to_shown_window/orvinta")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    g_folder = QDir(dir.path()).filePath(QStringLiteral("Data"));
    orv::collection::createCollection(g_folder);
    orv::collection::fillCoins(g_folder, 100000);
    // One coin of a country that sorts last and occurs nowhere else: the
    // search's worst case, its first match the last coin in country order.
    {
        RawDb raw("MontReg.DB");
        raw.exec("INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum) "
                 "VALUES (100001, 'Åland', 2005, 'Tarja Halonen', 'Kobbernikkel', 'Nej')");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_memory_mb %.1f\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
