/*
 * Tests the start-up and closing of the main window TForm1 through the WindowTest fixture. It
 * covers the settings in Config.DB (height, width, language index), the window size chosen from
 * them, the language menu and help path, and a first-run hint. It also covers the error boxes
 * raised for bad settings, a missing data folder and tables that lack fields or indexes. Each test
 * writes settings and rows with SQL into the fixture's folder, starts the window, and records
 * dialogs with a RecordingAnswerer so that none is shown. Closing writes the settings back, and
 * settings() reads them for comparison.
 */
#include "app/Data.h"
#include "app/Unit1.h"
#include "app/startup.h"
#include "platform/controls/dialogs.h"
#include "platform/language/localization.h"
#include "tests/recordinganswerer.h"
#include "tests/testsupport.h"
#include "tests/windowfixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QtTest>
#include <memory>

using orv::ctl::DialogRequest;
using orv::ctl::RecordingAnswerer;

// The WindowTest base supplies m_folder, m_form, m_dm and m_fx along with the setUp, openWindow
// and tearDown steps used here.
class TestStartup : public QObject, orv::test::WindowTest
{
    Q_OBJECT

private:
    // Deletes every Config row before running the given SQL, so an empty string leaves the table
    // empty.
    void setSettings(const QString &values) { orv::test::sql(m_folder, "Config.DB", "DELETE FROM Config;" + values); }
    void start() { openWindow(); }
    QString settings()
    {
        // Each row reads "H_Main/W_Main/Sprog", with '-' for a NULL value, and rows are joined by
        // ';'; the row (600, 800, 0) reads "600/800/0".
        return orv::test::sqlText(m_folder, "Config.DB",
                                  "SELECT group_concat(coalesce(H_Main,'-') || '/' || coalesce(W_Main,'-') || '/' || "
                                  "coalesce(Sprog,'-'), ';') FROM Config");
    }
    // Returns the one checked language item from -1 to 3, -2 when none is checked, and 99 when
    // more than one is checked.
    int checkedLanguage()
    {
        int found = -2;
        for (int i = -1; i <= 3; ++i) {
            if (m_form->languageItem(i)->isChecked()) {
                // found is no longer -2 only if an earlier item was checked.
                if (found != -2)
                    return 99; // more than one
                found = i;
            }
        }
        return found;
    }

private slots:
    // Runs once, before every test in the class.
    void initTestCase() { orv::app::setUpApplication(); }
    void init()
    {
        setUp();
        // Denmark has the only coin, so the first country has coins and by default no first-run
        // hint appears.
        orv::test::sql(m_folder, "MontLand.DB", "INSERT INTO MontLand (Land) VALUES ('Danmark'), ('Sverige')");
        orv::test::sql(m_folder, "MontReg.DB", "INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Danmark')");
    }
    void cleanup() { tearDown(); }

    void designFrame()
    {
        TForm1 form;
        QCOMPARE(form.objectName(), QString("Form1"));
        QCOMPARE(form.windowTitle(), QString("Orvinta"));
        QStringList tabs;
        for (int i = 0; i < form.PageControl1->count(); ++i)
            tabs << form.PageControl1->tabText(i);
        QCOMPARE(tabs, QStringList({"Lande", "Registreringer", "Oversigt", "Diverse"}));
        // Before start-up no language is active.
        QCOMPARE(form.QLanguageSource1->activeIndex(), -1);
        QVERIFY(!form.Sproget->isVisible());
    }

    void showOpensAndSizesAndCloseWritesBack()
    {
        RecordingAnswerer answers;
        // Columns are height, width and language: 600 high, 800 wide, English.
        setSettings("INSERT INTO Config VALUES (600, 800, 0)");
        start();
        // Every listed cursor must be open after start-up; QVERIFY2 names the one that is not.
        for (orv::db::TableCursor *c : {&m_dm->ConfigTable, &m_dm->LandTable, &m_dm->RegentTable, &m_dm->LegeringTable,
                                        &m_dm->MontTable, &m_dm->MontAllTable})
            QVERIFY2(c->isOpen(), qPrintable(c->name()));
        // QSize takes the width first, so the stored height 600 and width 800 give 800 by 600.
        QCOMPARE(m_form->size(), QSize(800, 600));
        QCOMPARE(m_form->QLanguageSource1->activeIndex(), 0);
        QCOMPARE(m_form->Sproget->text(), QString("English"));
        QCOMPARE(checkedLanguage(), 0);
        // The help path follows the language, here the English folder.
        QVERIFY(m_form->Help1->statusTip().endsWith("Help/Engelsk/index.html"));
        QVERIFY(answers.requests.isEmpty()); // the first country has coins: no hint
        QVERIFY(m_form->close());
        // Closing writes the unchanged settings back and then closes the settings table.
        QCOMPARE(settings(), QString("600/800/0"));
        QVERIFY(!m_dm->ConfigTable.isOpen());
    }

