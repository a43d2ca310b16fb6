/*
 * Tests the data module TDM against a scratch collection. The cases cover its named cursors and
 * sources, the order openAll opens tables in and where it stops, the defaults and focus requests
 * of new records, and how a save on MontTable refreshes the MontAllTable overview. They also cover
 * how endAllEdits saves or abandons pending rows, and that a process killed while saving leaves
 * the SQLite files whole. init gives each case a new folder and a new TDM, and cleanup deletes the
 * module before the folder it uses.
 */
#include "app/Data.h"
#include "platform/base/error.h"
#include "platform/controls/datasource.h"
#include "tests/testsupport.h"

#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using orv::Error;
using orv::db::TableCursor;
using State = orv::db::TableCursor::State;

class TestDataModule : public QObject
{
    Q_OBJECT

private:
    // Owned and made anew in init, so no case sees another's rows; deleted in cleanup only after
    // m_dm, which reads from it.
    QTemporaryDir *m_dir = nullptr;
    QString m_folder;
    TDM *m_dm = nullptr;
    QStringList m_focus; // the focus requests the handlers made

    // values is spliced in as SQL text and must be a VALUES list for these six columns in this
    // order. An empty string would make a broken statement, which is why runningNumber skips the
    // call when it has no rows.
    void coins(const QString &values)
    {
        orv::test::sql(m_folder, "MontReg.DB",
                       "INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum) VALUES " + values);
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        m_folder = orv::test::makeCollection(*m_dir);
        // Seeded in this order so LandTable's first row is Danmark and its next one is Norge.
        // newCoinDefaults and newRegentTakesTheCurrentCountry count on this, and new coins default
        // to Danmark.
        orv::test::sql(m_folder, "MontLand.DB",
                       "INSERT INTO MontLand (Land, Enhed1, Enhed2) VALUES ('Danmark','Krone','Øre'),"
                       " ('Norge','Krone','Øre'), ('Sverige','Krona','Öre')");
        m_dm = new TDM(nullptr, m_folder);
        m_focus.clear();
        // The handlers stand in for the form's focus calls. Each one appends a control name, so a
        // case can compare the whole list of requests, in order and with their count.
        m_dm->focusRegentGrid = [this] { m_focus << "DBGrid4"; };
        m_dm->focusAlloyGrid = [this] { m_focus << "DBGrid5"; };
        m_dm->focusYearBox = [this] { m_focus << "DBEdit4"; };
    }
    void cleanup()
    {
        delete m_dm;
        delete m_dir;
    }

    void cursorsAndSourcesByName()
    {
        const QStringList cursors
            = {"LandTable", "RegentTable", "LegeringTable", "MontTable", "MontAllTable", "ConfigTable"};
        for (const QString &name : cursors)
            QVERIFY2(m_dm->findChild<TableCursor *>(name), qPrintable(name));
        QCOMPARE(m_dm->MontSource->cursor(), &m_dm->MontTable);
        QCOMPARE(m_dm->MontAllSource->objectName(), QString("MontAllSource"));
        QVERIFY(!m_dm->LandTable.isOpen()); // closed until start-up opens them
    }

    // Removing the alloy table makes LegeringTable fail. The error names the cursor, the tables
    // opened before it stay open, and the tables after it are never opened.
    void openingStopsAtTheFirstFailingTable()
    {
        QFile::remove(QDir(m_folder).filePath("MontLege.DB"));
        try {
            m_dm->openAll();
            QFAIL("opened without an alloy table");
        } catch (const Error &e) {
            QVERIFY(e.displayText().startsWith("LegeringTable: Table does not exist."));
        }
        QVERIFY(m_dm->ConfigTable.isOpen());
        QVERIFY(m_dm->RegentTable.isOpen());
        QVERIFY(!m_dm->MontTable.isOpen());
        QVERIFY(!m_dm->MontAllTable.isOpen());
    }

