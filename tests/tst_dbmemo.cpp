// The data-bound memo: shown from the cursor, edited like the edit box, and
// the tab key as a character or as a move to the next control.

#include "platform/controls/dbmemo.h"
#include "tests/controlsfixture.h"

#include <QApplication>
#include <QtTest>

using orv::ctl::DBMemo;
using orv::test::ControlsFixture;
using State = orv::db::TableCursor::State;

class TestDBMemo : public QObject, orv::test::ControlBench
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void memoEditsLikeTheEditBox()
    {
        auto *memo = place(new DBMemo);
        memo->setDataSource(&f->landSource);
        memo->setDataField("Notater");
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        f->openAll();
        QCOMPARE(memo->toPlainText(), QString("Mønter fra Danmark"));
        f->land.last();
        QCOMPARE(memo->toPlainText(), QString("Svenske mønter"));
        focusTo(memo);
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, " og sedler");
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, "x");
        QCOMPARE(f->land.state(), State::Edit);
        QCOMPARE(memo->toPlainText(), QString("Svenske mønter og sedler\nx"));
        QTest::keyClick(memo, Qt::Key_Escape);
        QCOMPARE(memo->toPlainText(), QString("Svenske mønter"));
        QTest::keyClicks(memo, "!");
        focusTo(elsewhere);
        QVERIFY(f->land.isAssigned("Notater"));
        f->land.post();
        QCOMPARE(f->stored("MontLand.DB", "SELECT Notater FROM MontLand WHERE Land = 'Sverige'"),
                 QString("!Svenske mønter"));
    }

    void memoTabKey_data()
    {
        QTest::addColumn<bool>("wantTabs");
        QTest::newRow("tab character") << true;
        QTest::newRow("next control") << false;
    }
    void memoTabKey()
    {
        QFETCH(bool, wantTabs);
        auto *memo = place(new DBMemo);
        memo->setWantTabs(wantTabs);
        memo->setDataSource(&f->landSource);
        memo->setDataField("Notater");
        f->openAll();
        focusTo(memo);
        memo->moveCursor(QTextCursor::Start);
        QTest::keyClick(memo, Qt::Key_Tab);
        if (wantTabs) {
            QCOMPARE(memo->toPlainText(), QString("\tMønter fra Danmark"));
            QCOMPARE(f->land.state(), State::Edit);
            QCOMPARE(QApplication::focusWidget(), memo);
        } else {
            QCOMPARE(memo->toPlainText(), QString("Mønter fra Danmark"));
            QCOMPARE(f->land.state(), State::Browse);
            QVERIFY(QApplication::focusWidget() != memo);
        }
    }
};

QTEST_MAIN(TestDBMemo)
#include "tst_dbmemo.moc"
