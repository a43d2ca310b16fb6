// The main window's handlers on a small collection: the tab change, the
// activation, the close commands, and the short handlers of the countries,
// the coin record, the sort orders, the selections and the jump.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/startup.h"
#include "platform/controls/basicwidgets.h"
#include "platform/controls/dbedit.h"
#include "platform/controls/dbgrid.h"
#include "platform/controls/dbimage.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/fieldlink.h"
#include "platform/language/localization.h"
#include "tests/recordinganswerer.h"
#include "tests/testsupport.h"
#include "tests/windowfixture.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>
#include <memory>

using orv::ctl::RecordingAnswerer;
using orv::db::TableCursor;

// m_form, m_dm and m_folder, together with setUp, openWindow and tearDown, come from
// orv::test::WindowTest. This class adds the recorder and the helpers that read the window's
// state.
class TestFormHandlers : public QObject, orv::test::WindowTest
{
    Q_OBJECT

private:
    // Created in init and deleted in cleanup, so every dialog a handler raises is recorded and
    // none is shown.
    RecordingAnswerer *m_answers = nullptr;

    // Opens the window and waits until it is exposed. Unless told otherwise, it moves LandTable to
    // Danmark, then clears the recorder so that dialogs raised while opening are not counted by
    // the test.
    void start(bool onDanmark = true)
    {
        openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        // Danmark's first coin is the one the coin record tab shows.
        if (onDanmark)
            QVERIFY(m_dm->LandTable.locate("Land", {"Danmark"}));
        m_answers->clear();
    }
    // A tab change by the user.
    void clickTab(QWidget *sheet) { m_form->PageControl1->setCurrentWidget(sheet); }
    // The tool bar's visibility is taken as the answer. Label6, Find and SpeedButton10 are checked
    // against it, and any one that differs is reported by name.
    bool searchRowShown()
    {
        const bool shown = m_form->ToolBar1->isVisible();
        for (QWidget *w : {static_cast<QWidget *>(m_form->Label6), static_cast<QWidget *>(m_form->Find),
                           static_cast<QWidget *>(m_form->SpeedButton10)}) {
            if (w->isVisible() != shown)
                qWarning("%s differs from the tool bar", qPrintable(w->objectName()));
            if (w->isVisible() != shown)
                return !shown; // never both: makes the comparison fail
        }
        return shown;
    }
    // Seven characters, X for checked and - for not: the four sort-order buttons, then the three
    // selection buttons. For example, "-X---X-" means RegentIndexBtn and AarBtn are checked. Tests
    // take left(4) for the order and mid(4) for the selection.
    QString buttons()
    {
        QString s;
        for (orv::ctl::PictureToolButton *b :
             {m_form->LandIndexBtn, m_form->RegentIndexBtn, m_form->AarstalIndexBtn, m_form->LegeringIndexBtn,
              m_form->LandBtn, m_form->AarBtn, m_form->AlleBtn})
            s += b->isChecked() ? QLatin1Char('X') : QLatin1Char('-');
        return s;
    }
    // Reads the Regent column of each row RegentTable currently offers, so the result reflects its
    // filter.
    QStringList regents()
    {
        QStringList out;
        TableCursor &c = m_dm->RegentTable;
        for (int i = 0; i < c.rowCount(); ++i)
            out << c.textAt(i, c.fieldIndex("Regent"));
        return out;
    }

private slots:
    void initTestCase() { orv::app::setUpApplication(); }
    void init()
    {
        m_answers = new RecordingAnswerer;
        // setUp runs before the seeding, because the seeding writes into m_folder.
        setUp();
        orv::test::sql(m_folder, "Config.DB", "INSERT INTO Config VALUES (768, 1024, -1)");
        // The doubled apostrophe is SQL quoting for "Côte d'Ivoire". That country gets regents but
        // no coins in MontReg, which yearPickerOnACountryWithoutCoins depends on.
        orv::test::sql(m_folder, "MontLand.DB",
                       "INSERT INTO MontLand (Land, Enhed1, Enhed2) VALUES ('Danmark','Krone','Øre'),"
                       "('Sverige','Krona','Öre'), ('Côte d''Ivoire','Franc','')");
        orv::test::sql(m_folder, "MontRege.DB",
                       "INSERT INTO MontRege VALUES ('Danmark','Christian IX'), ('Danmark','Frederik VIII'),"
                       "('Sverige','Oscar II'), ('Côte d''Ivoire','Houphouët-Boigny')");
        orv::test::sql(m_folder, "MontLege.DB", "INSERT INTO MontLege VALUES ('Sølv'), ('Guld')");
        // Four coins, two each for Danmark and Sverige, two of them from 1876. These give the
        // counts the tests expect: 2 for a Danmark or 1876 selection and 4 for all.
        orv::test::sql(m_folder, "MontReg.DB",
                       "INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum) VALUES "
                       "(1,'Danmark',1876,'Christian IX','Sølv','Nej'), (2,'Danmark',1908,'Frederik VIII','Guld','Ja'),"
                       "(3,'Sverige',1876,'Oscar II','Sølv','Nej'), (4,'Sverige',1897,'Oscar II','Sølv','Ja')");
    }
    void cleanup()
    {
        // Tears the window down before deleting the recorder, so dialogs raised while closing are
        // still recorded.
        tearDown();
        delete m_answers;
    }

