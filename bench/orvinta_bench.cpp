// orvinta-bench: every cursor operation of the program beside its raw SQLite
// twin (the plainest query that answers the same question on the same file),
// on a generated collection of 100,000 coins, and again on 1,000,000 coins.
// Pairs are named <operation>/orvinta and <operation>/sqlite, and on the
// million <operation>_1m/orvinta and <operation>_1m/sqlite.

#include "app/Data.h"
#include "app/Unit1.h"
#include "bench/benchsupport.h"
#include "collection/generator.h"
#include "collection/schema.h"
#include "platform/controls/datasource.h"
#include "platform/controls/dbgrid.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/incrementalsearch.h"
#include "platform/db/tablecursor.h"
#include "tests/recordinganswerer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

using orv::db::TableCursor;

namespace orv::bench {

// Times each operation of the program's TableCursor and grid controls against the plain SQLite
// queries that answer the same question on the same table files. main fills a temporary folder
// with 100,000 coins plus one extra, registers every pair again for a million-coin copy, and runs
// whatever benchmarks are selected. Cursors and RawDb handles find their files through g_folder,
// so it must name the right folder before a benchmark opens anything. onMillion and onThousand
// point it at another collection for one run and then restore it. Some benchmarks save coins, so
// later runs see a table that has grown or changed.
QString g_folder;

// Returns the cursor already open on the file in g_folder; a caller that wants another index
// closes it and sets the index first, as open_overview_orvinta does.
std::unique_ptr<TableCursor> openCursor(const char *name, const char *file)
{
    auto c = std::make_unique<TableCursor>(QString::fromLatin1(name));
    c->setDatabaseFolder(g_folder);
    c->setTableName(QString::fromLatin1(file));
    c->open();
    return c;
}

// Opens the file read-write without creating it, and registers the DANISH collation that the ORDER
// BY clauses below use.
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

// Prepares sql, binds text to parameter 1 when given, reads column 0 of every row as an integer
// and returns how many rows came back. For "SELECT count(*)" this is 1, the single row, not the
// count, and the callers only hand it to DoNotOptimize. SQLITE_STATIC needs text to stay alive
// until the statement is finalised, which holds because the callers pass buffers that outlive the
// call.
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
    // Keeps the collected rows from being optimised away, so the stepping is really timed.
    benchmark::DoNotOptimize(out.data());
    return qint64(out.size());
}

// The first Land of MontLand in DANISH order, used as the fixed country of the sqlite twin; an
// empty MontLand gives an empty string.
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

// One order of the overview: the index name the cursor takes, the ORDER BY its sqlite twin uses
// (Regnr breaks ties), and the field searched in that order.
struct Order
{
    const char *index;
    const char *orderBy;
    const char *field; // the search field that goes with the order
};
// Entry 0 is the primary order, with an empty index name on the cursor side and rowid on the
// sqlite side. Benchmarks that cycle orders use entries 1 to 4 only, through i % 4 + 1 or 1 + i %
// 4.
const Order kOrders[] = {
    {"", "rowid", "Land"},
    {"IndexLand", "Land COLLATE DANISH, Regnr", "Land"},
    {"IndexRegent", "Regent COLLATE DANISH, Regnr", "Regent"},
    {"IndexAar", "Aarstal, Regnr", "Aarstal"},
    {"IndexLeger", "Legering COLLATE DANISH, Regnr", "Legering"},
};

// where goes before ORDER BY, so with the default the text is "SELECT rowid FROM MontReg  ORDER BY
// Aarstal, Regnr" for kOrders[3].
QByteArray orderedIds(const Order &o, const char *where = "")
{
    return QByteArray("SELECT rowid FROM MontReg ") + where + " ORDER BY " + o.orderBy;
}

