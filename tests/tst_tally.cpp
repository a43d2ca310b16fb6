// The counts a coin file keeps of its rows: after any mix of adds, changes
// and removals by plain SQL (as another program makes them), every count and
// every place read from them equals what counting the rows gives; files
// without them, or with them changed by hand, are counted from the rows.

#include "collection/schema.h"
#include "platform/base/error.h"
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

// Tests the per-field counts that triggers keep beside the MontReg coin table against direct
// counting of the rows. Each slot starts from a new collection made by init(). The random test
// applies batches of plain-SQL changes and then compares every TallyReader answer with a count(*)
// query. The data-driven tests cover REPLACE, upserts and failing statements on a connection
// without the program's setup, a bulk insert under TallyPause, and counts or triggers that are
// damaged or removed. Damaged files must be reported by tallyMismatch or hasTallies, counted from
// the rows by TableCursor, and rebuilt by upgradeCollection. kTallied lists the fields that have
// counts and is the set every check walks.
const QStringList kTallied = {QStringLiteral("Land"), QStringLiteral("Aarstal"), QStringLiteral("Regent"),
                              QStringLiteral("Legering"), QStringLiteral("Jubilaeum")};

// Values that are alike but not equal, blanks of both kinds, and values of
// another type than the field's.
QString someValue(QRandomGenerator &random, const QString &field)
{
    // Each value is an SQL literal with its own quotes and goes straight into the statement text.
    // Year values mix integers, numeric-looking text, a real, a negative number and empty text.
    if (field == QLatin1String("Aarstal")) {
        const char *const years[] = {"NULL", "1900", "1901", "'1900'", "-5", "1900.5", "'abc'", "''", "0"};
        // bounded(n) yields 0 to n-1, so each entry is equally likely.
        return QString::fromLatin1(years[random.bounded(int(std::size(years)))]);
    }
    if (field == QLatin1String("Jubilaeum")) {
        // The hex literal inserts a blob and 7 inserts an integer, so the flag field also holds
        // values that are not text.
        const char *const flags[] = {"NULL", "''", "'Ja'", "'JA'", "'Nej'", "' Ja'", "x'4a61'", "7"};
        return QString::fromLatin1(flags[random.bounded(int(std::size(flags)))]);
    }
    // Case and accent variants of one country, a leading space, empty text and NULL test whether
    // equal and unequal values are told apart under the field's comparison.
    const char *const texts[] = {"NULL", "''",    "'Danmark'", "'DANMARK'", "'danmark'", "'Åland'", "'Østrig'",
                                 "'Ja'", "'Nej'", "' Ja'",     "x'4a61'",   "7",         "'Ærø'"};
    return QString::fromUtf8(texts[random.bounded(int(std::size(texts)))]);
}

// A random change of the coin table, as a statement of plain SQL.
QString someChange(QRandomGenerator &random, qint64 &nextId)
{
    // Drawn before the switch, even for kinds that ignore it, so each call uses the same number of
    // random draws before the kind is chosen.
    const QString field = kTallied.at(random.bounded(int(kTallied.size())));
    // Six outcomes: 0 and 1 insert (one in three), 2 sets a tallied field on about a seventh of
    // the rows, 3 changes an untallied field, 4 deletes rows and 5 renumbers rows.
    switch (random.bounded(6)) {
    case 0:
    case 1: {
        QStringList values;
        for (const QString &f : kTallied)
            values << someValue(random, f);
        // nextId grows with every insert, so inserted numbers never repeat. The chained arg calls
        // fill %1 with the number and then %2 with the joined values.
        return QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum) "
                              "VALUES (%1, %2)")
            .arg(nextId++)
            .arg(values.join(QStringLiteral(", ")));
    }
    case 2:
        // "% 7" has a space after the sign, so arg() does not treat it as a placeholder. Only %1,
        // %2 and %3 are filled.
        return QStringLiteral("UPDATE MontReg SET %1 = %2 WHERE Regnr % 7 = %3")
            .arg(field, someValue(random, field))
            .arg(random.bounded(7));
    case 3:
        // Touches only Motiv, which is not in kTallied. The counts must come through an update
        // trigger for an unwatched field unchanged.
        return QStringLiteral("UPDATE MontReg SET Motiv = 'x' WHERE Regnr % 5 = %1").arg(random.bounded(5));
    case 4:
        // SQLite's own random() picks the rows, so which ones go does not follow the seed. When
        // fewer than three rows exist, all of them are deleted.
        return QStringLiteral(
            "DELETE FROM MontReg WHERE Regnr IN (SELECT Regnr FROM MontReg ORDER BY random() LIMIT 3)");
    default:
        // Moves the key of some rows without changing any tallied value. The counts must neither
        // gain nor lose these rows.
        return QStringLiteral("UPDATE MontReg SET Regnr = Regnr + 100000 WHERE Regnr % 11 = %1")
            .arg(random.bounded(11));
    }
}