    // Sizes narrower than 200 or lower than 150, or wider than the available area, fall back to
    // the 1024 by 768 design size; the design size is itself bounded by the available area, so
    // 5000 by 5000 on an 800 by 600 screen gives 800 by 600.
    void startSize_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("usable") << QSize(800, 600) << QSize(1920, 1050) << QSize(800, 600);
        QTest::newRow("blank reads 0") << QSize(0, 0) << QSize(1920, 1050) << QSize(1024, 768);
        QTest::newRow("too narrow") << QSize(199, 600) << QSize(1920, 1050) << QSize(1024, 768);
        QTest::newRow("too low") << QSize(800, 149) << QSize(1920, 1050) << QSize(1024, 768);
        QTest::newRow("smallest usable") << QSize(200, 150) << QSize(1920, 1050) << QSize(200, 150);
        QTest::newRow("wider than the screen") << QSize(3000, 700) << QSize(1920, 1050) << QSize(1024, 768);
        QTest::newRow("design bounded by a small screen") << QSize(5000, 5000) << QSize(800, 600) << QSize(800, 600);
    }
    void startSize()
    {
        QFETCH(QSize, stored);
        QFETCH(QSize, available);
        QFETCH(QSize, expected);
        // startSize takes the height first, then the width, then the available size.
        QCOMPARE(TForm1::startSize(stored.height(), stored.width(), available), expected);
    }

    void firstRunHint_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("firstCountryHasCoins");
        QTest::addColumn<QString>("hint");
        const QString danish
            = "Inden du anvender programmet, vil det være en god ide, at læse vejledningen til programmet";
        // The Danish text serves both for -1 and for Norwegian (1); when the first country has
        // coins, no hint is shown in any language.
        QTest::newRow("coins: no hint") << -1 << true << "";
        QTest::newRow("Danish") << -1 << false << danish;
        QTest::newRow("English") << 0 << false
                                 << "Before using this program, it would be a good idea, to read the on-line help!";
        QTest::newRow("Norwegian gets the Danish text") << 1 << false << danish;
        QTest::newRow("Swedish") << 2 << false
                                 << "Innan du användar programmet, vill det vära en god ide, at läsa vägledningen til "
                                    "programmet";
        QTest::newRow("German") << 3 << false
                                << "Bevor Sie dieses Programm benutzen, empfelen wir Ihnen, die Anleitung zum Gebrauch "
                                   "des Programmes zu lesen!";
    }
    void firstRunHint()
    {
        QFETCH(int, language);
        QFETCH(bool, firstCountryHasCoins);
        QFETCH(QString, hint);
        // Moving the only coin to Sweden leaves the first country, Denmark, with none.
        if (!firstCountryHasCoins) // only the second country has coins
            orv::test::sql(m_folder, "MontReg.DB", "UPDATE MontReg SET Land = 'Sverige'");
        setSettings(QString("INSERT INTO Config VALUES (768, 1024, %1)").arg(language));
        RecordingAnswerer answers;
        bool visibleDuringHint = true;
        // onRequest runs while the dialog is being requested, so it captures whether the main
        // window is visible at that moment.
        answers.onRequest = [&](const DialogRequest &) { visibleDuringHint = m_fx->form()->isVisible(); };
        start();
        if (hint.isEmpty()) {
            QVERIFY(answers.requests.isEmpty());
            return;
        }
        // Exactly one information box with the caption "Information" and a single OK button.
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.at(0).kind, DialogRequest::Kind::Information);
        QCOMPARE(answers.requests.at(0).caption, QString("Information"));
        QCOMPARE(answers.requests.at(0).text, hint);
        QCOMPARE(answers.requests.at(0).buttons, QStringList({"OK"}));
        QVERIFY(!visibleDuringHint); // shown before the window is on the screen
    }

    void languageIndexOutOfRange()
    {
        // The language index 7 is outside the menu's range of -1 to 3.
        setSettings("INSERT INTO Config VALUES (500, 700, 7)");
        RecordingAnswerer answers;
        start();
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.at(0).kind, DialogRequest::Kind::ErrorBox);
        QCOMPARE(answers.requests.at(0).caption, QString("Orvinta"));
        QCOMPARE(answers.requests.at(0).text, QString("Index out of bounds (7)."));
        QCOMPARE(m_form->QLanguageSource1->activeIndex(), -1);
        // No language item is checked, and the help path stays empty.
        QCOMPARE(checkedLanguage(), -2);
        QVERIFY(m_form->Help1->statusTip().isEmpty());
        QVERIFY(m_form->isVisible());
        QVERIFY(m_form->close());
        // The bad index is written back as -1, while the size is kept.
        QCOMPARE(settings(), QString("500/700/-1"));
    }

    // The settings are read as the 64-bit integers they are stored as: a
    // value beyond int is refused or replaced, never cut to a usable one.
    void sixtyFourBitSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("designSize");
        // Language values beyond 32 bits must appear in full in the error; a height or width
        // beyond int silently gives the design size.
        QTest::newRow("language 2^32") << "600, 800, 4294967296"
                                       << "Index out of bounds (4294967296)." << false;
        QTest::newRow("language -2^32 - 1") << "600, 800, -4294967297"
                                            << "Index out of bounds (-4294967297)." << false;
        QTest::newRow("language 2^63 - 1") << "600, 800, 9223372036854775807"
                                           << "Index out of bounds (9223372036854775807)." << false;
        QTest::newRow("height 2^31 + 600") << "2147484248, 800, -1" << QString() << true;
        // 4294968096 is 2^32 + 800; cut to 32 bits it would read as 800, so only the design size
        // shows that the full value was checked.
        QTest::newRow("width 2^32 + 800") << "600, 4294968096, -1" << QString() << true;
        QTest::newRow("height -2^32 + 600") << "-4294966696, 800, -1" << QString() << true;
    }
    void sixtyFourBitSettings()
    {
        QFETCH(QString, stored);
        QFETCH(QString, error);
        QFETCH(bool, designSize);
        setSettings("INSERT INTO Config VALUES (" + stored + ")");
        RecordingAnswerer answers;
        start();
        QVERIFY(m_form->isVisible());
        if (error.isEmpty()) {
            QVERIFY(answers.requests.isEmpty());
        } else {
            QCOMPARE(answers.requests.size(), 1);
            QCOMPARE(answers.requests.at(0).kind, DialogRequest::Kind::ErrorBox);
            QCOMPARE(answers.requests.at(0).text, error);
        }
        QCOMPARE(m_form->QLanguageSource1->activeIndex(), -1);
        // The expected size is 800 by 600 from the stored values, or the design size bounded by
        // the screen when a stored size is out of range.
        const QSize expected
            = designSize ? QSize(1024, 768).boundedTo(m_form->screen()->availableGeometry().size()) : QSize(800, 600);
        QCOMPARE(m_form->size(), expected);
        QVERIFY(m_form->close());
        // Closing writes back the size the window ended with and the language -1.
        QCOMPARE(settings(), QString("%1/%2/-1").arg(expected.height()).arg(expected.width()));
    }

    // A table file of the right name that lacks a field or an index the
    // program needs is refused when it opens, naming the table and what is
    // missing; the window still comes up.
    void tableLackingStructure_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<QString>("missing");
        // The missing parts are named fields first and then indexes, joined by ", " and ending in
        // ".".
        QTest::newRow("coins: only Regnr and Land")
            << "MontReg.DB"
            << "DROP TABLE MontReg; CREATE TABLE MontReg (Regnr INTEGER PRIMARY KEY, Land TEXT)"
            << "MontTable"
            << "lacks the field Aarstal, the field Regent, the field Legering, the field Jubilaeum, the field "
               "Antal, the field Paalydende1, the field Paalydende2, the field Vaerdi1, the field Version, the "
               "field Motiv, the field Notater1, the field Billede, the field Billede2, the index IndexLand, the "
               "index IndexRegent, the index IndexAar, the index IndexLeger.";
        QTest::newRow("coins: an overview order dropped") << "MontReg.DB"
                                                          << "DROP INDEX IndexAar"
                                                          << "MontTable"
                                                          << "lacks the index IndexAar.";
        QTest::newRow("countries without notes")
            << "MontLand.DB"
            << "DROP TABLE MontLand; CREATE TABLE MontLand (Land VARCHAR(30), Enhed1 VARCHAR(20), Enhed2 VARCHAR(20))"
            << "LandTable"
            << "lacks the field Notater.";
        QTest::newRow("settings without language") << "Config.DB"
                                                   << "DROP TABLE Config; CREATE TABLE Config (H_Main, W_Main)"
                                                   << "ConfigTable"
                                                   << "lacks the field Sprog.";
    }
    void tableLackingStructure()
    {
        QFETCH(QString, file);
        QFETCH(QString, change);
        QFETCH(QString, cursor);
        QFETCH(QString, missing);
        // The change is applied to the named table file before start-up.
        orv::test::sql(m_folder, file, change);
        RecordingAnswerer answers;
        start();
        QVERIFY(m_form->isVisible());
        QCOMPARE(answers.requests.size(), 1);
        const QString text = answers.requests.at(0).text;
        // "MontReg.DB" gives the table name "MontReg".
        const QString table = file.section(QLatin1Char('.'), 0, 0);
        // The message starts with the cursor's name and the table, then names the folder, and ends
        // with what is missing.
        QVERIFY2(text.startsWith(cursor + ": The table " + table + " in "), qPrintable(text));
        QVERIFY2(text.endsWith(missing), qPrintable(text));
        // The cursor whose table was refused stays closed.
        QVERIFY(!m_dm->findChild<orv::db::TableCursor *>(cursor)->isOpen());
        m_form->close(); // the settings may fail to be written; the window closes
    }

    void emptySettingsTable()
    {
        setSettings("");
        RecordingAnswerer answers;
        start();
        // With no row, the size falls back to the design size bounded by the screen.
        QCOMPARE(m_form->size(), QSize(1024, 768).boundedTo(m_form->screen()->availableGeometry().size()));
        // The missing language reads as 0, which is English.
        QCOMPARE(m_form->QLanguageSource1->activeIndex(), 0); // blank reads 0: English
        m_form->resize(900, 700);
        QVERIFY(m_form->close());
        // Closing adds a row, since none existed: 700 high, 900 wide, language 0.
        QCOMPARE(settings(), QString("700/900/0")); // one row added
    }

    void missingDataFolder()
    {
        // Removing the folder makes the settings table the first to fail on opening.
        QDir(m_folder).removeRecursively();
        RecordingAnswerer answers;
        start();
        QCOMPARE(answers.requests.size(), 1);
        QVERIFY(answers.requests.at(0).text.startsWith("ConfigTable: Path not found."));
        QVERIFY(m_form->isVisible());
        // The size is exactly 1024 by 768, not bounded by the screen as it is when the table is
        // merely empty.
        QCOMPARE(m_form->size(), QSize(1024, 768)); // remaining steps skipped
        // The tabs still change: the closed cursors show no row, and their
        // fields read blank.
        answers.clear();
        // Changing to each tab must raise no dialog.
        for (QWidget *tab : {m_form->TabSheet2, m_form->TabSheet4, m_form->TabSheet5, m_form->TabSheet1}) {
            m_form->PageControl1->setCurrentWidget(tab);
            QVERIFY2(answers.requests.isEmpty(), qPrintable(answers.requests.value(0).text));
        }
        // Writing the settings fails too, and the program still closes.
        answers.clear();
        QVERIFY(m_form->close());
        // The failed write is reported once, yet close() still returns true.
        QCOMPARE(answers.requests.size(), 1);
        QVERIFY(answers.requests.at(0).text.startsWith("ConfigTable: "));
    }

    // Closing ends edits in progress: saved when changed; a failed save keeps
    // the window open with nothing lost.
    void closingSavesEditsInProgress()
    {
        RecordingAnswerer answers;
        start();
        // The change is left unposted, so closing has to post it.
        m_dm->LandTable.edit();
        m_dm->LandTable.setFieldText("Enhed1", "Kroner");
        QVERIFY(m_form->close());
        QCOMPARE(orv::test::sqlText(m_folder, "MontLand.DB", "SELECT Enhed1 FROM MontLand WHERE Land='Danmark'"),
                 QString("Kroner"));
    }

    void failedSaveKeepsTheWindowOpen()
    {
        RecordingAnswerer answers;
        start();
        m_dm->LandTable.insert();
        // The key "Sverige" already exists, so the post fails.
        m_dm->LandTable.setFieldText("Land", "Sverige"); // exists
        // close() returns false while the pending record cannot be saved.
        QVERIFY(!m_form->close());
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.at(0).text, QString("LandTable: Key violation."));
        // The record stays in Insert state with its text intact.
        QCOMPARE(m_dm->LandTable.state(), orv::db::TableCursor::State::Insert);
        QCOMPARE(m_dm->LandTable.fieldText("Land"), QString("Sverige"));
        // The settings still read as they did before, because the close stopped before writing
        // them.
        QCOMPARE(settings(), QString("768/1024/-1")); // not written yet
        // With a unique name the second close succeeds and stores the country.
        m_dm->LandTable.setFieldText("Land", "Norge");
        QVERIFY(m_form->close());
        QCOMPARE(orv::test::sqlInt(m_folder, "MontLand.DB", "SELECT count(*) FROM MontLand WHERE Land='Norge'"), 1);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
