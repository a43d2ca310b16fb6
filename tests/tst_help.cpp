// The "Hjælp" menu, "Dataplacering" and the F1 key on the real main window:
// the help target of the start-up language, kept through language changes;
// the three information messages in every language; F1 with any modifier.

#include "app/Unit1.h"
#include "app/Unit1_hjaelp.h"
#include "app/startup.h"
#include "platform/controls/dbedit.h"
#include "platform/controls/dbgrid.h"
#include "platform/language/localization.h"
#include "tests/desktoprecorders.h"
#include "tests/recordinganswerer.h"
#include "tests/shellopenrecorder.h"
#include "tests/testsupport.h"
#include "tests/windowfixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using orv::ctl::DialogRequest;
using orv::ctl::RecordingAnswerer;

namespace {

const QString LFCR = QStringLiteral("\n\r");

// The folder of the test program, with its trailing "/": the program folder.
QString programFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString guidance(int language)
{
    const QString heading = "SELEKTERING" + LFCR;
    if (language == 0)
        return heading
               + "If you want to view only a part of your coin collection in tabsheet 'Listing all' (e.g. all coins "
                 "from 1968), then click on a line in the listbo, containing the year 1968 and then clik on 'Shortcut "
                 "key' with 'JAN 1' icon (no. 4 from right).";
    if (language == 3)
        return heading
               + "Wenn Sie nur einen Teil der Orvinta auf Fahnenblatt 'Übersicht' sehen möchten (z.B. Münzen von "
                 "1968), eine Linie in der Listenbox anklicken, die die Jahreszahl 1968 enthält und danach den "
                 "'Kurzweg-Knopf' mit dem 'JAN 1'-Ikon (Nr. 4 von rechts).";
    return heading
           + "Hvis du kun vil se en del af orvintaen på fanebladet 'Oversigt' (f.eks. alle mønter fra 1968), så klik "
             "på en linie i listboxen, der indeholder årstallet 1968 og klik derefter på 'Genvejsknappen' med 'JAN 1' "
             "ikonen (nr. 4 fra højre).";
}

const QString ScreenSizes
    = "SKÆRMSTØRRELSER\n\r\n\rI dag findes der et utal af forskellige skærmstørrelser og skærmopløsninger. Vinduerne "
      "i dette program kan tilpasse sig den skærm og opløsning, som du anvender på denne PC.  Placér musen på en af de "
      "fire vinduesrammer, hold venstre musetast nede og træk rammen større eller mindre.  Indholdet i vinduet vil "
      "automatisk tilpasse sig vinduets størrelse. \n\r\n\rBEMÆRK\n\rDen størrelse på vinduet, som du har valgt, vil "
      "være den størrelse, som vinduet åbnes med, næste gang du åbner dette program!";

QString dataLocation(int language, const QString &folder)
{
    struct Texts
    {
        const char *introduction, *advice, *heading, *closing;
    };
    static const Texts texts[] = {
        {"Data for dette program er placeret i: ",
         "Det er meget vigtigt, at du sikkerhedskopierer filer i datamappen mindst en gang om dagen!", "VIGTIGT!",
         "Dette program må IKKE være åbent under sikkerhedskopiering af data."},
        {"Data for this program are located in: ",
         "It is very important, to backup files in the data folder at least once a day!", "IMPORTANT!",
         "This program should NOT be open during data backup."},
        {"Data for dette programmet ligger i: ",
         "Det er svært viktig at du sikkerhetskopierer data filene i mappen minst en gang om dagen!", "VIGTIGT!",
         "Dette programmet bør IKKE være åpen under sikkerhetskopiering av data."},
        {"Data för detta program finns i: ",
         "Det är mycket viktigt att du säkerhetskopierar data filer i mappen minst en gång om dagen!", "VIGTIGT!",
         "Detta program bör inte vara öppet under säkerhetskopiering av data."},
        {"Die Daten für dieses Programm befinden sich in: ",
         "Es ist sehr wichtig, dass Sie eine Sicherungskopie von Daten-Dateien, mindestens einmal pro Tag!",
         "Von großer Bedeutung!", "Dieses Programm sollte nicht geöffnet werden, während der Daten-Backup."},
    };
    const Texts &t = texts[language + 1];
    return QString::fromUtf8(t.introduction) + LFCR + LFCR + folder + "Data" + LFCR + LFCR + QString::fromUtf8(t.advice)
           + LFCR + LFCR + QString::fromUtf8(t.heading) + LFCR + QString::fromUtf8(t.closing);
}

const char *const HelpFolders[] = {"Dansk", "Engelsk", "Norsk", "Svensk", "Tysk"};

} // namespace