    // --- Tab change ---------------------------------------------------------

    void tabChangeToTheCoinRecordAndBack()
    {
        start();
        QVERIFY(m_dm->LandTable.locate("Land", {"Danmark"}));
        clickTab(m_form->TabSheet2);
        // Switching to the coin record tab filters RegentTable by the current country.
        QVERIFY(m_dm->RegentTable.filtered());
        QCOMPARE(m_dm->RegentTable.filter(), QString("Land = 'Danmark'"));
        QCOMPARE(regents(), QStringList({"Christian IX", "Frederik VIII"}));
        // The coin record tab keeps the search row hidden.
        QVERIFY(!searchRowShown());
        // "Diverse" lists the regents of every country again.
        clickTab(m_form->TabSheet5);
        // The "Diverse" tab lifts the regent filter again.
        QVERIFY(!m_dm->RegentTable.filtered());
        // All four seeded regents, across the three countries.
        QCOMPARE(regents().size(), 4);
        QVERIFY(m_answers->requests.isEmpty());
    }

    // A country name with an apostrophe filters like any other.
    void apostropheInTheCountry()
    {
        start();
        QVERIFY(m_dm->LandTable.locate("Land", {"Côte d'Ivoire"}));
        clickTab(m_form->TabSheet2);
        // No dialog is raised, and the filter matches the single regent of that country.
        QVERIFY(m_answers->requests.isEmpty());
        QVERIFY(m_dm->RegentTable.filtered());
        QCOMPARE(regents(), QStringList({"Houphouët-Boigny"}));
    }

    void noCountryGivesAnEmptyRegentList()
    {
        // Emptied before start, which is why start(false) skips the locate that would otherwise
        // fail.
        orv::test::sql(m_folder, "MontLand.DB", "DELETE FROM MontLand");
        start(false);
        clickTab(m_form->TabSheet2);
        // With no current country, the filter is built from an empty name and matches nothing.
        QCOMPARE(m_dm->RegentTable.filter(), QString("Land = ''"));
        QVERIFY(regents().isEmpty());
    }