// What a shown overview answers: how many coins, and the first screenful of
// them in the order.
qint64 countAndFirstRows(RawDb &raw, const Order &o, const char *where = "", const char *value = nullptr)
{
    // When a where clause has a "?", value is bound to it in both statements. The sum is 1 for the
    // count row plus at most 40 rows.
    const QByteArray count = QByteArray("SELECT count(*) FROM MontReg ") + where;
    const QByteArray rows = QByteArray("SELECT * FROM MontReg ") + where + " ORDER BY " + o.orderBy + " LIMIT 40";
    return raw.ids(count.constData(), value) + raw.ids(rows.constData(), value);
}

// Opening the overview: the ordered list of what it shows, and its first row.
void open_overview_orvinta(benchmark::State &state)
{
    // state.range(0) picks the order. The index is set while the cursor is closed, so each open in
    // the loop happens in that order.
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
// Twin of opening the overview: the count and the first 40 rows in the same order, on one
// connection kept for the whole run.
void open_overview_sqlite(benchmark::State &state)
{
    const Order &o = kOrders[state.range(0)];
    RawDb raw("MontReg.DB");
    for (auto _ : state)
        benchmark::DoNotOptimize(countAndFirstRows(raw, o));
}

// The cursor stays open, so only recordCount is timed.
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

// Each iteration goes to both ends in Land order and reads Land at each; the twin reads the last
// row with a reversed ORDER BY and LIMIT 1.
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
    // i runs 1, 2, 3, 4, 1, …, so no two iterations in a row set the same index and every
    // setIndexName really changes the order.
    auto all = openCursor("MontAllTable", "MontReg.DB");
    all->moveTo(50000);
    int i = 1;
    for (auto _ : state) {
        all->setIndexName(QString::fromLatin1(kOrders[i].index));
        i = i % 4 + 1;
    }
}
// The twin: the place of the current coin in the new order (the coins
// before its key, counted in the order's index) and the rows around it.
void change_index_sqlite(benchmark::State &state)
{
    // keys is parallel to kOrders. Aarstal, entry 3, is compared without a collation, and the
    // others use DANISH.
    RawDb raw("MontReg.DB");
    const char *const keys[] = {"", "Land", "Regent", "Aarstal", "Legering"};
    int i = 1;
    for (auto _ : state) {
        const Order &o = kOrders[i];
        const QByteArray key = keys[i];
        const QByteArray collate = i == 3 ? "" : " COLLATE DANISH";
        // The current coin's key is read again by a subquery each time it is used: twice in the
        // count and once in the row query.
        const QByteArray of = "(SELECT " + key + " FROM MontReg WHERE rowid = 50001)";
        const QByteArray before = "SELECT count(*) FROM MontReg WHERE " + key + collate + " < " + of + " OR (" + key
                                  + collate + " = " + of + " AND Regnr < 50001)";
        benchmark::DoNotOptimize(raw.ids(before.constData()));
        const QByteArray rows
            = "SELECT * FROM MontReg WHERE " + key + collate + " >= " + of + " ORDER BY " + o.orderBy + " LIMIT 40";
        benchmark::DoNotOptimize(raw.ids(rows.constData()));
        i = i % 4 + 1;
    }
}

// A selection and its count: by country and by year, in country order.
const char *const kSelections[][3] = {
    {"Land", "Danmark", "WHERE Land = ?"},
    {"Aarstal", "1900", "WHERE Aarstal = ?"},
    {"Jubilaeum", "Ja", "WHERE Jubilaeum = ?"},
};
// Filter on, count, filter off: each iteration starts from the unfiltered cursor. The count of the
// last iteration is reported as the "rows" counter.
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
// The selection's count and first 40 rows in Land order, then the same without the where clause,
// for the overview shown again after the filter is turned off.
void select_and_count_sqlite(benchmark::State &state)
{
    const auto &sel = kSelections[state.range(0)];
    RawDb raw("MontReg.DB");
    for (auto _ : state) {
        benchmark::DoNotOptimize(countAndFirstRows(raw, kOrders[1], sel[2], sel[1]));
        benchmark::DoNotOptimize(countAndFirstRows(raw, kOrders[1]));
    }
}

