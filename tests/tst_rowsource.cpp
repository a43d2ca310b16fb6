// The table cursor's rows on a table larger than what it reads at a time:
// every place, move, order, selection, search and save checked against the
// plain SQL answer, and the edges (no row, one row, rows changing while shown).

#include "platform/base/error.h"
#include "platform/db/tablecursor.h"
#include "tests/testsupport.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using orv::db::TableCursor;
using State = orv::db::TableCursor::State;

namespace {

// Coins enough to need many reads, with many equal keys (few countries,
// regents and alloys), blank years and a country in another case, so that
// the ties, the blanks and the collation all count.
constexpr int kCoins = 700;

QString coinRows()
{
    const char *const lands[] = {"Danmark", "Sverige", "Østrig", "Åland", "england", "Zambia", "DANMARK"};
    const char *const regents[] = {"Christian X", "Oscar II", "Frederik VIII", "", "Gustav V"};
    const char *const alloys[] = {"Sølv", "Guld", "Kobber", "Nikkel"};
    QStringList rows;
    for (int i = 1; i <= kCoins; ++i) {
        const QString year = (i % 9 == 0) ? QStringLiteral("NULL") : QString::number(1850 + (i * 37) % 120);
        rows << QStringLiteral("(%1,'%2',%3,'%4','%5','%6')")
                    .arg(i)
                    .arg(QString::fromUtf8(lands[i % 7]))
                    .arg(year)
                    .arg(QString::fromUtf8(regents[(i * 11) % 5]))
                    .arg(QString::fromUtf8(alloys[(i * 5) % 4]))
                    .arg(i % 4 == 0 ? QStringLiteral("Ja") : QStringLiteral("Nej"));
    }
    return QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum) VALUES ")
           + rows.join(QStringLiteral(", "));
}

struct Order
{
    const char *index;
    const char *orderBy;
};
const Order kOrders[] = {
    {"", "rowid"},
    {"IndexLand", "Land COLLATE DANISH, Regnr"},
    {"IndexRegent", "Regent COLLATE DANISH, Regnr"},
    {"IndexAar", "Aarstal, Regnr"},
    {"IndexLeger", "Legering COLLATE DANISH, Regnr"},
};

} // namespace

// Every case runs twice: on a file that keeps counts of its rows, and on one
// from before them, whose rows are counted where they are.
class TestRowSource : public QObject
{
    Q_OBJECT

public:
    explicit TestRowSource(bool tallied)
        : m_tallied(tallied)
    {
    }

private:
    const bool m_tallied;
    QTemporaryDir *m_dir = nullptr;
    QString m_folder;

