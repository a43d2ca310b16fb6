// Record editing on the main window, as a person does it: countries with
// their units and notes, coin records with every field, the year picker and
// both pictures, the regent and alloy lists; the input that is refused and
// what stays entered then; and all of it found again after a restart.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/startup.h"
#include "platform/controls/basicwidgets.h"
#include "platform/controls/dbcheckbox.h"
#include "platform/controls/dbedit.h"
#include "platform/controls/dbgrid.h"
#include "platform/controls/dbimage.h"
#include "platform/controls/dblookupcombobox.h"
#include "platform/controls/dbmemo.h"
#include "platform/controls/dbnavigator.h"
#include "platform/controls/dbradiogroup.h"
#include "platform/controls/dbtext.h"
#include "platform/controls/dialogs.h"
#include "platform/picture/storedpicture.h"
#include "tests/recordinganswerer.h"
#include "tests/testsupport.h"
#include "tests/windowfixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

using orv::ctl::DBNavigator;
using orv::ctl::DialogRequest;
using orv::ctl::FileRequest;
using orv::db::TableCursor;
using State = TableCursor::State;

namespace {

// Answers the dialogs; `onFile` runs while the file dialog would be open,
// with the file about to be chosen.
class Answers : public orv::ctl::RecordingAnswerer
{
public:
    std::function<void(const QString &)> onFile;
    QString openFile(const FileRequest &request) override
    {
        const QString file = RecordingAnswerer::openFile(request);
        if (onFile)
            onFile(file);
        return file;
    }
};

QImage patterned(const QSize &size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(30 * seed % 255, 120, 200));
    gradient.setColorAt(1, QColor(250, 180, 20 * seed % 255));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::black);
    painter.drawEllipse(image.rect().adjusted(4, 4, -4, -4));
    return image;
}

