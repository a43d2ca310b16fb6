/*
 * Tests the incremental search that runs over a table cursor of coins: its upper-casing rule,
 * which search texts count as blank, and how search() and findNext() move the cursor. Each test
 * gets a new collection in a temporary folder with six coins in MontReg.DB, a cursor opened in
 * country order, and a search bound to that cursor. A test sets SearchField and SearchKey, calls
 * search() or findNext(), and then reads Regnr or Aarstal from the cursor to see where it stopped.
 * Cleanup destroys the search, then the cursor, then the folder.
 */
#include "platform/base/error.h"
#include "platform/controls/incrementalsearch.h"
#include "platform/db/tablecursor.h"
#include "tests/testsupport.h"

#include <QtTest>

using orv::ctl::ansiUpper;
using orv::ctl::isBlankSearchText;
using orv::db::TableCursor;

class TestIncrementalSearch : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init can make a new folder for each test and cleanup can delete it
    // only after the cursor that reads from it is gone.
    QTemporaryDir *m_dir = nullptr;
    QString m_folder;
    std::unique_ptr<TableCursor> m_all;
    std::unique_ptr<orv::ctl::IncrementalSearch> m_findOwner;
    // A plain pointer to the object that m_findOwner owns; the tests use it, and it is valid only
    // between init and cleanup.
    orv::ctl::IncrementalSearch *m_findPtr = nullptr;

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        m_folder = orv::test::makeCollection(*m_dir);
        orv::test::sql(m_folder, "MontReg.DB",
                       "INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering) VALUES"
                       " (1,'Sverige',1875,'Oscar II','Guld'), (2,'Danmark',1906,'Frederik VIII','Sølv'),"
                       " (3,'Østrig',1916,'Franz Joseph','Sølv'), (4,'Danmark',1863,'Christian IX','100% Kobber'),"
                       " (5,'Færøerne',1941,'Christian X','Bronze_A'), (6,'Danmark',1960,'Frederik IX','Sølv')");
        // The IndexLand order gives Danmark 2, 4, 6; Færøerne 5; Sverige 1; Østrig 3, which is the
        // order the expected coins below are based on.
        m_all = std::make_unique<TableCursor>("MontAllTable");
        m_all->setDatabaseFolder(m_folder);
        m_all->setTableName("MontReg.DB");
        m_all->setIndexName("IndexLand");
        m_all->open();
        m_findOwner = std::make_unique<orv::ctl::IncrementalSearch>();
        m_findPtr = m_findOwner.get();
        // All searches through m_findPtr move this cursor, so its current row is the result that
        // the tests read.
        m_findPtr->setCursor(m_all.get());
    }
    void cleanup()
    {
        // The search goes first and the cursor second because the search points at the cursor, and
        // the folder is deleted last because the cursor reads from it.
        m_findOwner.reset();
        m_all.reset();
        delete m_dir;
    }

    void upperCaseRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("upper");
        QTest::newRow("ascii") << "danmark"
                               << "DANMARK";
        QTest::newRow("danish letters") << "æøå"
                                        << "ÆØÅ";
        QTest::newRow("accents") << "éüç"
                                 << "ÉÜÇ";
        // These rows fix which characters upper-casing leaves alone: ÷, ß and the wildcards % and
        // _.
        QTest::newRow("division sign stays") << "÷"
                                             << "÷";
        QTest::newRow("y diaeresis") << "ÿ"
                                     << "Ÿ";
        QTest::newRow("sharp s stays") << "ß"
                                       << "ß";
        QTest::newRow("wildcards stay") << "%_"
                                        << "%_";
    }
    void upperCaseRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, upper);
        QCOMPARE(ansiUpper(text), upper);
    }

    void blankSearchTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blank");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("one blank") << " " << true;
        // These rows show that a leading control character makes the text blank, while a leading
        // space does so only when the space is the whole text.
        QTest::newRow("control first") << "\tark" << true;
        QTest::newRow("blank then letter") << " a" << false;
        QTest::newRow("letter") << "a" << false;
        QTest::newRow("two blanks") << "  " << false;
    }
    void blankSearchTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, blank);
        QCOMPARE(isBlankSearchText(text), blank);
    }

    // Country order: Danmark 2, 4, 6; Færøerne 5; Sverige 1; Østrig 3.
    void searchFindsTheFirstInOrder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("regnr"); // 0: nothing matches, the cursor stays
        QTest::newRow("ark in Danmark") << "Land"
                                        << "ark" << 2;
        QTest::newRow("upper-case key") << "Land"
                                        << "ØST" << 3;
        QTest::newRow("lower-case Danish letters") << "Land"
                                                   << "ærø" << 5;
        QTest::newRow("year contains 6") << "Aarstal"
                                         << "6" << 2; // 1906 comes first by country
        QTest::newRow("percent literal") << "Legering"
                                         << "0% k" << 4;
        QTest::newRow("underscore literal") << "Legering"
                                            << "e_a" << 5;
        // Only a wildcard _ could turn "Sø_v" into a match for Sølv, so expecting no match shows
        // that the underscore is taken literally.
        QTest::newRow("underscore is no wildcard") << "Legering"
                                                   << "Sø_v" << 0;
        QTest::newRow("no match") << "Regent"
                                  << "Haakon" << 0;
        QTest::newRow("field name in any case") << "regent"
                                                << "oscar" << 1;
    }
    void searchFindsTheFirstInOrder()
    {
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(int, regnr);
        // Starting on the last row shows that search() begins at the first coin. When nothing
        // matches, the cursor stays on the last row, Regnr 3 (Østrig).
        m_all->last();
        m_findPtr->SearchField = field;
        m_findPtr->SearchKey = key;
        QCOMPARE(m_findPtr->search(), regnr != 0);
        QCOMPARE(m_all->fieldInt("Regnr"), regnr ? regnr : 3);
    }

    void yearOrderFindsAnySix()
    {
        // In year order, 1863 (Regnr 4) already contains a 6, so it is found before 1906.
        m_all->setIndexName("IndexAar"); // 1863 1875 1906 1916 1941 1960
        m_findPtr->SearchField = "Aarstal";
        m_findPtr->SearchKey = "6";
        QVERIFY(m_findPtr->search());
        QCOMPARE(m_all->fieldInt("Aarstal"), 1863);
    }

    void findNextWalksAndStopsAtTheLast()
    {
        try {
            m_findPtr->findNext();
            QFAIL("find next before any search");
        } catch (const orv::Error &e) {
            QCOMPARE(e.displayText(), QString("No initial Find/Locate done first."));
        }
        // The refused find next leaves the cursor where it was opened.
        QCOMPARE(m_all->recNo(), 0);
        m_findPtr->SearchField = "Regent";
        m_findPtr->SearchKey = "frederik";
        QVERIFY(m_findPtr->search());
        QCOMPARE(m_all->fieldInt("Regnr"), 2);
        // Frederik is on Regnr 2 and 6, and in country order that is 2 then 6. The third call
        // fails and leaves the cursor on 6.
        QVERIFY(m_findPtr->findNext());
        QCOMPARE(m_all->fieldInt("Regnr"), 6);
        QVERIFY(!m_findPtr->findNext());
        QCOMPARE(m_all->fieldInt("Regnr"), 6);
        // After a new order the remembered key is searched from the current coin on.
        m_all->setIndexName("IndexAar"); // 4 1 2 3 5 6: on 6, the last
        QVERIFY(!m_findPtr->findNext());
        m_all->first();
        // From Regnr 4, the first coin in year order, the next Frederik is 2.
        QVERIFY(m_findPtr->findNext());
        QCOMPARE(m_all->fieldInt("Regnr"), 2);
    }

    void findNextRefusesAChangedKeyOrField()
    {
        m_findPtr->SearchField = "Land";
        m_findPtr->SearchKey = "ark";
        QVERIFY(m_findPtr->search());
        m_findPtr->SearchKey = "ARK"; // same key, other case: still the same
        QVERIFY(m_findPtr->findNext());
        m_findPtr->SearchField = "Regent";
        QVERIFY_THROWS_EXCEPTION(orv::Error, m_findPtr->findNext());
        // A key longer than the 255 characters compared: its first 255 are
        // remembered, and find next compares those.
        m_findPtr->SearchKey = QString(300, QLatin1Char('x'));
        QVERIFY(!m_findPtr->search());
        QVERIFY(!m_findPtr->findNext()); // not found, but no complaint
        m_findPtr->SearchKey = QString(255, QLatin1Char('x')) + "y";
        QVERIFY(!m_findPtr->findNext()); // the same first 255: the same search
        m_findPtr->SearchKey = QString(254, QLatin1Char('x'));
        // Here the first 255 characters differ from the remembered key, so find next refuses the
        // new key.
        QVERIFY_THROWS_EXCEPTION(orv::Error, m_findPtr->findNext());
    }

    void onlyTheSelectionIsSearched()
    {
        m_all->setFilter("Legering = 'Sølv'");
        m_all->setFiltered(true);
        m_findPtr->SearchField = "Regent";
        m_findPtr->SearchKey = "christian";
        // The filter keeps Regnr 2, 3 and 6, so Christian IX (4) and Christian X (5) fall outside
        // it. "IX" then finds only Frederik IX (6).
        QVERIFY(!m_findPtr->search());
        m_findPtr->SearchKey = "IX";
        QVERIFY(m_findPtr->search());
        QCOMPARE(m_all->fieldInt("Regnr"), 6);
    }

    // Typing on searches from the last match while the rows stay the same;
    // each result is compared with a search that starts from the first coin.
    void typingOnFindsWhatAPlainSearchFinds()
    {
        // A second search with its own memory, used as the reference that starts from the first
        // coin.
        orv::ctl::IncrementalSearch plain;
        plain.setCursor(m_all.get());
        // The coin found by typing on and by a plain search; 0 for none.
        auto type = [&](const QString &key) {
            m_findPtr->SearchField = "Regent";
            m_findPtr->SearchKey = key;
            const int typed = m_findPtr->search() ? m_all->fieldInt("Regnr") : 0;
            plain.setCursor(m_all.get()); // forgets its last search
            plain.SearchField = "Regent";
            plain.SearchKey = key;
            const int scanned = plain.search() ? m_all->fieldInt("Regnr") : 0;
            return std::make_pair(typed, scanned);
        };
        // Danmark 2 4 6, Færøerne 5, Sverige 1, Østrig 3.
        QCOMPARE(type("r"), std::make_pair(2, 2));
        QCOMPARE(type("ri"), std::make_pair(2, 2));
        QCOMPARE(type("ris"), std::make_pair(4, 4));
        QCOMPARE(type("RIST"), std::make_pair(4, 4));
        // Only Christian X (5) contains "ristian x", after Christian IX (4) has dropped out.
        QCOMPARE(type("ristian x"), std::make_pair(5, 5));
        QCOMPARE(type("rist"), std::make_pair(4, 4)); // shorter again: from the first coin
        // A coin before the last match saved to match: the rows changed.
        m_all->first(); // Regnr 2
        m_all->edit();
        m_all->setFieldText("Regent", "Christian VIII");
        m_all->post();
        // Typing on from the last match, 5, would pass over Regnr 2. The expected 2 shows that the
        // search started again from the first coin.
        QCOMPARE(type("risti"), std::make_pair(2, 2));
        // A coin added by another program before the match.
        QCOMPARE(type("ristian i"), std::make_pair(4, 4)); // the second coin
        orv::test::sql(m_folder, "MontReg.DB",
                       "INSERT INTO MontReg (Regnr, Land, Aarstal, Regent) VALUES (7,'Belgien',1900,'Christian IX')");
        // Belgien sorts before Danmark, so the new coin 7 comes first in country order.
        QCOMPARE(type("ristian ix"), std::make_pair(7, 7));
        // Nothing matched, then a coin that matches the longer key arrives.
        QCOMPARE(type("ristianiaq"), std::make_pair(0, 0));
        QCOMPARE(type("ristianiaqu"), std::make_pair(0, 0));
        orv::test::sql(m_folder, "MontReg.DB", "UPDATE MontReg SET Regent = 'Oscar ristianiaqua' WHERE Regnr = 1");
        // After two misses, the longer key is still searched in full and finds the updated Regnr
        // 1.
        QCOMPARE(type("ristianiaqua"), std::make_pair(1, 1));
        // Another order, another selection, another field.
        QCOMPARE(type("ris"), std::make_pair(7, 7));
        m_all->setIndexName("IndexAar"); // 4 1 7 2 3 5 6
        QCOMPARE(type("rist"), std::make_pair(4, 4));
        m_all->setFilter("Legering = 'Sølv'");
        m_all->setFiltered(true); // 2 3 6
        // With the filter on, 2 3 6 remain, and Christian VIII (2) comes first.
        QCOMPARE(type("risti"), std::make_pair(2, 2));
        m_all->setFiltered(false);
        m_findPtr->SearchField = "Land";
        m_findPtr->SearchKey = "d";
        QVERIFY(m_findPtr->search()); // Danmark
        QCOMPARE(type("de"), std::make_pair(6, 6)); // Frederik IX, not a country
        // A find next between keys does not move where typing on starts.
        QCOMPARE(type("e"), std::make_pair(3, 3)); // Franz Joseph, 1916
        // Find next goes on from 3 to Frederik IX (6), the next regent with an "e".
        QVERIFY(m_findPtr->findNext());
        QCOMPARE(m_all->fieldInt("Regnr"), 6);
        QCOMPARE(type("er"), std::make_pair(6, 6));
    }

    void searchEndsAnEditFirst()
    {
        // The cursor is on Regnr 2, the first coin in country order. The SQL check after the
        // search shows that the open edit was posted before the cursor moved.
        m_all->edit();
        m_all->setFieldText("Motiv", "Krone");
        m_findPtr->SearchField = "Land";
        m_findPtr->SearchKey = "sverige";
        QVERIFY(m_findPtr->search());
        QCOMPARE(orv::test::sqlText(m_folder, "MontReg.DB", "SELECT Motiv FROM MontReg WHERE Regnr = 2"),
                 QString("Krone"));
    }
};

// Runs without widgets, because only the cursor and the search are tested.
QTEST_GUILESS_MAIN(TestIncrementalSearch)
#include "tst_incrementalsearch.moc"