// A coin cursor as the program has it: the detail of the country cursor.
struct CountryAndCoins
{
    // Members are initialised in declaration order, so land is already open before the constructor
    // body links mont to it.
    std::unique_ptr<TableCursor> land = openCursor("LandTable", "MontLand.DB");
    std::unique_ptr<TableCursor> mont = std::make_unique<TableCursor>(QStringLiteral("MontTable"));
    CountryAndCoins()
    {
        mont->setDatabaseFolder(g_folder);
        mont->setTableName(QStringLiteral("MontReg.DB"));
        mont->setIndexFieldNames(QStringLiteral("Land"));
        mont->setMasterSource(land.get(), QStringLiteral("Land"));
        // mont is opened last, after its index and master link are set.
        mont->open();
    }
};

// Split on ';' to give the five field names, both for building the key and for locate.
const QString kJumpFields = QStringLiteral("Land;Aarstal;Regent;Legering;Jubilaeum");

// The jump's locate: five fields, in the current country's coins.
void locate_five_fields_orvinta(benchmark::State &state)
{
    // The key holds the last coin's five values. Each iteration goes back to the first coin, so
    // locate starts from the front of the current country's coins.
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
// Twin with the same five values read through the cursor. The statement is prepared once and
// rebound each iteration, and sqlite3_reset makes it ready to step again.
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
    // The after-post handler refreshes the overview after each save: browse mode checked, then
    // closed and reopened in IndexLand order. It captures all by reference, and all lives past the
    // loop.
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
        // A growing number makes each save a real change: the first iteration writes "Motiv 1",
        // the second "Motiv 2".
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
    int i = 0;
    for (auto _ : state) {
        // Always rowid 1, then the overview's count and first 40 rows in Land order as the
        // refresh.
        const QByteArray sql = "UPDATE MontReg SET Motiv = 'Motiv " + QByteArray::number(++i) + "' WHERE rowid = 1";
        raw.exec(sql.constData());
        benchmark::DoNotOptimize(countAndFirstRows(raw, kOrders[1]));
    }
    // Puts the file back into rollback-journal mode once the loop ends.
    raw.exec("PRAGMA journal_mode=DELETE;");
}

// Choosing a country: the coin cursor shows that country's coins.
void open_country_coins_orvinta(benchmark::State &state)
{
    // Same set-up as CountryAndCoins, written out here.
    auto land = openCursor("LandTable", "MontLand.DB");
    auto mont = std::make_unique<TableCursor>(QStringLiteral("MontTable"));
    mont->setDatabaseFolder(g_folder);
    mont->setTableName(QStringLiteral("MontReg.DB"));
    mont->setIndexFieldNames(QStringLiteral("Land"));
    mont->setMasterSource(land.get(), QStringLiteral("Land"));
    mont->open();
    // Each step moves to the next country and reads from the coin cursor. Reaching the last
    // country sends it straight back to the first, so the loop cycles through the countries.
    for (auto _ : state) {
        land->next();
        if (land->isLast())
            land->first();
        benchmark::DoNotOptimize(mont->fieldText(QStringLiteral("Aarstal")));
    }
}
void open_country_coins_sqlite(benchmark::State &state)
{
    // The twin always asks for the first country's coins in Land, rowid order, then reads rowid 1
    // as the first shown coin.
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
    // state.range(0) picks the key from kSearchKeys: 0 is the key whose match is the last coin, 1
    // the key with no match.
    auto all = openCursor("MontAllTable", "MontReg.DB");
    all->setIndexName(QStringLiteral("IndexLand"));
    orv::ctl::IncrementalSearch find;
    find.setCursor(all.get());
    find.SearchField = QStringLiteral("Land");
    find.SearchKey = QString::fromUtf8(kSearchKeys[state.range(0)]);
    for (auto _ : state) {
        find.setCursor(all.get()); // a search from the first coin, not typed on from the last
        benchmark::DoNotOptimize(find.search());
    }
}

