// The data-bound check box: the field's text shown as checked, unchecked or
// greyed, and a click or the space bar writing "Ja" or "Nej".

#include "platform/controls/dbcheckbox.h"
#include "tests/controlsfixture.h"

#include <QtTest>

using orv::ctl::DBCheckBox;
using orv::test::ControlsFixture;
using State = orv::db::TableCursor::State;

// Qt Test calls init before and cleanup after every test function and every data row, so each run
// gets its own setUp and tearDown; each test places a new DBCheckBox bound to Jubilaeum through
// montSource.
class TestDBCheckBox : public QObject, orv::test::ControlBench
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The text is matched without regard to case ("ja", "JA", "nEJ") but otherwise exactly, so a
    // blank, another word or "Ja" with a trailing blank all give the greyed state.
    void checkBoxShowsTheField_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("state");
        QTest::newRow("Ja") << "Ja" << int(Qt::Checked);
        QTest::newRow("ja") << "ja" << int(Qt::Checked);
        QTest::newRow("JA") << "JA" << int(Qt::Checked);
        QTest::newRow("Nej") << "Nej" << int(Qt::Unchecked);
        QTest::newRow("nEJ") << "nEJ" << int(Qt::Unchecked);
        QTest::newRow("blank") << "" << int(Qt::PartiallyChecked);
        QTest::newRow("other") << "Jo" << int(Qt::PartiallyChecked);
        QTest::newRow("Ja with a blank") << "Ja " << int(Qt::PartiallyChecked);
    }
    void checkBoxShowsTheField()
    {
        QFETCH(QString, value);
        QFETCH(int, state);
        // The value is written into the stored row before the box is bound, so the row the cursor
        // shows first after openAll carries it.
        orv::test::sql(f->folder, "MontReg.DB",
                       QString("UPDATE MontReg SET Jubilaeum = '%1' WHERE Regnr = 1").arg(value));
        auto *box = place(new DBCheckBox("Jubilæum"));
        box->setDataSource(&f->montSource);
        box->setDataField("Jubilaeum");
        f->openAll();
        QCOMPARE(int(box->checkState()), state);
    }

    void checkBoxFollowsTheCursor()
    {
        auto *box = place(new DBCheckBox("Jubilæum"));
        box->setDataSource(&f->montSource);
        box->setDataField("Jubilaeum");
        QCOMPARE(box->checkState(), Qt::PartiallyChecked); // closed
        f->openAll();
        // Rows 0, 1 and 2 of the mont cursor hold a yes text, a no text and neither, in that
        // order.
        const QList<Qt::CheckState> expected = {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked};
        for (int row = 0; row < 3; ++row) {
            f->mont.moveTo(row);
            QCOMPARE(box->checkState(), expected.at(row));
        }
        // Moving the land cursor to a country without coins leaves the mont cursor with no current
        // row, which the box also shows as greyed.
        f->land.next(); // no coins
        QCOMPARE(box->checkState(), Qt::PartiallyChecked);
    }

    void checkBoxClickWrites_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("state");
        QTest::newRow("checked becomes Nej") << 0 << "Nej" << int(Qt::Unchecked);
        QTest::newRow("unchecked becomes Ja") << 1 << "Ja" << int(Qt::Checked);
        QTest::newRow("greyed becomes Ja") << 2 << "Ja" << int(Qt::Checked);
    }
    void checkBoxClickWrites()
    {
        QFETCH(int, row);
        QFETCH(QString, written);
        QFETCH(int, state);
        auto *box = place(new DBCheckBox("Jubilæum"));
        box->setDataSource(&f->montSource);
        box->setDataField("Jubilaeum");
        f->openAll();
        f->mont.moveTo(row);
        // A click on a browsing row starts an edit through the source's automatic editing and
        // writes the opposite text; a greyed row counts as unchecked, so it becomes Ja.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QCOMPARE(f->mont.state(), State::Edit);
        QCOMPARE(f->mont.fieldText("Jubilaeum"), written);
        QCOMPARE(int(box->checkState()), state);
        // Cancel drops the written text and moveTo shows the row again, so the space bar starts
        // from the same state the click did.
        f->mont.cancel();
        f->mont.moveTo(row);
        QTest::keyClick(box, Qt::Key_Space); // the keyboard does the same
        QCOMPARE(f->mont.fieldText("Jubilaeum"), written);
    }

    void checkBoxRefusedClickChangesNothing()
    {
        auto *box = place(new DBCheckBox("Jubilæum"));
        box->setDataSource(&f->montSource);
        box->setDataField("Jubilaeum");
        f->openAll();
        // With automatic editing off, the click cannot start an edit, so row 0 stays checked and
        // the cursor stays in Browse.
        f->montSource.setAutoEdit(false);
        box->click();
        QCOMPARE(box->checkState(), Qt::Checked);
        QCOMPARE(f->mont.state(), State::Browse);
    }
};

QTEST_MAIN(TestDBCheckBox)
#include "tst_dbcheckbox.moc"
