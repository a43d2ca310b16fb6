// The start-up step that finds a data folder still holding the collection in
// Paradox tables: the question in the old settings' language, Annuller ends
// the program touching nothing, Konvertér converts and says what was done,
// and the data module then opens the converted collection.

#include "app/Data.h"
#include "app/paradoxstart.h"
#include "app/startup.h"
#include "collection/paradoxconversion.h"
#include "platform/controls/dialogs.h"
#include "tests/paradoxwriter.h"
#include "tests/recordinganswerer.h"
#include "tests/testsupport.h"

#include <QCryptographicHash>
#include <QtTest>

namespace pw = orv::test::paradox;
using Kind = orv::ctl::DialogRequest::Kind;

namespace {

// Hashes the folder's direct entries in name order, each entry's name and then its bytes, so an
// added, removed, renamed or changed entry all change the hex result.
QByteArray hashOfFolder(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QDir dir(folder);
    // Hidden entries are included so that a hidden marker or backup file left by the conversion
    // step would also show up.
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::ReadOnly);
        hash.addData(name.toUtf8());
        hash.addData(f.readAll());
    }
    return hash.result().toHex();
}

// A small collection in Paradox tables: two countries, a regent, an alloy,
// three coins (one with a picture), the settings with the language index.
void writeCollection(const QString &folder, int sprog, bool damaged = false)
{
    // mkpath makes the folder if it does not exist yet, so the same helper works on a fresh
    // temporary directory.
    QDir().mkpath(folder);
    const QDir dir(folder);
    pw::writeTable(dir.filePath("MontLand.DB"), pw::montLand(865),
                   {{"Danmark", "Krone", "Øre", "Noter"}, {"Norge", "Krone", "Øre", {}}});
    pw::writeTable(dir.filePath("MontRege.DB"), pw::montRege(865), {{"Danmark", "Christian IX"}});
    pw::writeTable(dir.filePath("MontLege.DB"), pw::montLege(865), {{"Sølv"}});
    // The config row holds H_Main 700, a second value 900, and the language index under test;
    // convertAndOpen reads 700 and 0 back after conversion.
    pw::writeTable(dir.filePath("Config.DB"), pw::config(), {{700, 900, sprog}});
    QList<pw::Row> coins;
    // Only coin 1 gets a picture, so a damaged collection loses exactly one picture, at row 1.
    for (int i = 1; i <= 3; ++i)
        coins << pw::Row{i,          "Danmark",
                         1900.0 + i, "Christian IX",
                         "Sølv",     "Nej",
                         1,          "1",
                         "",         "01",
                         "Fin",      "",
                         "Løve",     i == 1 ? QVariant(pw::bmp(40, 30, 24)) : QVariant(),
                         {}};
    pw::writeTable(dir.filePath("MontReg.DB"), pw::montReg(865), coins);
    // Removing MontReg.MB leaves the coin table without its Paradox memo/blob file, so the picture
    // of coin 1 cannot be read.
    if (damaged)
        QFile::remove(dir.filePath("MontReg.MB"));
}

} // namespace

class TestParadoxStart : public QObject
{
    Q_OBJECT

private:
    // Created in init and deleted in cleanup, so each test function gets an empty working folder.
    QTemporaryDir *m_dir = nullptr;
    QString m_oldCurrent;

private slots:
    void initTestCase()
    {
        orv::app::setUpApplication();
        m_oldCurrent = QDir::currentPath();
    }
    void init()
    {
        // The temporary folder becomes the current directory, so the relative "Data" and the
        // language files resolve inside it.
        m_dir = new QTemporaryDir;
        QVERIFY(QDir::setCurrent(m_dir->path()));
        // Only English and German are supplied, so index 1 (Norwegian) has no file and must fall
        // back to Danish.
        for (const char *name : {"English.lng", "Deutsch.lng"})
            QVERIFY(QFile::copy(QDir(ORV_LANG_DIR).filePath(name), QString(name)));
    }
    void cleanup()
    {
        // The old directory is restored before the temporary one is deleted, so the folder being
        // removed is no longer the current one.
        QDir::setCurrent(m_oldCurrent);
        delete m_dir;
    }

