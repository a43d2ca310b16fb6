#include "app/Data.h"
#include "app/Unit1.h"
#include "app/localization.h"
#include "app/startup.h"
#include "platform/controls/dialogs.h"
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

class TestStartup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<orv::test::WindowFixture> m_fx;
    QString m_folder;
    TForm1 *m_form = nullptr;
    TDM *m_dm = nullptr;

    void setSettings(const QString &values) { orv::test::sql(m_folder, "Config.DB", "DELETE FROM Config;" + values); }
    void start()
    {
        m_fx->open();
        m_form = m_fx->form();
        m_dm = m_fx->dm();
    }
    QString settings()
    {
        return orv::test::sqlText(m_folder, "Config.DB",
                                  "SELECT group_concat(coalesce(H_Main,'-') || '/' || coalesce(W_Main,'-') || '/' || "
                                  "coalesce(Sprog,'-'), ';') FROM Config");
    }
    int checkedLanguage()
    {
        int found = -2;
        for (int i = -1; i <= 3; ++i) {
            if (m_form->languageItem(i)->isChecked()) {
                if (found != -2)
                    return 99; // more than one
                found = i;
            }
        }
        return found;
    }

private slots:
    void initTestCase() { orv::app::setUpApplication(); }
    void init()
    {
        m_fx = std::make_unique<orv::test::WindowFixture>();
        m_folder = m_fx->folder();
        orv::test::sql(m_folder, "MontLand.DB", "INSERT INTO MontLand (Land) VALUES ('Danmark'), ('Sverige')");
        orv::test::sql(m_folder, "MontReg.DB", "INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Danmark')");
    }
    void cleanup()
    {
        m_fx->close();
        m_form = nullptr;
        m_dm = nullptr;
        m_fx.reset();
    }

    void designFrame()
    {
        TForm1 form;
        QCOMPARE(form.objectName(), QString("Form1"));
        QCOMPARE(form.windowTitle(), QString("Orvinta"));
        QStringList tabs;
        for (int i = 0; i < form.PageControl1->count(); ++i)
            tabs << form.PageControl1->tabText(i);
        QCOMPARE(tabs, QStringList({"Lande", "Registreringer", "Oversigt", "Diverse"}));
        QCOMPARE(form.QLanguageSource1->activeIndex(), -1);
        QVERIFY(!form.Sproget->isVisible());
    }

    void showOpensAndSizesAndCloseWritesBack()
    {
        RecordingAnswerer answers;
        setSettings("INSERT INTO Config VALUES (600, 800, 0)");
        start();
        for (orv::db::TableCursor *c : {&m_dm->ConfigTable, &m_dm->LandTable, &m_dm->RegentTable, &m_dm->LegeringTable,
                                        &m_dm->MontTable, &m_dm->MontAllTable})
            QVERIFY2(c->isOpen(), qPrintable(c->name()));
        QCOMPARE(m_form->size(), QSize(800, 600));
        QCOMPARE(m_form->QLanguageSource1->activeIndex(), 0);
        QCOMPARE(m_form->Sproget->text(), QString("English"));
        QCOMPARE(checkedLanguage(), 0);
        QVERIFY(m_form->Help1->statusTip().endsWith("Help/Engelsk/index.html"));
        QVERIFY(answers.requests.isEmpty()); // the first country has coins: no hint
        QVERIFY(m_form->close());
        QCOMPARE(settings(), QString("600/800/0"));
        QVERIFY(!m_dm->ConfigTable.isOpen());
    }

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
        QCOMPARE(TForm1::startSize(stored.height(), stored.width(), available), expected);
    }

    void firstRunHint_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("firstCountryHasCoins");
        QTest::addColumn<QString>("hint");
        const QString danish
            = "Inden du anvender programmet, vil det være en god ide, at læse vejledningen til programmet";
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
        if (!firstCountryHasCoins) // only the second country has coins
            orv::test::sql(m_folder, "MontReg.DB", "UPDATE MontReg SET Land = 'Sverige'");
        setSettings(QString("INSERT INTO Config VALUES (768, 1024, %1)").arg(language));
        RecordingAnswerer answers;
        bool visibleDuringHint = true;
        answers.onRequest = [&](const DialogRequest &) { visibleDuringHint = m_fx->form()->isVisible(); };
        start();
        if (hint.isEmpty()) {
            QVERIFY(answers.requests.isEmpty());
            return;
        }
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.at(0).kind, DialogRequest::Kind::Information);
        QCOMPARE(answers.requests.at(0).caption, QString("Information"));
        QCOMPARE(answers.requests.at(0).text, hint);
        QCOMPARE(answers.requests.at(0).buttons, QStringList({"OK"}));
        QVERIFY(!visibleDuringHint); // shown before the window is on the screen
    }

    void languageIndexOutOfRange()
    {
        setSettings("INSERT INTO Config VALUES (500, 700, 7)");
        RecordingAnswerer answers;
        start();
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.at(0).kind, DialogRequest::Kind::ErrorBox);
        QCOMPARE(answers.requests.at(0).caption, QString("Orvinta"));
        QCOMPARE(answers.requests.at(0).text, QString("Index out of bounds (7)."));
        QCOMPARE(m_form->QLanguageSource1->activeIndex(), -1);
        QCOMPARE(checkedLanguage(), -2);
        QVERIFY(m_form->Help1->statusTip().isEmpty());
        QVERIFY(m_form->isVisible());
        QVERIFY(m_form->close());
        QCOMPARE(settings(), QString("500/700/-1"));
    }

    void emptySettingsTable()
    {
        setSettings("");
        RecordingAnswerer answers;
        start();
        QCOMPARE(m_form->size(), QSize(1024, 768).boundedTo(m_form->screen()->availableGeometry().size()));
        QCOMPARE(m_form->QLanguageSource1->activeIndex(), 0); // blank reads 0: English
        m_form->resize(900, 700);
        QVERIFY(m_form->close());
        QCOMPARE(settings(), QString("700/900/0")); // one row added
    }

    void missingDataFolder()
    {
        QDir(m_folder).removeRecursively();
        RecordingAnswerer answers;
        start();
        QCOMPARE(answers.requests.size(), 1);
        QVERIFY(answers.requests.at(0).text.startsWith("ConfigTable: Path not found."));
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->size(), QSize(1024, 768)); // remaining steps skipped
        // The tabs still change: the closed cursors show no row, and their
        // fields read blank.
        answers.clear();
        for (QWidget *tab : {m_form->TabSheet2, m_form->TabSheet4, m_form->TabSheet5, m_form->TabSheet1}) {
            m_form->PageControl1->setCurrentWidget(tab);
            QVERIFY2(answers.requests.isEmpty(), qPrintable(answers.requests.value(0).text));
        }
        // Writing the settings fails too, and the program still closes.
        answers.clear();
        QVERIFY(m_form->close());
        QCOMPARE(answers.requests.size(), 1);
        QVERIFY(answers.requests.at(0).text.startsWith("ConfigTable: "));
    }

    // Closing ends edits in progress: saved when changed; a failed save keeps
    // the window open with nothing lost.
    void closingSavesEditsInProgress()
    {
        RecordingAnswerer answers;
        start();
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
        m_dm->LandTable.setFieldText("Land", "Sverige"); // exists
        QVERIFY(!m_form->close());
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.at(0).text, QString("LandTable: Key violation."));
        QCOMPARE(m_dm->LandTable.state(), orv::db::TableCursor::State::Insert);
        QCOMPARE(m_dm->LandTable.fieldText("Land"), QString("Sverige"));
        QCOMPARE(settings(), QString("768/1024/-1")); // not written yet
        m_dm->LandTable.setFieldText("Land", "Norge");
        QVERIFY(m_form->close());
        QCOMPARE(orv::test::sqlInt(m_folder, "MontLand.DB", "SELECT count(*) FROM MontLand WHERE Land='Norge'"), 1);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
