// The data-bound radio group: exactly the button whose value the field
// holds, its columns, and choosing by mouse or arrow keys writing the value.

#include "platform/controls/dbradiogroup.h"
#include "tests/controlsfixture.h"

#include <QRadioButton>
#include <QtTest>

using orv::ctl::DBRadioGroup;
using orv::test::ControlsFixture;
using State = orv::db::TableCursor::State;

// ControlBench supplies setUp, tearDown, the fixture f, place and click that the cases below use.
class TestDBRadioGroup : public QObject, orv::test::ControlBench
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void radioGroupSelectsExactly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");
        const QStringList codes = {"0", "01", "1+", "1", "1-"};
        for (int i = 0; i < codes.size(); ++i)
            QTest::addRow("\"%s\"", qPrintable(codes.at(i))) << codes.at(i) << i;
        // Matching is exact. Blank, "x", "1 " with a trailing space and "O1" with the letter O all
        // select nothing, so itemIndex is -1.
        QTest::newRow("blank") << "" << -1;
        QTest::newRow("other") << "x" << -1;
        QTest::newRow("trailing blank") << "1 " << -1;
        QTest::newRow("letter O") << "O1" << -1;
    }
    void radioGroupSelectsExactly()
    {
        QFETCH(QString, value);
        QFETCH(int, index);
        // Writes the value into row 1 before opening, so the group reads it when the cursor opens.
        orv::test::sql(f->folder, "MontReg.DB",
                       QString("UPDATE MontReg SET Vaerdi1 = '%1' WHERE Regnr = 1").arg(value));
        auto *group = place(new DBRadioGroup("Konserveringsgrad"));
        group->setItems({"0", "01", "1+", "1", "1-"});
        group->setColumns(5);
        group->setDataSource(&f->montSource);
        group->setDataField("Vaerdi1");
        f->openAll();
        QCOMPARE(group->itemIndex(), index);
        // Exactly the matching button is checked, or none when index is -1.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(group->button(i)->isChecked(), i == index);
    }

    void radioGroupLayoutAndValues()
    {
        auto *group = place(new DBRadioGroup("Konserveringsgrad"));
        group->setItems({"0", "01", "1+", "1", "1-"});
        group->setColumns(5);
        QCoreApplication::processEvents();
        // Five items in five columns sit on one row, each button to the right of the one before.
        for (int i = 1; i < 5; ++i) { // five columns: one row
            QCOMPARE(group->button(i)->y(), group->button(0)->y());
            QVERIFY(group->button(i)->x() > group->button(i - 1)->x());
        }
        // Items with values of their own store those.
        group->setItems({"Første", "Anden"});
        group->setValues({"A", "B"});
        group->setColumns(1);
        group->setDataSource(&f->montSource);
        group->setDataField("Vaerdi1");
        f->openAll();
        QCoreApplication::processEvents();
        // One column stacks the items, so the second button lies below the first.
        QVERIFY(group->button(1)->y() > group->button(0)->y());
        click(group->button(1));
        // With values set, choosing the second item stores its value "B", not its caption.
        QCOMPARE(f->mont.fieldText("Vaerdi1"), QString("B"));
    }

    void radioGroupChoosingWrites()
    {
        auto *group = place(new DBRadioGroup("Konserveringsgrad"));
        group->setItems({"0", "01", "1+", "1", "1-"});
        group->setColumns(5);
        group->setDataSource(&f->montSource);
        group->setDataField("Vaerdi1");
        f->openAll();
        // Row 1 holds "01", the second item.
        QCOMPARE(group->itemIndex(), 1);
        // Clicking the already checked button leaves the cursor browsing.
        click(group->button(1)); // the selected one: nothing
        QCOMPARE(f->mont.state(), State::Browse);
        QVERIFY(group->button(1)->isChecked());
        click(group->button(4));
        QCOMPARE(f->mont.state(), State::Edit);
        QCOMPARE(f->mont.fieldText("Vaerdi1"), QString("1-"));
        QCOMPARE(group->itemIndex(), 4);
        QVERIFY(!group->button(1)->isChecked());
        // Left from the fifth button chooses the fourth, "1", and writes it at once.
        QTest::keyClick(group->button(4), Qt::Key_Left); // arrows choose too
        QCOMPARE(f->mont.fieldText("Vaerdi1"), QString("1"));
        // Cancel restores the stored "01", and the group follows.
        f->mont.cancel();
        QCOMPARE(group->itemIndex(), 1);
        f->mont.last(); // "x": none
        QCOMPARE(group->itemIndex(), -1);
        // Choosing on row 4, which holds "x", puts the cursor into edit, and post stores "0".
        click(group->button(0));
        f->mont.post();
        QCOMPARE(f->stored("MontReg.DB", "SELECT Vaerdi1 FROM MontReg WHERE Regnr = 4"), QString("0"));
    }
};

QTEST_MAIN(TestDBRadioGroup)
#include "tst_dbradiogroup.moc"