// A key typed letter by letter, each letter a search: typed on from the last
// match (0), or each one from the first coin (1).
void search_typing_orvinta(benchmark::State &state)
{
    // With range 0, setCursor runs once per iteration, so each longer prefix goes on from the
    // previous match. With range 1, it runs before every letter. The four-letter key gives four
    // searches per iteration: "å", "ål", "åla", "ålan".
    auto all = openCursor("MontAllTable", "MontReg.DB");
    all->setIndexName(QStringLiteral("IndexLand"));
    orv::ctl::IncrementalSearch find;
    find.SearchField = QStringLiteral("Land");
    const QString key = QString::fromUtf8(kSearchKeys[0]);
    for (auto _ : state) {
        find.setCursor(all.get());
        for (int n = 1; n <= key.size(); ++n) {
            if (state.range(0) == 1)
                find.setCursor(all.get());
            find.SearchKey = key.left(n);
            benchmark::DoNotOptimize(find.search());
        }
    }
}
void search_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    // The key is upper-cased before binding and compared against upper(Land) with instr, so a
    // match may sit anywhere in the field. LIMIT 1 keeps the first match in Land order.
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
    // "qqq" is used as the key with no match. The order cycles through entries 1 to 4, and the
    // searched field follows the order.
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
        // The order change and the field switch run untimed, so only search is measured.
        state.PauseTiming();
        const Order &o = kOrders[1 + (i++ % 4)];
        all->setIndexName(QString::fromLatin1(o.index));
        find.SearchField = QString::fromLatin1(o.field);
        state.ResumeTiming();
        benchmark::DoNotOptimize(find.search());
    }
}

// Twin: the whole id list in the new order, then the first row in that order whose field contains
// "QQQ".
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

// The loop steps through the rows whose Regent contains "christian". When findNext reports no
// further match, search runs again so the loop keeps going.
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
// Each step asks for the next match after the previous one through the row-value comparison on
// (Land, Regnr). An empty land and Regnr 0 start from the front, both at first and after a step
// finds nothing.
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
        // SQLITE_TRANSIENT makes SQLite copy the text, since land is replaced from the result
        // while the statement is still in use.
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
    // Each iteration builds the main window and the data module, shows and paints them, then tears
    // both down untimed.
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
    // Counts the requests recorded over all iterations.
    state.counters["hints"] = double(answers.requests.size());
}

// The overview grid in country order, shown and painted.
struct OverviewGrid
{
    // Members are built in declaration order and destroyed in reverse, so the grid goes before the
    // data source and the cursor it reads.
    std::unique_ptr<TableCursor> all = openCursor("MontAllTable", "MontReg.DB");
    orv::ctl::DataSource source{QStringLiteral("MontAllSource"), all.get()};
    orv::ctl::DBGrid grid;
    OverviewGrid()
    {
        all->setIndexName(QStringLiteral("IndexLand"));
        // Each column is given as field, title and width in pixels. The 800 by 640 size below sets
        // how many rows make a screenful.
        grid.setColumns({{QStringLiteral("Land"), QStringLiteral("Land"), 120},
                         {QStringLiteral("Aarstal"), QStringLiteral("Årstal"), 50},
                         {QStringLiteral("Regent"), QStringLiteral("Regent"), 160},
                         {QStringLiteral("Legering"), QStringLiteral("Legering"), 120},
                         {QStringLiteral("Jubilaeum"), QStringLiteral("Jubilæum"), 60}});
        grid.setDataSource(&source);
        grid.resize(800, 640);
        grid.show();
        // Lets the show and first paint happen before any timing starts.
        QCoreApplication::processEvents();
    }
    // sendEvent delivers the key press at once, and the repaint that follows is timed with it.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&grid, &press);
        grid.repaint();
    }
};