QImage argb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestRecordEditing : public QObject, orv::test::WindowTest
{
    Q_OBJECT

private:
    Answers *m_answers = nullptr;

    // The window on the collection, active, showing Danmark's first coin.
    void start(const QString &country = "Danmark")
    {
        openWindow();
        QApplication::setActiveWindow(m_form);
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        m_answers->clear(); // the first-run hint for the first country, which has no coins
        chooseCountry(country);
    }
    // Closing as the user does, and starting again.
    void restart(const QString &country)
    {
        m_form->close();
        closeWindow();
        start(country);
    }
    void clickTab(QWidget *sheet) { m_form->PageControl1->setCurrentWidget(sheet); }
    static int rowOf(const TableCursor &cursor, const QString &field, const QString &value)
    {
        for (int row = 0; row < cursor.rowCount(); ++row) {
            if (cursor.textAt(row, cursor.fieldIndex(field)) == value)
                return row;
        }
        return -1;
    }
    static void clickRow(orv::ctl::DBGrid *grid, int row, int column = 0)
    {
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QVERIFY(cell.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // A click on the country in the country list.
    void chooseCountry(const QString &country)
    {
        clickTab(m_form->TabSheet1);
        const int row = rowOf(m_dm->LandTable, "Land", country);
        QVERIFY2(row >= 0, qPrintable(country));
        clickRow(m_form->DBGrid1, row);
        QCOMPARE(m_dm->LandTable.fieldText("Land"), country);
    }
    // Keys as a person types them, each to the control with the focus; a
    // letter without a key of its own comes as its text.
    static void type(const QString &text)
    {
        for (const QChar ch : text) {
            if (ch.unicode() < 0x80)
                QTest::keyClicks(QApplication::focusWidget(), QString(ch));
            else
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
        }
    }
    static void typeInto(QWidget *control, const QString &text, bool replace = true)
    {
        control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), control);
        if (replace)
            QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
        type(text);
    }
    static void focusTo(QWidget *control)
    {
        control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), control);
    }
    static void clickButton(DBNavigator *navigator, DBNavigator::Button button)
    {
        QVERIFY2(navigator->button(button)->isEnabled(), qPrintable(navigator->objectName()));
        navigator->button(button)->click();
    }
    static void clickCheckBox(QWidget *box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    QString stored(const QString &file, const QString &query) { return orv::test::sqlText(m_folder, file, query); }
    qint64 storedInt(const QString &file, const QString &query) { return orv::test::sqlInt(m_folder, file, query); }
    QByteArray storedPicture(const QString &field, int regnr)
    {
        auto conn = orv::db::Connection::open(QDir(m_folder).filePath("MontReg.DB"));
        orv::db::Statement stmt(*conn, QString("SELECT %1 FROM MontReg WHERE Regnr = ?").arg(field));
        stmt.bindInt(1, regnr);
        const QByteArray data = stmt.step() ? stmt.columnBlob(0) : QByteArray("<no row>");
        stmt.reset();
        return data;
    }
    void setStoredPicture(const QString &field, int regnr, const QImage &picture)
    {
        auto conn = orv::db::Connection::open(QDir(m_folder).filePath("MontReg.DB"));
        orv::db::Statement stmt(*conn, QString("UPDATE MontReg SET %1 = ? WHERE Regnr = ?").arg(field));
        stmt.bind(1, orv::picture::fromImage(picture));
        stmt.bindInt(2, regnr);
        stmt.step();
    }
    QString pictureFile(const QString &name, const QImage &picture)
    {
        const QString path = QDir(m_fx->path()).filePath(name);
        if (!picture.save(path, nullptr, 95))
            qWarning("cannot write %s", qPrintable(path));
        return path;
    }
    QStringList lookupItems(QComboBox *combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }

private slots:
    void initTestCase() { orv::app::setUpApplication(); }
    void init()
    {
        m_answers = new Answers;
        setUp();
        orv::test::sql(m_folder, "MontLand.DB",
                       "INSERT INTO MontLand (Land, Enhed1, Enhed2, Notater) VALUES"
                       " ('Danmark','Krone','Øre','Danske mønter'), ('Sverige','Krona','Öre','Svenske mønter'),"
                       " ('Norge','Krone','Øre',''), ('Côte d''Ivoire','Franc','','')");
        orv::test::sql(m_folder, "MontRege.DB",
                       "INSERT INTO MontRege VALUES ('Danmark','Christian IX'), ('Danmark','Frederik VIII'),"
                       " ('Sverige','Oscar II'), ('Norge','Haakon VII'), ('Côte d''Ivoire','Houphouët-Boigny')");
        orv::test::sql(m_folder, "MontLege.DB", "INSERT INTO MontLege VALUES ('Guld'), ('Kobber'), ('Sølv')");
        // Danmark's second coin has a blank jubilee flag; its third a regent
        // that is not among the regents.
        orv::test::sql(m_folder, "MontReg.DB",
                       "INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum, Antal, Vaerdi1, Motiv)"
                       " VALUES (1,'Danmark',1876,'Christian IX','Sølv','Nej',2,'01','Krone'),"
                       " (2,'Danmark',1908,'Frederik VIII','Guld','',1,'1',''),"
                       " (3,'Danmark',1920,'Christian X','Sølv','Ja',1,'0',''),"
                       " (4,'Sverige',1876,'Oscar II','Sølv','Nej',1,'1+','')");
    }
    void cleanup()
    {
        tearDown();
        delete m_answers;
    }

    // --- Countries --------------------------------------------------------------

    // The chosen country is current everywhere: its form, the coin records
    // with their header and unit headings, and the notes strip.
    void choosingACountryMakesItCurrentEverywhere()
    {
        start();
        chooseCountry("Sverige");
        QCOMPARE(m_form->DBEdit1->text(), QString("Sverige"));
        QCOMPARE(m_form->DBEdit3->text(), QString("Krona"));
        QCOMPARE(m_form->DBEdit6->text(), QString("Öre"));
        QCOMPARE(m_form->DBEdit10->text(), QString("Sverige"));
        QCOMPARE(m_form->DBText2->text(), QString("Krona"));
        QCOMPARE(m_form->DBText3->text(), QString("Öre"));
        QCOMPARE(m_form->DBText7->text(), QString("Sverige"));
        QCOMPARE(m_form->DBMemo3->toPlainText(), QString("Svenske mønter"));
        QCOMPARE(m_dm->MontTable.recordCount(), 1);
        QCOMPARE(m_form->DBEdit5->text(), QString("Oscar II"));
        chooseCountry("Norge");
        QCOMPARE(m_dm->MontTable.recordCount(), 0);
        QCOMPARE(m_form->DBEdit4->text(), QString());
        QCOMPARE(m_form->DBMemo3->toPlainText(), QString());
        QCOMPARE(m_form->DBEdit10->text(), QString("Norge"));
        QVERIFY(m_answers->requests.isEmpty());
    }

    // Choosing another country saves a change without a question, and an
    // edit without a change saves nothing.
    void choosingAnotherCountry_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected"); // Enhed1 || '/' || Notater of Danmark afterwards
        QTest::newRow("unit typed") << "unit"
                                    << "Kr./Danske mønter";
        QTest::newRow("notes typed") << "notes"
                                     << "Krone/Danske mønter og medaljer";
        QTest::newRow("Ret without a change") << "ret"
                                              << "Krone/Danske mønter";
        QTest::newRow("typed and put back with Esc") << "escape"
                                                     << "Krone/Danske mønter";
    }
    void choosingAnotherCountry()
    {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        start();
        if (change == "unit") {
            typeInto(m_form->DBEdit3, "Kr.");
        } else if (change == "notes") {
            clickTab(m_form->TabSheet5);
            m_form->DBMemo3->moveCursor(QTextCursor::End);
            typeInto(m_form->DBMemo3, " og medaljer", false);
        } else if (change == "ret") {
            clickTab(m_form->TabSheet5);
            clickButton(m_form->DBNavigator4, DBNavigator::Edit);
        } else {
            typeInto(m_form->DBEdit3, "Mark");
            QTest::keyClick(m_form->DBEdit3, Qt::Key_Escape);
            QCOMPARE(m_form->DBEdit3->text(), QString("Krone"));
        }
        QVERIFY(m_dm->LandTable.isEditing());
        chooseCountry("Sverige");
        QCOMPARE(m_dm->LandTable.state(), State::Browse);
        QVERIFY(m_answers->requests.isEmpty());
        QCOMPARE(stored("MontLand.DB", "SELECT Enhed1 || '/' || Notater FROM MontLand WHERE Land = 'Danmark'"),
                 expected);
    }

    // "Slet" right after "Nyt" abandons the new country and deletes nothing.
    void sletRightAfterNyt()
    {
        start();
        m_form->SpeedButton1->click();
        QCOMPARE(m_dm->LandTable.state(), State::Insert);
        QCOMPARE(QApplication::focusWidget(), m_form->DBEdit1);
        QCOMPARE(m_dm->MontTable.recordCount(), 0);
        m_form->SpeedButton2->click();
        QCOMPARE(m_dm->LandTable.state(), State::Browse);
        QCOMPARE(m_dm->LandTable.fieldText("Land"), QString("Danmark"));
        QCOMPARE(m_dm->MontTable.recordCount(), 3);
        QCOMPARE(storedInt("MontLand.DB", "SELECT count(*) FROM MontLand"), 4);
        QCOMPARE(storedInt("MontReg.DB", "SELECT count(*) FROM MontReg"), 4);
        QVERIFY(m_answers->requests.isEmpty());
    }

    // "Slet" deletes at once and leaves the coins; the name created again
    // shows them again.
    void deletedCountryCreatedAgain()
    {
        start("Sverige");
        m_form->SpeedButton2->click();
        QVERIFY(m_answers->requests.isEmpty());
        QCOMPARE(storedInt("MontLand.DB", "SELECT count(*) FROM MontLand WHERE Land = 'Sverige'"), 0);
        QCOMPARE(storedInt("MontReg.DB", "SELECT count(*) FROM MontReg WHERE Land = 'Sverige'"), 1);
        QCOMPARE(m_dm->MontAllTable.recordCount(), 4); // still in the overview
        m_form->SpeedButton1->click();
        typeInto(m_form->DBEdit1, "Sverige");
        m_form->SpeedButton3->click();
        QCOMPARE(m_dm->LandTable.state(), State::Browse);
        QCOMPARE(m_dm->MontTable.recordCount(), 1);
        QCOMPARE(m_form->DBEdit5->text(), QString("Oscar II"));
    }

    // A new name leaves the coins and regents under the old one.
    void changingACountryName()
    {
        start();
        typeInto(m_form->DBEdit1, "Kongeriget Danmark");
        m_form->SpeedButton3->click();
        QCOMPARE(m_dm->LandTable.fieldText("Land"), QString("Kongeriget Danmark"));
        QCOMPARE(m_form->DBEdit10->text(), QString("Kongeriget Danmark"));
        QCOMPARE(m_dm->MontTable.recordCount(), 0);
        QCOMPARE(storedInt("MontReg.DB", "SELECT count(*) FROM MontReg WHERE Land = 'Danmark'"), 3);
        QCOMPARE(storedInt("MontRege.DB", "SELECT count(*) FROM MontRege WHERE Land = 'Danmark'"), 2);
        clickTab(m_form->TabSheet2);
        QVERIFY(lookupItems(m_form->DBLookupComboBox1).isEmpty());
    }

    // Refused: a name taken already; a name longer than the field never gets
    // in. What was typed stays, and a corrected name is saved.
    void refusedCountryKeepsWhatWasTyped()
    {
        start();
        m_form->SpeedButton1->click();
        typeInto(m_form->DBEdit1, "Sverige");
        typeInto(m_form->DBEdit3, "Krona");
        m_form->SpeedButton3->click();
        QCOMPARE(m_answers->requests.size(), 1);
        QCOMPARE(m_answers->requests.at(0).text, QString("LandTable: Key violation."));
        QCOMPARE(m_answers->requests.at(0).caption, QString("Orvinta"));
        QCOMPARE(m_dm->LandTable.state(), State::Insert);
        QCOMPARE(m_form->DBEdit1->text(), QString("Sverige"));
        QCOMPARE(m_form->DBEdit3->text(), QString("Krona"));
        // A real name of 56 characters fits; one longer than 60 is cut there.
        const QString realName = "The United Kingdom of Great Britain and Northern Ireland";
        typeInto(m_form->DBEdit1, realName + " (and more)");
        QCOMPARE(m_form->DBEdit1->text(), (realName + " (and more)").left(60));
        typeInto(m_form->DBEdit1, realName);
        QCOMPARE(m_form->DBEdit1->text(), realName);
        m_form->SpeedButton3->click();
        QCOMPARE(m_answers->requests.size(), 1);
        QCOMPARE(stored("MontLand.DB", QString("SELECT Enhed1 FROM MontLand WHERE Land = '%1'").arg(realName)),
                 QString("Krona"));
    }

    // The notes strip: typing or Ret starts editing, Fortryd puts the stored
    // notes back, Gem saves them; its Gem is disabled while nothing is edited.
    void countryNotesStrip()
    {
        start();
        clickTab(m_form->TabSheet5);
        QCOMPARE(m_form->DBText7->text(), QString("Danmark"));
        QVERIFY(!m_form->DBNavigator5->button(DBNavigator::Post)->isEnabled());
        clickButton(m_form->DBNavigator4, DBNavigator::Edit);
        QCOMPARE(m_dm->LandTable.state(), State::Edit);
        typeInto(m_form->DBMemo3, "Noget andet");
        clickButton(m_form->DBNavigator6, DBNavigator::Cancel);
        QCOMPARE(m_dm->LandTable.state(), State::Browse);
        QCOMPARE(m_form->DBMemo3->toPlainText(), QString("Danske mønter"));
        typeInto(m_form->DBMemo3, "Mønter fra\tDanmark");
        QCOMPARE(m_dm->LandTable.state(), State::Edit);
        clickButton(m_form->DBNavigator5, DBNavigator::Post);
        QCOMPARE(stored("MontLand.DB", "SELECT Notater FROM MontLand WHERE Land = 'Danmark'"),
                 QString("Mønter fra\tDanmark"));
        // "Gem" on the "Lande" tab saves the notes too, as part of the row.
        typeInto(m_form->DBMemo3, "Fra farfar");
        clickTab(m_form->TabSheet1);
        m_form->SpeedButton3->click();
        QCOMPARE(stored("MontLand.DB", "SELECT Notater FROM MontLand WHERE Land = 'Danmark'"), QString("Fra farfar"));
    }

    // A new country: the notes strip shows empty notes, then the name typed
    // once it is handed over; name, units and notes are saved as one row.
    void newCountryWithUnitsAndNotes()
    {
        start();
        m_form->SpeedButton1->click();
        clickTab(m_form->TabSheet5);
        QCOMPARE(m_form->DBMemo3->toPlainText(), QString());
        QCOMPARE(m_form->DBText7->text(), QString());
        clickTab(m_form->TabSheet1);
        typeInto(m_form->DBEdit1, "Island");
        typeInto(m_form->DBEdit3, "Króna");
        typeInto(m_form->DBEdit6, "Aurar");
        clickTab(m_form->TabSheet5);
        QCOMPARE(m_form->DBText7->text(), QString("Island"));
        typeInto(m_form->DBMemo3, "Sagaøen");
        clickButton(m_form->DBNavigator5, DBNavigator::Post);
        QCOMPARE(stored("MontLand.DB", "SELECT Enhed1 || '/' || Enhed2 || '/' || Notater FROM MontLand "
                                       "WHERE Land = 'Island'"),
                 QString("Króna/Aurar/Sagaøen"));
        QVERIFY(m_answers->requests.isEmpty());
    }

    // The double click opens the coin records of a country, with its regents
    // in the regent list; an apostrophe in the name changes nothing.
    void doubleClickOnACountry_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<int>("coins");
        QTest::addColumn<QStringList>("regents");
        QTest::newRow("with coins") << "Danmark" << 3 << QStringList{"Christian IX", "Frederik VIII"};
        QTest::newRow("without coins") << "Norge" << 0 << QStringList{"Haakon VII"};
        QTest::newRow("apostrophe") << "Côte d'Ivoire" << 0 << QStringList{"Houphouët-Boigny"};
    }
    void doubleClickOnACountry()
    {
        QFETCH(QString, country);
        QFETCH(int, coins);
        QFETCH(QStringList, regents);
        start(country);
        const QRect cell = m_form->DBGrid1->visualRect(m_form->DBGrid1->currentIndex());
        QTest::mouseDClick(m_form->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(m_form->PageControl1->currentWidget(), m_form->TabSheet2);
        QCOMPARE(QApplication::focusWidget(), m_form->DBEdit4);
        QCOMPARE(m_dm->MontTable.recordCount(), coins);
        QCOMPARE(lookupItems(m_form->DBLookupComboBox1), regents);
        QCOMPARE(m_dm->LandTable.state(), State::Browse);
        QVERIFY(m_answers->requests.isEmpty());
    }

    // --- Coin records -----------------------------------------------------------

    // Tilføj gives the defaults of a new record; every field and both
    // pictures are saved, and found again after a restart.
    void newCoinRecordWithEveryField()
    {
        const QImage front = patterned(QSize(640, 400), 1);
        const QImage back = patterned(QSize(90, 90), 2);
        const QString frontFile = pictureFile("forside.png", front);
        const QString backFile = pictureFile("bagside.jpg", back);
        const QImage backRead = argb(QImageReader(backFile).read());
        start();
        clickTab(m_form->TabSheet2);
        m_dm->MontAllTable.last();
        clickButton(m_form->DBNavigator1, DBNavigator::Insert);
        QCOMPARE(m_dm->MontTable.state(), State::Insert);
        QCOMPARE(m_dm->MontTable.fieldInt("Regnr"), 5);
        QCOMPARE(m_dm->MontTable.fieldText("Land"), QString("Danmark"));
        QCOMPARE(m_dm->MontTable.fieldText("Jubilaeum"), QString("Nej"));
        QCOMPARE(QApplication::focusWidget(), m_form->DBEdit4);
        QCOMPARE(m_form->DBCheckBox1->checkState(), Qt::Unchecked);

        typeInto(m_form->DBEdit4, "1915");
        typeInto(m_form->DBEdit7, "3");
        clickCheckBox(m_form->DBCheckBox1);
        typeInto(m_form->DBLookupComboBox1, "Fr");
        typeInto(m_form->DBLookupComboBox2, "Gu");
        QCOMPARE(m_form->DBEdit5->text(), QString("Frederik VIII"));
        QCOMPARE(m_form->DBEdit2->text(), QString("Guld"));
        typeInto(m_form->DBEdit11, "Variant b");
        typeInto(m_form->DBEdit12, "Kronet monogram");
        typeInto(m_form->DBEdit8, "2");
        typeInto(m_form->DBEdit9, "1/2");
        QTest::mouseClick(m_form->DBRadioGroup1->button(2), Qt::LeftButton, {}, QPoint(6, 6));
        typeInto(m_form->DBMemo1, "Købt i Odense");
        m_answers->nextFiles << frontFile << backFile;
        m_form->SpeedButton15->click();
        m_form->SpeedButton7->click();
        QVERIFY(m_answers->requests.isEmpty());
        QCOMPARE(m_form->DBImage1->pictureSize(), front.size());
        QCOMPARE(m_form->DBImage2->pictureSize(), back.size());
        clickButton(m_form->DBNavigator1, DBNavigator::Post);
        QCOMPARE(m_dm->MontTable.state(), State::Browse);
        QVERIFY(m_answers->requests.isEmpty());

        const QString row = "SELECT Land || '|' || Aarstal || '|' || Antal || '|' || Jubilaeum || '|' || Regent || '|' "
                            "|| Legering || '|' || Version || '|' || Motiv || '|' || Paalydende1 || '|' || Paalydende2 "
                            "|| '|' || Vaerdi1 || '|' || Notater1 FROM MontReg WHERE Regnr = 5";
        const QString expected
            = "Danmark|1915|3|Ja|Frederik VIII|Guld|Variant b|Kronet monogram|2|1/2|1+|Købt i Odense";
        QCOMPARE(stored("MontReg.DB", row), expected);
        QCOMPARE(argb(QImage::fromData(storedPicture("Billede", 5))), argb(front));
        QCOMPARE(argb(QImage::fromData(storedPicture("Billede2", 5))), backRead);
        // The overview was refreshed: it stands on its first row and holds the coin.
        QCOMPARE(m_dm->MontAllTable.recNo(), 0);
        QCOMPARE(m_dm->MontAllTable.recordCount(), 5);

        restart("Danmark");
        clickTab(m_form->TabSheet2);
        QVERIFY(m_dm->MontTable.locate("Regnr", {"5"}));
        QCOMPARE(m_form->DBEdit4->text(), QString("1915"));
        QCOMPARE(m_form->DBEdit7->text(), QString("3"));
        QCOMPARE(m_form->DBCheckBox1->checkState(), Qt::Checked);
        QCOMPARE(m_form->DBEdit5->text(), QString("Frederik VIII"));
        QCOMPARE(m_form->DBLookupComboBox1->currentText(), QString("Frederik VIII"));
        QCOMPARE(m_form->DBLookupComboBox2->currentText(), QString("Guld"));
        QCOMPARE(m_form->DBEdit11->text(), QString("Variant b"));
        QCOMPARE(m_form->DBEdit12->text(), QString("Kronet monogram"));
        QCOMPARE(m_form->DBEdit8->text(), QString("2"));
        QCOMPARE(m_form->DBEdit9->text(), QString("1/2"));
        QCOMPARE(m_form->DBRadioGroup1->itemIndex(), 2);
        QCOMPARE(m_form->DBMemo1->toPlainText(), QString("Købt i Odense"));
        QVERIFY(m_form->DBImage1->isPictureReady());
        QCOMPARE(argb(m_form->DBImage1->picture()), argb(front));
        QCOMPARE(argb(m_form->DBImage2->picture()), backRead);
    }

    // The year picker writes its value into the year box; a text that is no
    // whole number counts as 1000; a value outside 1000 to 3000 is corrected
    // when the picker is left. The record saved takes the year.
    void yearPicker_data()
    {
        QTest::addColumn<QString>("typed"); // "" clears; "up" steps once
        QTest::addColumn<QString>("whileIn");
        QTest::addColumn<QString>("afterLeaving");
        QTest::newRow("cleared") << ""
                                 << "1000"
                                 << "1000";
        QTest::newRow("19, corrected on leaving") << "19"
                                                  << "19"
                                                  << "1000";
        QTest::newRow("3500, corrected on leaving") << "3500"
                                                    << "3500"
                                                    << "3000";
        QTest::newRow("a year in range") << "1848"
                                         << "1848"
                                         << "1848";
        QTest::newRow("only a sign") << "-"
                                     << "1000"
                                     << "1000";
        QTest::newRow("letters are not taken") << "1x9a"
                                               << "19"
                                               << "1000";
        QTest::newRow("up from the start value") << "up"
                                                 << "2003"
                                                 << "2003";
    }
    void yearPicker()
    {
        QFETCH(QString, typed);
        QFETCH(QString, whileIn);
        QFETCH(QString, afterLeaving);
        start();
        clickTab(m_form->TabSheet2);
        QCOMPARE(m_form->SpinEdit4->text(), QString("2002"));
        focusTo(m_form->SpinEdit4); // SpinEdit4Enter
        QCOMPARE(m_dm->MontTable.state(), State::Edit);
        if (typed == "up") {
            QTest::keyClick(m_form->SpinEdit4, Qt::Key_Up);
        } else {
            QTest::keyClick(m_form->SpinEdit4, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(m_form->SpinEdit4, Qt::Key_Backspace);
            QTest::keyClicks(m_form->SpinEdit4, typed);
        }
        QCOMPARE(m_form->DBEdit4->text(), whileIn);
        focusTo(m_form->DBEdit7);
        QCOMPARE(m_form->DBEdit4->text(), afterLeaving);
        clickButton(m_form->DBNavigator1, DBNavigator::Post);
        QCOMPARE(stored("MontReg.DB", "SELECT Aarstal FROM MontReg WHERE Regnr = 1"), afterLeaving);
        // The picker keeps its own value whatever record is shown.
        const QString picker = m_form->SpinEdit4->text();
        m_form->DBNavigator1->button(DBNavigator::Next)->click();
        QCOMPARE(m_form->SpinEdit4->text(), picker);
        QCOMPARE(m_form->DBEdit4->text(), QString("1908"));
    }

    // The picker's arrows stay within 1000 to 3000.
    void yearPickerSteps()
    {
        start();
        clickTab(m_form->TabSheet2);
        focusTo(m_form->SpinEdit4);
        QTest::keyClick(m_form->SpinEdit4, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(m_form->SpinEdit4, "2999");
        QTest::keyClick(m_form->SpinEdit4, Qt::Key_Up);
        QTest::keyClick(m_form->SpinEdit4, Qt::Key_Up);
        QCOMPARE(m_form->DBEdit4->text(), QString("3000"));
        QTest::keyClick(m_form->SpinEdit4, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(m_form->SpinEdit4, "1000");
        QTest::keyClick(m_form->SpinEdit4, Qt::Key_Down);
        QCOMPARE(m_form->DBEdit4->text(), QString("1000"));
    }

    // On a country without coin records the picker's focus starts a new
    // record: the country, "Nej", and the focus in the year box.
    void yearPickerOnACountryWithoutCoins()
    {
        start("Norge");
        clickTab(m_form->TabSheet2);
        m_form->SpinEdit4->setFocus(Qt::MouseFocusReason);
        QCOMPARE(m_dm->MontTable.state(), State::Insert);
        QCOMPARE(m_dm->MontTable.fieldText("Land"), QString("Norge"));
        QCOMPARE(m_dm->MontTable.fieldText("Jubilaeum"), QString("Nej"));
        QCOMPARE(QApplication::focusWidget(), m_form->DBEdit4);
    }

    // "Hent" on a country without coin records starts a new record before
    // the dialog opens; "Gem" or "Slet" then saves the defaults alone.
    void hentOnACountryWithoutCoins_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Gem under Forside") << "SpeedButton16";
        QTest::newRow("Gem under Bagside") << "SpeedButton8";
        QTest::newRow("Slet under Forside") << "SpeedButton17";
        QTest::newRow("Slet under Bagside") << "SpeedButton9";
    }
    void hentOnACountryWithoutCoins()
    {
        QFETCH(QString, button);
        start("Norge");
        clickTab(m_form->TabSheet2);
        State atDialog = State::Browse;
        QString countryAtDialog;
        m_answers->onFile = [&](const QString &) {
            atDialog = m_dm->MontTable.state();
            countryAtDialog = m_dm->MontTable.fieldText("Land");
        };
        m_form->SpeedButton15->click(); // cancelled
        QCOMPARE(m_answers->fileRequests.size(), 1);
        QVERIFY(m_answers->fileRequests.at(0).filter.startsWith("Billeder (*.bmp);;Alle billeder ("));
        QCOMPARE(atDialog, State::Insert);
        QCOMPARE(countryAtDialog, QString("Norge"));
        QCOMPARE(m_dm->MontTable.state(), State::Insert); // still, after cancelling
        QVERIFY(m_form->DBImage1->shownImage().isNull());
        m_form->findChild<QAbstractButton *>(button)->click();
        QCOMPARE(m_dm->MontTable.state(), State::Browse);
        QVERIFY(m_answers->requests.isEmpty());
        QCOMPARE(stored("MontReg.DB", "SELECT Regnr || '|' || Land || '|' || Jubilaeum || '|' || "
                                      "coalesce(Aarstal, 'none') || '|' || coalesce(Billede, 'none') "
                                      "FROM MontReg WHERE Land = 'Norge'"),
                 QString("5|Norge|Nej|none|none"));
        QCOMPARE(m_dm->MontAllTable.recordCount(), 5);
    }

    // "Gem" under either picture saves the whole record, the other picture
    // loaded before included; and "Gem" on an unedited record saves it again
    // and refreshes the overview.
    void gemSavesTheWholeRecord_data()
    {
        QTest::addColumn<QString>("loaded"); // the side whose "Hent" ran
        QTest::addColumn<QString>("gem");
        QTest::newRow("obverse loaded, Gem under Bagside") << "front"
                                                           << "SpeedButton8";
        QTest::newRow("reverse loaded, Gem under Forside") << "back"
                                                           << "SpeedButton16";
        QTest::newRow("nothing loaded, Gem under Forside") << ""
                                                           << "SpeedButton16";
    }
    void gemSavesTheWholeRecord()
    {
        QFETCH(QString, loaded);
        QFETCH(QString, gem);
        const QImage picture = patterned(QSize(700, 500), 4);
        m_answers->nextFiles << pictureFile("side.png", picture);
        start();
        clickTab(m_form->TabSheet2);
        if (!loaded.isEmpty()) {
            typeInto(m_form->DBEdit12, "Løve");
            (loaded == "front" ? m_form->SpeedButton15 : m_form->SpeedButton7)->click();
        }
        m_dm->MontAllTable.last();
        QSignalSpy refreshed(&m_dm->MontAllTable, &TableCursor::dataSetChanged);
        m_form->findChild<QAbstractButton *>(gem)->click();
        QVERIFY(m_answers->requests.isEmpty());
        QCOMPARE(m_dm->MontTable.state(), State::Browse);
        QVERIFY(!refreshed.isEmpty());
        QCOMPARE(m_dm->MontAllTable.recNo(), 0);
        const QByteArray front = storedPicture("Billede", 1);
        const QByteArray back = storedPicture("Billede2", 1);
        QCOMPARE(front.isEmpty(), loaded != "front");
        QCOMPARE(back.isEmpty(), loaded != "back");
        if (!loaded.isEmpty()) {
            QCOMPARE(argb(QImage::fromData(loaded == "front" ? front : back)), argb(picture));
            QCOMPARE(stored("MontReg.DB", "SELECT Motiv FROM MontReg WHERE Regnr = 1"), QString("Løve"));
        }
    }

    // "Slet" under a picture empties it and saves at once, with what was
    // typed before; the other picture stays.
    void sletUnderAPicture_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("emptied");
        QTest::addColumn<QString>("kept");
        QTest::newRow("Forside") << "SpeedButton17"
                                 << "Billede"
                                 << "Billede2";
        QTest::newRow("Bagside") << "SpeedButton9"
                                 << "Billede2"
                                 << "Billede";
    }
    void sletUnderAPicture()
    {
        QFETCH(QString, button);
        QFETCH(QString, emptied);
        QFETCH(QString, kept);
        setStoredPicture("Billede", 1, patterned(QSize(50, 50), 1));
        setStoredPicture("Billede2", 1, patterned(QSize(50, 50), 2));
        start();
        clickTab(m_form->TabSheet2);
        typeInto(m_form->DBEdit12, "Monogram");
        m_form->findChild<QAbstractButton *>(button)->click();
        QVERIFY(m_answers->requests.isEmpty());
        QCOMPARE(m_dm->MontTable.state(), State::Browse);
        QCOMPARE(storedInt("MontReg.DB", QString("SELECT %1 IS NULL FROM MontReg WHERE Regnr = 1").arg(emptied)), 1);
        QCOMPARE(storedInt("MontReg.DB", QString("SELECT %1 IS NULL FROM MontReg WHERE Regnr = 1").arg(kept)), 0);
        QCOMPARE(stored("MontReg.DB", "SELECT Motiv FROM MontReg WHERE Regnr = 1"), QString("Monogram"));
        auto *image = emptied == "Billede" ? m_form->DBImage1 : m_form->DBImage2;
        QVERIFY(image->shownImage().isNull());
    }

    // A picture file that vanished after it was chosen, one that is no
    // picture, and one that is damaged: the error box without a cursor name;
    // the picture shown, the record's editing and what was typed all stay.
    void pictureFileThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("vanished after choosing") << "vanished";
        QTest::newRow("not a picture") << "text";
        QTest::newRow("damaged PNG") << "damaged";
    }
    void pictureFileThatCannotBeRead()
    {
        QFETCH(QString, kind);
        const QImage shown = patterned(QSize(60, 60), 7);
        setStoredPicture("Billede", 1, shown);
        const QString path = QDir(m_fx->path()).filePath("forside.bmp");
        if (kind == "vanished") {
            QVERIFY(patterned(QSize(30, 30), 3).save(path));
            m_answers->onFile = [](const QString &file) { QFile::remove(file); };
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == "text") {
                file.write("Ikke et billede");
            } else {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                patterned(QSize(200, 200), 3).save(&buffer, "PNG");
                png[png.size() / 2] = char(~png.at(png.size() / 2));
                png.truncate(png.size() * 3 / 4);
                file.write(png);
            }
        }
        start();
        clickTab(m_form->TabSheet2);
        typeInto(m_form->DBEdit12, "Ørn");
        m_answers->nextFiles << path;
        m_form->SpeedButton15->click();
        QCOMPARE(m_answers->requests.size(), 1);
        QCOMPARE(m_answers->requests.at(0).kind, DialogRequest::Kind::ErrorBox);
        QCOMPARE(m_answers->requests.at(0).caption, QString("Orvinta"));
        QCOMPARE(m_answers->requests.at(0).text, QString("Bitmap image is not valid."));
        QCOMPARE(m_dm->MontTable.state(), State::Edit);
        QCOMPARE(m_form->DBEdit12->text(), QString("Ørn"));
        QVERIFY(!m_form->DBImage1->isModified());
        QCOMPARE(argb(m_form->DBImage1->picture()), argb(shown));
        m_form->SpeedButton16->click();
        QCOMPARE(stored("MontReg.DB", "SELECT Motiv FROM MontReg WHERE Regnr = 1"), QString("Ørn"));
        QCOMPARE(argb(QImage::fromData(storedPicture("Billede", 1))), argb(shown));
    }

    // A blank jubilee flag shows the check box greyed; one click makes it "Ja".
    void greyedCheckBoxBecomesJa()
    {
        start();
        clickTab(m_form->TabSheet2);
        m_form->DBNavigator1->button(DBNavigator::Next)->click();
        QCOMPARE(m_dm->MontTable.fieldInt("Regnr"), 2);
        QCOMPARE(m_form->DBCheckBox1->checkState(), Qt::PartiallyChecked);
        clickCheckBox(m_form->DBCheckBox1);
        QCOMPARE(m_form->DBCheckBox1->checkState(), Qt::Checked);
        QCOMPARE(m_dm->MontTable.state(), State::Edit);
        QCOMPARE(m_dm->MontTable.fieldText("Jubilaeum"), QString("Ja"));
        m_form->DBNavigator1->button(DBNavigator::Next)->click(); // saved by the move
        QCOMPARE(stored("MontReg.DB", "SELECT Jubilaeum FROM MontReg WHERE Regnr = 2"), QString("Ja"));
    }

    // A regent that is not in the list, and one deleted from it while a coin
    // names it: the list box shows nothing, the edit box the name.
    void regentNotInTheList()
    {
        start();
        clickTab(m_form->TabSheet5);
        const int row = rowOf(m_dm->RegentTable, "Regent", "Christian IX");
        clickRow(m_form->DBGrid4, row, 1);
        clickButton(m_form->DBNavigator2, DBNavigator::Delete);
        QCOMPARE(m_answers->requests.size(), 1);
        QCOMPARE(m_answers->requests.at(0).text, QString("Slet denne post?"));
        QCOMPARE(m_answers->requests.at(0).caption, QString("Bekræft"));
        QCOMPARE(storedInt("MontRege.DB", "SELECT count(*) FROM MontRege WHERE Regent = 'Christian IX'"), 0);
        QCOMPARE(storedInt("MontReg.DB", "SELECT count(*) FROM MontReg WHERE Regent = 'Christian IX'"), 1);
        clickTab(m_form->TabSheet2);
        QCOMPARE(lookupItems(m_form->DBLookupComboBox1), QStringList{"Frederik VIII"});
        QCOMPARE(lookupItems(m_form->DBLookupComboBox2), QStringList({"Guld", "Kobber", "Sølv"}));
        QCOMPARE(m_form->DBEdit5->text(), QString("Christian IX"));
        QCOMPARE(m_form->DBLookupComboBox1->currentText(), QString());
        m_dm->MontTable.last(); // Christian X was never in the list
        QCOMPARE(m_form->DBEdit5->text(), QString("Christian X"));
        QCOMPARE(m_form->DBLookupComboBox1->currentText(), QString());
        QCOMPARE(m_form->DBLookupComboBox2->currentText(), QString("Sølv"));
        // The edit box takes any regent; the list box then shows it if listed.
        typeInto(m_form->DBEdit5, "Frederik VIII");
        focusTo(m_form->DBEdit2);
        QCOMPARE(m_form->DBLookupComboBox1->currentText(), QString("Frederik VIII"));
    }

    // Input the table does not take: the error box, the record still being
    // edited, every box keeping what was typed; corrected, it is saved.
    void refusedCoinInput_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("corrected");
        QTest::newRow("year not a whole number")
            << "DBEdit4"
            << "18x6"
            << "MontTable: '18x6' is not a valid integer value for field 'Aarstal'."
            << "1886";
        QTest::newRow("count not a whole number") << "DBEdit7"
                                                  << "2,5"
                                                  << "MontTable: '2,5' is not a valid integer value for field 'Antal'."
                                                  << "2";
    }
    void refusedCoinInput()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, corrected);
        start();
        clickTab(m_form->TabSheet2);
        auto *edit = m_form->findChild<orv::ctl::DBEdit *>(box);
        typeInto(m_form->DBEdit12, "Krone og monogram");
        typeInto(m_form->DBMemo1, "Pæn");
        typeInto(edit, typed);
        clickButton(m_form->DBNavigator1, DBNavigator::Post);
        QCOMPARE(m_answers->requests.size(), 1);
        QCOMPARE(m_answers->requests.at(0).text, message);
        QCOMPARE(m_dm->MontTable.state(), State::Edit);
        QCOMPARE(edit->text(), typed);
        QCOMPARE(m_form->DBEdit12->text(), QString("Krone og monogram"));
        QCOMPARE(m_form->DBMemo1->toPlainText(), QString("Pæn"));
        // Moving on is refused the same way and keeps the record.
        m_form->DBNavigator1->button(DBNavigator::Next)->click();
        QCOMPARE(m_answers->requests.size(), 2);
        QCOMPARE(m_dm->MontTable.fieldInt("Regnr"), 1);
        typeInto(edit, corrected);
        clickButton(m_form->DBNavigator1, DBNavigator::Post);
        QCOMPARE(m_answers->requests.size(), 2);
        QCOMPARE(stored("MontReg.DB", QString("SELECT %1 || '|' || Motiv || '|' || Notater1 FROM MontReg "
                                              "WHERE Regnr = 1")
                                          .arg(box == "DBEdit4" ? "Aarstal" : "Antal")),
                 corrected + "|Krone og monogram|Pæn");
    }

    // Text boxes take no more than their fields hold.
    void textBoxesTakeWhatTheirFieldsHold_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("width");
        QTest::newRow("Version") << "DBEdit11"
                                 << "Version" << 60;
        QTest::newRow("Motiv") << "DBEdit12"
                               << "Motiv" << 120;
        QTest::newRow("Pålydende") << "DBEdit8"
                                   << "Paalydende1" << 20;
        QTest::newRow("Regent") << "DBEdit5"
                                << "Regent" << 60;
        QTest::newRow("Legering") << "DBEdit2"
                                  << "Legering" << 60;
    }
    void textBoxesTakeWhatTheirFieldsHold()
    {
        QFETCH(QString, box);
        QFETCH(QString, field);
        QFETCH(int, width);
        start();
        clickTab(m_form->TabSheet2);
        auto *edit = m_form->findChild<orv::ctl::DBEdit *>(box);
        typeInto(edit, QString(width + 7, QChar(u'æ')));
        QCOMPARE(edit->text().size(), width);
        clickButton(m_form->DBNavigator1, DBNavigator::Post);
        QVERIFY(m_answers->requests.isEmpty());
        QCOMPARE(stored("MontReg.DB", QString("SELECT %1 FROM MontReg WHERE Regnr = 1").arg(field)),
                 QString(width, QChar(u'æ')));
    }

    // Moving to another record saves a change, and the overview follows.
    void movingSavesAndRefreshesTheOverview()
    {
        start();
        clickTab(m_form->TabSheet2);
        m_dm->MontAllTable.last();
        typeInto(m_form->DBEdit11, "Prøve");
        m_form->DBNavigator1->button(DBNavigator::Next)->click();
        QCOMPARE(stored("MontReg.DB", "SELECT Version FROM MontReg WHERE Regnr = 1"), QString("Prøve"));
        QCOMPARE(m_dm->MontAllTable.recNo(), 0);
        // Choosing another country ends the coin edit in the same way.
        typeInto(m_form->DBEdit11, "Anden");
        chooseCountry("Sverige");
        QCOMPARE(stored("MontReg.DB", "SELECT Version FROM MontReg WHERE Regnr = 2"), QString("Anden"));
    }

    // --- Regents and alloys ---------------------------------------------------

    // Ny under the regent grid: the current country, the Regent cell; the
    // name typed is saved and offered on the coin record tab.
    void newRegentForTheCurrentCountry()
    {
        start("Sverige");
        clickTab(m_form->TabSheet5);
        QCOMPARE(m_dm->RegentTable.rowCount(), 5); // every country's
        clickButton(m_form->DBNavigator2, DBNavigator::Insert);
        QCOMPARE(m_dm->RegentTable.state(), State::Insert);
        QCOMPARE(m_dm->RegentTable.fieldText("Land"), QString("Sverige"));
        QCOMPARE(QApplication::focusWidget(), m_form->DBGrid4);
        QCOMPARE(m_form->DBGrid4->currentColumn(), 1);
        type("Gustav V");
        clickButton(m_form->DBNavigator2, DBNavigator::Post);
        // Saved, the row stays current at its place in the order.
        QCOMPARE(m_dm->RegentTable.fieldText("Regent"), QString("Gustav V"));
        QCOMPARE(m_form->DBGrid4->currentIndex().row(), m_dm->RegentTable.recNo());
        QCOMPARE(storedInt("MontRege.DB", "SELECT count(*) FROM MontRege WHERE Land = 'Sverige' AND "
                                          "Regent = 'Gustav V'"),
                 1);
        clickTab(m_form->TabSheet2);
        QCOMPARE(lookupItems(m_form->DBLookupComboBox1), QStringList({"Gustav V", "Oscar II"}));
        clickTab(m_form->TabSheet5);
        QCOMPARE(m_dm->RegentTable.rowCount(), 6);
    }

    // A new regent row left without a name is saved with its country; a new
    // alloy row left empty is abandoned.
    void newRowsLeftWithoutTyping()
    {
        start("Norge");
        clickTab(m_form->TabSheet5);
        clickButton(m_form->DBNavigator2, DBNavigator::Insert);
        clickRow(m_form->DBGrid4, m_dm->RegentTable.recNo() + 1); // off the new row
        QCOMPARE(m_dm->RegentTable.state(), State::Browse);
        QCOMPARE(storedInt("MontRege.DB", "SELECT count(*) FROM MontRege WHERE Land = 'Norge' AND Regent = ''"), 1);
        clickButton(m_form->DBNavigator3, DBNavigator::Insert);
        QCOMPARE(QApplication::focusWidget(), m_form->DBGrid5);
        clickRow(m_form->DBGrid5, m_dm->LegeringTable.recNo() + 1);
        QCOMPARE(m_dm->LegeringTable.state(), State::Browse);
        QCOMPARE(storedInt("MontLege.DB", "SELECT count(*) FROM MontLege"), 3);
        QVERIFY(m_answers->requests.isEmpty());
    }

    // Closing the window: a new coin record or regent row the user typed
    // nothing into is abandoned, one with a typed year is saved.
    void closingAbandonsUntouchedNewRows()
    {
        start();
        clickTab(m_form->TabSheet2);
        clickButton(m_form->DBNavigator1, DBNavigator::Insert);
        clickTab(m_form->TabSheet5);
        clickButton(m_form->DBNavigator2, DBNavigator::Insert);
        QCOMPARE(m_dm->MontTable.state(), State::Insert);
        QCOMPARE(m_dm->RegentTable.state(), State::Insert);
        QVERIFY(m_form->close());
        QCOMPARE(storedInt("MontReg.DB", "SELECT count(*) FROM MontReg"), 4);
        QCOMPARE(storedInt("MontRege.DB", "SELECT count(*) FROM MontRege WHERE Regent = ''"), 0);
        QVERIFY(m_answers->requests.isEmpty());

        closeWindow(); // the closed window, then its data module
        start("Danmark");
        clickTab(m_form->TabSheet2);
        clickButton(m_form->DBNavigator1, DBNavigator::Insert);
        typeInto(m_form->DBEdit4, "1925");
        QVERIFY(m_form->close());
        QCOMPARE(storedInt("MontReg.DB", "SELECT count(*) FROM MontReg WHERE Aarstal = 1925 AND Land = 'Danmark'"), 1);
    }

    // An alloy typed again is refused by its key; the row stays with its text.
    void alloyTakenAlready()
    {
        start();
        clickTab(m_form->TabSheet5);
        clickButton(m_form->DBNavigator3, DBNavigator::Insert);
        type("Guld");
        clickButton(m_form->DBNavigator3, DBNavigator::Post);
        QCOMPARE(m_answers->requests.size(), 1);
        QCOMPARE(m_answers->requests.at(0).text, QString("LegeringTable: Key violation."));
        QCOMPARE(m_dm->LegeringTable.state(), State::Insert);
        QCOMPARE(m_dm->LegeringTable.fieldText("Legering"), QString("Guld"));
        m_form->DBGrid5->setFocus();
        QTest::keyClick(m_form->DBGrid5, Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClicks(QApplication::focusWidget(), "smed");
        clickButton(m_form->DBNavigator3, DBNavigator::Post);
        QCOMPARE(m_answers->requests.size(), 1);
        QCOMPARE(storedInt("MontLege.DB", "SELECT count(*) FROM MontLege WHERE Legering = 'Guldsmed'"), 1);
    }
};

QTEST_MAIN(TestRecordEditing)
#include "tst_recordediting.moc"
