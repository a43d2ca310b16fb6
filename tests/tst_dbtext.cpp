// The data-bound text label: it shows the field and takes no typing.

#include "platform/controls/dbtext.h"
#include "tests/controlsfixture.h"

#include <QtTest>

using orv::ctl::DBText;
using orv::test::ControlsFixture;
using State = orv::db::TableCursor::State;

// ControlBench supplies setUp, tearDown, the fixture f and place.
class TestDBText : public QObject, orv::test::ControlBench
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void dataTextOnlyShows()
    {
        auto *text = place(new DBText);
        text->setAutoSize(true);
        text->setDataSource(&f->landSource);
        text->setDataField("Land");
        f->openAll();
        QCOMPARE(text->text(), QString("Danmark"));
        // With auto-size on, the width follows the text, so the longer name below must widen it.
        const int shortWidth = text->width();
        f->land.insert();
        // A new row has an empty field, so the label empties.
        QCOMPARE(text->text(), QString());
        f->land.setFieldText("Land", "Det Forenede Kongerige");
        QCOMPARE(text->text(), QString("Det Forenede Kongerige"));
        QVERIFY(text->width() > shortWidth);
        f->land.cancel();
        QCOMPARE(text->text(), QString("Danmark"));
        // Typing into the label must not put the cursor into edit.
        QTest::keyClicks(text, "x");
        QCOMPARE(f->land.state(), State::Browse);
    }
};

QTEST_MAIN(TestDBText)
#include "tst_dbtext.moc"