class TestHelp : public QObject, orv::test::WindowTest
{
    Q_OBJECT

private:
    // The working folder of the program while it runs: not the program
    // folder, and it holds the language files.
    QTemporaryDir m_workingFolder;
    QString m_startFolder;

    void start(int storedLanguage)
    {
        orv::test::sql(m_fx->folder(), "Config.DB",
                       QString("DELETE FROM Config; INSERT INTO Config VALUES (768, 1024, %1)").arg(storedLanguage));
        openWindow();
    }
    void chooseLanguage(int language)
    {
        const QList<QAction *> items = {m_form->Dansk, m_form->English, m_form->Norsk, m_form->Svensk, m_form->Deutsch};
        items.at(language + 1)->trigger();
        QCOMPARE(m_form->QLanguageSource1->activeIndex(), language);
    }

private slots:
    void initTestCase()
    {
        orv::app::setUpApplication();
        m_startFolder = QDir::currentPath();
        QVERIFY(m_workingFolder.isValid());
        for (const char *file : {"English.lng", "Norsk.lng", "Svensk.lng", "Deutsch.lng"})
            QVERIFY(QFile::copy(QDir(ORV_LANG_DIR).filePath(file), QDir(m_workingFolder.path()).filePath(file)));
        QVERIFY(QDir::setCurrent(m_workingFolder.path()));
        QVERIFY(QDir::currentPath() + "/" != programFolder());
    }
    void cleanupTestCase() { QDir::setCurrent(m_startFolder); }
    void init()
    {
        setUp();
        orv::test::sql(m_fx->folder(), "MontLand.DB", "INSERT INTO MontLand (Land) VALUES ('Danmark')");
        orv::test::sql(m_fx->folder(), "MontReg.DB", "INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Danmark')");
    }
    void cleanup() { tearDown(); }

    // The help target is the program folder's page of the start-up language;
    // switching languages at run time leaves it, and "Emner i hjælp" opens it.
    void helpTargetOfTheStartUpLanguage_data()
    {
        QTest::addColumn<int>("startUp");
        QTest::addColumn<QString>("page");
        for (int language = -1; language <= 3; ++language)
            QTest::newRow(HelpFolders[language + 1])
                << language << programFolder() + "Help/" + HelpFolders[language + 1] + "/index.html";
    }
    void helpTargetOfTheStartUpLanguage()
    {
        QFETCH(int, startUp);
        QFETCH(QString, page);
        RecordingAnswerer answers;
        ShellOpenRecorder opened;
        start(startUp);
        QCOMPARE(m_form->Help1->statusTip(), page);
        QCOMPARE(helpPagePath(programFolder(), startUp), page);

        for (int language : {0, 3, -1, 1, 2}) {
            chooseLanguage(language);
            QCOMPARE(m_form->Help1->statusTip(), page);
            m_form->Help1->trigger();
            QCOMPARE(opened.requests.size(), 1);
            QCOMPARE(opened.requests.takeFirst(), QUrl::fromLocalFile(page));
        }
        QVERIFY(answers.requests.isEmpty());
    }

