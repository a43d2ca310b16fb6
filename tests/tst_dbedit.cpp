// The data-bound edit box, both ways: from the cursor into the box as the
// cursor moves, opens, closes, filters and changes state, and from the user
// into the field with the editing it starts; and a box that follows its data
// source to another cursor.

#include "platform/base/error.h"
#include "platform/controls/dbedit.h"
#include "platform/controls/fieldlink.h"
#include "tests/controlsfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

using orv::Error;
using orv::ctl::DBEdit;
using orv::test::ControlsFixture;
using State = orv::db::TableCursor::State;

// Each test binds a new DBEdit to landSource or montSource by field name; answers->requests holds
// each message shown, so an empty list means no error was reported.
class TestDBEdit : public QObject, orv::test::ControlBench
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The cursor is walked through every event the box must follow, in order: closed, open, last,
    // insert, cancel, filter, a change by code, cancel, close.
    void editFollowsTheCursor()
    {
        auto *edit = place(new DBEdit);
        edit->setDataSource(&f->landSource);
        edit->setDataField("Enhed1");
        QCOMPARE(edit->text(), QString()); // closed: shows nothing
        // The cast makes the check read QLineEdit's own read-only flag: while the cursor is closed
        // the widget takes no text, and opening the cursor clears the flag.
        QVERIFY(static_cast<QLineEdit *>(edit)->isReadOnly());
        f->land.open();
        QCOMPARE(edit->text(), QString("Krone"));
        QVERIFY(!static_cast<QLineEdit *>(edit)->isReadOnly());
        f->land.last();
        QCOMPARE(edit->text(), QString("Krona"));
        f->land.insert();
        QCOMPARE(edit->text(), QString());
        f->land.cancel();
        QCOMPARE(edit->text(), QString("Krona"));
        // With only Norge passing the filter the cursor lands on it, so the box shows Norge's unit
        // instead of Krona.
        f->land.setFilter("Land = 'Norge'");
        f->land.setFiltered(true);
        QCOMPARE(edit->text(), QString("Krone"));
        f->land.edit();
        f->land.setFieldText("Enhed1", "Mark");
        QCOMPARE(edit->text(), QString("Mark")); // a change by code is shown at once
        f->land.cancel();
        QCOMPARE(edit->text(), QString("Krone"));
        f->land.close();
        QCOMPARE(edit->text(), QString());
    }

    // The expected limit is the field's width; integer and memo fields have none, so the box keeps
    // 32767, QLineEdit's default maximum length.
    void editAcceptsNoMoreThanTheFieldHolds_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("limit");
        QTest::newRow("Land 60") << "land"
                                 << "Land" << 60;
        QTest::newRow("Enhed1 30") << "land"
                                   << "Enhed1" << 30;
        QTest::newRow("Jubilaeum 3") << "mont"
                                     << "Jubilaeum" << 3;
        QTest::newRow("Motiv 120") << "mont"
                                   << "Motiv" << 120;
        QTest::newRow("integer: no width") << "mont"
                                           << "Aarstal" << 32767;
        QTest::newRow("memo: no width") << "land"
                                        << "Notater" << 32767;
    }
    void editAcceptsNoMoreThanTheFieldHolds()
    {
        QFETCH(QString, source);
        QFETCH(QString, field);
        QFETCH(int, limit);
        auto *edit = place(new DBEdit);
        edit->setDataSource(source == "land" ? &f->landSource : &f->montSource);
        edit->setDataField(field);
        f->openAll();
        QCOMPARE(edit->maxLength(), limit);
        // Typing is tried only for real widths: limit + 5 keys over a selected text must leave
        // exactly limit characters, e.g. 35 keys into Enhed1 leave 30.
        if (limit < 1000) {
            focusTo(edit);
            edit->selectAll();
            QTest::keyClicks(edit, QString(limit + 5, QLatin1Char('a')));
            QCOMPARE(edit->text().size(), limit); // refused at the box
        }
    }

    void typingStartsEditingAndHandsOverOnSave()
    {
        auto *edit = place(new DBEdit);
        edit->setDataSource(&f->landSource);
        edit->setDataField("Enhed2");
        f->openAll();
        focusTo(edit);
        QCOMPARE(f->land.state(), State::Browse);
        // end(false) puts the caret after the text without selecting, so the key appends and Øre
        // becomes Ører.
        edit->end(false);
        QTest::keyClicks(edit, "r");
        QCOMPARE(f->land.state(), State::Edit);
        QCOMPARE(edit->text(), QString("Ører"));
        QVERIFY(edit->isModified());
        // The typed text stays in the box while the cursor field is unassigned, yet post below
        // stores it, so saving the row takes the box's pending text.
        QVERIFY(!f->land.isAssigned("Enhed2")); // not handed over yet
        f->land.post();
        QCOMPARE(f->land.state(), State::Browse);
        QCOMPARE(f->stored("MontLand.DB", "SELECT Enhed2 FROM MontLand WHERE Land = 'Danmark'"), QString("Ører"));
        QVERIFY(answers->requests.isEmpty());
    }

    // Each moment must move the box's text into the field: focus leaving, a post, a cursor move
    // and a change of index order; every row ends with Daler stored for Danmark and the box
    // unmodified.
    void handOverMoments_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("focus leaves") << "focus";
        QTest::newRow("row saved") << "post";
        QTest::newRow("cursor moves") << "next";
        QTest::newRow("order changes") << "index";
    }
    void handOverMoments()
    {
        QFETCH(QString, moment);
        auto *edit = place(new DBEdit);
        edit->setDataSource(&f->landSource);
        edit->setDataField("Enhed1");
        f->openAll();
        focusTo(edit);
        edit->selectAll();
        QTest::keyClicks(edit, "Daler");
        if (moment == "focus") {
            focusTo(elsewhere);
            QVERIFY(f->land.isAssigned("Enhed1"));
            QCOMPARE(f->land.fieldText("Enhed1"), QString("Daler"));
            QCOMPARE(f->land.state(), State::Edit); // handed over, not saved
            f->land.post();
        } else if (moment == "post") {
            f->land.post();
        } else if (moment == "next") {
            f->land.next();
            QCOMPARE(edit->text(), QString("Krone")); // Norge's
        } else {
            // Reordering the rows ends the edit, so the pending text must be handed over and saved
            // before the order changes.
            f->land.setIndexFieldNames("Enhed1");
        }
        QCOMPARE(f->stored("MontLand.DB", "SELECT Enhed1 FROM MontLand WHERE Land = 'Danmark'"), QString("Daler"));
        QVERIFY(!edit->isModified());
    }

    // An untouched box hands nothing over: an edit without change is abandoned.
    void untouchedBoxAssignsNothing()
    {
        auto *edit = place(new DBEdit);
        edit->setDataSource(&f->landSource);
        edit->setDataField("Enhed1");
        f->openAll();
        f->land.edit();
        // updateRecord from an untouched box assigns nothing, which is why the row counts as
        // unmodified.
        f->land.updateRecord();
        QVERIFY(!f->land.isModified());
        f->land.next(); // a move ends the edit: nothing was assigned, so it is abandoned
        QCOMPARE(f->land.state(), State::Browse);
        // Focus entering and leaving an untouched box must not start an edit either.
        focusTo(edit);
        focusTo(elsewhere);
        QCOMPARE(f->land.state(), State::Browse);
    }

    void escapePutsTheStoredTextBack()
    {
        auto *edit = place(new DBEdit);
        edit->setDataSource(&f->landSource);
        edit->setDataField("Land");
        f->openAll();
        focusTo(edit);
        edit->selectAll();
        QTest::keyClicks(edit, "Danmark og Grønland");
        // Escape restores only the box: the row edit started by the first key stays open with
        // nothing assigned, so the move below abandons it and Danmark is still stored once.
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->text(), QString("Danmark"));
        QVERIFY(!edit->isModified());
        QCOMPARE(f->land.state(), State::Edit); // the row stays in editing
        f->land.next(); // nothing assigned: abandoned
        QCOMPARE(f->stored("MontLand.DB", "SELECT count(*) FROM MontLand WHERE Land = 'Danmark'"), QString("1"));
    }

    void typingIntoAnEmptyDetailStartsANewRow()
    {
        auto *edit = place(new DBEdit);
        edit->setDataSource(&f->montSource);
        edit->setDataField("Motiv");
        // As the program does: a new coin record takes the current country.
        f->mont.setAfterInsert([this](orv::db::TableCursor &c) { c.setFieldText("Land", f->land.fieldText("Land")); });
        f->openAll();
        // The coin cursor is now empty, so the first key must insert a row instead of editing one;
        // the after-insert hook fills Land before the text goes into Motiv.
        f->land.next(); // Norge: no coins
        QCOMPARE(f->mont.recordCount(), 0);
        focusTo(edit);
        QTest::keyClicks(edit, "Løve");
        QCOMPARE(f->mont.state(), State::Insert);
        QCOMPARE(edit->text(), QString("Løve"));
        f->mont.post();
        QCOMPARE(f->mont.recordCount(), 1);
        QCOMPARE(f->mont.fieldText("Motiv"), QString("Løve"));
    }

    // Three ways a box must refuse typing: a read-only box, a source with automatic editing off,
    // and a closed cursor.
    void refusedChanges_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("read-only box") << "readonly";
        QTest::newRow("source without automatic editing") << "noautoedit";
        QTest::newRow("cursor closed") << "closed";
    }
    void refusedChanges()
    {
        QFETCH(QString, why);
        auto *edit = place(new DBEdit);
        edit->setDataSource(&f->landSource);
        edit->setDataField("Enhed1");
        f->openAll();
        if (why == "readonly")
            edit->setReadOnly(true);
        else if (why == "noautoedit")
            f->landSource.setAutoEdit(false);
        else
            f->land.close();
        // The text before typing is kept to prove that three keys and a Backspace change nothing,
        // start no edit and show no message.
        const QString before = edit->text();
        focusTo(edit);
        QTest::keyClicks(edit, "xyz");
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), before);
        QVERIFY(!f->land.isEditing());
        QVERIFY(answers->requests.isEmpty());
        if (why == "noautoedit") {
            f->land.edit(); // once editing by other means, typing is taken
            // The caret is put after Krone so the key appends to it.
            edit->end(false);
            QTest::keyClicks(edit, "s");
            QCOMPARE(edit->text(), QString("Krones"));
        }
    }

    // A non-number in an integer field: the database layer's message, the row
    // still in editing, the typed text kept, at each moment of hand-over.
    void nonNumberInAnIntegerField_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("focus leaves") << "focus";
        QTest::newRow("row saved") << "post";
        QTest::newRow("cursor moves") << "next";
    }
    // A non-number is handed over on focus leaving, on post and on a move; each must show the
    // database layer's one message and leave row 0 in Edit with the text kept.
    void nonNumberInAnIntegerField()
    {
        QFETCH(QString, moment);
        auto *edit = place(new DBEdit);
        edit->setDataSource(&f->montSource);
        edit->setDataField("Aarstal");
        f->openAll();
        focusTo(edit);
        edit->selectAll();
        QTest::keyClicks(edit, "19x0");
        bool failed = false;
        if (moment == "focus") {
            // On focus leaving the box reports the error itself and takes the focus back, so the
            // failure is seen only as a recorded message.
            elsewhere->setFocus(Qt::TabFocusReason);
            failed = !answers->requests.isEmpty();
            QCOMPARE(QApplication::focusWidget(), edit); // the focus comes back
        } else {
            // post and next throw instead; showError reports the error as the program would,
            // adding the one recorded request.
            try {
                moment == "post" ? f->mont.post() : f->mont.next();
            } catch (const Error &e) {
                orv::ctl::showError(e);
                failed = true;
            }
        }
        QVERIFY(failed);
        QCOMPARE(answers->requests.size(), 1);
        QCOMPARE(answers->requests.first().text,
                 QString("MontTable: '19x0' is not a valid integer value for field 'Aarstal'."));
        QCOMPARE(f->mont.state(), State::Edit);
        // The refused move leaves the cursor on row 0.
        QCOMPARE(f->mont.recNo(), 0);
        QCOMPARE(edit->text(), QString("19x0"));
        QVERIFY(edit->isModified());
        // Put right, the same save goes through.
        edit->selectAll();
        QTest::keyClicks(edit, "1910");
        f->mont.post();
        QCOMPARE(f->stored("MontReg.DB", "SELECT Aarstal FROM MontReg WHERE Regnr = 1"), QString("1910"));
    }

    // A box made read-only before binding still follows the cursor's moves, but keys and Delete
    // change nothing and start no edit.
    void readOnlyHeaderBoxOnlyShows()
    {
        auto *edit = place(new DBEdit);
        edit->setReadOnly(true);
        edit->setDataSource(&f->landSource);
        edit->setDataField("Land");
        f->openAll();
        QCOMPARE(edit->text(), QString("Danmark"));
        f->land.next();
        QCOMPARE(edit->text(), QString("Norge"));
        focusTo(edit);
        QTest::keyClicks(edit, "abc");
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), QString("Norge"));
        QCOMPARE(f->land.state(), State::Browse);
    }

    void controlsFollowANewCursorAndALostOne()
    {
        auto *edit = place(new DBEdit);
        edit->setDataSource(&f->landSource);
        edit->setDataField("Land");
        f->openAll();
        // Repointing landSource to the regent cursor rebinds the box: field Land exists there too,
        // so it shows that cursor's first row and its width of 60.
        f->landSource.setCursor(&f->regent);
        QCOMPARE(edit->text(), QString("Danmark"));
        QCOMPARE(edit->maxLength(), 60);
        edit->setDataField("Regent");
        QCOMPARE(edit->text(), QString("Christian IX"));
        QCOMPARE(edit->maxLength(), 60);
        f->regent.edit();
        edit->selectAll();
        focusTo(edit);
        QTest::keyClicks(edit, "Christian 9");
        f->landSource.setCursor(&f->land); // unbound from the regent cursor: its updater goes
        edit->setDataField("Land");
        // The box held Christian 9 only while bound to the regent cursor; after the rebinding post
        // takes nothing from it, so no stored regent row has that text.
        f->regent.post(); // nothing handed over from the box
        QCOMPARE(f->stored("MontRege.DB", "SELECT count(*) FROM MontRege WHERE Regent = 'Christian 9'"), QString("0"));
        QCOMPARE(edit->text(), QString("Danmark"));
    }
};

QTEST_MAIN(TestDBEdit)
#include "tst_dbedit.moc"
