// The overview's incremental search and the jump from a line to its coin
// record, through the main window's handlers on a small collection.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/startup.h"
#include "platform/controls/basicwidgets.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/incrementalsearch.h"
#include "platform/language/localization.h"
#include "tests/recordinganswerer.h"
#include "tests/testsupport.h"
#include "tests/windowfixture.h"

#include "platform/controls/dbgrid.h"
#include <QDir>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <memory>

using orv::ctl::RecordingAnswerer;

// Each test gets a fresh window over one small collection. init creates the answerer before setUp
// and fills three countries and six coins; cleanup deletes the answerer only after tearDown. The
// answerer therefore exists for the whole life of each test's window.
class TestOverview : public QObject, orv::test::WindowTest
{
    Q_OBJECT

private:
    // Collects the message-box requests made during a test. Most tests end by checking that its
    // list is empty, meaning no dialog was asked for.
    RecordingAnswerer *m_answers = nullptr;

    // Clearing the answers after the window is shown means a check on requests only counts what
    // the test itself triggered, not anything shown while opening.
    void start()
    {
        openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        m_answers->clear();
    }
    // The overview's current coin is the Regnr of MontAllTable's current record, so every
    // expectation below is a running number from the rows inserted in init.
    qint64 overviewCoin() { return m_dm->MontAllTable.fieldInt("Regnr"); }
    // Sets the whole search text at once. A "keystroke" in the data rows is therefore the full
    // text after that key: "ar" means the field now holds "ar", not that an r was added.
    void type(const QString &text) { m_form->Find->setText(text); }

private slots:
    void initTestCase() { orv::app::setUpApplication(); }
    void init()
    {
        m_answers = new RecordingAnswerer;
        setUp();
        // Three countries, one of them starting with Ø, so a search can be checked on a Danish
        // letter in the Land order.
        orv::test::sql(m_folder, "MontLand.DB",
                       "INSERT INTO MontLand (Land) VALUES ('Danmark'), ('Sverige'), ('Østrig')");
        // Two Danish coins (1 and 5) agree in the five fields the jump once used.
        orv::test::sql(
            m_folder, "MontReg.DB",
            "INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum, Motiv) VALUES "
            "(1,'Danmark',1876,'Christian IX','Sølv','Nej','A'), (2,'Sverige',1906,'Oscar II','Guld','Nej','B'),"
            "(3,'Østrig',1916,'Franz Joseph','Sølv','Ja','C'), (4,'Danmark',1960,'Frederik IX','Sølv','Nej','D'),"
            "(5,'Danmark',1876,'Christian IX','Sølv','Nej','E'), (6,'Sverige',1862,'Karl XV','Sølv','Nej','F')");
    }
    void cleanup()
    {
        tearDown();
        delete m_answers;
    }

    // --- Incremental search -----------------------------------------------------

    // Country order: Danmark 1 4 5, Sverige 2 6, Østrig 3.
    void searchAsTheUserTypes_data()
    {
        // The name of the order button to press; the test turns it into the name of its Click
        // slot.
        QTest::addColumn<QString>("sortButton");
        QTest::addColumn<QStringList>("keystrokes");
        QTest::addColumn<QList<int>>("coins"); // the overview's coin after each keystroke
        QTest::newRow("ark finds Danmark")
            << "LandIndexBtn" << QStringList({"a", "ar", "ark"}) << QList<int>({1, 1, 1});
        QTest::newRow("second letter searches again")
            << "LandIndexBtn" << QStringList({"s", "sv"}) << QList<int>({2, 2});
        QTest::newRow("Danish letters in any case") << "LandIndexBtn" << QStringList({"øs"}) << QList<int>({3});
        QTest::newRow("year order with 6") // 1862 1876 1876 1906 1916 1960: 1862 has a 6
            << "AarstalIndexBtn" << QStringList({"6"}) << QList<int>({6});
        // A value of -1 in the coins column means the overview must still be on the coin it showed
        // before typing started.
        QTest::newRow("no match stays") << "RegentIndexBtn" << QStringList({"x", "xq"}) << QList<int>({-1, -1});
        // After "g" finds Guld (coin 2), clearing the field must leave the overview on coin 2
        // rather than jump back or to the start.
        QTest::newRow("deleting everything does not move")
            << "LegeringIndexBtn" << QStringList({"g", ""}) << QList<int>({2, 2});
        // In Land order the coin before typing is the last one, coin 3 (Østrig). A lone blank must
        // leave it there.
        QTest::newRow("a blank does not search") << "LandIndexBtn" << QStringList({" "}) << QList<int>({-1});
        QTest::newRow("a blank and a letter does") << "LandIndexBtn" << QStringList({" I"}) << QList<int>({-1});
    }
    void searchAsTheUserTypes()
    {
        QFETCH(QString, sortButton);
        QFETCH(QStringList, keystrokes);
        QFETCH(QList<int>, coins);
        start();
        // Builds the slot name from the button name, e.g. "LandIndexBtn" becomes
        // "LandIndexBtnClick". The slot is called by name because the order comes from the data
        // row.
        QMetaObject::invokeMethod(m_form, (sortButton.toLatin1() + "Click").constData());
        // Starting on the last row means a search that finds an earlier row visibly moves the
        // overview, and "stays" can be told apart from "went to the first row".
        m_dm->MontAllTable.last();
        const qint64 before = overviewCoin();
        for (int i = 0; i < keystrokes.size(); ++i) {
            type(keystrokes.at(i));
            // A negative expectation is replaced by the coin read before the loop. Every keystroke
            // is checked, not only the last.
            QCOMPARE(overviewCoin(), coins.at(i) < 0 ? before : coins.at(i));
        }
        QVERIFY(m_answers->requests.isEmpty());
    }