    // A stored language index outside -1 .. 3 stops the show handler before it
    // sets the help target: "Emner i hjælp" then asks for an empty path and
    // nothing of our own is shown.
    void noHelpTargetAfterARefusedLanguage()
    {
        RecordingAnswerer answers;
        ShellOpenRecorder opened;
        start(4);
        QCOMPARE(answers.requests.size(), 1); // the refusal of the index
        QCOMPARE(answers.requests.at(0).text, QString("Index out of bounds (4)."));
        QVERIFY(m_form->Help1->statusTip().isEmpty());
        QVERIFY(helpPagePath(programFolder(), 4).isEmpty());
        QVERIFY(helpPagePath(programFolder(), -2).isEmpty());
        m_form->Help1->trigger();
        QCOMPARE(opened.requests.size(), 1);
        QVERIFY(opened.requests.at(0).isEmpty());
        QCOMPARE(answers.requests.size(), 1);
    }

    // The help target is opened as a file, whatever letters its folder has.
    void helpTargetWithSpacesAndDanishLetters()
    {
        ShellOpenRecorder opened;
        start(-1);
        const QString page = "/tmp/Mine Programmer/Møntsamling æøå/Help/Dansk/index.html";
        m_form->Help1->setStatusTip(page);
        m_form->Help1->trigger();
        QCOMPARE(opened.requests.size(), 1);
        QVERIFY(opened.requests.at(0).isLocalFile());
        QCOMPARE(opened.requests.at(0).toLocalFile(), page);
    }

    // The hidden help button of the countries tab is connected to the same
    // handler and does nothing.
    void hiddenHelpButtonDoesNothing()
    {
        RecordingAnswerer answers;
        ShellOpenRecorder opened;
        start(-1);
        QSignalSpy handlers(m_form, &TForm1::handlerStarted);
        m_form->SpeedButton4->click();
        QCOMPARE(handlers.size(), 1);
        QCOMPARE(handlers.at(0).at(0).toString(), QString("SpeedButton4Click"));
        m_form->SpeedButton4Click(); // called, not sent
        QVERIFY(opened.requests.isEmpty());
        QVERIFY(answers.requests.isEmpty());
    }