    // Entering the overview lifts a selection, keeps the order, and shows the
    // tool bar and the search row; leaving it hides them again.
    void tabChangeToTheOverview()
    {
        start();
        m_form->RegentIndexBtnClick();
        // After regent order and the year selection, Label11 counts the two 1876 coins.
        m_form->AarBtnClick(); // a year selection from the coin record: 1876
        QCOMPARE(m_form->Label11->text(), QString("2"));
        clickTab(m_form->TabSheet1);
        QVERIFY(!searchRowShown());
        // Leaving for "Lande" keeps both the regent order and the year selection.
        QCOMPARE(buttons(), QString("-X---X-"));
        clickTab(m_form->TabSheet4);
        QVERIFY(searchRowShown());
        QVERIFY(!m_dm->MontAllTable.filtered());
        // On the overview the selection is lifted (AlleBtn checked and no filter), but the regent
        // order stays. The count shows all four coins.
        QCOMPARE(m_dm->MontAllTable.indexName(), QString("IndexRegent"));
        QCOMPARE(buttons(), QString("-X----X"));
        QCOMPARE(m_form->Label11->text(), QString::number(m_dm->MontAllTable.recordCount()));
        QCOMPARE(m_form->Label11->text(), QString("4"));
        // The search field and the row itself never change visibility.
        QVERIFY(!m_form->SoegLabel->isVisible());
        QVERIFY(m_form->Panel1->isVisible());
        // Each other tab is entered straight from the overview, so leaving the overview is checked
        // from every direction.
        for (QWidget *other : {m_form->TabSheet1, m_form->TabSheet2, m_form->TabSheet5}) {
            clickTab(m_form->TabSheet4);
            clickTab(other);
            QVERIFY2(!searchRowShown(), qPrintable(other->objectName()));
            QVERIFY(m_form->Panel1->isVisible());
        }
    }

