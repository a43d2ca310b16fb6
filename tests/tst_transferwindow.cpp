// The import, export and backup commands of the main window's "Funktioner"
// menu: what they ask, what they change, that the overview, the lists and
// the count are read again after an import, that a refused import changes
// nothing, and the daily backup when the window closes.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/startup.h"
#include "collection/generator.h"
#include "collection/transfer/backup.h"
#include "collection/transfer/collectionstore.h"
#include "collection/transfer/csv.h"
#include "collection/transfer/importer.h"
#include "collection/transfer/importjournal.h"
#include "collection/transfer/snapshot.h"
#include "platform/controls/dbgrid.h"
#include "platform/controls/dialogs.h"
#include "platform/db/danishcollation.h"
#include "platform/db/sqlite.h"
#include "tests/opennumismatfixture.h"
#include "tests/recordinganswerer.h"
#include "tests/windowfixture.h"

#include <QAction>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace orv::transfer;
namespace db = orv::db;

// Takes the addresses the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every address handed to the desktop is appended here in call order, so a test can check both
    // which file was opened and that only one was.
    QList<QUrl> urls;
public slots:
    // QDesktopServices::setUrlHandler calls a handler by slot name, so this must stay a slot named
    // "open" taking a QUrl. It records the address instead of opening anything.
    void open(const QUrl &url) { urls << url; }
};

// QTEST_MAIN runs each private slot below as one test. A slot whose name ends in "_data" supplies
// the rows for the test of the same name, which reads them with QFETCH.
class TestTransferWindow : public QObject
{
    Q_OBJECT

private:
    // An OpenNumismat collection of `count` coins of two countries.
    static QString makeSource(const QString &folder, int count)
    {
        // The source goes into the folder the caller passes. Its file name reappears in the
        // import's notes, for example "samling.db, mønt 14".
        const QString file = QDir(folder).filePath(QStringLiteral("samling.db"));
        // Create access makes a new database file at that path.
        db::Connection db(file, db::Connection::Access::Create);
        // The fixture's table definitions give the file the layout of an OpenNumismat collection.
        db.exec(QString::fromLatin1(orv::test::kCoinsTable));
        db.exec(QString::fromLatin1(orv::test::kOtherTables));
        // One prepared insert is reused for every row. Value, unit, ruler and material are fixed,
        // so every coin has the material 'Sølv' and the import finds one new alloy.
        db::Statement ins(db, QStringLiteral("INSERT INTO coins (id, country, value, unit, year, ruler, material) "
                                             "VALUES (?, ?, 1, 'Krone', ?, 'Regent', 'Sølv')"));
        // Odd ids get Danmark and even ids get Norge, so count = 40 gives 20 coins of each
        // country. The year runs 2000 - i, from 1999 down to 1960 for 40 coins.
        for (int i = 1; i <= count; ++i) {
            ins.bindInt(1, i);
            ins.bindText(2, i % 2 ? QStringLiteral("Danmark") : QStringLiteral("Norge"));
            ins.bindInt(3, 2000 - i);
            ins.step();
            // Reset readies the prepared statement for the next row's bindings after each step.
            ins.reset();
        }
        // The path is what tests queue in nextFiles as the file dialog's answer.
        return file;
    }

private slots:
    // Runs once before all tests and sets up the application that each window fixture needs.
    void initTestCase() { orv::app::setUpApplication(); }

    void importThroughTheMenuRefreshesTheWindow()
    {
        orv::test::WindowFixture fx;
        orv::ctl::RecordingAnswerer answers; // answers the first-run hint too
        fx.open();
        // Clearing after open() drops the first-run hint, so the counts below cover only the
        // import's own questions and boxes.
        answers.clear();
        const QString source = makeSource(fx.path(), 40);
        // The import starts from this page, so the refreshes checked below must happen from it
        // too.
        fx.form()->setActivePage(fx.form()->TabSheet4);

        // The recorded file dialog answers with this path instead of asking.
        answers.nextFiles << source;
        fx.form()->Importer1->trigger();
        // Exactly one file dialog is expected, and its filter must offer OpenNumismat files
        // ("*.db").
        QCOMPARE(answers.fileRequests.size(), 1);
        QVERIFY(answers.fileRequests.first().filter.contains(QStringLiteral("*.db")));
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.first().kind, orv::ctl::DialogRequest::Kind::Information);
        // The collection starts empty, so 40 imported coins get numbers 1 to 40 and the summary
        // says so.
        QVERIFY2(answers.requests.first().text.startsWith(QStringLiteral("Importeret: 40 mønter (nr. 1 til 40)")),
                 qPrintable(answers.requests.first().text));
        TDM *dm = fx.dm();
        // MontAllTable holds every coin and Label11 shows that count. LandTable gets the two
        // countries, and MontTable only the coins of the current country, 40 / 2 = 20.
        // LegeringTable holds the single 'Sølv'.
        QCOMPARE(dm->MontAllTable.recordCount(), 40);
        QCOMPARE(fx.form()->Label11->text(), QStringLiteral("40"));
        QCOMPARE(dm->LandTable.recordCount(), 2);
        QCOMPARE(dm->MontTable.recordCount(), 20); // the current country's coins
        QCOMPARE(dm->LegeringTable.recordCount(), 1);

