// The counts a coin file keeps of its rows: after any mix of adds, changes
// and removals by plain SQL (as another program makes them), every count and
// every place read from them equals what counting the rows gives; files
// without them, or with them changed by hand, are counted from the rows.

#include "collection/schema.h"
#include "platform/db/sqlite.h"
#include "platform/db/tablecursor.h"
#include "platform/db/tally.h"
#include "tests/testsupport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using orv::db::Connection;
using orv::db::Statement;
using orv::db::TallyReader;

namespace {

const QStringList kTallied = {QStringLiteral("Land"), QStringLiteral("Aarstal"), QStringLiteral("Regent"),
                              QStringLiteral("Legering"), QStringLiteral("Jubilaeum")};

// Values that are alike but not equal, blanks of both kinds, and values of
// another type than the field's.
QString someValue(QRandomGenerator &random, const QString &field)
{
    if (field == QLatin1String("Aarstal")) {
        const char *const years[] = {"NULL", "1900", "1901", "'1900'", "-5", "1900.5", "'abc'", "''", "0"};
        return QString::fromLatin1(years[random.bounded(int(std::size(years)))]);
    }
    if (field == QLatin1String("Jubilaeum")) {
        const char *const flags[] = {"NULL", "''", "'Ja'", "'JA'", "'Nej'", "' Ja'", "x'4a61'", "7"};
        return QString::fromLatin1(flags[random.bounded(int(std::size(flags)))]);
    }
    const char *const texts[] = {"NULL", "''",    "'Danmark'", "'DANMARK'", "'danmark'", "'Åland'", "'Østrig'",
                                 "'Ja'", "'Nej'", "' Ja'",     "x'4a61'",   "7",         "'Ærø'"};
    return QString::fromUtf8(texts[random.bounded(int(std::size(texts)))]);
}

// A random change of the coin table, as a statement of plain SQL.
QString someChange(QRandomGenerator &random, qint64 &nextId)
{
    const QString field = kTallied.at(random.bounded(int(kTallied.size())));
    switch (random.bounded(6)) {
    case 0:
    case 1: {
        QStringList values;
        for (const QString &f : kTallied)
            values << someValue(random, f);
        return QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum) "
                              "VALUES (%1, %2)")
            .arg(nextId++)
            .arg(values.join(QStringLiteral(", ")));
    }
    case 2:
        return QStringLiteral("UPDATE MontReg SET %1 = %2 WHERE Regnr % 7 = %3")
            .arg(field, someValue(random, field))
            .arg(random.bounded(7));
    case 3:
        return QStringLiteral("UPDATE MontReg SET Motiv = 'x' WHERE Regnr % 5 = %1").arg(random.bounded(5));
    case 4:
        return QStringLiteral(
            "DELETE FROM MontReg WHERE Regnr IN (SELECT Regnr FROM MontReg ORDER BY random() LIMIT 3)");
    default:
        return QStringLiteral("UPDATE MontReg SET Regnr = Regnr + 100000 WHERE Regnr % 11 = %1")
            .arg(random.bounded(11));
    }
}

qint64 count(const Connection &conn, const QString &sql, const QVariant &value = {})
{
    Statement stmt(conn, sql);
    if (value.isValid())
        stmt.bind(1, value);
    const qint64 n = stmt.step() ? stmt.columnInt(0) : -1;
    stmt.reset();
    return n;
}

} // namespace