    // Each message in each language, chosen at the moment of the click.
    void messages_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        for (int language = -1; language <= 3; ++language) {
            const QByteArray lang = HelpFolders[language + 1];
            QTest::newRow(("Vejledning1 " + lang).constData())
                << "Vejledning1" << language << int(DialogRequest::Kind::Information) << "Information"
                << guidance(language);
            QTest::newRow(("Omskrmstrrelser1 " + lang).constData())
                << "Omskrmstrrelser1" << language << int(DialogRequest::Kind::Information) << "Information"
                << ScreenSizes;
            QTest::newRow(("Dataplacering1 " + lang).constData())
                << "Dataplacering1" << language << int(DialogRequest::Kind::Message) << "Orvinta"
                << dataLocation(language, programFolder());
        }
    }
    void messages()
    {
        QFETCH(QString, item);
        QFETCH(int, language);
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        RecordingAnswerer answers;
        start(-1);
        chooseLanguage(language);
        m_form->findChild<QAction *>(item)->trigger();
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(int(answers.requests.at(0).kind), kind);
        QCOMPARE(answers.requests.at(0).caption, caption);
        QCOMPARE(answers.requests.at(0).text, text);
        QCOMPARE(answers.requests.at(0).buttons, QStringList({"OK"}));
    }

    // A few exact pieces, against a misplaced break or space.
    void messagePieces()
    {
        QVERIFY(screenSizesText().contains("denne PC.  Placér"));
        QVERIFY(screenSizesText().contains("eller mindre.  Indholdet"));
        QVERIFY(screenSizesText().contains("størrelse. \n\r\n\rBEMÆRK\n\rDen"));
        const QString data = dataLocationText(-1, "/opt/Prog/");
        QVERIFY(data.contains(": \n\r\n\r/opt/Prog/Data\n\r\n\rDet er"));
        QVERIFY(data.contains("om dagen!\n\r\n\rVIGTIGT!\n\rDette program"));
        QCOMPARE(data.count('\r'), 7);
        QCOMPARE(selectionGuidanceText(1), selectionGuidanceText(-1));
        QCOMPARE(selectionGuidanceText(2), selectionGuidanceText(-1));
        QVERIFY(dataLocationText(3, "/x/").contains("Von großer Bedeutung!\n\rDieses"));
    }

    // "Vejledning til selektering" shows the overview before its message, as
    // a change of page by the program: the tab-change handling does not run.
    void guidanceShowsTheOverviewFirst()
    {
        RecordingAnswerer answers;
        start(-1);
        QSignalSpy handlers(m_form, &TForm1::handlerStarted);
        QWidget *pageDuringMessage = nullptr;
        answers.onRequest = [&](const DialogRequest &) { pageDuringMessage = m_form->PageControl1->currentWidget(); };
        m_form->Vejledning1->trigger();
        QCOMPARE(pageDuringMessage, m_form->TabSheet4);
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet4);
        for (const QList<QVariant> &h : std::as_const(handlers))
            QVERIFY(h.at(0).toString() != "PageControl1Change");
    }

    // The data folder named is the one beside the program file, read at each
    // click, whatever the working folder.
    void dataLocationFromTheProgramFile()
    {
        RecordingAnswerer answers;
        start(-1);
        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        m_form->Dataplacering1->trigger();
        QVERIFY(QDir::setCurrent(m_workingFolder.path()));
        QCOMPARE(answers.requests.size(), 1);
        const QString text = answers.requests.at(0).text;
        const qsizetype from = text.indexOf("\n\r\n\r") + 4;
        QCOMPARE(text.mid(from, text.indexOf("\n\r", from) - from), programFolder() + "Data");
    }

    // F1, with any of Shift, Ctrl and Alt, wherever the focus is in the
    // window, asks the help browser for the contents of the application's
    // help file, which has no name; the key goes on to the control.
    void f1_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("target");
        QTest::newRow("F1 in the country list") << int(Qt::NoModifier) << "DBGrid1";
        QTest::newRow("Shift+F1 in an edit box") << int(Qt::ShiftModifier) << "DBEdit1";
        QTest::newRow("Ctrl+F1 in the search text") << int(Qt::ControlModifier) << "Find";
        QTest::newRow("Alt+F1 on the window") << int(Qt::AltModifier) << "Form1";
        QTest::newRow("Shift+Ctrl+Alt+F1 in the tabs")
            << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) << "PageControl1";
    }
    void f1()
    {
        QFETCH(int, modifiers);
        QFETCH(QString, target);
        RecordingAnswerer answers;
        ShellOpenRecorder opened;
        HelpViewerRecorder help;
        start(0);
        QWidget *w = target == "Form1" ? m_form : m_form->findChild<QWidget *>(target);
        QVERIFY(w);

        // What the control itself receives.
        struct KeySeen : QObject
        {
            QList<int> keys;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::KeyPress)
                    keys << static_cast<QKeyEvent *>(e)->key();
                return false;
            }
        } seen;
        w->installEventFilter(&seen);

        QTest::keyClick(w, Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(help.requests, QStringList({QString()}));
        QVERIFY(help.requests.at(0).isEmpty());
        QVERIFY(seen.keys.contains(int(Qt::Key_F1))); // after the modifier keys

        QTest::keyClick(w, Qt::Key_F2, Qt::KeyboardModifiers(modifiers));
        QTest::keyClick(w, Qt::Key_A);
        QCOMPARE(help.requests.size(), 1);
        QTest::keyClick(w, Qt::Key_F1);
        QCOMPARE(help.requests.size(), 2);
        QVERIFY(opened.requests.isEmpty()); // F1 does not open the HTML pages
        QVERIFY(answers.requests.isEmpty());
    }

    // Without any stand-in and with nothing installed to show help or pages:
    // no message, no crash, the window as it was.
    void nothingInstalled()
    {
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir empty;
        qputenv("PATH", QFile::encodeName(empty.path()));
        RecordingAnswerer answers;
        start(-1);
        m_form->Help1->setStatusTip(empty.path() + "/Help/Dansk/index.html"); // no such page
        m_form->Help1->trigger();
        QTest::keyClick(m_form, Qt::Key_F1);
        qputenv("PATH", path);
        QVERIFY(answers.requests.isEmpty());
        QVERIFY(m_form->isVisible());
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
