// The data-bound memo: shown from the cursor, edited like the edit box, and
// the tab key as a character or as a move to the next control.

#include "platform/controls/dbmemo.h"
#include "tests/controlsfixture.h"
#include "tests/recordinganswerer.h"

#include <QApplication>
#include <QVBoxLayout>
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

    // A stored text of any length: up to the limit shown whole and editable;
    // a longer one (a 50 MB note that came in from outside) shows its
    // beginning and a note, cannot be edited there, and is never replaced by
    // what is shown.
    void longStoredTexts_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("cut");
        QTest::newRow("at the limit") << qint64(DBMemo::DefaultTextLimit) << false;
        QTest::newRow("one beyond") << qint64(DBMemo::DefaultTextLimit) + 1 << true;
        QTest::newRow("50 MB") << qint64(50) * 1024 * 1024 << true;
    }
    void longStoredTexts()
    {
        QFETCH(qint64, length);
        QFETCH(bool, cut);
        ControlsFixture f;
        orv::ctl::RecordingAnswerer answers;
        // Norge's notes: "0123456789" over and over, `length` characters.
        orv::test::sql(f.folder, QStringLiteral("MontLand.DB"),
                       QStringLiteral("UPDATE MontLand SET Notater = substr(replace(hex(zeroblob(%1)), '00', "
                                      "'0123456789'), 1, %2) WHERE Land = 'Norge'")
                           .arg((length + 9) / 10 + 1)
                           .arg(length));
        f.openAll();
        QWidget window;
        auto *memo = new DBMemo(&window);
        (new QVBoxLayout(&window))->addWidget(memo);
        memo->setDataSource(&f.landSource);
        memo->setDataField(QStringLiteral("Notater"));
        window.show();
        QCOMPARE(memo->toPlainText(), QString("Mønter fra Danmark"));

        f.land.next(); // Norge
        QCOMPARE(memo->isCut(), cut);
        const QString shown = memo->toPlainText();
        const QString start = QStringLiteral("0123456789").repeated(DBMemo::DefaultTextLimit / 10 + 1);
        if (!cut) {
            QCOMPARE(shown.size(), length);
            QVERIFY(shown.startsWith(start.left(100)));
            QVERIFY(!static_cast<QPlainTextEdit *>(memo)->isReadOnly());
            return;
        }
        // The beginning up to the limit, then the note with the whole length.
        QCOMPARE(shown.left(DBMemo::DefaultTextLimit), start.left(DBMemo::DefaultTextLimit));
        const QString note = shown.mid(DBMemo::DefaultTextLimit);
        QVERIFY2(note.size() < 300, qPrintable(note));
        QVERIFY2(note.contains(QLocale().toString(length)), qPrintable(note));
        QVERIFY(static_cast<QPlainTextEdit *>(memo)->isReadOnly());

        // Typing starts no edit, and saving the row through another field
        // keeps the stored text whole.
        memo->setFocus();
        QTest::keyClicks(memo, "x");
        QCOMPARE(f.land.state(), orv::db::TableCursor::State::Browse);
        f.land.edit();
        f.land.setFieldText(QStringLiteral("Enhed1"), QStringLiteral("Krone!"));
        f.land.post();
        QCOMPARE(f.stored(QStringLiteral("MontLand.DB"),
                          QStringLiteral("SELECT length(Notater) || ' ' || substr(Notater, %1) FROM MontLand WHERE "
                                         "Land = 'Norge'")
                              .arg(length - 4)),
                 QStringLiteral("%1 %2").arg(length).arg(start.mid(int((length - 5) % 10), 5)));

        // The next row is shown whole and can be edited again.
        f.land.next(); // Sverige
        QVERIFY(!memo->isCut());
        QCOMPARE(memo->toPlainText(), QString("Svenske mønter"));
        QVERIFY(!static_cast<QPlainTextEdit *>(memo)->isReadOnly());
    }
};

QTEST_MAIN(TestDBMemo)
#include "tst_dbmemo.moc"
