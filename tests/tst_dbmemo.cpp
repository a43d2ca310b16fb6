// The data memo on stored texts of any length: a text up to the memo's limit
// is shown whole and can be edited; a longer one (a 50 MB note that came in
// from outside) shows its beginning and a note, cannot be edited there, and
// is never replaced by what is shown.

#include "platform/controls/dbmemo.h"
#include "tests/controlsfixture.h"
#include "tests/recordinganswerer.h"

#include <QVBoxLayout>
#include <QtTest>

using orv::ctl::DBMemo;
using orv::test::ControlsFixture;

class TestDBMemo : public QObject
{
    Q_OBJECT

private slots:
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