    // A tab chosen by the program runs no tab-change handling.
    void tabChosenInCodeRunsNothing()
    {
        start();
        // handlerStarted marks the start of a handler. An empty spy shows that setActivePage ran
        // none.
        QSignalSpy spy(m_form, &TForm1::handlerStarted);
        m_form->setActivePage(m_form->TabSheet4);
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet4);
        QVERIFY(spy.isEmpty());
        QVERIFY(!searchRowShown());
        // The buttons keep the state start left them in: country order and country selection.
        QCOMPARE(buttons(), QString("X---X--"));
    }

    // --- Activation -----------------------------------------------------------

    void activationShowsTheSearchRowOnTheOverview()
    {
        start();
        // The action switches to the overview itself and filters by the current coin's year, 1876.
        // It does not go through the tab-change handling, so the search row stays hidden.
        m_form->Aar1->trigger(); // "Selektering" > "Årstal" from "Lande"
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet4);
        QVERIFY(!searchRowShown());
        QCOMPARE(m_dm->MontAllTable.filter(), QString("Aarstal = '1876'"));
        QEvent activate(QEvent::WindowActivate);
        // A synthetic WindowActivate runs the activation handling without a window manager.
        QCoreApplication::sendEvent(m_form, &activate);
        QVERIFY(searchRowShown());
        // Activation only shows the row: the year filter and the buttons are unchanged.
        QVERIFY(m_dm->MontAllTable.filtered()); // nothing else happens
        QCOMPARE(buttons(), QString("X----X-"));
    }

    void activationElsewhereShowsNothing()
    {
        start();
        for (QWidget *sheet : {m_form->TabSheet1, m_form->TabSheet2, m_form->TabSheet5}) {
            m_form->setActivePage(sheet);
            // Off the overview, activation must leave the search row hidden on every other tab.
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(m_form, &activate);
            QVERIFY(!searchRowShown());
        }
    }

    // --- Close commands -----------------------------------------------------

    void closeCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Exit1") << "Exit1";
        QTest::newRow("Afslut1") << "Afslut1";
        QTest::newRow("ToolButton9") << "ToolButton9";
    }
    void closeCommands()
    {
        QFETCH(QString, command);
        start();
        // The new size is applied by processing events, so the close handler stores 900 wide and
        // 700 high.
        m_form->resize(900, 700);
        QCoreApplication::processEvents();
        // Exit1 and Afslut1 are actions and ToolButton9 is a tool button; the lookup by object
        // name decides which kind to trigger.
        if (auto *item = m_form->findChild<QAction *>(command))
            item->trigger();
        else
            m_form->findChild<orv::ctl::PictureToolButton *>(command)->click();
        QVERIFY(!m_form->isVisible());
        // The close ran the close handler: the size is stored.
        QCOMPARE(orv::test::sqlText(m_folder, "Config.DB", "SELECT H_Main || '/' || W_Main FROM Config"),
                 QString("700/900"));
    }

    // --- Countries --------------------------------------------------------------

    void newDeleteAndSaveCountry()
    {
        start();
        m_form->activateWindow();
        // The window must be active for QApplication::focusWidget to report DBEdit1.
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        // Starts a new country in insert state and puts the focus on DBEdit1.
        m_form->SpeedButton1->click();
        QCOMPARE(m_dm->LandTable.state(), TableCursor::State::Insert);
        QCOMPARE(QApplication::focusWidget(), m_form->DBEdit1);
        QTest::keyClicks(m_form->DBEdit1, "Norge");
        // Saves the typed country and returns to browsing.
        m_form->SpeedButton3->click();
        QCOMPARE(m_dm->LandTable.state(), TableCursor::State::Browse);
        QCOMPARE(orv::test::sqlInt(m_folder, "MontLand.DB", "SELECT count(*) FROM MontLand WHERE Land='Norge'"), 1);
        // Slet deletes the current country without a question.
        m_form->SpeedButton2->click();
        QVERIFY(m_answers->requests.isEmpty());
        QCOMPARE(orv::test::sqlInt(m_folder, "MontLand.DB", "SELECT count(*) FROM MontLand WHERE Land='Norge'"), 0);
        // Gem while browsing: the database layer's message in the error box.
        m_form->SpeedButton3->click();
        QCOMPARE(m_answers->requests.size(), 1);
        QCOMPARE(m_answers->requests.at(0).text, QString("LandTable: Dataset not in edit or insert mode."));
    }

    void doubleClickOnACountry()
    {
        start();
        QVERIFY(m_dm->LandTable.locate("Land", {"Sverige"}));
        QSignalSpy spy(m_form, &TForm1::handlerStarted);
        // The double-click handler counts as the one handler start. Switching to the coin record
        // runs no second, tab-change start, yet the regents are still filtered to Sverige.
        m_form->DBGrid1DblClick();
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet2);
        QCOMPARE(spy.size(), 1); // no tab-change handling
        QCOMPARE(regents(), QStringList({"Oscar II"}));
        QCOMPARE(m_form->DBEdit10->text(), QString("Sverige"));
    }

    // --- Coin record ------------------------------------------------------------

    void yearPicker()
    {
        start();
        // Entering the year picker puts the current coin into editing.
        m_form->SpinEdit4Enter();
        QCOMPARE(m_dm->MontTable.state(), TableCursor::State::Edit);
        // The picker's value is copied into DBEdit4.
        m_form->SpinEdit4->setValue(1880);
        QCOMPARE(m_form->DBEdit4->text(), QString("1880"));
        m_form->SpeedButton16Click(); // Gem: the year goes with the record
        // Regnr 1 is Danmark's 1876 coin, the one the coin record shows after start.
        QCOMPARE(orv::test::sqlInt(m_folder, "MontReg.DB", "SELECT Aarstal FROM MontReg WHERE Regnr=1"), 1880);
        // A text that is no number counts as 1000.
        m_form->SpinEdit4->findChild<QLineEdit *>()->setText("");
        QCOMPARE(m_form->DBEdit4->text(), QString("1000"));
    }

    void yearPickerOnACountryWithoutCoins()
    {
        start();
        QVERIFY(m_dm->LandTable.locate("Land", {"Côte d'Ivoire"}));
        // A country without coins gets a new record in insert state instead.
        m_form->SpinEdit4Enter();
        QCOMPARE(m_dm->MontTable.state(), TableCursor::State::Insert);
        QCOMPARE(m_dm->MontTable.fieldText("Land"), QString("Côte d'Ivoire"));
        // The new record is filled with the current country and "Nej" for Jubilaeum.
        QCOMPARE(m_dm->MontTable.fieldText("Jubilaeum"), QString("Nej"));
    }

    void pictureButtons()
    {
        // The temporary folder and its test pictures are removed when the test ends.
        QTemporaryDir pictures;
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString file = pictures.filePath("coin.bmp");
        // An 8 by 6 bitmap, so a later load can be recognised by its size.
        QVERIFY(image.save(file, "BMP"));
        start();
        // Hent, cancelled: editing, nothing loaded.
        m_form->SpeedButton15->click();
        QCOMPARE(m_answers->fileRequests.size(), 1);
        // The design's bitmaps, and every picture type the program reads,
        // chosen when the dialog opens.
        const orv::ctl::FileRequest request = m_answers->fileRequests.at(0);
        QVERIFY2(request.filter.startsWith("Billeder (*.bmp);;Alle billeder (*."), qPrintable(request.filter));
        // Exactly two filters: the bitmap one and the one covering all picture types.
        QCOMPARE(request.filter.count(";;"), 1);
        QVERIFY(request.selectedFilter.startsWith("Alle billeder ("));
        // The preselected filter is the second, all-pictures one.
        QVERIFY(request.filter.endsWith(request.selectedFilter));
        // Each pattern must stand at the start of the list or after a space, so that *.jpg is not
        // matched inside *.jpeg.
        for (const char *type : {"*.bmp", "*.jpg", "*.jpeg", "*.png", "*.gif"})
            QVERIFY2(request.selectedFilter.contains(QString(" ") + type)
                         || request.selectedFilter.contains(QString("(") + type),
                     type);
        QCOMPARE(m_dm->MontTable.state(), TableCursor::State::Edit);
        QVERIFY(m_form->DBImage1->picture().isNull());
        // Hent the reverse, then Gem under the obverse saves it.
        m_answers->nextFiles << file;
        // Loads the queued bitmap into DBImage2.
        m_form->SpeedButton7->click();
        QCOMPARE(m_form->DBImage2->picture().size(), QSize(8, 6));
        // Saves through the other picture's button: the record leaves editing and Billede2 holds
        // data.
        m_form->SpeedButton16->click();
        QCOMPARE(m_dm->MontTable.state(), TableCursor::State::Browse);
        QVERIFY(orv::test::sqlInt(m_folder, "MontReg.DB", "SELECT length(Billede2) FROM MontReg WHERE Regnr=1") > 0);
        // Slet under the reverse empties it and saves at once.
        m_form->SpeedButton9->click();
        QVERIFY(m_answers->requests.isEmpty());
        QCOMPARE(orv::test::sqlInt(m_folder, "MontReg.DB",
                                   "SELECT coalesce(length(Billede2), 0) FROM MontReg WHERE Regnr=1"),
                 0);
        QVERIFY(m_form->DBImage2->picture().isNull());
        // A file that is no picture: the error box, the record stays in editing.
        const QString bad = pictures.filePath("bad.bmp");
        // A file with the .bmp extension but no image data.
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        m_answers->nextFiles << bad;
        m_form->SpeedButton15->click();
        QCOMPARE(m_answers->requests.size(), 1);
        // The same text as the "no source" row in the dialog tests, so it comes without a source
        // prefix.
        QCOMPARE(m_answers->requests.at(0).text, QString("Bitmap image is not valid."));
        // The failed load leaves the record in editing, as the cancel did.
        QCOMPARE(m_dm->MontTable.state(), TableCursor::State::Edit);
    }

    // --- Sort orders and selections ------------------------------------------

    void sortOrders_data()
    {
        QTest::addColumn<QString>("button");
        // Written to Config.Sprog before the window opens. The rows use -1 for Danish, 0 for
        // English, 2 for Swedish and 3 for German.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pressed");
        QTest::newRow("country, Danish") << "LandIndexBtn" << -1 << "IndexLand"
                                         << "Find land"
                                         << "Land"
                                         << "X---";
        QTest::newRow("regent, Danish") << "RegentIndexBtn" << -1 << "IndexRegent"
                                        << "Find regent"
                                        << "Regent"
                                        << "-X--";
        QTest::newRow("year, English") << "AarstalIndexBtn" << 0 << "IndexAar"
                                       << "Find year"
                                       << "Aarstal"
                                       << "--X-";
        QTest::newRow("alloy, English") << "LegeringIndexBtn" << 0 << "IndexLeger"
                                        << "Find alloy"
                                        << "Legering"
                                        << "---X";
        QTest::newRow("year, German") << "AarstalIndexBtn" << 3 << "IndexAar"
                                      << "Jahreszahl finden"
                                      << "Aarstal"
                                      << "--X-";
        QTest::newRow("country, German") << "LandIndexBtn" << 3 << "IndexLand"
                                         << "Land finden"
                                         << "Land"
                                         << "X---";
        QTest::newRow("alloy, Swedish") << "LegeringIndexBtn" << 2 << "IndexLeger"
                                        << "Find legering"
                                        << "Legering"
                                        << "---X";
        QTest::newRow("country, English") << "LandIndexBtn" << 0 << "IndexLand"
                                          << "Find country"
                                          << "Land"
                                          << "X---";
    }
    void sortOrders()
    {
        QFETCH(QString, button);
        QFETCH(int, language);
        QFETCH(QString, index);
        QFETCH(QString, prompt);
        QFETCH(QString, field);
        QFETCH(QString, pressed);
        orv::test::sql(m_folder, "Config.DB", QString("UPDATE Config SET Sprog = %1").arg(language));
        start();
        // Taken before any click, because the prompt's text and width change with the order.
        const int promptRight = m_form->Label6->geometry().right();
        // A different order, a year selection and search text are set first, so the click must
        // change the order, clear the text and keep the selection.
        m_form->LegeringIndexBtnClick(); // another order first
        m_form->AarBtnClick(); // and a selection
        m_form->Find->setText("Sv");
        m_form->findChild<orv::ctl::PictureToolButton *>(button)->click();
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet4);
        // Only the four sort-order characters; the selection characters are checked through the
        // filter and the count.
        QCOMPARE(buttons().left(4), pressed);
        QCOMPARE(m_dm->MontAllTable.indexName(), index);
        QVERIFY(m_form->Find->text().isEmpty());
        QCOMPARE(m_form->Label6->text(), prompt);
        QCOMPARE(m_form->SoegLabel->text(), field);
        // The search field's accessible name follows the prompt text.
        QCOMPARE(m_form->Find->accessibleName(), prompt);
        // The selection stays, and so does the count.
        QVERIFY(m_dm->MontAllTable.filtered());
        // The year selection from before the click still counts the two 1876 coins.
        QCOMPARE(m_form->Label11->text(), QString("2"));
        // The prompt fits its text and keeps its right edge beside the search text.
        QCOMPARE(m_form->Label6->geometry().right(), promptRight);
        // The prompt is resized to its size hint while its right edge stays put, so a longer text
        // grows to the left.
        QCOMPARE(m_form->Label6->size(), m_form->Label6->sizeHint());
    }

    void selections_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("selectionButtons");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("showsOverview");
        // The coin record tab shows Danmark's first coin: 1876, Christian IX, Sølv, Nej.
        QTest::newRow("Land") << "Land"
                              << "Land = 'Danmark'"
                              << "X--"
                              << "2" << true;
        QTest::newRow("Aar1") << "Aar1"
                              << "Aarstal = '1876'"
                              << "-X-"
                              << "2" << true;
        QTest::newRow("Regent2") << "Regent2"
                                 << "Regent = 'Christian IX'"
                                 << "---"
                                 << "0" << false;
        QTest::newRow("Legering2") << "Legering2"
                                   << "Legering = 'Sølv'"
                                   << "---"
                                   << "0" << false;
        QTest::newRow("Jubi1") << "Jubi1"
                               << "Jubilaeum = 'Nej'"
                               << "---"
                               << "0" << false;
    }
    void selections()
    {
        QFETCH(QString, item);
        QFETCH(QString, filter);
        QFETCH(QString, selectionButtons);
        QFETCH(QString, count);
        QFETCH(bool, showsOverview);
        start();
        // The menu item is looked up by object name and triggered.
        m_form->findChild<QAction *>(item)->trigger();
        QCOMPARE(m_dm->MontAllTable.filter(), filter);
        QVERIFY(m_dm->MontAllTable.filtered());
        QCOMPARE(buttons().mid(4), selectionButtons);
        QCOMPARE(m_form->Label11->text(), count);
        QCOMPARE(m_form->PageControl1->currentWidget() == m_form->TabSheet4, showsOverview);
        // "Vis alle" shows everything again.
        m_form->Visalle1->trigger();
        QVERIFY(!m_dm->MontAllTable.filtered());
        // "Vis alle" switches the filter off but keeps its text.
        QCOMPARE(m_dm->MontAllTable.filter(), filter); // the text stays
        // Only AlleBtn is checked afterwards, and the count shows all four coins.
        QCOMPARE(buttons().mid(4), QString("--X"));
        QCOMPARE(m_form->Label11->text(), QString("4"));
    }

    void countrySelectionWithAnApostrophe()
    {
        // Gives Côte d'Ivoire one coin, so its country selection counts 1.
        orv::test::sql(m_folder, "MontReg.DB",
                       "INSERT INTO MontReg (Regnr, Land, Aarstal) VALUES (5, 'Côte d''Ivoire', 1966)");
        start();
        QVERIFY(m_dm->LandTable.locate("Land", {"Côte d'Ivoire"}));
        m_form->LandBtn->click();
        // The apostrophe raises no dialog.
        QVERIFY(m_answers->requests.isEmpty());
        QCOMPARE(m_form->Label11->text(), QString("1"));
    }

    // --- The jump and the search text's focus -----------------------------------

    void jumpToACoinRecord()
    {
        start();
        m_form->AarstalIndexBtnClick();
        // In year order, row 1 is the second coin.
        m_dm->MontAllTable.moveTo(1); // 1876 Danmark, then 1876 Sverige ... in year order
        const QString land = m_dm->MontAllTable.fieldText("Land");
        const QString year = m_dm->MontAllTable.fieldText("Aarstal");
        // Moves the country to the coin's own, so the jump can find the coin among that country's
        // coins.
        QVERIFY(m_dm->LandTable.locate("Land", {land}));
        QSignalSpy spy(m_form, &TForm1::handlerStarted);
        m_form->DBGrid3DblClick();
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet2);
        // Only the double-click handler starts; the tab switch runs no tab-change handling.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(m_dm->MontTable.fieldText("Land"), land);
        QCOMPARE(m_dm->MontTable.fieldText("Aarstal"), year);
        // The coin record shows the very row chosen in the overview, not just one with the same
        // country and year.
        QCOMPARE(m_dm->MontTable.currentRowId(), m_dm->MontAllTable.currentRowId());
    }

    void focusOnTheSearchTextShowsTheOverview()
    {
        start();
        m_form->setActivePage(m_form->TabSheet2);
        // Entering the search field switches to the overview in code.
        m_form->FindEnter();
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet4);
        QVERIFY(!searchRowShown()); // a change in code: the row stays as it was
    }

    // The data module's focus requests land on the window's controls.
    void focusRequests()
    {
        start();
        m_form->activateWindow();
        // Focus requests only show in QApplication::focusWidget once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        m_form->setActivePage(m_form->TabSheet5);
        // The regent grid gets the focus with its current column set to 1.
        m_dm->focusRegentGrid();
        QCOMPARE(QApplication::focusWidget(), m_form->DBGrid4);
        QCOMPARE(m_form->DBGrid4->currentColumn(), 1);
        m_dm->focusAlloyGrid();
        QCOMPARE(QApplication::focusWidget(), m_form->DBGrid5);
        m_form->setActivePage(m_form->TabSheet2);
        // Each request lands on a control of the tab made active just before.
        m_dm->focusYearBox();
        QCOMPARE(QApplication::focusWidget(), m_form->DBEdit4);
    }
};

// QTEST_MAIN creates the QApplication the window needs. The moc include is required for the
// Q_OBJECT class in this .cpp.
QTEST_MAIN(TestFormHandlers)
#include "tst_formhandlers.moc"