    // Annuller: the program ends and the folder is as it was.
    void cancelTouchesNothing()
    {
        writeCollection("Data", -1);
        const QByteArray before = hashOfFolder("Data");
        orv::ctl::RecordingAnswerer answers;
        // Index 1 answers the second button, Annuller.
        answers.nextAnswers = {1};
        QVERIFY(!orv::app::offerParadoxConversion("Data"));
        QCOMPARE(answers.requests.size(), 1);
        const orv::ctl::DialogRequest &q = answers.requests[0];
        QCOMPARE(q.kind, Kind::Confirmation);
        QCOMPARE(q.caption, QString("Bekræft"));
        QCOMPARE(q.buttons, QStringList({"Konvertér", "Annuller"}));
        QVERIFY(q.text.contains(QDir::toNativeSeparators(QFileInfo("Data").absoluteFilePath())));
        // The question names the backup folder, which is named after today's date in ISO form.
        QVERIFY(q.text.contains("Paradox-" + QDate::currentDate().toString(Qt::ISODate)));
        QVERIFY(q.text.contains("Paradox-format"));
        QCOMPARE(hashOfFolder("Data"), before);
        // Nothing was created beside Data either, so cancelling made no backup folder.
        QCOMPARE(QDir(".").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Data"});
    }

    // The question and the buttons in the language the old settings name.
    void language_data()
    {
        QTest::addColumn<int>("sprog");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("Danish") << -1 << QStringList{"Konvertér", "Annuller"} << "gamle Paradox-format";
        QTest::newRow("English") << 0 << QStringList{"Convert", "Cancel"} << "old Paradox format";
        QTest::newRow("German") << 3 << QStringList{"Konvertieren", "Abbrechen"} << "alten Paradox-Format";
        // Index 1 has no language file in the working folder, so the Danish text is kept.
        QTest::newRow("Norwegian, file missing: Danish")
            << 1 << QStringList{"Konvertér", "Annuller"} << "gamle Paradox-format";
        // Index 9 lies past every known language and also falls back to Danish.
        QTest::newRow("index out of range: Danish")
            << 9 << QStringList{"Konvertér", "Annuller"} << "gamle Paradox-format";
    }
    void language()
    {
        QFETCH(int, sprog);
        QFETCH(QStringList, buttons);
        QFETCH(QString, phrase);
        writeCollection("Data", sprog);
        orv::ctl::RecordingAnswerer answers;
        answers.nextAnswers = {1};
        QVERIFY(!orv::app::offerParadoxConversion("Data"));
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests[0].buttons, buttons);
        QVERIFY2(answers.requests[0].text.contains(phrase), qPrintable(answers.requests[0].text));
    }

    // Konvertér: the collection is converted, the program is told so and
    // goes on with the data module on the converted tables.
    void convertAndOpen()
    {
        writeCollection("Data", 0);
        orv::ctl::RecordingAnswerer answers;
        // The first 0 picks Konvertér; the second answers the information box that follows.
        answers.nextAnswers = {0, 0};
        QVERIFY(orv::app::offerParadoxConversion("Data"));
        QCOMPARE(answers.requests.size(), 2);
        QCOMPARE(answers.requests[1].kind, Kind::Information);
        // Eight rows come from 2 countries, 1 regent, 1 alloy, 1 config row and 3 coins; the one
        // picture belongs to coin 1.
        QVERIFY2(answers.requests[1].text.contains("8 rows and 1 pictures"), qPrintable(answers.requests[1].text));
        QVERIFY(!orv::collection::holdsParadoxTables("Data"));
        // The original Paradox tables are moved into the dated backup subfolder.
        QVERIFY(orv::collection::holdsParadoxTables("Data/Paradox-" + QDate::currentDate().toString(Qt::ISODate)));

        // The data module is opened on the converted folder to show that the collection can be
        // read after conversion.
        TDM dm(nullptr, "Data");
        dm.openAll();
        QCOMPARE(dm.ConfigTable.fieldInt("Sprog"), 0);
        QCOMPARE(dm.ConfigTable.fieldInt("H_Main"), 700);
        QCOMPARE(dm.LandTable.fieldText("Land"), QString("Danmark"));
        QCOMPARE(dm.LandTable.fieldText("Enhed2"), QString("Øre"));
        QCOMPARE(dm.MontTable.recordCount(), 3);
        QCOMPARE(dm.LegeringTable.fieldText("Legering"), QString("Sølv"));

        // The next start asks nothing.
        answers.clear();
        // The folder no longer holds Paradox tables, so the call returns true and asks nothing.
        QVERIFY(orv::app::offerParadoxConversion("Data"));
        QVERIFY(answers.requests.isEmpty());
    }

    // A damaged table: converted as far as it goes, the losses shown.
    void damagedShowsLosses()
    {
        writeCollection("Data", -1, true);
        orv::ctl::RecordingAnswerer answers;
        // No answers are queued, so the test depends on the answerer's default leading to
        // conversion.
        QVERIFY(orv::app::offerParadoxConversion("Data"));
        QCOMPARE(answers.requests.size(), 2);
        QCOMPARE(answers.requests[1].kind, Kind::Warning);
        QVERIFY2(answers.requests[1].text.contains("Ikke alt kunne læses"), qPrintable(answers.requests[1].text));
        // The loss report names the table, the row, its Regnr and the field that could not be
        // read.
        QVERIFY(answers.requests[1].text.contains("MontReg.DB, row 1 (Regnr \"1\"), Billede"));
        QVERIFY(answers.requests[1].text.contains("rapport.txt"));
    }

    // Our own collection: nothing is asked.
    void ownCollectionAsksNothing()
    {
        // A collection in the program's own format, so the Paradox check finds nothing to offer.
        orv::test::makeCollection(*m_dir);
        orv::ctl::RecordingAnswerer answers;
        QVERIFY(orv::app::offerParadoxConversion("Data"));
        QVERIFY(answers.requests.isEmpty());
    }
};

QTEST_MAIN(TestParadoxStart)
#include "tst_paradoxstart.moc"