class TestTally : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString path() const { return QDir(m_folder).filePath(QStringLiteral("MontReg.DB")); }
    // The overview's coins in country order, selected by `filter` when given.
    std::unique_ptr<orv::db::TableCursor> coinsByCountry(const QString &filter)
    {
        auto coins = std::make_unique<orv::db::TableCursor>(QStringLiteral("MontAllTable"));
        coins->setDatabaseFolder(m_folder);
        coins->setTableName(QStringLiteral("MontReg.DB"));
        coins->setIndexName(QStringLiteral("IndexLand"));
        coins->setFilter(filter);
        coins->setFiltered(!filter.isEmpty());
        coins->open();
        return coins;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = orv::test::makeCollection(*m_dir);
    }

    void countsAgreeWithTheRowsAfterAnyChanges()
    {
        auto conn = Connection::open(path());
        QVERIFY(orv::db::hasTallies(*conn, QStringLiteral("MontReg"), kTallied));
        TallyReader tallies;
        tallies.attach(conn, QStringLiteral("MontReg"));
        QVERIFY(tallies.available());
        QCOMPARE(tallies.total(), qint64(0));

        QRandomGenerator random(20261213);
        qint64 nextId = 1;
        const QStringList probes
            = {QStringLiteral("Danmark"), QStringLiteral("DANMARK"), QStringLiteral(""),   QStringLiteral("1900"),
               QStringLiteral("1900.5"),  QStringLiteral("abc"),     QStringLiteral("Ja"), QStringLiteral(" Ja"),
               QStringLiteral("7"),       QStringLiteral("Ærø")};
        for (int round = 0; round < 60; ++round) {
            for (int i = 0; i < 8; ++i)
                conn->exec(someChange(random, nextId));
            QCOMPARE(orv::db::tallyMismatch(*conn, QStringLiteral("MontReg")), QString());
            QCOMPARE(tallies.total(), count(*conn, QStringLiteral("SELECT count(*) FROM MontReg")));
            for (const QString &field : kTallied) {
                QVERIFY(tallies.counts(field));
                const QString collation
                    = field == QLatin1String("Aarstal") ? QString() : QStringLiteral(" COLLATE DANISH");
                QCOMPARE(tallies.blanks(field),
                         count(*conn, QStringLiteral("SELECT count(*) FROM MontReg WHERE %1 IS NULL").arg(field)));
                for (const QString &probe : probes) {
                    QCOMPARE(
                        tallies.equal(field, probe),
                        count(*conn, QStringLiteral("SELECT count(*) FROM MontReg WHERE %1 = ?").arg(field), probe));
                }
                // The place of every row's value in the field's order, and
                // the run that each place falls in.
                Statement rows(*conn, QStringLiteral("SELECT %1 FROM MontReg ORDER BY %1%2").arg(field, collation));
                qint64 place = 0;
                while (rows.step()) {
                    const QVariant value = rows.columnValue(0);
                    const qint64 before
                        = value.isNull()
                              ? 0
                              : count(*conn,
                                      QStringLiteral("SELECT count(*) FROM MontReg WHERE %1 IS NULL OR %1%2 < ?")
                                          .arg(field, collation),
                                      value);
                    QCOMPARE(tallies.before(field, collation, value), before);
                    const auto run = tallies.runAt(field, collation, place);
                    QVERIFY(run.has_value());
                    QCOMPARE(run->first.isNull(), value.isNull());
                    if (!value.isNull())
                        QCOMPARE(run->first, value);
                    QCOMPARE(run->second, before);
                    ++place;
                }
                QVERIFY(!tallies.runAt(field, collation, place).has_value());
            }
        }
    }

    // A file from before the tallies, and one whose tallies someone changed
    // by hand: neither is trusted, and the start of the program makes them
    // again from the rows.
    void filesWithoutSoundTalliesAreCountedAndMadeAgain_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("writableAfter");
        QTest::newRow("none yet") << QStringLiteral(
            "DROP TRIGGER MontRegTally_insert; DROP TRIGGER MontRegTally_delete; "
            "DROP TRIGGER MontRegTally_update_Land; DROP TABLE MontRegTally_Land;"
            "DROP TRIGGER MontRegTally_update_Aarstal; DROP TABLE MontRegTally_Aarstal;"
            "DROP TRIGGER MontRegTally_update_Regent; DROP TABLE MontRegTally_Regent;"
            "DROP TRIGGER MontRegTally_update_Legering; DROP TABLE MontRegTally_Legering;"
            "DROP TRIGGER MontRegTally_update_Jubilaeum; DROP TABLE MontRegTally_Jubilaeum;"
            "DROP TABLE MontRegTally;")
                                  << true;
        QTest::newRow("a trigger gone") << QStringLiteral("DROP TRIGGER MontRegTally_delete;") << true;
        QTest::newRow("a trigger changed")
            << QStringLiteral("DROP TRIGGER MontRegTally_update_Land; CREATE TRIGGER MontRegTally_update_Land AFTER "
                              "UPDATE OF Land ON MontReg BEGIN SELECT 1; END;")
            << true;
        QTest::newRow("a field's tally gone") << QStringLiteral("DROP TRIGGER MontRegTally_update_Regent; "
                                                                "DROP TABLE MontRegTally_Regent;")
                                              << false; // the other triggers fail every write until it is made again
    }
    void filesWithoutSoundTalliesAreCountedAndMadeAgain()
    {
        QFETCH(QString, damage);
        QFETCH(bool, writableAfter);
        const QString changes
            = QStringLiteral("DELETE FROM MontReg WHERE Regnr = 3; UPDATE MontReg SET Land = 'Norge', "
                             "Regent = 'C' WHERE Regnr = 2;");
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"),
                       QStringLiteral("INSERT INTO MontReg (Regnr, Land, Regent) VALUES (1, 'Danmark', 'A'), "
                                      "(2, 'Danmark', 'B'), (3, 'Norge', 'A');")
                           + (writableAfter ? damage + changes : changes + damage));
        {
            auto conn = Connection::open(path());
            QVERIFY(!orv::db::hasTallies(*conn, QStringLiteral("MontReg"), kTallied));
        }
        // The cursor counts what it shows from the rows meanwhile.
        for (const auto &[filter, rows] :
             {std::pair{QStringLiteral(""), 2}, std::pair{QStringLiteral("Land = 'Norge'"), 1},
              std::pair{QStringLiteral("Regent = 'B'"), 0}}) {
            auto coins = coinsByCountry(filter);
            QCOMPARE(coins->recordCount(), rows);
        }
        orv::collection::upgradeCollection(m_folder);
        auto conn = Connection::open(path());
        QVERIFY(orv::db::hasTallies(*conn, QStringLiteral("MontReg"), kTallied));
        QCOMPARE(orv::db::tallyMismatch(*conn, QStringLiteral("MontReg")), QString());
        TallyReader tallies;
        tallies.attach(conn, QStringLiteral("MontReg"));
        QCOMPARE(tallies.total(), qint64(2));
        QCOMPARE(tallies.equal(QStringLiteral("Land"), QStringLiteral("Norge")), qint64(1));
        QCOMPARE(tallies.equal(QStringLiteral("Regent"), QStringLiteral("B")), qint64(0));
    }

    // Counts changed by hand mislead nothing for long: where the rows read
    // contradict them, the cursor counts the rows, and a walk through the
    // coins shows each of them once and ends.
    void countsChangedByHandAreFoundOutByTheRows_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("filter");
        QTest::newRow("too many in all") << QStringLiteral("UPDATE MontRegTally SET n = n + 500") << QString();
        QTest::newRow("too few in all") << QStringLiteral("UPDATE MontRegTally SET n = n - 70") << QString();
        QTest::newRow("below zero") << QStringLiteral("UPDATE MontRegTally SET n = -7") << QString();
        QTest::newRow("a country too few")
            << QStringLiteral("UPDATE MontRegTally_Land SET n = 2 WHERE value = 'Danmark'")
            << QStringLiteral("Land = 'Danmark'");
        QTest::newRow("a country too many")
            << QStringLiteral("UPDATE MontRegTally_Land SET n = 900 WHERE value = 'Danmark'")
            << QStringLiteral("Land = 'Danmark'");
        QTest::newRow("places before a country")
            << QStringLiteral("UPDATE MontRegTally_Land SET n = 300 WHERE value = 'Belgien'") << QString();
    }
    void countsChangedByHandAreFoundOutByTheRows()
    {
        QFETCH(QString, damage);
        QFETCH(QString, filter);
        QStringList rows;
        const char *const lands[] = {"Belgien", "Danmark", "Norge"};
        for (int i = 1; i <= 160; ++i)
            rows << QStringLiteral("(%1, '%2')").arg(i).arg(QString::fromLatin1(lands[i % 3]));
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"),
                       QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES ") + rows.join(QStringLiteral(", "))
                           + QStringLiteral("; ") + damage);
        QList<qint64> want;
        {
            auto conn = Connection::open(path());
            Statement all(*conn, QStringLiteral("SELECT Regnr FROM MontReg %1 ORDER BY Land, Regnr")
                                     .arg(filter.isEmpty() ? QString() : QStringLiteral("WHERE ") + filter));
            while (all.step())
                want << all.columnInt(0);
        }
        auto holder = coinsByCountry(filter);
        orv::db::TableCursor &coins = *holder;
        QList<qint64> walked;
        coins.first();
        for (int steps = 0; steps < 2000 && !coins.isEmpty(); ++steps) {
            if (const qint64 n = coins.fieldInt(QStringLiteral("Regnr")))
                walked << n;
            if (coins.isLast())
                break;
            coins.next();
        }
        QCOMPARE(walked, want);
        QCOMPARE(coins.recordCount(), int(want.size()));
        // The far ends and the middle read what is there.
        coins.last();
        QCOMPARE(coins.fieldInt(QStringLiteral("Regnr")), want.constLast());
        coins.moveTo(int(want.size()) / 2);
        QCOMPARE(coins.fieldInt(QStringLiteral("Regnr")), want.at(want.size() / 2));
        coins.first();
        QCOMPARE(coins.fieldInt(QStringLiteral("Regnr")), want.constFirst());
    }

    // A count kept wrong (as a program that wrote around the triggers would
    // leave it) is found by the check.
    void theCheckFindsACountThatIsWrong()
    {
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"),
                       QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Danmark'), (2, 'Danmark');"));
        auto conn = Connection::open(path());
        QCOMPARE(orv::db::tallyMismatch(*conn, QStringLiteral("MontReg")), QString());
        conn->exec(QStringLiteral("UPDATE MontRegTally_Land SET n = 5 WHERE value = 'Danmark'"));
        QVERIFY(orv::db::tallyMismatch(*conn, QStringLiteral("MontReg")).contains(QLatin1String("Danmark")));
        conn->exec(QStringLiteral("UPDATE MontRegTally_Land SET n = 2; UPDATE MontRegTally SET n = 3"));
        QVERIFY(orv::db::tallyMismatch(*conn, QStringLiteral("MontReg")).contains(QLatin1String("MontRegTally ")));
    }
};

QTEST_GUILESS_MAIN(TestTally)
#include "tst_tally.moc"