    void findNextWalksTheMatchesAndStaysOnTheLast()
    {
        start();
        // Find next before any search must ask for exactly one message box, with the caption and
        // text compared below, and must not move.
        m_form->SpeedButton10Click();
        QCOMPARE(m_answers->requests.size(), 1);
        QCOMPARE(m_answers->requests.at(0).caption, QString("Orvinta"));
        QCOMPARE(m_answers->requests.at(0).text, QString("No initial Find/Locate done first."));
        m_answers->clear();
        m_form->RegentIndexBtnClick(); // Christian IX 1 5, Franz Joseph 3, Frederik IX 4, Karl XV 6, Oscar II 2
        // The match is case-insensitive and not only at the start of a name. "i" first hits
        // Christian IX, coin 1.
        type("i");
        QCOMPARE(overviewCoin(), 1);
        QList<qint64> walked;
        // Six presses walk the matches after the current coin: 5 (the second Christian IX), 4
        // (Frederik IX), 2 (Oscar II). After the last match, the remaining presses stay on 2 and
        // ask for no message.
        for (int i = 0; i < 6; ++i) {
            m_form->SpeedButton10Click();
            walked << overviewCoin();
        }
        QCOMPARE(walked, QList<qint64>({5, 4, 2, 2, 2, 2})); // neither Franz Joseph nor Karl XV has an i
        QVERIFY(m_answers->requests.isEmpty());
    }

    void findNextKeepsTheLastKeyAfterAnOrderChange()
    {
        start();
        // In Land order "sver" lands on the first Swedish coin, 2. The key is kept for find next
        // even after the order changes.
        m_form->LandIndexBtnClick();
        type("sver");
        QCOMPARE(overviewCoin(), 2);
        m_form->AarstalIndexBtnClick(); // clears the search text, keeps the coin
        QCOMPARE(m_form->Find->text(), QString());
        QCOMPARE(m_form->SoegLabel->text(), QString("Aarstal"));
        m_dm->MontAllTable.first(); // 1862 Sverige
        // In year order coin 6 (1862) is first. The next Swedish coin after it is 1906, coin 2, so
        // the find-next key must still be the Land key typed earlier.
        m_form->SpeedButton10Click(); // still "SVER" in Land, after the current coin
        QCOMPARE(overviewCoin(), 2);
    }

    void onlyTheSelectionIsSearched()
    {
        start();
        // Selecting Sverige and pressing LandBtn narrows the overview to the Swedish coins 2 and
        // 6. Label11 shows their count.
        m_dm->LandTable.locate("Land", {"Sverige"});
        m_form->LandBtnClick();
        QCOMPARE(m_form->Label11->text(), QString("2"));
        m_form->RegentIndexBtnClick();
        const qint64 before = overviewCoin();
        type("christian");
        QCOMPARE(overviewCoin(), before); // only in Danish coins: not found, stays
        // Among the Swedish coins, only Karl XV (coin 6) contains an x; Oscar II does not.
        type("x");
        QCOMPARE(overviewCoin(), 6);
    }

    void searchFieldIsTheOrdersInEveryLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("prompt");
        // The second column is the prompt Label6 must show in that language. SoegLabel keeps the
        // database field name whatever the language.
        QTest::newRow("English") << 0 << "Find year";
        QTest::newRow("German") << 3 << "Jahreszahl finden";
    }
    void searchFieldIsTheOrdersInEveryLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, prompt);
        start();
        m_form->QLanguageSource1->setActiveIndex(language);
        m_form->AarstalIndexBtnClick();
        QCOMPARE(m_form->Label6->text(), prompt);
        QCOMPARE(m_form->SoegLabel->text(), QString("Aarstal"));
        // In year order 1906 is the first year containing "190"; 1916 and 1960 do not. So the
        // search lands on coin 2 in either language.
        type("190");
        QCOMPARE(overviewCoin(), 2);
    }

    void searchSavesAnOverviewEditFirst()
    {
        start();
        m_form->LandIndexBtnClick();
        // Edits the overview's current coin without posting. The SQL check below shows this is
        // coin 1, and that the search posted the edit before moving to Østrig.
        m_dm->MontAllTable.edit();
        m_dm->MontAllTable.setFieldText("Motiv", "Ændret");
        type("østrig");
        QCOMPARE(overviewCoin(), 3);
        QCOMPARE(orv::test::sqlText(m_folder, "MontReg.DB", "SELECT Motiv FROM MontReg WHERE Regnr = 1"),
                 QString("Ændret"));
    }

    // --- Jump to a coin record ----------------------------------------------------

    void jumpShowsTheClickedCoinAmongLookAlikes()
    {
        start();
        m_form->LandIndexBtnClick();
        // Coin 5 shares country, year, regent, alloy and jubilee with coin 1. Only its Motiv "E"
        // tells them apart after the jump.
        m_dm->MontAllTable.locate("Regnr", {"5"});
        m_form->DBGrid3DblClick();
        // The jump switches PageControl1 to the record tab TabSheet2 and puts MontTable on the
        // clicked coin.
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet2);
        QCOMPARE(m_dm->MontTable.fieldInt("Regnr"), 5);
        QCOMPARE(m_dm->MontTable.fieldText("Motiv"), QString("E"));
    }

    void jumpToACoinOfAnotherCountry()
    {
        start();
        m_dm->LandTable.edit();
        // Leaves an unposted change on the current country, Danmark, before jumping to a Swedish
        // coin.
        m_dm->LandTable.setFieldText("Enhed1", "Krone"); // a pending country edit
        QCOMPARE(m_dm->LandTable.fieldText("Land"), QString("Danmark"));
        m_form->LandIndexBtnClick();
        m_dm->MontAllTable.locate("Regnr", {"6"});
        m_form->DBGrid3DblClick();
        // The jump moves LandTable to the coin's country. The SQL check shows the pending Danish
        // edit was posted on the way rather than dropped.
        QCOMPARE(m_dm->LandTable.fieldText("Land"), QString("Sverige"));
        QCOMPARE(m_dm->MontTable.fieldInt("Regnr"), 6);
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet2);
        QCOMPARE(orv::test::sqlText(m_folder, "MontLand.DB", "SELECT Enhed1 FROM MontLand WHERE Land='Danmark'"),
                 QString("Krone"));
    }

    // A real double click on a line, as a person does it on the overview tab.
    void doubleClickOnALine()
    {
        start();
        m_form->activateWindow();
        m_form->PageControl1->setCurrentWidget(m_form->TabSheet4); // by the user
        QVERIFY(m_form->ToolBar1->isVisible());
        m_form->LandIndexBtnClick();
        QWidget *viewport = m_form->DBGrid3->viewport();
        // Row 4 in Land order (Danmark 1 4 5, Sverige 2 6) is coin 6. Column 1 is used only to get
        // a point on that line.
        const QRect line = m_form->DBGrid3->visualRect(m_form->DBGrid3->model()->index(4, 1));
        // The single click makes the line current before the double click, as a person's first
        // click would.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, line.center());
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, line.center());
        QCOMPARE(m_dm->MontAllTable.fieldInt("Regnr"), 6);
        // QTRY_COMPARE waits for the tab change, which may only happen once queued events are
        // processed after the double click.
        QTRY_COMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet2);
        // Checks that the tab bar shows the same tab as the current widget, not just that the
        // stacked page changed.
        QCOMPARE(m_form->PageControl1->tabBar()->currentIndex(), m_form->PageControl1->indexOf(m_form->TabSheet2));
        QCOMPARE(m_dm->MontTable.fieldInt("Regnr"), 6);
        QVERIFY(m_form->ToolBar1->isVisible()); // a change in code keeps the tool bar
    }

    void jumpSavesAPendingCoinEditFirst()
    {
        start();
        m_dm->MontTable.edit();
        // Leaves an unposted Antal of 7 on MontTable's current coin. The SQL check shows this is
        // coin 1, and that the jump to coin 4 posted it first.
        m_dm->MontTable.setFieldText("Antal", "7");
        m_form->LandIndexBtnClick();
        m_dm->MontAllTable.locate("Regnr", {"4"});
        m_form->DBGrid3DblClick();
        QCOMPARE(m_dm->MontTable.fieldInt("Regnr"), 4);
        QCOMPARE(orv::test::sqlInt(m_folder, "MontReg.DB", "SELECT Antal FROM MontReg WHERE Regnr = 1"), 7);
    }

    void jumpOnAnEmptyOverview()
    {
        start();
        // MontTable is moved away from the first coin so the check below can tell whether the
        // empty jump changed the shown coin.
        m_dm->MontTable.next(); // Danmark's second coin
        const qint64 shown = m_dm->MontTable.fieldInt("Regnr");
        // No coin is from Island, so the filtered overview is empty and the double click has no
        // line to jump to.
        m_dm->MontAllTable.setFilter("Land = 'Island'");
        m_dm->MontAllTable.setFiltered(true);
        m_form->DBGrid3DblClick();
        // On an empty overview the double click still shows the record tab. It keeps the country
        // and the coin that were shown, and asks for no message box.
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet2);
        QCOMPARE(m_dm->MontTable.fieldInt("Regnr"), shown);
        QCOMPARE(m_dm->LandTable.fieldText("Land"), QString("Danmark"));
        QVERIFY(m_answers->requests.isEmpty());
    }
};

QTEST_MAIN(TestOverview)
#include "tst_overview.moc"