    // The running number is the highest in the table plus one, whatever the
    // overview shows, and the overview does not move.
    void runningNumber_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("regnr");
        // Five coins numbered 1 to 5. By IndexAar, Regnr 5 (1850) is not the last row, since Regnr
        // 3 (1990) is. The Norge filter shows only Regnr 3, and the Island filter shows nothing.
        // Each case still expects 6, and an empty table gives 1.
        const QString five = "(1,'Danmark',1950,'A','Sølv','Nej'), (2,'Danmark',1900,'B','Guld','Nej'),"
                             "(3,'Norge',1990,'C','Sølv','Ja'), (4,'Danmark',1800,'D','Kobber','Nej'),"
                             "(5,'Sverige',1850,'E','Sølv','Nej')";
        QTest::newRow("empty collection") << ""
                                          << ""
                                          << "" << 1;
        QTest::newRow("primary order") << five << ""
                                       << "" << 6;
        QTest::newRow("by year, 5 not last") << five << "IndexAar"
                                             << "" << 6;
        QTest::newRow("selection shows nothing") << five << ""
                                                 << "Land = 'Island'" << 6;
        QTest::newRow("selection without the highest") << five << "IndexLand"
                                                       << "Land = 'Norge'" << 6;
    }
    void runningNumber()
    {
        QFETCH(QString, rows);
        QFETCH(QString, index);
        QFETCH(QString, filter);
        QFETCH(int, regnr);
        if (!rows.isEmpty())
            coins(rows);
        m_dm->MontAllTable.setIndexName(index);
        if (!filter.isEmpty()) {
            m_dm->MontAllTable.setFilter(filter);
            m_dm->MontAllTable.setFiltered(true);
        }
        m_dm->openAll();
        // Recorded before the insert to prove that finding the highest number does not move the
        // overview's position.
        const int overviewRow = m_dm->MontAllTable.recNo();
        m_dm->MontTable.insert();
        QCOMPARE(m_dm->MontTable.fieldInt("Regnr"), regnr);
        QCOMPARE(m_dm->MontAllTable.recNo(), overviewRow);
        m_dm->MontTable.post();
        // A count of exactly 1 shows the new number was saved and did not collide with an existing
        // Regnr.
        QCOMPARE(orv::test::sqlInt(m_folder, "MontReg.DB",
                                   QString("SELECT count(*) FROM MontReg WHERE Regnr=%1").arg(regnr)),
                 1);
    }

    void newCoinDefaults()
    {
        m_dm->openAll();
        m_dm->LandTable.next(); // Norge
        m_dm->MontTable.insert();
        QCOMPARE(m_dm->MontTable.fieldText("Land"), QString("Norge"));
        QCOMPARE(m_dm->MontTable.fieldText("Jubilaeum"), QString("Nej"));
        for (const char *blank : {"Aarstal", "Antal", "Vaerdi1", "Regent"})
            QVERIFY2(m_dm->MontTable.fieldIsNull(blank), blank);
        // Only one focus request is made, for the year box, and none for the grids.
        QCOMPARE(m_focus, QStringList({"DBEdit4"}));
        // Defaults count as assigned: moving saves the record.
        m_dm->MontTable.first();
        QCOMPARE(m_dm->MontTable.state(), State::Browse);
        QCOMPARE(m_dm->MontTable.recordCount(), 1);
    }

    void newCoinOfANewBlankCountryHasNoCountry()
    {
        m_dm->openAll();
        // A freshly inserted country row has an empty Land, so the coin takes that empty value
        // while Jubilaeum still gets its default.
        m_dm->LandTable.insert();
        m_dm->MontTable.insert();
        QCOMPARE(m_dm->MontTable.fieldText("Land"), QString());
        QCOMPARE(m_dm->MontTable.fieldText("Jubilaeum"), QString("Nej"));
    }

    void newRegentTakesTheCurrentCountry()
    {
        orv::test::sql(m_folder, "MontRege.DB", "INSERT INTO MontRege VALUES ('Sverige','Gustav V')");
        m_dm->openAll();
        m_dm->LandTable.next(); // Norge
        // The filter shows Sverige while LandTable stands on Norge. The new regent takes the
        // current country, not the filter's.
        m_dm->RegentTable.setFilter("Land = 'Sverige'");
        m_dm->RegentTable.setFiltered(true);
        m_dm->RegentTable.insert();
        QCOMPARE(m_dm->RegentTable.fieldText("Land"), QString("Norge"));
        QCOMPARE(m_focus, QStringList({"DBGrid4"}));
        // Left without a name, it is saved with its country.
        m_dm->RegentTable.setFiltered(false);
        QCOMPARE(orv::test::sqlInt(m_folder, "MontRege.DB", "SELECT count(*) FROM MontRege WHERE Land='Norge'"), 1);
    }

    void newAlloyLeftEmptyIsAbandoned()
    {
        m_dm->openAll();
        m_dm->LegeringTable.insert();
        QCOMPARE(m_focus, QStringList({"DBGrid5"}));
        // Nothing was assigned to the new alloy, so moving with first() abandons it instead of
        // saving an empty row.
        QVERIFY(!m_dm->LegeringTable.isModified());
        m_dm->LegeringTable.first();
        QCOMPARE(m_dm->LegeringTable.recordCount(), 0);
    }

    // After a save the overview is reopened: same order and selection, on its
    // first row, showing the saved record.
    void overviewRefreshAfterSave()
    {
        // Only silver coins show, ordered by year: Regnr 1 (1950) and 3 (1990). The new coin gets
        // Regnr 4 (highest 3 plus one) and year 1700. After the refresh it sorts first, so recNo
        // is 0, Regnr is 4 and the count is 3.
        coins("(1,'Danmark',1950,'A','Sølv','Nej'), (2,'Danmark',1900,'B','Guld','Nej'), "
              "(3,'Norge',1990,'C','Sølv','Ja')");
        m_dm->MontAllTable.setIndexName("IndexAar");
        m_dm->MontAllTable.setFilter("Legering = 'Sølv'");
        m_dm->MontAllTable.setFiltered(true);
        m_dm->openAll();
        m_dm->MontAllTable.last();
        m_dm->MontTable.insert(); // Danmark, Regnr 4
        m_dm->MontTable.setFieldText("Aarstal", "1700");
        m_dm->MontTable.setFieldText("Legering", "Sølv");
        m_dm->MontTable.post();
        QCOMPARE(m_dm->MontAllTable.indexName(), QString("IndexAar"));
        QCOMPARE(m_dm->MontAllTable.filter(), QString("Legering = 'Sølv'"));
        QCOMPARE(m_dm->MontAllTable.recNo(), 0);
        QCOMPARE(m_dm->MontAllTable.fieldInt("Regnr"), 4);
        QCOMPARE(m_dm->MontAllTable.recordCount(), 3);
    }

    void overviewNotRefreshedByCancelOrDelete()
    {
        coins("(1,'Danmark',1950,'A','Sølv','Nej'), (2,'Danmark',1900,'B','Guld','Nej')");
        m_dm->openAll();
        m_dm->MontAllTable.last();
        m_dm->MontTable.insert();
        m_dm->MontTable.cancel();
        // The cancelled insert leaves the overview on row 1, the second and last of two rows
        // (recNo counts from 0).
        QCOMPARE(m_dm->MontAllTable.recNo(), 1);
        m_dm->MontTable.remove();
        QCOMPARE(m_dm->MontAllTable.recordCount(), 2); // still as read before the delete
        QCOMPARE(m_dm->MontAllTable.recNo(), 1);
    }

    // An overview edit in progress is saved by the refresh, not thrown away.
    void overviewEditSurvivesTheRefresh()
    {
        coins("(1,'Danmark',1950,'A','Sølv','Nej'), (2,'Norge',1900,'B','Guld','Nej')");
        m_dm->openAll();
        m_dm->MontAllTable.last();
        // The overview row for Regnr 2 is left in Edit. Posting MontTable triggers the refresh,
        // which must post that edit first; the SQL read proves the edit was saved.
        m_dm->MontAllTable.edit();
        m_dm->MontAllTable.setFieldText("Regent", "Haakon VII");
        m_dm->MontTable.edit();
        m_dm->MontTable.setFieldText("Antal", "3");
        m_dm->MontTable.post();
        QCOMPARE(orv::test::sqlText(m_folder, "MontReg.DB", "SELECT Regent FROM MontReg WHERE Regnr=2"),
                 QString("Haakon VII"));
        QCOMPARE(m_dm->MontAllTable.state(), State::Browse);
    }

    // The settings row is the window's own: a save after another program
    // changed it keeps the window's version without asking.
    void settingsChangedElsewhereAreSavedWithoutAsking()
    {
        // The file starts with one settings row (H_Main 400, W_Main 500). While the window edits
        // W_Main, another writer sets H_Main to 123. The post writes the window's whole row back,
        // giving "400 640".
        orv::test::sql(m_folder, "Config.DB",
                       "DELETE FROM Config; INSERT INTO Config (H_Main, W_Main) VALUES (400, 500)");
        m_dm->openAll();
        m_dm->ConfigTable.edit();
        QCOMPARE(m_dm->ConfigTable.state(), State::Edit);
        m_dm->ConfigTable.setFieldInt("W_Main", 640);
        orv::test::sql(m_folder, "Config.DB", "UPDATE Config SET H_Main = 123");
        m_dm->ConfigTable.post();
        QCOMPARE(orv::test::sqlText(m_folder, "Config.DB", "SELECT H_Main || ' ' || W_Main FROM Config"),
                 QString("400 640"));
        QCOMPARE(m_dm->ConfigTable.state(), State::Browse);
    }

    void endAllEditsSavesChangesAndStopsAtAFailure()
    {
        coins("(1,'Danmark',1950,'A','Sølv','Nej')");
        m_dm->openAll();
        m_dm->LandTable.edit();
        m_dm->LandTable.setFieldText("Enhed1", "Kroner");
        m_dm->LegeringTable.insert(); // nothing assigned: abandoned
        // Saves the pending country edit and drops the alloy insert, which holds nothing.
        m_dm->endAllEdits();
        QCOMPARE(orv::test::sqlText(m_folder, "MontLand.DB", "SELECT Enhed1 FROM MontLand WHERE Land='Danmark'"),
                 QString("Kroner"));
        QCOMPARE(m_dm->LegeringTable.recordCount(), 0);

        // The regent gets Danmark, LandTable's current row, as its country, so the second insert
        // repeats the same key.
        m_dm->RegentTable.insert();
        m_dm->RegentTable.setFieldText("Regent", "Frederik IX");
        m_dm->RegentTable.post();
        m_dm->RegentTable.insert(); // the same country and name again: a key violation
        m_dm->RegentTable.setFieldText("Regent", "Frederik IX");
        try {
            m_dm->endAllEdits();
            QFAIL("a duplicate regent was saved");
        } catch (const Error &e) {
            QCOMPARE(e.displayText(), QString("RegentTable: Key violation."));
        }
        // After the failure the cursor stays in Insert, so the rejected row is still there to be
        // corrected.
        QCOMPARE(m_dm->RegentTable.state(), State::Insert);
    }

    // At close, a new row that holds only the program's defaults is
    // abandoned (no blank coin, no blank regent); a new row the user typed
    // into is saved, also when the value typed equals a default.
    void endAllEditsAbandonsUntouchedNewRows()
    {
        coins("(1,'Danmark',1950,'A','Sølv','Nej')");
        m_dm->openAll();
        m_dm->MontTable.insert(); // running number, country and "Nej" set
        m_dm->RegentTable.insert(); // country set
        m_dm->LegeringTable.insert();
        // The running number, country and "Nej" were set by the program, not typed, so the row
        // counts as holding only defaults.
        QVERIFY(m_dm->MontTable.holdsOnlyDefaults());
        m_dm->endAllEdits();
        QCOMPARE(orv::test::sqlInt(m_folder, "MontReg.DB", "SELECT count(*) FROM MontReg"), 1);
        QCOMPARE(orv::test::sqlInt(m_folder, "MontRege.DB", "SELECT count(*) FROM MontRege"), 0);
        QCOMPARE(orv::test::sqlInt(m_folder, "MontLege.DB", "SELECT count(*) FROM MontLege"), 0);
        for (TableCursor *c : {&m_dm->MontTable, &m_dm->RegentTable, &m_dm->LegeringTable})
            QCOMPARE(c->state(), State::Browse);

        m_dm->MontTable.insert();
        m_dm->MontTable.setFieldText("Jubilaeum", "Nej"); // typed, though equal to the default
        QVERIFY(!m_dm->MontTable.holdsOnlyDefaults());
        m_dm->RegentTable.insert();
        m_dm->RegentTable.setFieldText("Regent", "Christian X");
        m_dm->endAllEdits();
        // Two rows: the seeded coin plus the one whose Jubilaeum was typed.
        QCOMPARE(orv::test::sqlInt(m_folder, "MontReg.DB", "SELECT count(*) FROM MontReg"), 2);
        QCOMPARE(orv::test::sqlText(m_folder, "MontRege.DB", "SELECT Land || '/' || Regent FROM MontRege"),
                 QString("Danmark/Christian X"));
    }

    // A program killed in the middle of saving leaves every save whole, every
    // acknowledged save present, and the files intact.
    void killedWhileSaving()
    {
        // A forked child saves coins in an endless loop and reports each posted number through the
        // pipe; the parent kills it once at least 25 have been reported.
        int pipeFds[2];
        QVERIFY(::pipe(pipeFds) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child swallows any exception and leaves through _exit, so the test framework's exit
        // handlers do not run in the forked copy.
        if (child == 0) {
            ::close(pipeFds[0]);
            try {
                TDM dm(nullptr, m_folder);
                dm.openAll();
                for (int i = 1;; ++i) {
                    dm.MontTable.insert();
                    dm.MontTable.setFieldText("Motiv", QString::number(i));
                    dm.MontTable.setFieldText("Version", QString::number(i));
                    // Every row checks itself: Motiv equals Version, and the picture's length is
                    // 50000 plus that number, so a half-written row shows up in the query below.
                    dm.MontTable.setFieldBlob("Billede", QByteArray(50000 + i, char(i)));
                    dm.MontTable.post();
                    // A number is reported only after post returns, so each reported number is a
                    // save the child saw finish.
                    if (::write(pipeFds[1], &i, sizeof i) != sizeof i)
                        break;
                }
            } catch (...) {
            }
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        int acknowledged = 0;
        int value = 0;
        while (acknowledged < 25 && ::read(pipeFds[0], &value, sizeof value) == sizeof value)
            acknowledged = value;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The child may have saved and reported more numbers before the kill landed, so the rest
        // of the pipe is drained. The reads end at end-of-file only because the parent closed its
        // own write end before reading.
        while (::read(pipeFds[0], &value, sizeof value) == sizeof value)
            acknowledged = value;
        ::close(pipeFds[0]);

        QVERIFY(acknowledged >= 25);
        // The file survives the kill uncorrupted, no row is partly written, and every reported
        // save is present, since the highest Motiv is at least the last number reported.
        QCOMPARE(orv::test::sqlText(m_folder, "MontReg.DB", "PRAGMA integrity_check"), QString("ok"));
        QCOMPARE(orv::test::sqlInt(
                     m_folder, "MontReg.DB",
                     "SELECT count(*) FROM MontReg WHERE Motiv <> Version OR length(Billede) <> 50000 + Motiv"),
                 0);
        QVERIFY(orv::test::sqlInt(m_folder, "MontReg.DB", "SELECT max(CAST(Motiv AS INTEGER)) FROM MontReg")
                >= acknowledged);
    }
};

QTEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
