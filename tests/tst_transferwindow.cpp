// The import, export and backup commands of the main window's "Funktioner"
// menu: what they ask, what they change, that the overview, the lists and
// the count are read again after an import, that a refused import changes
// nothing, and the daily backup when the window closes.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/startup.h"
#include "collection/generator.h"
#include "collection/transfer/backup.h"
#include "collection/transfer/csv.h"
#include "collection/transfer/snapshot.h"
#include "platform/controls/dbgrid.h"
#include "platform/controls/dialogs.h"
#include "tests/opennumismatfixture.h"
#include "tests/recordinganswerer.h"
#include "tests/windowfixture.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QtTest>

using namespace orv::transfer;
namespace db = orv::db;

class TestTransferWindow : public QObject
{
    Q_OBJECT

private:
    // An OpenNumismat collection of `count` coins of two countries.
    static QString makeSource(const QString &folder, int count)
    {
        const QString file = QDir(folder).filePath(QStringLiteral("samling.db"));
        db::Connection db(file, db::Connection::Access::Create);
        db.exec(QString::fromLatin1(orv::test::kCoinsTable));
        db.exec(QString::fromLatin1(orv::test::kOtherTables));
        db::Statement ins(db, QStringLiteral("INSERT INTO coins (id, country, value, unit, year, ruler, material) "
                                             "VALUES (?, ?, 1, 'Krone', ?, 'Regent', 'Sølv')"));
        for (int i = 1; i <= count; ++i) {
            ins.bindInt(1, i);
            ins.bindText(2, i % 2 ? QStringLiteral("Danmark") : QStringLiteral("Norge"));
            ins.bindInt(3, 2000 - i);
            ins.step();
            ins.reset();
        }
        return file;
    }

private slots:
    void initTestCase() { orv::app::setUpApplication(); }

    void importThroughTheMenuRefreshesTheWindow()
    {
        orv::test::WindowFixture fx;
        orv::ctl::RecordingAnswerer answers; // answers the first-run hint too
        fx.open();
        answers.clear();
        const QString source = makeSource(fx.path(), 40);
        fx.form()->setActivePage(fx.form()->TabSheet4);

        answers.nextFiles << source;
        fx.form()->Importer1->trigger();
        QCOMPARE(answers.fileRequests.size(), 1);
        QVERIFY(answers.fileRequests.first().filter.contains(QStringLiteral("*.db")));
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.first().kind, orv::ctl::DialogRequest::Kind::Information);
        QVERIFY2(answers.requests.first().text.startsWith(QStringLiteral("Importeret: 40 mønter (nr. 1 til 40)")),
                 qPrintable(answers.requests.first().text));
        TDM *dm = fx.dm();
        QCOMPARE(dm->MontAllTable.recordCount(), 40);
        QCOMPARE(fx.form()->Label11->text(), QStringLiteral("40"));
        QCOMPARE(dm->LandTable.recordCount(), 2);
        QCOMPARE(dm->MontTable.recordCount(), 20); // the current country's coins
        QCOMPARE(dm->LegeringTable.recordCount(), 1);

        // The same file again: asked first; "Annuller" leaves everything as it is.
        answers.clear();
        answers.nextFiles << source;
        answers.nextAnswers << 1;
        fx.form()->Importer1->trigger();
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.first().kind, orv::ctl::DialogRequest::Kind::Confirmation);
        QCOMPARE(dm->MontAllTable.recordCount(), 40);
        // "OK" imports it a second time.
        answers.clear();
        answers.nextFiles << source;
        answers.nextAnswers << 0 << 0;
        fx.form()->Importer1->trigger();
        QCOMPARE(dm->MontAllTable.recordCount(), 80);
        QCOMPARE(fx.form()->Label11->text(), QStringLiteral("80"));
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
        f.write("Navn,Vej\r\nA,B\r\n");
        f.close();
        answers.nextFiles << bad;
        fx.form()->Importer1->trigger();
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.first().kind, orv::ctl::DialogRequest::Kind::ErrorBox);
        QVERIFY(answers.requests.first().text.contains(QStringLiteral("names no field of the collection")));
        QCOMPARE(fx.dm()->MontAllTable.recordCount(), 0);
    }

    // The overview's export follows its order and its selection.
    void exportOfTheOverviewKeepsItsOrderAndSelection()
    {
        orv::test::WindowFixture fx;
        orv::collection::fillCoins(fx.folder(), 300);
        orv::ctl::RecordingAnswerer answers; // answers the first-run hint too
        fx.open();
        answers.clear();
        TDM *dm = fx.dm();
        dm->MontAllTable.setIndexName(QStringLiteral("IndexAar"));
        const QString country = dm->MontAllTable.fieldText(QStringLiteral("Land"));
        dm->MontAllTable.setFilter(QStringLiteral("Land = '%1'").arg(country));
        dm->MontAllTable.setFiltered(true);
        const int shown = dm->MontAllTable.recordCount();
        QVERIFY(shown > 1 && shown < 300);

        const QString out = QDir(fx.path()).filePath(QStringLiteral("oversigt.csv"));
        answers.nextFiles << out;
        fx.form()->Eksporter1->trigger();
        QCOMPARE(answers.requests.size(), 1);
        QVERIFY2(answers.requests.first().text.contains(QStringLiteral("(%1 mønter)").arg(shown)),
                 qPrintable(answers.requests.first().text));

        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        CsvReader reader(&file, out);
        QStringList header;
        QVERIFY(reader.readRecord(header));
        const int year = int(header.indexOf(QStringLiteral("Aarstal")));
        const int land = int(header.indexOf(QStringLiteral("Land")));
        const int regnr = int(header.indexOf(QStringLiteral("Regnr")));
        QVERIFY(year >= 0 && land >= 0 && regnr >= 0);
        QVERIFY(!header.contains(QStringLiteral("Billede")));
        QStringList row;
        int rows = 0;
        for (; reader.readRecord(row); ++rows) {
            QCOMPARE(row.at(land), country);
            QCOMPARE(row.at(regnr),
                     dm->MontAllTable.textAt(rows, dm->MontAllTable.fieldIndex(QStringLiteral("Regnr"))));
        }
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
        QVERIFY(answers.fileRequests.first().folder.contains(QStringLiteral("Backup/")));
        QVERIFY(checkCollection(target).ok);
        QCOMPARE(answers.requests.size(), 1);
        QVERIFY(answers.requests.first().text.contains(QStringLiteral("Kopi")));

        // Closing the window keeps today's backup beside the data folder.
        const QString today
            = QDir(fx.path()).filePath(QStringLiteral("Backup/") + QDate::currentDate().toString(Qt::ISODate));
        QVERIFY(!QFileInfo::exists(today));
        QVERIFY(fx.form()->close());
        QVERIFY(checkCollection(today).ok);
        db::Connection copy(QDir(today).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadOnly);
        db::Statement count(copy, QStringLiteral("SELECT count(*) FROM MontReg"));
        QVERIFY(count.step());
        QCOMPARE(count.columnInt(0), 50);
    }
};

QTEST_MAIN(TestTransferWindow)
#include "tst_transferwindow.moc"