    std::unique_ptr<TableCursor> coins(const char *index = "")
    {
        auto c = std::make_unique<TableCursor>(QStringLiteral("MontAllTable"));
        c->setDatabaseFolder(m_folder);
        c->setTableName(QStringLiteral("MontReg.DB"));
        c->setIndexName(QString::fromLatin1(index));
        c->open();
        return c;
    }
    // The coins' numbers as plain SQL orders and selects them.
    QList<qint64> expected(const QString &orderBy, const QString &where = {})
    {
        auto conn = orv::db::Connection::open(QDir(m_folder).filePath(QStringLiteral("MontReg.DB")));
        orv::db::Statement stmt(*conn, QStringLiteral("SELECT Regnr FROM MontReg %1 ORDER BY %2").arg(where, orderBy));
        QList<qint64> out;
        while (stmt.step())
            out << stmt.columnInt(0);
        return out;
    }
    static qint64 regnr(TableCursor &c) { return c.fieldInt(QStringLiteral("Regnr")); }
    static QList<qint64> walkForward(TableCursor &c)
    {
        QList<qint64> out;
        c.first();
        while (!c.isEmpty()) {
            out << regnr(c);
            if (c.isLast())
                break;
            c.next();
        }
        return out;
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        m_folder = orv::test::makeCollection(*m_dir);
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"), coinRows());
        if (!m_tallied) {
            auto conn = orv::db::Connection::open(QDir(m_folder).filePath(QStringLiteral("MontReg.DB")));
            QStringList drops;
            orv::db::Statement list(*conn,
                                    QStringLiteral("SELECT upper(type), name FROM sqlite_master WHERE "
                                                   "type <> 'index' AND name LIKE 'MontRegTally%' ORDER BY type DESC"));
            while (list.step())
                drops << QStringLiteral("DROP %1 \"%2\";").arg(list.columnText(0), list.columnText(1));
            QVERIFY(!drops.isEmpty());
            conn->exec(drops.join(QLatin1Char(' ')));
        }
    }
    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }

    void everyOrderWalkedBothWaysAndByPlace_data()
    {
        QTest::addColumn<int>("order");
        for (int i = 0; i < int(std::size(kOrders)); ++i)
            QTest::newRow(*kOrders[i].index ? kOrders[i].index : "primary") << i;
    }
    void everyOrderWalkedBothWaysAndByPlace()
    {
        QFETCH(int, order);
        const QList<qint64> want = expected(QString::fromLatin1(kOrders[order].orderBy));
        auto c = coins(kOrders[order].index);
        QCOMPARE(c->recordCount(), kCoins);
        QCOMPARE(walkForward(*c), want);
        QCOMPARE(c->recNo(), kCoins - 1);

        QList<qint64> back;
        c->last();
        for (;;) {
            back.prepend(regnr(*c));
            if (c->isFirst())
                break;
            c->prior();
        }
        QCOMPARE(back, want);

        // Jumps anywhere, and reads of rows far from the current one.
        auto *random = QRandomGenerator::global();
        for (int i = 0; i < 60; ++i) {
            const int row = int(random->bounded(kCoins));
            c->moveTo(row);
            QCOMPARE(c->recNo(), row);
            QCOMPARE(regnr(*c), want.at(row));
            const int other = int(random->bounded(kCoins));
            QCOMPARE(c->textAt(other, c->fieldIndex("Regnr")).toLongLong(), want.at(other));
        }
        // A coin found by its number, then the rows around it as a grid
        // shows them: read on from the found row in both directions.
        for (int i = 0; i < 12; ++i) {
            const int row = int(random->bounded(kCoins));
            QVERIFY(c->locate(QStringLiteral("Regnr"), {QString::number(want.at(row))}));
            QCOMPARE(c->recNo(), row);
            for (int near = std::max(0, row - 60); near < std::min(kCoins, row + 60); ++near)
                QCOMPARE(c->textAt(near, c->fieldIndex("Regnr")).toLongLong(), want.at(near));
            QVERIFY(c->locate(QStringLiteral("Regnr"), {QString::number(want.at(row))}));
            for (int near = row; near >= std::max(0, row - 60); --near)
                QCOMPARE(c->textAt(near, c->fieldIndex("Regnr")).toLongLong(), want.at(near));
        }
        QCOMPARE(c->textAt(kCoins, c->fieldIndex("Regnr")), QString());
        QCOMPARE(c->textAt(-1, c->fieldIndex("Regnr")), QString());

        // The walk of a report gives the same rows in the same order.
        auto reader = c->readRows({QStringLiteral("Regnr")});
        QList<qint64> walked;
        while (reader->next())
            walked << reader->text(0).toLongLong();
        QCOMPARE(walked, want);
    }

    // Every read of a moving cursor goes through the index of its order: no
    // statement sorts (the collation of the comparisons is the index's), so
    // the cost of a step does not grow with the table.
    void readsFollowTheIndexWithoutSorting()
    {
        auto c = coins();
        auto conn = orv::db::Connection::open(QDir(m_folder).filePath(QStringLiteral("MontReg.DB")));
        struct Seen
        {
            QStringList sorted;
            int statements = 0;
        } seen;
        sqlite3_trace_v2(
            conn->handle(), SQLITE_TRACE_PROFILE,
            [](unsigned, void *context, void *stmt, void *) {
                auto *s = static_cast<Seen *>(context);
                auto *st = static_cast<sqlite3_stmt *>(stmt);
                ++s->statements;
                if (sqlite3_stmt_status(st, SQLITE_STMTSTATUS_SORT, 0) > 0)
                    s->sorted << QString::fromUtf8(sqlite3_sql(st));
                return 0;
            },
            &seen);
        const int land = c->fieldIndex("Land");
        for (const Order &o : kOrders) {
            c->setIndexName(QString::fromLatin1(o.index));
            for (int row : {350, 20, 690, 5, 600}) {
                c->moveTo(row);
                for (int i = 0; i < 120; ++i)
                    c->next();
                for (int i = 0; i < 240; ++i)
                    c->prior();
            }
            c->last();
            c->first();
            c->findRow(
                land, [](QStringView) { return false; }, 333);
        }
        // A selection of the order's own field: its rows are read in the
        // same index, the selected key passed over.
        const std::pair<const char *, const char *> selections[] = {{"IndexLand", "Land = 'Danmark'"},
                                                                    {"IndexRegent", "Regent = 'Oscar II'"},
                                                                    {"IndexLeger", "Legering = 'Sølv'"}};
        for (const auto &[index, filter] : selections) {
            c->setIndexName(QString::fromLatin1(index));
            c->setFilter(QString::fromUtf8(filter));
            c->setFiltered(true);
            QVERIFY(c->recordCount() > 60);
            c->moveTo(40);
            for (int i = 0; i < 60; ++i)
                c->prior();
            c->last();
            c->first();
            c->setFiltered(false);
        }
        sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr);
        QVERIFY(seen.statements > 0);
        QVERIFY2(seen.sorted.isEmpty(), qPrintable(seen.sorted.join(QStringLiteral("\n"))));
    }

    // A file that is only read keeps its rollback journal (switching costs
    // disk syncs at every start); its first save switches it to the
    // write-ahead log, and closing switches it back.
    void readingLeavesTheJournalAlone()
    {
        const QString wal = QDir(m_folder).filePath(QStringLiteral("MontReg.DB-wal"));
        {
            auto c = coins("IndexLand");
            c->last();
            c->findRow(
                c->fieldIndex("Land"), [](QStringView) { return false; }, 0);
            QCOMPARE(orv::test::sqlText(m_folder, QStringLiteral("MontReg.DB"), QStringLiteral("PRAGMA journal_mode")),
                     QString("delete"));
            QVERIFY(!QFile::exists(wal));
            c->edit();
            c->setFieldText(QStringLiteral("Motiv"), QStringLiteral("Gemt"));
            c->post();
            QCOMPARE(orv::test::sqlText(m_folder, QStringLiteral("MontReg.DB"), QStringLiteral("PRAGMA journal_mode")),
                     QString("wal"));
        }
        QVERIFY(!QFile::exists(wal));
        QFile file(QDir(m_folder).filePath(QStringLiteral("MontReg.DB")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(20).mid(18), QByteArray("\x01\x01"));
        QCOMPARE(orv::test::sqlInt(m_folder, QStringLiteral("MontReg.DB"),
                                   QStringLiteral("SELECT count(*) FROM MontReg WHERE Motiv = 'Gemt'")),
                 1);
    }

    // A new order keeps the current coin and finds its new place.
    void orderChangeKeepsTheCoinAtItsNewPlace()
    {
        auto c = coins("IndexLand");
        for (int row : {0, 1, 350, 698, 699}) {
            c->setIndexName(QStringLiteral("IndexLand"));
            c->moveTo(row);
            const qint64 coin = regnr(*c);
            for (const Order &o : kOrders) {
                c->setIndexName(QString::fromLatin1(o.index));
                QCOMPARE(regnr(*c), coin);
                QCOMPARE(c->recNo(), int(expected(QString::fromLatin1(o.orderBy)).indexOf(coin)));
            }
        }
    }

    void selectionsCountAndOrder_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("where");
        QTest::newRow("country") << "Land = 'Danmark'"
                                 << "WHERE Land = 'Danmark'";
        QTest::newRow("year") << "Aarstal = '1887'"
                              << "WHERE Aarstal = 1887";
        QTest::newRow("jubilee") << "Jubilaeum = 'Ja'"
                                 << "WHERE Jubilaeum = 'Ja'";
        QTest::newRow("blank regent") << "Regent = ''"
                                      << "WHERE Regent IS NULL OR Regent = ''";
    }
    void selectionsCountAndOrder()
    {
        QFETCH(QString, filter);
        QFETCH(QString, where);
        auto c = coins("IndexAar");
        c->setFilter(filter);
        c->setFiltered(true);
        const QList<qint64> want = expected(QStringLiteral("Aarstal, Regnr"), where);
        QVERIFY(!want.isEmpty());
        QCOMPARE(c->recordCount(), want.size());
        QCOMPARE(walkForward(*c), want);
    }

    // A selection that keeps nothing shows no row and blank fields; moving,
    // searching and walking find nothing; dropping it shows every coin again.
    void selectionThatEmpties()
    {
        auto c = coins("IndexLand");
        c->moveTo(300);
        c->setFilter(QStringLiteral("Land = 'Atlantis'"));
        c->setFiltered(true);
        QCOMPARE(c->recordCount(), 0);
        QCOMPARE(c->recNo(), -1);
        QVERIFY(c->isEmpty() && c->isFirst() && c->isLast());
        QCOMPARE(c->currentRowId(), 0);
        QCOMPARE(c->fieldText("Land"), QString());
        c->last();
        c->next();
        c->prior();
        QCOMPARE(c->recNo(), -1);
        QCOMPARE(c->findRow(
                     c->fieldIndex("Land"), [](QStringView) { return true; }, 0),
                 -1);
        QVERIFY(!c->readRows({QStringLiteral("Land")})->next());
        c->setFiltered(false);
        QCOMPARE(c->recordCount(), kCoins);
        QCOMPARE(c->recNo(), 0);
    }

    void emptyTableAndOneRow()
    {
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"), QStringLiteral("DELETE FROM MontReg"));
        auto c = coins("IndexAar");
        QCOMPARE(c->rowCount(), 0);
        QCOMPARE(c->recNo(), -1);
        c->first();
        c->last();
        QCOMPARE(c->recNo(), -1);
        QVERIFY(!c->readRows({QStringLiteral("Land")})->next());
        QCOMPARE(c->findRow(
                     c->fieldIndex("Land"), [](QStringView) { return true; }, 0),
                 -1);

        // A new row in the empty table, abandoned, then saved.
        c->append();
        QCOMPARE(c->rowCount(), 1);
        QCOMPARE(c->recordCount(), 0);
        c->cancel();
        QCOMPARE(c->rowCount(), 0);
        QCOMPARE(c->recNo(), -1);
        c->insert();
        c->setFieldInt(QStringLiteral("Regnr"), 9);
        c->setFieldText(QStringLiteral("Land"), QStringLiteral("Danmark"));
        c->post();
        QCOMPARE(c->recordCount(), 1);
        QCOMPARE(c->recNo(), 0);
        QVERIFY(c->isFirst() && c->isLast());
        c->next();
        c->prior();
        QCOMPARE(c->recNo(), 0);
        QCOMPARE(regnr(*c), 9);
        QCOMPARE(c->findRow(
                     c->fieldIndex("Land"), [](QStringView t) { return t == u"Danmark"; }, 0),
                 0);
        QCOMPARE(c->findRow(
                     c->fieldIndex("Land"), [](QStringView) { return true; }, 1),
                 -1);
    }

    // A save that changes the key of the order moves the coin to its new
    // place; the coin stays current and every other place follows.
    void postThatChangesTheSortKey_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("year"); // empty: blank
        QTest::newRow("to the front") << 400 << "1001";
        QTest::newRow("to the end") << 3 << "2999";
        QTest::newRow("to the blanks") << 650 << "";
        QTest::newRow("among equals") << 120 << "1887";
    }
    void postThatChangesTheSortKey()
    {
        QFETCH(int, row);
        QFETCH(QString, year);
        auto c = coins("IndexAar");
        c->moveTo(row);
        const qint64 coin = regnr(*c);
        c->edit();
        c->setFieldText(QStringLiteral("Aarstal"), year);
        c->post();
        const QList<qint64> want = expected(QStringLiteral("Aarstal, Regnr"));
        QCOMPARE(regnr(*c), coin);
        QCOMPARE(c->recNo(), int(want.indexOf(coin)));
        QCOMPARE(c->recordCount(), kCoins);
        for (int at : {0, c->recNo() - 1, c->recNo() + 1, kCoins - 1}) {
            if (at >= 0 && at < kCoins)
                QCOMPARE(c->textAt(at, c->fieldIndex("Regnr")).toLongLong(), want.at(at));
        }
        QCOMPARE(walkForward(*c), want);
    }

    // A new coin stands among the shown rows while it is typed; saved, it
    // takes its place in the order.
    void newRowAmongManyAndDelete()
    {
        auto c = coins("IndexLand");
        c->moveTo(500);
        const qint64 before = regnr(*c);
        c->insert();
        QCOMPARE(c->recNo(), 500);
        QCOMPARE(c->rowCount(), kCoins + 1);
        QCOMPARE(c->textAt(501, c->fieldIndex("Regnr")).toLongLong(), before);
        c->setFieldText(QStringLiteral("Land"), QStringLiteral("Åland"));
        // The search meets the new row where it stands.
        QCOMPARE(c->findRow(
                     c->fieldIndex("Land"), [](QStringView t) { return t == u"Åland"; }, 499),
                 500);
        c->setFieldInt(QStringLiteral("Regnr"), 5000);
        c->post();
        QList<qint64> want = expected(QStringLiteral("Land COLLATE DANISH, Regnr"));
        QCOMPARE(c->recNo(), int(want.indexOf(5000)));
        QCOMPARE(c->recordCount(), kCoins + 1);

        // Deleting: the next coin takes the place.
        c->moveTo(200);
        const qint64 next = want.at(201);
        c->remove();
        QCOMPARE(c->recNo(), 200);
        QCOMPARE(regnr(*c), next);
        want = expected(QStringLiteral("Land COLLATE DANISH, Regnr"));
        QCOMPARE(c->recordCount(), want.size());
        QCOMPARE(walkForward(*c), want);
        c->last();
        c->remove();
        QCOMPARE(c->recNo(), want.size() - 2);
    }

    // Rows saved or deleted by another cursor on the same file while these
    // are shown: moving on from the current coin follows the order as it now
    // is, and the count catches up when the rows are read again.
    void rowsChangedWhileShown()
    {
        auto c = coins("IndexLand");
        auto other = coins();
        c->moveTo(300);
        const qint64 coin = regnr(*c);
        // One coin before the current one in the order, one right after it,
        // and the coin two places on deleted.
        const QList<qint64> was = expected(QStringLiteral("Land COLLATE DANISH, Regnr"));
        other->append();
        other->setFieldInt(QStringLiteral("Regnr"), 9001);
        other->setFieldText(QStringLiteral("Land"), QStringLiteral("Albanien"));
        other->post();
        other->moveTo(int(expected(QStringLiteral("rowid")).indexOf(was.at(302))));
        QCOMPARE(regnr(*other), was.at(302));
        other->remove();
        QCOMPARE(regnr(*c), coin);
        // Far from what was read: the rows as they are now.
        const QList<qint64> now = expected(QStringLiteral("Land COLLATE DANISH, Regnr"));
        c->setIndexName(QStringLiteral("IndexLand")); // read again
        QCOMPARE(c->recordCount(), now.size());
        QCOMPARE(regnr(*c), coin);
        QCOMPARE(c->recNo(), int(now.indexOf(coin)));
        QCOMPARE(walkForward(*c), now);
        QVERIFY(now.contains(9001) && !now.contains(was.at(302)));
    }

    // Counts kept in the file that someone changed by hand, before the
    // overview opens or while it is shown: the last coin is the last row
    // (never a blank one after it), at the place the rows give it.
    void countsChangedByHandShowNoRowThatIsNotThere_data()
    {
        if (!m_tallied)
            QSKIP("a file without counts has none to change");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("whileShown");
        const struct
        {
            const char *name;
            int keep;
            const char *damage;
            const char *index;
            const char *filter;
        } cases[] = {
            {"a few coins, one too many", 32, "UPDATE MontRegTally SET n = n + 1", "IndexLand", ""},
            {"a few coins by number, three too many", 32, "UPDATE MontRegTally SET n = n + 3", "", ""},
            {"a few coins, one too few", 32, "UPDATE MontRegTally SET n = n - 1", "IndexAar", ""},
            {"a few coins of a country, three too many", 32,
             "UPDATE MontRegTally_Land SET n = n + 3 WHERE value = 'Danmark'", "IndexLand", "Land = 'Danmark'"},
            {"many coins, one too many", kCoins, "UPDATE MontRegTally SET n = n + 1", "IndexLand", ""},
            {"many coins by year, one too many", kCoins, "UPDATE MontRegTally SET n = n + 1", "IndexAar", ""},
            {"many coins by number, one too many", kCoins, "UPDATE MontRegTally SET n = n + 1", "", ""},
            {"many coins by alloy, one too few", kCoins, "UPDATE MontRegTally SET n = n - 1", "IndexLeger", ""},
            {"many coins of a year, one too many", kCoins,
             "UPDATE MontRegTally_Aarstal SET n = n + 1 WHERE value = 1887", "IndexAar", "Aarstal = '1887'"},
        };
        for (const auto &c : cases) {
            for (const bool whileShown : {false, true})
                QTest::addRow("%s%s", c.name, whileShown ? ", while shown" : "")
                    << c.keep << QString::fromLatin1(c.damage) << QString::fromLatin1(c.index)
                    << QString::fromLatin1(c.filter) << whileShown;
        }
    }
    void countsChangedByHandShowNoRowThatIsNotThere()
    {
        QFETCH(int, keep);
        QFETCH(QString, damage);
        QFETCH(QString, index);
        QFETCH(QString, filter);
        QFETCH(bool, whileShown);
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"),
                       QStringLiteral("DELETE FROM MontReg WHERE Regnr > %1").arg(keep));
        const Order &order = *std::find_if(std::begin(kOrders), std::end(kOrders),
                                           [&](const Order &o) { return QLatin1String(o.index) == index; });
        const QList<qint64> want = expected(QString::fromLatin1(order.orderBy),
                                            filter.isEmpty() ? QString() : QStringLiteral("WHERE ") + filter);
        const int rows = int(want.size());
        QVERIFY(rows > 2);
        auto open = [&] {
            auto c = coins(order.index);
            c->setFilter(filter);
            c->setFiltered(!filter.isEmpty());
            return c;
        };
        std::unique_ptr<TableCursor> c;
        if (whileShown) {
            c = open();
            c->moveTo(1);
            QCOMPARE(c->recordCount(), rows);
        }
        // As another program would change them.
        {
            orv::db::Connection other(QDir(m_folder).filePath(QStringLiteral("MontReg.DB")),
                                      orv::db::Connection::Access::ReadWrite);
            other.exec(damage);
        }
        if (!c)
            c = open();
        c->last();
        QCOMPARE(c->recordCount(), rows);
        QCOMPARE(c->recNo(), rows - 1);
        QCOMPARE(regnr(*c), want.constLast());
        c->prior();
        QCOMPARE(regnr(*c), want.at(rows - 2));
        QCOMPARE(walkForward(*c), want);
    }

    // The search from any place: first match at or after the place, in the
    // order and selection, none before it, no wrap.
    void searchFromAnyPlace()
    {
        auto c = coins("IndexRegent");
        const QList<qint64> order = expected(QStringLiteral("Regent COLLATE DANISH, Regnr"));
        auto conn = orv::db::Connection::open(QDir(m_folder).filePath(QStringLiteral("MontReg.DB")));
        QHash<qint64, QString> land;
        orv::db::Statement all(*conn, QStringLiteral("SELECT Regnr, Land FROM MontReg"));
        while (all.step())
            land.insert(all.columnInt(0), all.columnText(1));
        const int field = c->fieldIndex("Land");
        auto isSweden = [](QStringView t) { return t == u"Sverige"; };
        for (int from : {0, 1, 95, 96, 97, 300, 690, 699, 700}) {
            int want = -1;
            for (int row = from; row < order.size() && want < 0; ++row) {
                if (land.value(order.at(row)) == QLatin1String("Sverige"))
                    want = row;
            }
            QCOMPARE(c->findRow(field, isSweden, from), want);
        }
        // The coin being edited counts with what it holds now.
        c->moveTo(10);
        const qint64 edited = regnr(*c);
        c->edit();
        c->setFieldText(QStringLiteral("Land"), land.value(edited) == QLatin1String("Sverige") ? "Danmark" : "Sverige");
        land.insert(edited, c->fieldText("Land"));
        for (int from : {0, 5, 10, 11}) {
            int want = -1;
            for (int row = from; row < order.size() && want < 0; ++row) {
                if (land.value(order.at(row)) == QLatin1String("Sverige"))
                    want = row;
            }
            QCOMPARE(c->findRow(field, isSweden, from), want);
        }
        c->cancel();
    }

    // Another program adds a coin that sorts before the held rows: a search
    // that starts from a held row makes current the coin it found, at its
    // place now (the rows it counted on from there are one further down).
    void searchAfterAnotherProgramAddedACoin()
    {
        const QList<qint64> before = expected(QStringLiteral("Land COLLATE DANISH, Regnr"));
        const qint64 target = before.at(200);
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"),
                       QStringLiteral("UPDATE MontReg SET Regent = 'Mål' WHERE Regnr = %1").arg(target));
        auto c = coins("IndexLand");
        c->moveTo(10);
        QCOMPARE(c->textAt(11, c->fieldIndex("Regnr")).toLongLong(), before.at(11)); // rows around 10 are held
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"),
                       QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (9999, 'Albanien')"));
        const int at = c->findRow(
            c->fieldIndex("Regent"), [](QStringView t) { return t == u"Mål"; }, 10);
        QVERIFY(at >= 0);
        c->moveTo(at);
        QCOMPARE(regnr(*c), target);
    }

    // The search on the field that leads the order, which judges each run of
    // equal keys once: the same place as a look at every row, from every
    // place, for texts that match in one run, in many, in the blank keys
    // (which sort first) and in none; and while the coin is being edited.
    void searchOnTheOrdersOwnField_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("field");
        QTest::newRow("country") << 1 << "Land";
        QTest::newRow("regent") << 2 << "Regent";
        QTest::newRow("year") << 3 << "Aarstal";
        QTest::newRow("alloy") << 4 << "Legering";
    }
    void searchOnTheOrdersOwnField()
    {
        QFETCH(int, order);
        QFETCH(QString, field);
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"),
                       QStringLiteral("UPDATE MontReg SET Land = NULL, Regent = NULL, Legering = NULL "
                                      "WHERE Regnr % 50 = 7"));
        auto c = coins(kOrders[order].index);
        const QList<qint64> rows = expected(QString::fromLatin1(kOrders[order].orderBy));
        auto conn = orv::db::Connection::open(QDir(m_folder).filePath(QStringLiteral("MontReg.DB")));
        QHash<qint64, QString> text;
        orv::db::Statement all(*conn, QStringLiteral("SELECT Regnr, %1 FROM MontReg").arg(field));
        while (all.step())
            text.insert(all.columnInt(0), all.columnText(1));
        const std::function<bool(QStringView)> tests[] = {
            [](QStringView t) { return t.contains(u"an", Qt::CaseInsensitive); },
            [](QStringView t) { return t.contains(u"9"); },
            [](QStringView t) { return t.isEmpty(); },
            [](QStringView t) { return t.startsWith(u"Z") || t.startsWith(u"N") || t.startsWith(u"O"); },
            [](QStringView t) { return t == u"qqq"; },
        };
        auto want = [&](const std::function<bool(QStringView)> &test, int from) {
            for (int row = std::max(from, 0); row < rows.size(); ++row) {
                if (test(text.value(rows.at(row))))
                    return row;
            }
            return -1;
        };
        QList<int> places{0, 1, 2, 349, 350, kCoins - 2, kCoins - 1, kCoins};
        for (int row = 1; row < rows.size(); ++row) {
            if (text.value(rows.at(row)) != text.value(rows.at(row - 1)))
                places << row - 1 << row; // each side of a change of key
        }
        const int index = c->fieldIndex(field);
        for (const auto &test : tests) {
            for (const int from : std::as_const(places))
                QCOMPARE(c->findRow(index, test, from), want(test, from));
        }
        c->moveTo(places.at(9));
        c->edit();
        const qint64 edited = regnr(*c);
        c->setFieldText(field, field == QLatin1String("Aarstal") ? QStringLiteral("2999") : QStringLiteral("Qqq"));
        text.insert(edited, c->fieldText(field));
        for (const auto &test : tests) {
            for (const int from : std::as_const(places))
                QCOMPARE(c->findRow(index, test, from), want(test, from));
        }
        c->cancel();
    }

    // While the views are held the country cursor moves on; its coins follow
    // once, at the release, and then show that country's coins.
    void masterChangeWhileHeld()
    {
        auto land = std::make_unique<TableCursor>(QStringLiteral("LandTable"));
        land->setDatabaseFolder(m_folder);
        land->setTableName(QStringLiteral("MontLand.DB"));
        orv::test::sql(
            m_folder, QStringLiteral("MontLand.DB"),
            QStringLiteral("INSERT INTO MontLand (Land) VALUES ('Danmark'), ('Sverige'), ('Tyskland'), ('Zambia')"));
        auto mont = std::make_unique<TableCursor>(QStringLiteral("MontTable"));
        mont->setDatabaseFolder(m_folder);
        mont->setTableName(QStringLiteral("MontReg.DB"));
        mont->setIndexFieldNames(QStringLiteral("Land"));
        mont->setMasterSource(land.get(), QStringLiteral("Land"));
        land->open();
        mont->open();
        const QList<qint64> danish = expected(QStringLiteral("Land, rowid"), QStringLiteral("WHERE Land = 'Danmark'"));
        const QList<qint64> swedish = expected(QStringLiteral("Land, rowid"), QStringLiteral("WHERE Land = 'Sverige'"));
        QCOMPARE(walkForward(*mont), danish);
        mont->moveTo(5);
        land->disableControls();
        land->next();
        QCOMPARE(land->fieldText("Land"), QString("Sverige"));
        QCOMPARE(mont->recordCount(), danish.size());
        QCOMPARE(regnr(*mont), danish.at(5));
        land->enableControls();
        QCOMPARE(mont->recordCount(), swedish.size());
        QCOMPARE(mont->recNo(), 0);
        QCOMPARE(walkForward(*mont), swedish);
        land->next();
        QCOMPARE(mont->recordCount(), 0);
        QCOMPARE(mont->recNo(), -1);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestRowSource tallied(true);
    TestRowSource counted(false);
    const int failed = QTest::qExec(&tallied, argc, argv);
    return failed + QTest::qExec(&counted, argc, argv);
}
#include "tst_rowsource.moc"