// Runs sql with value bound to the first parameter when value is valid, and returns column 0 of
// the first row, or -1 when there is no row. For example, count(conn, "SELECT count(*) FROM
// MontReg WHERE Land = ?", "Danmark") returns the number of Danish coins.
qint64 count(const Connection &conn, const QString &sql, const QVariant &value = {})
{
    Statement stmt(conn, sql);
    if (value.isValid())
        stmt.bind(1, value);
    const qint64 n = stmt.step() ? stmt.columnInt(0) : -1;
    // Resets the statement after its single step, before it goes out of scope.
    stmt.reset();
    return n;
}

} // namespace

// Each slot works on the collection that init() made for it, in m_dir. Only coinsByCountry reads
// through the program's cursor. All other checks go to the file through Connection.
class TestTally : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The collection folder that makeCollection returned, inside m_dir. The coin file and the
    // cursor both resolve from it.
    QString m_folder;
    QString path() const { return QDir(m_folder).filePath(QStringLiteral("MontReg.DB")); }
    // The overview's coins in country order, selected by `filter` when given.
    std::unique_ptr<orv::db::TableCursor> coinsByCountry(const QString &filter)
    {
        // setFiltered is switched on only for a non-empty filter, so an empty string shows every
        // coin. open() comes after all settings so the cursor opens with them.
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
    // QtTest calls init before every test function. Replacing m_dir drops the previous temporary
    // folder, so no slot sees another slot's rows.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = orv::test::makeCollection(*m_dir);
    }

    void countsAgreeWithTheRowsAfterAnyChanges()
    {
        // A new collection already has tallies and no rows, so the starting total is 0.
        auto conn = Connection::open(path());
        QVERIFY(orv::db::hasTallies(*conn, QStringLiteral("MontReg"), kTallied));
        TallyReader tallies;
        tallies.attach(conn, QStringLiteral("MontReg"));
        QVERIFY(tallies.available());
        QCOMPARE(tallies.total(), qint64(0));

        // A fixed seed makes the sequence of changes, and any failing round, the same on every
        // run.
        QRandomGenerator random(20261213);
        qint64 nextId = 1;
        // The probes are bound as text. Whether a stored integer 1900 equals the text '1900'
        // follows SQLite's comparison rules, and the tally must give the same answer as the query.
        const QStringList probes
            = {QStringLiteral("Danmark"), QStringLiteral("DANMARK"), QStringLiteral(""),   QStringLiteral("1900"),
               QStringLiteral("1900.5"),  QStringLiteral("abc"),     QStringLiteral("Ja"), QStringLiteral(" Ja"),
               QStringLiteral("7"),       QStringLiteral("Ærø")};
        // 60 rounds of 8 statements each. The counts are checked after every batch, so a drift is
        // caught near the change that caused it.
        for (int round = 0; round < 60; ++round) {
            for (int i = 0; i < 8; ++i)
                conn->exec(someChange(random, nextId));
            // An empty string means tallyMismatch found no disagreement with the rows.
            QCOMPARE(orv::db::tallyMismatch(*conn, QStringLiteral("MontReg")), QString());
            QCOMPARE(tallies.total(), count(*conn, QStringLiteral("SELECT count(*) FROM MontReg")));
            for (const QString &field : kTallied) {
                QVERIFY(tallies.counts(field));
                // Aarstal is ordered without a collation and the others with DANISH. The leading
                // space lets the string sit directly after the field name in ORDER BY %1%2.
                const QString collation
                    = field == QLatin1String("Aarstal") ? QString() : QStringLiteral(" COLLATE DANISH");
                // Blanks are NULLs only. Empty text counts as a value, as the IS NULL query shows.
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
                // Zero-based position of the current row in the field's sorted order.
                qint64 place = 0;
                while (rows.step()) {
                    const QVariant value = rows.columnValue(0);
                    // NULLs sort first, so a NULL has 0 rows before it. Any other value has all
                    // NULLs plus the rows strictly lower before it. For the values NULL, 'A', 'A',
                    // 'B', the value 'B' has 1 + 2 = 3 rows before it.
                    const qint64 before
                        = value.isNull()
                              ? 0
                              : count(*conn,
                                      QStringLiteral("SELECT count(*) FROM MontReg WHERE %1 IS NULL OR %1%2 < ?")
                                          .arg(field, collation),
                                      value);
                    QCOMPARE(tallies.before(field, collation, value), before);
                    // runAt returns the value at a place and the place where that value's run
                    // begins. In the example above, place 2 gives ('A', 1), so the run start must
                    // equal before.
                    const auto run = tallies.runAt(field, collation, place);
                    QVERIFY(run.has_value());
                    // Null-ness is compared on its own, and the values only when neither is NULL.
                    QCOMPARE(run->first.isNull(), value.isNull());
                    if (!value.isNull())
                        QCOMPARE(run->first, value);
                    QCOMPARE(run->second, before);
                    ++place;
                }
                // After the loop, place equals the row count, one past the last place, where no
                // run may exist.
                QVERIFY(!tallies.runAt(field, collation, place).has_value());
            }
        }
    }

    // Writes that remove a row without a delete (REPLACE and its kin throw
    // out the row whose number the new one takes, and fire no delete trigger
    // unless recursive triggers are on), and writes that stop or are skipped
    // half-way, through a connection of another program: afterwards every
    // count equals what counting the rows gives. A statement marked "!" is
    // one that fails.
    void countsStayExactUnderEveryKindOfWrite_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<bool>("recursive");
        // 61 characters. The test expects the INSERT OR REPLACE that uses it to be refused.
        const QString tooLong = QStringLiteral("'%1'").arg(QString(61, QLatin1Char('x')));
        const std::pair<const char *, QStringList> cases[] = {
            {"insert or replace onto a coin",
             {QStringLiteral("INSERT OR REPLACE INTO MontReg (Regnr, Land, Aarstal, Antal) VALUES (1, 'Danmark', 1999, "
                             "1)")}},
            {"replace with other values",
             {QStringLiteral("REPLACE INTO MontReg (Regnr, Land, Regent, Legering, Jubilaeum) "
                             "VALUES (3, 'Island', 'X', 'Guld', 'Ja')")}},
            {"replace by a number given as text",
             {QStringLiteral("REPLACE INTO MontReg (Regnr, Land) VALUES ('2', 'Norge')")}},
            {"replace by a new number", {QStringLiteral("REPLACE INTO MontReg (Regnr, Land) VALUES (9, 'Norge')")}},
            {"replace without a number beside a coin numbered -1",
             {QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal) VALUES (-1, 'Norge', 1900)"),
              QStringLiteral("REPLACE INTO MontReg (Land) VALUES ('Island')")}},
            {"replace of every coin from a select",
             {QStringLiteral("INSERT OR REPLACE INTO MontReg (Regnr, Land, Aarstal) "
                             "SELECT Regnr + 1, 'Island', Aarstal FROM MontReg")}},
            {"update or replace onto another coin",
             {QStringLiteral("UPDATE OR REPLACE MontReg SET Regnr = 2 WHERE Regnr = 1")}},
            {"update or replace of the row id",
             {QStringLiteral("UPDATE OR REPLACE MontReg SET rowid = 3 WHERE Regnr = 4")}},
            {"update or replace of every number", {QStringLiteral("UPDATE OR REPLACE MontReg SET Regnr = Regnr + 1")}},
            {"update or replace of fields and the number",
             {QStringLiteral("UPDATE OR REPLACE MontReg SET Regnr = 5, Land = 'Norge', Aarstal = 1 WHERE Regnr = 1")}},
            {"upsert that changes the coin",
             {QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Norge') "
                             "ON CONFLICT (Regnr) DO UPDATE SET Land = excluded.Land, Aarstal = NULL")}},
            {"upsert that moves the coin, then its number taken",
             {QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Norge') "
                             "ON CONFLICT (Regnr) DO UPDATE SET Regnr = 20"),
              QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Island')")}},
            {"upsert that does nothing, then the number freed and taken",
             {QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Norge') ON CONFLICT DO NOTHING"),
              QStringLiteral("DELETE FROM MontReg WHERE Regnr = 1"),
              QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Island')")}},
            {"ignored insert, then the number freed and taken",
             {QStringLiteral("INSERT OR IGNORE INTO MontReg (Regnr, Land) VALUES (1, 'Norge')"),
              QStringLiteral("DELETE FROM MontReg WHERE Regnr = 1"),
              QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Island')")}},
            {"ignored insert, then a new coin",
             {QStringLiteral("INSERT OR IGNORE INTO MontReg (Regnr, Land) VALUES (1, 'Norge'), (6, 'Norge')"),
              QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (7, 'Island')")}},
            {"ignored update onto another coin, then the number freed and taken",
             {QStringLiteral("UPDATE OR IGNORE MontReg SET Regnr = 2 WHERE Regnr = 1"),
              QStringLiteral("DELETE FROM MontReg WHERE Regnr = 2"),
              QStringLiteral("UPDATE MontReg SET Regnr = 2 WHERE Regnr = 1")}},
            {"failed insert, then a new coin",
             {QStringLiteral("!INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Norge')"),
              QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (6, 'Norge')")}},
            {"insert or fail stopped among several, then the number freed and taken",
             {QStringLiteral("!INSERT OR FAIL INTO MontReg (Regnr, Land) VALUES (7, 'Norge'), (1, 'Norge'), (8, "
                             "'Norge')"),
              QStringLiteral("DELETE FROM MontReg WHERE Regnr = 1"),
              QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Island')")}},
            {"update or fail onto another coin, then the number freed and taken",
             {QStringLiteral("!UPDATE OR FAIL MontReg SET Regnr = 2 WHERE Regnr = 1"),
              QStringLiteral("DELETE FROM MontReg WHERE Regnr = 2"),
              QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (2, 'Island')")}},
            {"replace refused by a field too long",
             {QStringLiteral("!INSERT OR REPLACE INTO MontReg (Regnr, Land) VALUES (1, %1)").arg(tooLong),
              QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (6, 'Norge')")}},
        };
        // Each case runs twice, with recursive triggers off and on, because the REPLACE deletes
        // fire a delete trigger only when they are on.
        for (const auto &[name, statements] : cases) {
            for (const bool recursive : {false, true}) {
                QTest::addRow("%s, recursive triggers %s", name, recursive ? "on" : "off") << statements << recursive;
            }
        }
    }
    void countsStayExactUnderEveryKindOfWrite()
    {
        QFETCH(QStringList, statements);
        QFETCH(bool, recursive);
        // Five seed rows numbered 1 to 5, so the cases' numbers collide with existing coins.
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"),
                       QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum) VALUES "
                                      "(1, 'Danmark', 1900, 'Christian IX', 'Sølv', 'Ja'), "
                                      "(2, 'Danmark', 1901, NULL, 'Kobber', NULL), "
                                      "(3, 'Norge', 1900, 'Haakon VII', 'Sølv', 'Nej'), "
                                      "(4, 'Åland', NULL, NULL, NULL, 'Ja'), "
                                      "(5, 'Sverige', 2000, 'Gustaf V', 'Kobber', NULL)"));
        {
            // Another program's connection: the collation, nothing of ours.
            Connection other(path(), Connection::Access::ReadWrite);
            other.exec(QStringLiteral("PRAGMA recursive_triggers = %1").arg(recursive ? 1 : 0));
            // The statement is taken by value so that removing the marker does not touch the row's
            // data.
            for (QString statement : statements) {
                const bool fails = statement.startsWith(QLatin1Char('!'));
                if (fails)
                    statement.remove(0, 1);
                bool failed = false;
                try {
                    // exec reports a failed statement by throwing orv::Error, which is recorded
                    // instead of ending the test.
                    other.exec(statement);
                } catch (const orv::Error &) {
                    failed = true;
                }
                // Fails the row both when a statement meant to succeed fails and when a statement
                // marked "!" succeeds, and shows the statement.
                QVERIFY2(failed == fails, qPrintable(statement));
            }
        }
        // Opened after the other connection closed at the end of its scope.
        auto conn = Connection::open(path());
        QVERIFY(orv::db::hasTallies(*conn, QStringLiteral("MontReg"), kTallied));
        QCOMPARE(orv::db::tallyMismatch(*conn, QStringLiteral("MontReg")), QString());
        TallyReader tallies;
        tallies.attach(conn, QStringLiteral("MontReg"));
        QCOMPARE(tallies.total(), count(*conn, QStringLiteral("SELECT count(*) FROM MontReg")));
    }

    // Many rows added in one transaction with the tallies set aside: at the
    // end every count equals what counting the rows gives and the triggers
    // are back as they were; a rollback leaves the tallies as they were, and
    // rows added below the highest (against the rule) are counted from all
    // the rows.
    void rowsAddedWithTheTalliesSetAsideAreCounted_data()
    {
        // 100 places the new numbers above the highest seed (40). -50 places them below it.
        QTest::addColumn<QString>("firstNumber");
        QTest::addColumn<bool>("commit");
        QTest::newRow("added above the others") << QStringLiteral("100") << true;
        QTest::newRow("rolled back") << QStringLiteral("100") << false;
        QTest::newRow("added below the highest") << QStringLiteral("-50") << true;
    }
    void rowsAddedWithTheTalliesSetAsideAreCounted()
    {
        QFETCH(QString, firstNumber);
        QFETCH(bool, commit);
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"),
                       QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal, Regent) VALUES "
                                      "(1, 'Danmark', 1900, 'A'), (2, 'Norge', NULL, 'B'), (40, 'Danmark', 1901, "
                                      "NULL)"));
        QRandomGenerator random(20261214);
        qint64 added = 0;
        {
            Connection writer(path(), Connection::Access::ReadWrite);
            // The write lock is taken before the pause is made, so the pause and the inserts fall
            // in one transaction.
            writer.exec(QStringLiteral("BEGIN IMMEDIATE"));
            // On commit, finish() runs before COMMIT. On rollback it is never called. After either
            // path the test requires the triggers present and the counts matching.
            orv::db::TallyPause pause(writer, QStringLiteral("MontReg"));
            // 300 numbers from firstNumber, skipping those the seeds hold. From 100 none are
            // skipped, so added is 300. From -50 the range holds 1, 2 and 40, so added is 297.
            for (qint64 n = firstNumber.toLongLong(); n < firstNumber.toLongLong() + 300; ++n) {
                if (n == 1 || n == 2 || n == 40)
                    continue;
                QStringList values;
                for (const QString &f : kTallied)
                    values << someValue(random, f);
                writer.exec(QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum) "
                                           "VALUES (%1, %2)")
                                .arg(n)
                                .arg(values.join(QStringLiteral(", "))));
                ++added;
            }
            // finish() runs inside the transaction, before COMMIT.
            if (commit) {
                pause.finish();
                writer.exec(QStringLiteral("COMMIT"));
            } else {
                writer.exec(QStringLiteral("ROLLBACK"));
            }
        }
        auto conn = Connection::open(path());
        QVERIFY(orv::db::hasTallies(*conn, QStringLiteral("MontReg"), kTallied));
        QCOMPARE(orv::db::tallyMismatch(*conn, QStringLiteral("MontReg")), QString());
        // Three seed rows, plus the added rows only when they were committed.
        QCOMPARE(count(*conn, QStringLiteral("SELECT count(*) FROM MontReg")), 3 + (commit ? added : 0));
        // The triggers keep counting afterwards.
        conn->exec(QStringLiteral("INSERT OR REPLACE INTO MontReg (Regnr, Land) VALUES (1, 'Island'), (1000, "
                                  "'Island'); DELETE FROM MontReg WHERE Regnr = 2"));
        // The replace onto 1, the new row 1000 and the delete of 2 go through the triggers again,
        // so the counts must still agree.
        QCOMPARE(orv::db::tallyMismatch(*conn, QStringLiteral("MontReg")), QString());
    }

    // Counts changed by hand, the triggers left as they are: the next start
    // finds that they disagree with the rows and makes them again, and the
    // overview shows every coin once, the last one last.
    void countsChangedByHandAreMadeAgainAtTheStart_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("filter");
        // The base rows give Danmark to 10 coins (i divisible by 3), Norge to 11 and Sverige to
        // 11, years 1900 to 1904.
        QTest::newRow("one too many in all") << QStringLiteral("UPDATE MontRegTally SET n = n + 1") << QString();
        QTest::newRow("one too few in all") << QStringLiteral("UPDATE MontRegTally SET n = n - 1") << QString();
        QTest::newRow("a country too many")
            << QStringLiteral("UPDATE MontRegTally_Land SET n = n + 3 WHERE value = 'Danmark'")
            << QStringLiteral("Land = 'Danmark'");
        QTest::newRow("a country not counted") << QStringLiteral("DELETE FROM MontRegTally_Land WHERE value = 'Norge'")
                                               << QStringLiteral("Land = 'Norge'");
        // 1850 is outside 1900 to 1904, so the filtered view is empty: want is empty, recNo must
        // be -1 and fieldInt 0.
        QTest::newRow("a year no coin has") << QStringLiteral("INSERT INTO MontRegTally_Aarstal VALUES (1850, 2)")
                                            << QStringLiteral("Aarstal = '1850'");
        QTest::newRow("a regent counted none")
            << QStringLiteral("UPDATE MontRegTally_Regent SET n = 0 WHERE value = 'Haakon VII'")
            << QStringLiteral("Regent = 'Haakon VII'");
    }
    void countsChangedByHandAreMadeAgainAtTheStart()
    {
        QFETCH(QString, damage);
        QFETCH(QString, filter);
        QStringList rows;
        const char *const lands[] = {"Danmark", "Norge", "Sverige"};
        const char *const regents[] = {"Christian IX", "Haakon VII", "Gustaf V"};
        for (int i = 1; i <= 32; ++i)
            rows << QStringLiteral("(%1, '%2', %3, '%4')")
                        .arg(i)
                        .arg(QString::fromLatin1(lands[i % 3]))
                        .arg(1900 + i % 5)
                        .arg(QString::fromLatin1(regents[i % 3]));
        // The rows and the damage go in one script, so the triggers count the rows correctly
        // before the damage changes the counts.
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"),
                       QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal, Regent) VALUES ")
                           + rows.join(QStringLiteral(", ")) + QStringLiteral("; ") + damage);
        {
            auto conn = Connection::open(path());
            QVERIFY(orv::db::hasTallies(*conn, QStringLiteral("MontReg"), kTallied));
            // Before the upgrade, the damage must be reported.
            QVERIFY(!orv::db::tallyMismatch(*conn, QStringLiteral("MontReg")).isEmpty());
        }
        // Runs as at program start and must rebuild the counts from the rows.
        orv::collection::upgradeCollection(m_folder);
        auto conn = Connection::open(path());
        QCOMPARE(orv::db::tallyMismatch(*conn, QStringLiteral("MontReg")), QString());
        // Checks the whole overview and then the filtered one with the same expectations.
        for (const QString &shown : {QString(), filter}) {
            QList<qint64> want;
            // Expected order is country, then number.
            Statement all(*conn, QStringLiteral("SELECT Regnr FROM MontReg %1 ORDER BY Land, Regnr")
                                     .arg(shown.isEmpty() ? QString() : QStringLiteral("WHERE ") + shown));
            while (all.step())
                want << all.columnInt(0);
            auto coins = coinsByCountry(shown);
            QCOMPARE(coins->recordCount(), int(want.size()));
            coins->last();
            QCOMPARE(coins->recNo(), int(want.size()) - 1);
            // last() must land on the final coin of the expected order, so a wrong count cannot
            // end the cursor early or late.
            QCOMPARE(coins->fieldInt(QStringLiteral("Regnr")), want.isEmpty() ? 0 : want.constLast());
        }
    }

    // A file from before the tallies, and one whose tallies someone changed
    // by hand: neither is trusted, and the start of the program makes them
    // again from the rows.
    void filesWithoutSoundTalliesAreCountedAndMadeAgain_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("writableAfter");
        // Drops every trigger and tally table, leaving a file with no counts at all.
        QTest::newRow("none yet") << QStringLiteral(
            "DROP TRIGGER MontRegTally_insert; DROP TRIGGER MontRegTally_delete; "
            "DROP TRIGGER MontRegTally_update_Land; DROP TABLE MontRegTally_Land;"
            "DROP TRIGGER MontRegTally_update_Aarstal; DROP TABLE MontRegTally_Aarstal;"
            "DROP TRIGGER MontRegTally_update_Regent; DROP TABLE MontRegTally_Regent;"
            "DROP TRIGGER MontRegTally_update_Legering; DROP TABLE MontRegTally_Legering;"
            "DROP TRIGGER MontRegTally_update_Jubilaeum; DROP TABLE MontRegTally_Jubilaeum;"
            "DROP TRIGGER MontRegTally_stash_insert; DROP TRIGGER MontRegTally_stash_move;"
            "DROP TRIGGER MontRegTally_replaced_insert; DROP TRIGGER MontRegTally_replaced_move;"
            "DROP TABLE MontRegTallyStash; DROP TABLE MontRegTally;")
                                  << true;
        // The counts as the first version kept them, which REPLACE led astray.
        QString firstDelete = QStringLiteral("UPDATE MontRegTally SET n = n - 1; ");
        // Builds the delete trigger body: each field's count drops by one, and entries that reach
        // zero or below are deleted. Each piece ends in "; ", so %1 sits directly before END.
        for (const char *field : {"Aarstal", "Jubilaeum", "Land", "Legering", "Regent"})
            firstDelete += QStringLiteral("UPDATE MontRegTally_%1 SET n = n - 1 WHERE value = OLD.%1; "
                                          "DELETE FROM MontRegTally_%1 WHERE value = OLD.%1 AND n <= 0; ")
                               .arg(QString::fromLatin1(field));
        QTest::newRow("without the stash")
            << QStringLiteral("DROP TRIGGER MontRegTally_stash_insert; DROP TRIGGER MontRegTally_stash_move;"
                              "DROP TRIGGER MontRegTally_replaced_insert; DROP TRIGGER MontRegTally_replaced_move;"
                              "DROP TRIGGER MontRegTally_delete; DROP TABLE MontRegTallyStash;"
                              "CREATE TRIGGER MontRegTally_delete AFTER DELETE ON MontReg BEGIN %1END;")
                   .arg(firstDelete)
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
        // With writableAfter, the damage comes first so the changes are made without sound
        // tallies. Otherwise the changes come first.
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"),
                       QStringLiteral("INSERT INTO MontReg (Regnr, Land, Regent) VALUES (1, 'Danmark', 'A'), "
                                      "(2, 'Danmark', 'B'), (3, 'Norge', 'A');")
                           + (writableAfter ? damage + changes : changes + damage));
        {
            auto conn = Connection::open(path());
            // Each damage must make hasTallies false.
            QVERIFY(!orv::db::hasTallies(*conn, QStringLiteral("MontReg"), kTallied));
        }
        // The cursor counts what it shows from the rows meanwhile.
        for (const auto &[filter, rows] :
             {std::pair{QStringLiteral(""), 2}, std::pair{QStringLiteral("Land = 'Norge'"), 1},
              std::pair{QStringLiteral("Regent = 'B'"), 0}}) {
            // Counts come from the rows, as the expected numbers match the rows after the changes.
            auto coins = coinsByCountry(filter);
            QCOMPARE(coins->recordCount(), rows);
        }
        orv::collection::upgradeCollection(m_folder);
        auto conn = Connection::open(path());
        QVERIFY(orv::db::hasTallies(*conn, QStringLiteral("MontReg"), kTallied));
        QCOMPARE(orv::db::tallyMismatch(*conn, QStringLiteral("MontReg")), QString());
        TallyReader tallies;
        tallies.attach(conn, QStringLiteral("MontReg"));
        // The upgrade must rebuild counts that match the changed rows: 2 in all, 1 Norge, 0 Regent
        // B.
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
        // The 160 base rows give Belgien 53 (i divisible by 3), Danmark 54 and Norge 53. The
        // damaged counts are far from these.
        QTest::newRow("too many in all") << QStringLiteral("UPDATE MontRegTally SET n = n + 500") << QString();
        QTest::newRow("too few in all") << QStringLiteral("UPDATE MontRegTally SET n = n - 70") << QString();
        QTest::newRow("below zero") << QStringLiteral("UPDATE MontRegTally SET n = -7") << QString();
        QTest::newRow("a country too few")
            << QStringLiteral("UPDATE MontRegTally_Land SET n = 2 WHERE value = 'Danmark'")
            << QStringLiteral("Land = 'Danmark'");
        QTest::newRow("a country too many")
            << QStringLiteral("UPDATE MontRegTally_Land SET n = 900 WHERE value = 'Danmark'")
            << QStringLiteral("Land = 'Danmark'");
        // Belgien sorts first, so an inflated count for it shifts every place that follows.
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
        // Built on a connection that is closed before the cursor opens.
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
        // The cap of 2000 steps, well above 160, ends the walk even if isLast never becomes true.
        for (int steps = 0; steps < 2000 && !coins.isEmpty(); ++steps) {
            // Numbers here run from 1 to 160, so a 0 from fieldInt is not a coin and is left out.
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
        // Middle index: 80 of 160 unfiltered, 27 of the 54 Danish coins.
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
        // Two Danish rows against a count of 5. The report must name the value.
        conn->exec(QStringLiteral("UPDATE MontRegTally_Land SET n = 5 WHERE value = 'Danmark'"));
        QVERIFY(orv::db::tallyMismatch(*conn, QStringLiteral("MontReg")).contains(QLatin1String("Danmark")));
        // Land is correct again, and the total of 3 disagrees with 2 rows. The trailing space in
        // the expected text matches the total's table and not MontRegTally_Land.
        conn->exec(QStringLiteral("UPDATE MontRegTally_Land SET n = 2; UPDATE MontRegTally SET n = 3"));
        QVERIFY(orv::db::tallyMismatch(*conn, QStringLiteral("MontReg")).contains(QLatin1String("MontRegTally ")));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestTally)
#include "tst_tally.moc"