// Ctrl+End in the overview: the last coin current and its screenful painted.
void scroll_to_last_orvinta(benchmark::State &state)
{
    // Only Ctrl+End is timed; Ctrl+Home puts the first coin back untimed so every iteration moves
    // the same distance.
    OverviewGrid g;
    for (auto _ : state) {
        g.key(Qt::Key_End, Qt::ControlModifier);
        state.PauseTiming();
        g.key(Qt::Key_Home, Qt::ControlModifier);
        state.ResumeTiming();
    }
    // Each iteration ends with Ctrl+Home, so this is the row that key left current.
    state.counters["row"] = g.all->recNo();
}
// The count, then the last 35 rows in Land order, read newest first.
void scroll_to_last_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw.ids("SELECT count(*) FROM MontReg"));
        benchmark::DoNotOptimize(raw.ids("SELECT rowid, Land, Aarstal, Regent, Legering, Jubilaeum FROM MontReg "
                                         "ORDER BY Land COLLATE DANISH DESC, Regnr DESC LIMIT 35"));
    }
}

// Page Down in the overview: the next screenful current and painted.
void page_down_orvinta(benchmark::State &state)
{
    // The run starts at the middle row. Reaching the last row moves it back to the middle untimed,
    // so the run never stalls at the end.
    OverviewGrid g;
    g.all->moveTo(g.all->rowCount() / 2);
    for (auto _ : state) {
        g.key(Qt::Key_PageDown);
        if (g.all->isLast()) {
            state.PauseTiming();
            g.all->moveTo(g.all->rowCount() / 2);
            state.ResumeTiming();
        }
    }
}
// Keyset paging: each step reads 35 rows after the Land and Regnr of the last row read. A step
// with no rows clears both values, so the next step starts from the front.
void page_down_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw.db,
                       "SELECT rowid, Land, Aarstal, Regent, Legering, Jubilaeum, Regnr FROM MontReg "
                       "WHERE (Land = ?1 AND Regnr > ?2) OR Land COLLATE DANISH > ?1 "
                       "ORDER BY Land COLLATE DANISH, Regnr LIMIT 35",
                       -1, &st, nullptr);
    QByteArray land;
    qint64 regnr = 0;
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, land.constData(), int(land.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, regnr);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            land = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
            regnr = sqlite3_column_int64(st, 6);
            ++rows;
        }
        sqlite3_reset(st);
        if (rows == 0) {
            land.clear();
            regnr = 0;
        }
    }
    sqlite3_finalize(st);
}

// "Gem" on a new coin until the overview shows it, through the real windows:
// the post through the record cursor with its after-post work (the overview
// reopened in its order and selection) and the overview painted. Wall time
// counts, for a wait (a disk sync, a lock, a timer) costs no processor time.
void save_and_show_orvinta(benchmark::State &state)
{
    // Window and data module are built once. Only the post, the switch to the overview tab and its
    // paint are timed.
    orv::ctl::RecordingAnswerer answers;
    auto *form = new TForm1;
    auto *dm = new TDM(nullptr, g_folder);
    form->setDataModule(dm);
    form->showCentred();
    QCoreApplication::processEvents();
    // The tab widget and the two pages are found by object name.
    auto *tabs = form->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    auto *record = form->findChild<QWidget *>(QStringLiteral("TabSheet2"));
    auto *overview = form->findChild<QWidget *>(QStringLiteral("TabSheet4"));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tabs->setCurrentWidget(record);
        QCoreApplication::processEvents();
        dm->MontTable.append();
        // Aarstal cycles through a hundred years: i = 1 gives 1901 and i = 100 gives 1900.
        dm->MontTable.setFieldText(QStringLiteral("Aarstal"), QString::number(1900 + (++i % 100)));
        dm->MontTable.setFieldText(QStringLiteral("Motiv"), QStringLiteral("Ny %1").arg(i));
        state.ResumeTiming();
        dm->MontTable.post();
        tabs->setCurrentWidget(overview);
        form->repaint();
        QCoreApplication::processEvents();
    }
    form->hide();
    delete form;
    delete dm;
}
// Twin: each iteration inserts a Danmark coin from 1900 with durable commits, then reads the
// overview's count and first 40 rows in Land order.
void save_and_show_sqlite(benchmark::State &state)
{
    RawDb raw("MontReg.DB");
    raw.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    int i = 0;
    for (auto _ : state) {
        const QByteArray sql = "INSERT INTO MontReg (Land, Aarstal, Motiv) VALUES ('Danmark', 1900, 'Ny "
                               + QByteArray::number(++i) + "')";
        raw.exec(sql.constData());
        benchmark::DoNotOptimize(countAndFirstRows(raw, kOrders[1]));
    }
    raw.exec("PRAGMA journal_mode=DELETE;");
}

} // namespace