        // The same file again: asked first; "Annuller" leaves everything as it is.
        answers.clear();
        answers.nextFiles << source;
        // The confirmation that precedes re-importing a known file is answered with the second
        // button, index 1, which the test treats as "Annuller".
        answers.nextAnswers << 1;
        fx.form()->Importer1->trigger();
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.first().kind, orv::ctl::DialogRequest::Kind::Confirmation);
        // The refused import changed nothing: still the 40 coins of the first import.
        QCOMPARE(dm->MontAllTable.recordCount(), 40);
        // "OK" imports it a second time.
        answers.clear();
        answers.nextFiles << source;
        // The first 0 confirms the re-import. The second answers the summary box that follows it.
        answers.nextAnswers << 0 << 0;
        fx.form()->Importer1->trigger();
        // The second import adds the same 40 coins again, giving 80, and the count label follows.
        QCOMPARE(dm->MontAllTable.recordCount(), 80);
        QCOMPARE(fx.form()->Label11->text(), QStringLiteral("80"));
    }

    // The commands speak the program's language: the file dialog, the
    // summary with its numbers in singular and plural, and the notes' heading.
    void importSpeaksTheProgramsLanguage_data()
    {
        // The language column is the index passed to the window's language switch below: 0
        // English, 3 Deutsch.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("summary");
        // The filter is compared whole, separators ";;" included, so each language file must word
        // it exactly like this.
        QTest::newRow("English") << 0 << "OpenNumismat collection or CSV (*.db *.csv);;All files (*)"
                                 << "Imported: 40 coins (nos. 1 to 40), 0 pictures, 2 new countries, 2 new rulers "
                                    "and 1 new alloy.";
        QTest::newRow("Deutsch") << 3 << "OpenNumismat-Sammlung oder CSV (*.db *.csv);;Alle Dateien (*)"
                                 << "Importiert: 40 Münzen (Nr. 1 bis 40), 0 Bilder, 2 neue Länder, 2 neue Regenten "
                                    "und 1 neue Legierung.";
    }
    void importSpeaksTheProgramsLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, filter);
        QFETCH(QString, summary);
        QTemporaryDir work;
        // The language files are copied into a fresh temporary folder, and that folder becomes the
        // working folder while the window runs.
        for (const char *name : {"English.lng", "Norsk.lng", "Svensk.lng", "Deutsch.lng"})
            QVERIFY(QFile::copy(QDir(QStringLiteral(ORV_LANG_DIR)).filePath(QString::fromLatin1(name)),
                                QDir(work.path()).filePath(QString::fromLatin1(name))));
        const QString before = QDir::currentPath();
        // The old working folder is restored at the end, so the other tests are not affected.
        QVERIFY(QDir::setCurrent(work.path()));
        {
            orv::test::WindowFixture fx;
            orv::ctl::RecordingAnswerer answers; // answers the first-run hint too
            fx.open();
            // Only indexes 0 and 3 occur in the rows, so any other value would pick Deutsch.
            language == 0 ? fx.form()->EnglishClick() : fx.form()->DeutschClick();
            answers.clear();
            answers.nextFiles << makeSource(fx.path(), 40);
            fx.form()->Importer1->trigger();
            QCOMPARE(answers.fileRequests.size(), 1);
            QCOMPARE(answers.fileRequests.first().filter, filter);
            QCOMPARE(answers.requests.size(), 1);
            // Only the summary's first line is compared; further lines of the box may hold notes.
            QCOMPARE(answers.requests.first().text.section(QLatin1Char('\n'), 0, 0), summary);
        }
        QDir::setCurrent(before);
    }

    // One of a kind in the singular, more in the plural, in Danish and in
    // another language.
    void summaryCountsInSingularAndPlural_data()
    {
        // Here -1 stands for Danish, next to 0 English, 2 Svensk and 3 Deutsch.
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("summary");
        // The first note must appear in the same language as the summary.
        QTest::addColumn<QString>("firstNote"); // each note in the same language
        QTest::newRow("Dansk, one")
            << -1 << 1
            << "Importeret: 1 mønt (nr. 7), 1 billede, 1 nyt land, 1 ny regent og 1 ny legering.\n\n1 værdi passede "
               "ikke, som den var:"
            << "a.csv, linje 2: landet \"Atlantis\" var ikke i samlingen; det er tilføjet uden enheder";
        QTest::newRow("Dansk, two")
            << -1 << 2
            << "Importeret: 2 mønter (nr. 7 til 8), 2 billeder, 2 nye lande, 2 nye regenter og 2 nye legeringer.\n\n2 "
               "værdier passede ikke, som de var:"
            << "a.csv, linje 2: landet \"Atlantis\" var ikke i samlingen; det er tilføjet uden enheder";
        QTest::newRow("English, one")
            << 0 << 1
            << "Imported: 1 coin (no. 7), 1 picture, 1 new country, 1 new ruler and 1 new alloy.\n\n1 value did not "
               "fit as it was:"
            << "a.csv, line 2: the country \"Atlantis\" was not in the collection; it was added without units";
        QTest::newRow("Svensk, two")
            << 2 << 2
            << "Importerat: 2 mynt (nr 7 till 8), 2 bilder, 2 nya länder, 2 nya regenter och 2 nya legeringar.\n\n2 "
               "värden passade inte som de var:"
            << "a.csv, rad 2: landet \"Atlantis\" fanns inte i samlingen; det lades till utan enheter";
        QTest::newRow("Deutsch, two")
            << 3 << 2
            << "Importiert: 2 Münzen (Nr. 7 bis 8), 2 Bilder, 2 neue Länder, 2 neue Regenten und 2 neue "
               "Legierungen.\n\n2 Werte passten nicht, wie sie waren:"
            << "a.csv, Zeile 2: das Land \"Atlantis\" war nicht in der Sammlung; es wurde ohne Einheiten hinzugefügt";
    }
    void summaryCountsInSingularAndPlural()
    {
        QFETCH(int, language);
        QFETCH(int, count);
        QFETCH(QString, summary);
        QFETCH(QString, firstNote);
        QTemporaryDir work;
        for (const char *name : {"English.lng", "Norsk.lng", "Svensk.lng", "Deutsch.lng"})
            QVERIFY(QFile::copy(QDir(QStringLiteral(ORV_LANG_DIR)).filePath(QString::fromLatin1(name)),
                                QDir(work.path()).filePath(QString::fromLatin1(name))));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        ImportReport report;
        // Every counter gets the same count, so one row checks the singular or the plural of every
        // noun at once.
        report.coins = report.pictures = report.countries = report.regents = report.alloys = count;
        report.firstRegnr = 7;
        // Numbers run from 7 to 6 + count. With count = 1 that is 7 to 7, worded "nr. 7". With
        // count = 2 it is 7 to 8, worded "nr. 7 til 8".
        report.lastRegnr = 6 + count;
        for (int i = 0; i < count; ++i)
            report.notes << ImportRemark{ImportRemark::Place::Line,
                                         {QStringLiteral("a.csv"), QString::number(i + 2)},
                                         QStringLiteral("CountryAdded"),
                                         {QStringLiteral("\"Atlantis\"")}};
        // The summary text is built directly from the report, with no window and no import, using
        // the language files of the working folder.
        const QString text = orv::app::importSummary(report, language, QString());
        QDir::setCurrent(before);
        QCOMPARE(text.section(QLatin1Char('\n'), 0, 2), summary);
        QCOMPARE(text.section(QLatin1Char('\n'), 3, 3), firstNote);
        // Two line breaks close the summary and the empty line, and one more precedes each note.
        // With count = 2 that gives 4, so the text ends without a trailing line break.
        QCOMPARE(text.count(QLatin1Char('\n')), 2 + count);
    }

    // Another program saves into the open collection (before and after the
    // window's own first save, which puts a file in its write-ahead log): when the window is
    // activated again, its lists are read again; an edit in progress is kept
    // and the lists follow once it is saved.
    void savesOfAnotherProgramAreSeenOnActivation()
    {
        orv::test::WindowFixture fx;
        orv::ctl::RecordingAnswerer answers; // answers the first-run hint too
        fx.open();
        TDM *dm = fx.dm();
        // The counts before the outside saves are the baseline for the increases checked later.
        const int countries = dm->LandTable.recordCount();
        const int alloys = dm->LegeringTable.recordCount();

        sqlite3 *other = nullptr;
        // Each table lives in its own file in this folder, such as MontLand.DB and MontLege.DB,
        // which the outside writer opens by name.
        const QDir data(dm->LandTable.databaseFolder());
        // Each outside save opens the file with plain SQLite, apart from the program's own
        // connections, and closes it again. Only then is the write committed and visible to the
        // window.
        auto outside = [&](const char *file, const char *sql) {
            QVERIFY(sqlite3_open_v2(QFile::encodeName(data.filePath(QString::fromLatin1(file))).constData(), &other,
                                    SQLITE_OPEN_READWRITE, nullptr)
                    == SQLITE_OK);
            // The Danish collation is registered on this connection too, so statements that need
            // it do not fail for want of the collation.
            orv::db::registerDanishCollation(other);
            // The program switches a file to its write-ahead log at its first
            // save, so the other program meets the file in either mode.
            char *error = nullptr;
            // On failure, SQLite's message becomes the test's failure text.
            QVERIFY2(sqlite3_exec(other, sql, nullptr, nullptr, &error) == SQLITE_OK, error);
            sqlite3_close_v2(other);
        };
        auto activate = [&] {
            // A synthetic WindowActivate event is delivered synchronously through sendEvent, just
            // as if the user had switched back to the window.
            QEvent activation(QEvent::WindowActivate);
            QCoreApplication::sendEvent(fx.form(), &activation);
        };

        outside("MontLand.DB", "INSERT INTO MontLand (Land, Enhed1, Enhed2) VALUES ('Frankrig', 'Franc', 'Centime')");
        outside("MontLege.DB", "INSERT INTO MontLege (Legering) VALUES ('Nikkel')");
        // Until the window is activated it keeps showing what it read before, so the outside rows
        // are not counted yet.
        QCOMPARE(dm->LandTable.recordCount(), countries); // not read yet
        activate();
        QCOMPARE(dm->LandTable.recordCount(), countries + 1);
        QCOMPARE(dm->LegeringTable.recordCount(), alloys + 1);
        QVERIFY(dm->LandTable.locate(QStringLiteral("Land"), {QStringLiteral("Frankrig")}));

        // An edit in progress is not thrown away by an outside save.
        dm->LandTable.edit();
        dm->LandTable.setFieldText(QStringLiteral("Enhed2"), QStringLiteral("Øre"));
        outside("MontLand.DB", "INSERT INTO MontLand (Land, Enhed1) VALUES ('Italien', 'Lira')");
        activate();
        // The cursor stays in Edit state and the typed value "Øre" is still there.
        QCOMPARE(dm->LandTable.state(), orv::db::TableCursor::State::Edit);
        QCOMPARE(dm->LandTable.fieldText(QStringLiteral("Enhed2")), QStringLiteral("Øre"));
        dm->LandTable.post();
        // Once the edit is posted, the next activation reads the lists again and finds Italien,
        // two countries above the baseline.
        activate();
        QCOMPARE(dm->LandTable.recordCount(), countries + 2);
        QVERIFY(dm->LandTable.locate(QStringLiteral("Land"), {QStringLiteral("Italien")}));
    }

    // The program words every remark the import can make, and its English
    // language file words them as the command-line tools print them.
    void everyRemarkIsWordedByTheProgram()
    {
        QTemporaryDir work;
        // Only the English language file is needed, because the wording is checked for language 0.
        QVERIFY(QFile::copy(QDir(QStringLiteral(ORV_LANG_DIR)).filePath(QStringLiteral("English.lng")),
                            QDir(work.path()).filePath(QStringLiteral("English.lng"))));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        // These are all text keys the program knows for transfers. Remark texts carry the prefix
        // "Remark" in front of the remark key.
        const QStringList keys = orv::app::transferTextKeys();
        // First direction: every remark the import can make has a key in the program, and in
        // English it reads exactly as the transfer library's English wording.
        for (const QString &key : orv::transfer::remarkKeys()) {
            QVERIFY2(keys.contains(QStringLiteral("Remark") + key), qPrintable(key));
            QCOMPARE(orv::app::transferText(QStringLiteral("Remark") + key, 0),
                     orv::transfer::englishRemarkWording(key));
        }
        // The working folder is restored before the second loop, which does not use the language
        // files.
        QDir::setCurrent(before);
        for (const QString &key : keys) {
            // Second direction: mid(6) strips the six letters of "Remark", and the key that
            // remains must have an English wording. So the program holds no remark text the import
            // never uses.
            if (key.startsWith(QLatin1String("Remark")))
                QVERIFY2(!orv::transfer::englishRemarkWording(key.mid(6)).isEmpty(), qPrintable(key));
        }
    }

    // More notes than the box shows go whole into a report file beside the
    // data folder; the box says so, and "Vis alle" opens the file.
    void manyNotesGoIntoAReportThatShowAllOpens()
    {
        orv::test::WindowFixture fx;
        orv::ctl::RecordingAnswerer answers; // answers the first-run hint too
        fx.open();
        answers.clear();
        const QString source = QDir(fx.path()).filePath(QStringLiteral("samling.db"));
        {
            db::Connection db(source, db::Connection::Access::Create);
            db.exec(QString::fromLatin1(orv::test::kCoinsTable));
            db.exec(QString::fromLatin1(orv::test::kOtherTables));
            // A recursive count from 1 to 14 inserts 14 Danish coins whose year "ND" is not a
            // number. Each of them produces one note.
            db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 14) "
                                   "INSERT INTO coins (id, country, value, unit, year) "
                                   "SELECT i, 'Danmark', 1, 'Krone', 'ND' FROM n"));
        }
        UrlCatcher opened;
        // Desktop opens of file addresses go to the catcher during the import. The handler is
        // removed right after, so no later code is routed to this local object.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        answers.nextFiles << source;
        // The summary box gets the second button, "Vis alle", which opens the report.
        answers.nextAnswers << 1; // "Vis alle"
        fx.form()->Importer1->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        const QString report
            = QDir(QFileInfo(fx.dm()->LandTable.databaseFolder()).path()).filePath(QStringLiteral("Importrapport.txt"));
        QCOMPARE(answers.requests.size(), 1);
        const orv::ctl::DialogRequest &box = answers.requests.first();
        QCOMPARE(box.kind, orv::ctl::DialogRequest::Kind::Information);
        QCOMPARE(box.buttons, QStringList({QStringLiteral("OK"), QStringLiteral("Vis alle")}));
        const QString note = QStringLiteral("årstallet \"ND\" er ikke et tal; det står i bemærkningerne");
        // The box shows 12 of the 14 notes. Its last line names the total and the report's path in
        // the platform's own separators.
        QCOMPARE(box.text.count(note), 12);
        QVERIFY2(box.text.endsWith(QStringLiteral("\n… (alle 14 står i %1)").arg(QDir::toNativeSeparators(report))),
                 qPrintable(box.text));
        // Exactly one address was opened, and it is the report file.
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(report)});

        QFile f(report);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString whole = QString::fromUtf8(f.readAll());
        // The report holds all 14 notes, each prefixed with the source file and the coin number,
        // and it starts with the same three lines as the box.
        QCOMPARE(whole.count(note), 14);
        QVERIFY(whole.contains(QStringLiteral("samling.db, mønt 14: ") + note));
        QVERIFY(whole.startsWith(box.text.section(QLatin1Char('\n'), 0, 2)));
    }

    // An import of another program killed between the commits of its files
    // left a country without its coins and a note; the window settles the
    // note before it works on the collection: when it is activated, even
    // while a coin is being edited, and before any save. The edit survives,
    // and so does a coin another program saved under the number the import
    // had taken.
    void aCutImportOfAnotherProgramIsSettledFirst_data()
    {
        QTest::addColumn<bool>("activate");
        QTest::addColumn<bool>("editing");
        // The rows settle the cut import on activation, on activation while a coin is open for
        // editing, and, without any activation, on saving that coin.
        QTest::newRow("activated") << true << false;
        QTest::newRow("activated while a coin is edited") << true << true;
        QTest::newRow("a coin saved") << false << true;
    }
    void aCutImportOfAnotherProgramIsSettledFirst()
    {
        QFETCH(bool, activate);
        QFETCH(bool, editing);
        orv::test::WindowFixture fx;
        orv::ctl::RecordingAnswerer answers; // answers the first-run hint too
        fx.open();
        answers.clear();
        TDM *dm = fx.dm();
        const QString data = dm->LandTable.databaseFolder();
        // A country is added and saved first, so the coin below has a country, and the count is
        // taken after it.
        dm->LandTable.insert();
        dm->LandTable.setFieldText(QStringLiteral("Land"), QStringLiteral("Danmark"));
        dm->LandTable.post();
        const int countries = dm->LandTable.recordCount();
        // When editing, a coin is saved once and then reopened with an unsaved change to Motiv,
        // which must survive the settling.
        if (editing) {
            dm->MontTable.insert();
            dm->MontTable.setFieldText(QStringLiteral("Motiv"), QStringLiteral("Ny"));
            dm->MontTable.post();
            dm->MontTable.edit();
            dm->MontTable.setFieldText(QStringLiteral("Motiv"), QStringLiteral("Rettet i vinduet"));
        }
        // The number of the current coin, used later to check that the edit reached the database.
        const qint64 edited = dm->MontTable.fieldInt(QStringLiteral("Regnr"));

        orv::transfer::ImportNote note;
        qint64 coins = 0;
        {
            orv::transfer::CollectionStore store(data, true);
            // The marks are taken inside an immediate write transaction, before the simulated
            // import writes anything.
            store.db().exec(QStringLiteral("BEGIN IMMEDIATE"));
            const orv::transfer::TableMarks before = orv::transfer::tableMarks(store);
            // The test takes the first value of MontReg's marks as the base, so the import's coin
            // gets the number coins + 1.
            coins = before.rows.value(QStringLiteral("MontReg")).first;
            store.db().exec(QStringLiteral("INSERT INTO land.MontLand (Land, Enhed1) VALUES ('Atlantis', 'Drakme')"));
            store.db().exec(QStringLiteral("INSERT INTO MontReg (Regnr, Land, Motiv) VALUES (%1, 'Atlantis', "
                                           "'importeret')")
                                .arg(coins + 1));
            // The note records what the import changed since the marks. The ROLLBACK then undoes
            // those inserts, leaving only the note, which writeImportNote stores in the data
            // folder.
            note = orv::transfer::importNote(store, before);
            store.db().exec(QStringLiteral("ROLLBACK"));
        }
        orv::transfer::writeImportNote(data, note);
        {
            // The cut: the country committed, the coin not; then another
            // program saves a coin under the import's number.
            orv::db::Connection land(QDir(data).filePath(QStringLiteral("MontLand.DB")),
                                     orv::db::Connection::Access::ReadWrite);
            // Atlantis is committed to the country file, which is stamped with the note's mark as
            // its application_id, as if the import had stopped after this file.
            land.exec(QStringLiteral("BEGIN; INSERT INTO MontLand (Land, Enhed1) VALUES ('Atlantis', 'Drakme'); "
                                     "PRAGMA application_id = %1; COMMIT")
                          .arg(note.mark));
            orv::db::Connection reg(QDir(data).filePath(QStringLiteral("MontReg.DB")),
                                    orv::db::Connection::Access::ReadWrite);
            // Another program then saves its own coin under the number the import had taken, so
            // the settling must not remove it.
            reg.exec(QStringLiteral("INSERT INTO MontReg (Regnr, Land, Motiv) VALUES (%1, 'Danmark', 'Gemt af en "
                                    "anden')")
                         .arg(coins + 1));
        }

        if (activate) {
            QEvent activation(QEvent::WindowActivate);
            QCoreApplication::sendEvent(fx.form(), &activation);
        }
        if (editing) {
            // The outside changes must not end the edit. When the window was activated, the note
            // is already settled while the edit is still open.
            QVERIFY(dm->MontTable.isEditing());
            if (activate)
                QVERIFY(!QFileInfo::exists(orv::transfer::importNoteFile(data)));
            dm->MontTable.post();
        }
        // In every row the note file is gone by now, whether through activation or through the
        // post.
        QVERIFY(!QFileInfo::exists(orv::transfer::importNoteFile(data)));
        // Said once the window's own work is done.
        QVERIFY(answers.requests.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(answers.requests.size(), 1);
        QVERIFY2(answers.requests.first().text.contains(QStringLiteral("fortrudt")),
                 qPrintable(answers.requests.first().text));

        orv::db::Connection check(QDir(data).filePath(QStringLiteral("MontReg.DB")),
                                  orv::db::Connection::Access::ReadOnly);
        // The country file is attached as "land", so one read-only connection checks both files.
        check.attach(QDir(data).filePath(QStringLiteral("MontLand.DB")), QStringLiteral("land"));
        auto text = [&](const QString &sql) {
            orv::db::Statement s(check, sql);
            // The helper returns the first column of the first row, or an empty string when there
            // is no row.
            return s.step() ? s.columnText(0) : QString();
        };
        // Atlantis has been taken out again, while the other program's coin at coins + 1 is still
        // stored.
        QCOMPARE(text(QStringLiteral("SELECT count(*) FROM land.MontLand WHERE Land = 'Atlantis'")),
                 QStringLiteral("0"));
        QCOMPARE(text(QStringLiteral("SELECT Motiv FROM MontReg WHERE Regnr = %1").arg(coins + 1)),
                 QStringLiteral("Gemt af en anden"));
        if (editing)
            QCOMPARE(text(QStringLiteral("SELECT Motiv FROM MontReg WHERE Regnr = %1").arg(edited)),
                     QStringLiteral("Rettet i vinduet"));
        // After an activation without an edit, the window's own country list is back to its
        // earlier count, without Atlantis.
        if (activate && !editing) {
            QCOMPARE(dm->LandTable.recordCount(), countries);
            QVERIFY(!dm->LandTable.locate(QStringLiteral("Land"), {QStringLiteral("Atlantis")}));
        }
    }

    // A save of a coin another program changed since the window showed it
    // asks which version to keep, naming the fields as the window does;
    // closing the box keeps the edit unsaved, and the other program's
    // version stays stored.
    void aSaveMeetsAnotherProgramsChange_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored"); // Notater1 afterwards
        QTest::addColumn<bool>("editing");
        // Answer 0 keeps the window's version, 1 takes the other program's, and 2 closes the box,
        // which leaves the edit open and the stored value untouched.
        QTest::newRow("mine kept") << 0 << "Min note" << false;
        QTest::newRow("theirs taken") << 1 << "Deres note" << false;
        QTest::newRow("box closed") << 2 << "Deres note" << true;
    }
    void aSaveMeetsAnotherProgramsChange()
    {
        QFETCH(int, answer);
        QFETCH(QString, stored);
        QFETCH(bool, editing);
        orv::test::WindowFixture fx;
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TDM *dm = fx.dm();
        const QString data = dm->LandTable.databaseFolder();
        dm->LandTable.insert();
        dm->LandTable.setFieldText(QStringLiteral("Land"), QStringLiteral("Danmark"));
        dm->LandTable.post();
        dm->MontTable.insert();
        // A first version of the coin is saved so that both sides later change the same stored
        // row.
        dm->MontTable.setFieldText(QStringLiteral("Notater1"), QStringLiteral("Første note"));
        dm->MontTable.post();
        const qint64 regnr = dm->MontTable.fieldInt(QStringLiteral("Regnr"));
        answers.clear();

        dm->MontTable.edit();
        dm->MontTable.setFieldText(QStringLiteral("Notater1"), QStringLiteral("Min note"));
        {
            orv::db::Connection other(QDir(data).filePath(QStringLiteral("MontReg.DB")),
                                      orv::db::Connection::Access::ReadWrite);
            // The other program's update is committed when its connection closes at the end of the
            // block, before the window posts.
            other.exec(QStringLiteral("UPDATE MontReg SET Notater1 = 'Deres note' WHERE Regnr = %1").arg(regnr));
        }
        answers.nextAnswers = {answer};
        // guarded's result is negated before the comparison. The post is expected not to complete
        // only in the "box closed" row, where editing is true.
        QVERIFY(!orv::ctl::guarded([&] { dm->MontTable.post(); }) == editing);

        // Even when the post does not complete, the question is the only box, with no error
        // message after it.
        QCOMPARE(answers.requests.size(), 1); // the question only, no error box
        const orv::ctl::DialogRequest &box = answers.requests.first();
        // The question names Notater1 by the window's label "Bemærkninger" and quotes both
        // versions between « and ».
        QVERIFY2(box.text.contains(QStringLiteral("Bemærkninger: din udgave «Min note», den anden «Deres note»")),
                 qPrintable(box.text));
        QCOMPARE(box.buttons.size(), 3);
        QCOMPARE(dm->MontTable.isEditing(), editing);
        orv::db::Connection check(QDir(data).filePath(QStringLiteral("MontReg.DB")),
                                  orv::db::Connection::Access::ReadOnly);
        orv::db::Statement s(check, QStringLiteral("SELECT Notater1 FROM MontReg WHERE Regnr = %1").arg(regnr));
        QVERIFY(s.step());
        // The database holds the version named in the row: "Min note" when kept, otherwise the
        // other program's note.
        QCOMPARE(s.columnText(0), stored);
        // When closed, the window still shows the unsaved edit. Otherwise it shows the version
        // that was stored.
        if (editing)
            QCOMPARE(dm->MontTable.fieldText(QStringLiteral("Notater1")), QStringLiteral("Min note"));
        else
            QCOMPARE(dm->MontTable.fieldText(QStringLiteral("Notater1")), stored);
    }

    void badFileShowsItsReason()
    {
        orv::test::WindowFixture fx;
        orv::ctl::RecordingAnswerer answers; // answers the first-run hint too
        fx.open();
        answers.clear();
        const QString bad = QDir(fx.path()).filePath(QStringLiteral("bad.csv"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A header with two columns, neither of which is a field of the collection, followed by
        // one data row.
        f.write("Navn,Vej\r\nA,B\r\n");
        f.close();
        answers.nextFiles << bad;
        fx.form()->Importer1->trigger();
        QCOMPARE(answers.requests.size(), 1);
        // The refusal is an error box giving the reason, and no coin is imported.
        QCOMPARE(answers.requests.first().kind, orv::ctl::DialogRequest::Kind::ErrorBox);
        QVERIFY(answers.requests.first().text.contains(QStringLiteral("names no field of the collection")));
        QCOMPARE(fx.dm()->MontAllTable.recordCount(), 0);
    }

    // The overview's export follows its order and its selection.
    void exportOfTheOverviewKeepsItsOrderAndSelection()
    {
        orv::test::WindowFixture fx;
        // 300 coins are generated before the window opens, so the overview starts with them.
        orv::collection::fillCoins(fx.folder(), 300);
        orv::ctl::RecordingAnswerer answers; // answers the first-run hint too
        fx.open();
        answers.clear();
        TDM *dm = fx.dm();
        // The overview is sorted by the year index and filtered to the current coin's country.
        dm->MontAllTable.setIndexName(QStringLiteral("IndexAar"));
        const QString country = dm->MontAllTable.fieldText(QStringLiteral("Land"));
        dm->MontAllTable.setFilter(QStringLiteral("Land = '%1'").arg(country));
        dm->MontAllTable.setFiltered(true);
        const int shown = dm->MontAllTable.recordCount();
        // The filter must keep more than one coin but not all of them, otherwise order and
        // selection would go untested.
        QVERIFY(shown > 1 && shown < 300);

        const QString out = QDir(fx.path()).filePath(QStringLiteral("oversigt.csv"));
        answers.nextFiles << out;
        fx.form()->Eksporter1->trigger();
        QCOMPARE(answers.requests.size(), 1);
        // The export's message gives the number of coins written, which must equal the number
        // shown.
        QVERIFY2(answers.requests.first().text.contains(QStringLiteral("(%1 mønter)").arg(shown)),
                 qPrintable(answers.requests.first().text));

        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        CsvReader reader(&file, out);
        QStringList header;
        QVERIFY(reader.readRecord(header));
        // Columns are found by their header names, so the test does not depend on column order.
        // The picture column must not be exported.
        const int year = int(header.indexOf(QStringLiteral("Aarstal")));
        const int land = int(header.indexOf(QStringLiteral("Land")));
        const int regnr = int(header.indexOf(QStringLiteral("Regnr")));
        QVERIFY(year >= 0 && land >= 0 && regnr >= 0);
        QVERIFY(!header.contains(QStringLiteral("Billede")));
        QStringList row;
        int rows = 0;
        for (; reader.readRecord(row); ++rows) {
            QCOMPARE(row.at(land), country);
            // Row n of the file must carry the same Regnr as row n of the filtered, sorted
            // overview, which proves that the order was kept.
            QCOMPARE(row.at(regnr),
                     dm->MontAllTable.textAt(rows, dm->MontAllTable.fieldIndex(QStringLiteral("Regnr"))));
        }
        // As many rows as the overview showed: no more and no fewer.
        QCOMPARE(rows, shown);
    }

    void backupNowAndTheDailyBackup()
    {
        orv::test::WindowFixture fx;
        orv::collection::fillCoins(fx.folder(), 50);
        orv::ctl::RecordingAnswerer answers; // answers the first-run hint too
        fx.open();
        answers.clear();
        const QString target = QDir(fx.path()).filePath(QStringLiteral("Kopi"));
        answers.nextFiles << target;
        fx.form()->Sikkerhedskopi1->trigger();
        QCOMPARE(answers.fileRequests.size(), 1);
        // The folder the backup dialog suggests lies under "Backup/".
        QVERIFY(answers.fileRequests.first().folder.contains(QStringLiteral("Backup/")));
        // checkCollection confirms that the copy written to the chosen folder is a working
        // collection. The message then names that folder.
        QVERIFY(checkCollection(target).ok);
        QCOMPARE(answers.requests.size(), 1);
        QVERIFY(answers.requests.first().text.contains(QStringLiteral("Kopi")));

        // Closing the window keeps today's backup beside the data folder.
        const QString today
            = QDir(fx.path()).filePath(QStringLiteral("Backup/") + QDate::currentDate().toString(Qt::ISODate));
        // It must not exist yet, so the close that follows is what creates it.
        QVERIFY(!QFileInfo::exists(today));
        // close() must succeed, and the copy it leaves must pass the check and contain all 50
        // coins.
        QVERIFY(fx.form()->close());
        QVERIFY(checkCollection(today).ok);
        db::Connection copy(QDir(today).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadOnly);
        db::Statement count(copy, QStringLiteral("SELECT count(*) FROM MontReg"));
        QVERIFY(count.step());
        QCOMPARE(count.columnInt(0), 50);
    }
};

// QTEST_MAIN supplies main() and runs every test slot of the class.
QTEST_MAIN(TestTransferWindow)
#include "tst_transferwindow.moc"