// Registers op_orvinta and op_sqlite as "op/orvinta" and "op/sqlite", reported in milliseconds.
#define ORV_PAIR(op) \
    BENCHMARK(op##_orvinta)->Name(#op "/orvinta")->Unit(benchmark::kMillisecond); \
    BENCHMARK(op##_sqlite)->Name(#op "/sqlite")->Unit(benchmark::kMillisecond)
// A pair of functions that take the case as their argument, under one name.
#define ORV_PAIR_ARG(fn, name, arg) \
    BENCHMARK(fn##_orvinta)->Name(name "/orvinta")->Arg(arg)->Unit(benchmark::kMillisecond); \
    BENCHMARK(fn##_sqlite)->Name(name "/sqlite")->Arg(arg)->Unit(benchmark::kMillisecond)

// The argument is the kOrders entry: 0 is the primary order, 1 to 4 the four indexes.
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
// The argument picks the kSearchKeys entry.
ORV_PAIR_ARG(search, "search_last_coin", 0);
ORV_PAIR_ARG(search, "search_no_match", 1);
ORV_PAIR(search_after_order_change);
// Typing and start-up have no sqlite twin.
BENCHMARK(search_typing_orvinta)->Name("search_typing_on/orvinta")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(search_typing_orvinta)->Name("search_typing_from_first/orvinta")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(search_first_keystroke_orvinta)->Name("search_first_keystroke/orvinta")->Unit(benchmark::kMillisecond);
// The twin of the first keystroke is search_sqlite with argument 1, the "qqq" key that the orvinta
// side also searches.
BENCHMARK(search_sqlite)->Name("search_first_keystroke/sqlite")->Arg(1)->Unit(benchmark::kMillisecond);
ORV_PAIR(find_next);
BENCHMARK(startup_orvinta)->Name("startup_to_shown_window/orvinta")->Unit(benchmark::kMillisecond);
ORV_PAIR(scroll_to_last);
ORV_PAIR(page_down);
BENCHMARK(save_and_show_orvinta)->Name("save_and_show/orvinta")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(save_and_show_sqlite)->Name("save_and_show/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime();

namespace orv::bench {

// The million-coin collection: made once and kept beside the program in the
// build folder (making it takes minutes), copied fresh for each run because
// the benchmarks save coins into it.
const QString &millionFolder()
{
    // The static QTemporaryDir keeps the fresh copy until the program exits. The lambda runs on
    // the first call only.
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString kept = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-1m/Data"));
        const QString ready = QDir(kept).filePath(QStringLiteral("complete"));
        // The "complete" mark is written only after the coins are in. A folder without it is
        // removed and built again, so a build cut short is never used.
        if (!QFileInfo::exists(ready)) {
            QDir(kept).removeRecursively();
            orv::collection::createCollection(kept);
            orv::collection::fillCoins(kept, 1000000);
            // Regnr 1000001 comes right after the million coins fillCoins makes.
            addLastCountryCoin(kept, 1000001);
            QFile mark(ready);
            mark.open(QIODevice::WriteOnly);
        }
        orv::collection::upgradeCollection(kept); // a collection kept from an earlier version, as the program finds it
        const QString copy = QDir(dir.path()).filePath(QStringLiteral("Data"));
        QDir().mkpath(copy);
        // Only the table files are copied, and into a new folder, so the kept collection is never
        // saved into.
        for (const QString &file : orv::collection::tableFiles())
            QFile::copy(QDir(kept).filePath(file), QDir(copy).filePath(file));
        return copy;
    }();
    return folder;
}

// A small collection, as most collectors have: made afresh for the run.
const QString &thousandFolder()
{
    // No extra coin is added to the thousand-coin collection.
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString data = QDir(dir.path()).filePath(QStringLiteral("Data"));
        orv::collection::createCollection(data);
        orv::collection::fillCoins(data, 1000);
        return data;
    }();
    return folder;
}

// The benchmark opens its files through g_folder during run, so the switch has to wrap the whole
// run. The previous folder is put back afterwards.
void onThousand(void (*run)(benchmark::State &), benchmark::State &state)
{
    const QString saved = g_folder;
    g_folder = thousandFolder();
    run(state);
    g_folder = saved;
}

void onMillion(void (*run)(benchmark::State &), benchmark::State &state)
{
    const QString saved = g_folder;
    g_folder = millionFolder();
    run(state);
    g_folder = saved;
}

// RawDb finds the file through g_folder, so g_folder points at folder while the coin is inserted.
void addLastCountryCoin(const QString &folder, int regnr)
{
    // One coin of a country that sorts last and occurs nowhere else: the
    // search's worst case, its first match the last coin in country order.
    const QString saved = g_folder;
    g_folder = folder;
    {
        // The inner scope closes the connection before g_folder is restored.
        RawDb raw("MontReg.DB");
        const QByteArray sql = "INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum) VALUES ("
                               + QByteArray::number(regnr) + ", 'Åland', 2005, 'Tarja Halonen', 'Kobbernikkel', 'Nej')";
        raw.exec(sql.constData());
    }
    g_folder = saved;
}

} // namespace orv::bench

namespace {

// Each operation again on the million coins, under its name with _1m.
void registerMillion()
{
    struct Case
    {
        const char *name;
        void (*run)(benchmark::State &);
        int arg; // -1: none
        // When true, wall-clock time is reported, as for the save benchmarks.
        bool realTime;
    };
    // Typing has no sqlite entry, and start-up appears only for orvinta.
    const Case cases[] = {
        {"open_overview_primary_1m/orvinta", open_overview_orvinta, 0, false},
        {"open_overview_primary_1m/sqlite", open_overview_sqlite, 0, false},
        {"open_overview_by_country_1m/orvinta", open_overview_orvinta, 1, false},
        {"open_overview_by_country_1m/sqlite", open_overview_sqlite, 1, false},
        {"open_overview_by_regent_1m/orvinta", open_overview_orvinta, 2, false},
        {"open_overview_by_regent_1m/sqlite", open_overview_sqlite, 2, false},
        {"open_overview_by_year_1m/orvinta", open_overview_orvinta, 3, false},
        {"open_overview_by_year_1m/sqlite", open_overview_sqlite, 3, false},
        {"open_overview_by_alloy_1m/orvinta", open_overview_orvinta, 4, false},
        {"open_overview_by_alloy_1m/sqlite", open_overview_sqlite, 4, false},
        {"record_count_1m/orvinta", record_count_orvinta, -1, false},
        {"record_count_1m/sqlite", record_count_sqlite, -1, false},
        {"first_last_1m/orvinta", first_last_orvinta, -1, false},
        {"first_last_1m/sqlite", first_last_sqlite, -1, false},
        {"change_index_1m/orvinta", change_index_orvinta, -1, false},
        {"change_index_1m/sqlite", change_index_sqlite, -1, false},
        {"select_country_and_count_1m/orvinta", select_and_count_orvinta, 0, false},
        {"select_country_and_count_1m/sqlite", select_and_count_sqlite, 0, false},
        {"select_year_and_count_1m/orvinta", select_and_count_orvinta, 1, false},
        {"select_year_and_count_1m/sqlite", select_and_count_sqlite, 1, false},
        {"select_jubilee_and_count_1m/orvinta", select_and_count_orvinta, 2, false},
        {"select_jubilee_and_count_1m/sqlite", select_and_count_sqlite, 2, false},
        {"locate_five_fields_1m/orvinta", locate_five_fields_orvinta, -1, false},
        {"locate_five_fields_1m/sqlite", locate_five_fields_sqlite, -1, false},
        {"post_coin_1m/orvinta", post_coin_orvinta, -1, false},
        {"post_coin_1m/sqlite", post_coin_sqlite, -1, false},
        {"open_country_coins_1m/orvinta", open_country_coins_orvinta, -1, false},
        {"open_country_coins_1m/sqlite", open_country_coins_sqlite, -1, false},
        {"search_last_coin_1m/orvinta", search_orvinta, 0, false},
        {"search_last_coin_1m/sqlite", search_sqlite, 0, false},
        {"search_no_match_1m/orvinta", search_orvinta, 1, false},
        {"search_typing_on_1m/orvinta", search_typing_orvinta, 0, false},
        {"search_typing_from_first_1m/orvinta", search_typing_orvinta, 1, false},
        {"search_no_match_1m/sqlite", search_sqlite, 1, false},
        {"search_after_order_change_1m/orvinta", search_after_order_change_orvinta, -1, false},
        {"search_after_order_change_1m/sqlite", search_after_order_change_sqlite, -1, false},
        {"search_first_keystroke_1m/orvinta", search_first_keystroke_orvinta, -1, false},
        {"search_first_keystroke_1m/sqlite", search_sqlite, 1, false},
        {"find_next_1m/orvinta", find_next_orvinta, -1, false},
        {"find_next_1m/sqlite", find_next_sqlite, -1, false},
        {"scroll_to_last_1m/orvinta", scroll_to_last_orvinta, -1, false},
        {"scroll_to_last_1m/sqlite", scroll_to_last_sqlite, -1, false},
        {"page_down_1m/orvinta", page_down_orvinta, -1, false},
        {"page_down_1m/sqlite", page_down_sqlite, -1, false},
        {"startup_to_shown_window_1m/orvinta", startup_orvinta, -1, false},
        {"save_and_show_1m/orvinta", save_and_show_orvinta, -1, true},
        {"save_and_show_1m/sqlite", save_and_show_sqlite, -1, true},
    };
    // The lambda calls onMillion only when the benchmark runs, so the million-coin folder is built
    // on the first _1m run. A selection that runs no _1m benchmark never builds it.
    for (const Case &c : cases) {
        auto *b
            = benchmark::RegisterBenchmark(c.name, [run = c.run](benchmark::State &state) { onMillion(run, state); });
        b->Unit(benchmark::kMillisecond);
        if (c.arg >= 0)
            b->Arg(c.arg);
        if (c.realTime)
            b->UseRealTime();
    }
    registerReportMillion();
    registerStatisticsMillion();
    // Save-and-show runs a third time on the small collection.
    for (const Case &c : {Case{"save_and_show_1k/orvinta", save_and_show_orvinta, -1, true},
                          Case{"save_and_show_1k/sqlite", save_and_show_sqlite, -1, true}}) {
        benchmark::RegisterBenchmark(c.name, [run = c.run](benchmark::State &state) { onThousand(run, state); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Widgets are drawn offscreen unless a platform is already set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // dir lives until main returns, so g_folder stays valid through every run.
    QTemporaryDir dir;
    g_folder = QDir(dir.path()).filePath(QStringLiteral("Data"));
    orv::collection::createCollection(g_folder);
    orv::collection::fillCoins(g_folder, 100000);
    // Regnr 100001 comes right after the 100,000 coins fillCoins makes.
    addLastCountryCoin(g_folder, 100001);
    registerMillion();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is treated as kilobytes: 524288 prints 512.0.
    std::printf("peak_memory_mb %.1f\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
