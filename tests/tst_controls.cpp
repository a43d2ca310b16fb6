/*
 * Drives each database-bound control (edit box, memo, check box, radio group, lookup combo box,
 * picture box, data text) with Qt Test key clicks, mouse clicks, focus moves and direct cursor
 * calls. Each test checks what the control shows and what reaches the table cursor and the stored
 * files. Qt Test calls init before and cleanup after every test function, and every data row of
 * one. Each run therefore gets a fresh ControlsFixture, a RecordingAnswerer and an empty window,
 * and nothing carries over between tests. place puts a control into that window and makes the
 * window active, so that focus moves and key events behave as for a user. Messages meant for the
 * user are checked through answers->requests.
 */
#include "platform/base/error.h"
#include "platform/controls/basicwidgets.h"
#include "platform/controls/dbcheckbox.h"
#include "platform/controls/dbedit.h"
#include "platform/controls/dbimage.h"
#include "platform/controls/dblookupcombobox.h"
#include "platform/controls/dbmemo.h"
#include "platform/controls/dbradiogroup.h"
#include "platform/controls/dbtext.h"
#include "platform/controls/fieldlink.h"
#include "tests/controlsfixture.h"
#include "tests/recordinganswerer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using orv::Error;
using orv::ctl::DBCheckBox;
using orv::ctl::DBEdit;
using orv::ctl::DBImage;
using orv::ctl::DBLookupComboBox;
using orv::ctl::DBMemo;
using orv::ctl::DBRadioGroup;
using orv::ctl::DBText;
using orv::ctl::RecordingAnswerer;
using orv::test::ControlsFixture;
using State = orv::db::TableCursor::State;

namespace {

// Builds a one-colour RGB32 image, 4 by 4 unless a size is given; the tests compare pixel colours
// against this colour after it has passed through a field, the clipboard or a file.
QImage solidPicture(const QColor &colour, const QSize &size = QSize(4, 4))
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Encodes the picture as PNG bytes in memory, through a QBuffer over data, in the form
// setFieldBlob takes; the bytes begin with the PNG signature that pictureClipboard looks for in
// the stored blob.
QByteArray png(const QImage &picture)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return data;
}

} // namespace

// Every bound control, both ways: from the cursor into the control as the
// cursor moves, opens, closes, filters and changes state, and from the user
// into the field with the editing it starts.
class TestControls : public QObject
{
    Q_OBJECT

private:
    // Holds the cursors (land, mont, regent), their data sources, the table folder and helpers
    // such as stored and openAll; init builds a new one per test, so edits saved by one test never
    // reach the next.
    std::unique_ptr<ControlsFixture> f;
    // Tests read its requests list to see whether a message was shown to the user and with what
    // text; most tests expect it to be empty.
    std::unique_ptr<RecordingAnswerer> answers;
    // Every placed control and elsewhere end up as children of this widget, so resetting it in
    // cleanup deletes them all.
    std::unique_ptr<QWidget> window;
    // Moving the focus here is how the tests make a bound control lose focus and hand its text
    // over.
    QLineEdit *elsewhere = nullptr; // somewhere else to put the focus

    // A shown, active window holding the control, so that focus moves work.
    template<typename T>
    T *place(T *control)
    {
        // Adding the control to the layout reparents it to window, which then owns it; the tests
        // never delete a control themselves.
        window->layout()->addWidget(control);
        // Focus only goes to widgets in a shown, active window; without these steps setFocus in
        // focusTo would leave focusWidget unchanged.
        window->show();
        QApplication::setActiveWindow(window.get());
        // When activation never arrives, the test goes on with a warning instead of failing here;
        // the focus comparisons that follow then report the failure.
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the test window did not become active");
        return control;
    }
    // A mouse click on a button's indicator.
    static void click(QWidget *button)
    {
        // Aims 6 pixels in from the left edge at half height, where a check or radio button draws
        // its indicator, instead of at the centre of the whole widget.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    void focusTo(QWidget *w)
    {
        // TabFocusReason gives the focus as the keyboard would; a failing QCOMPARE marks the test
        // failed but returns only from this helper, so the caller keeps running.
        w->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), w);
    }

private slots:
    // Runs before every test function and before every data row of one, so each row starts with
    // closed cursors, an empty window and an empty clipboard.
    void init()
    {
        f = std::make_unique<ControlsFixture>();
        answers = std::make_unique<RecordingAnswerer>();
        window = std::make_unique<QWidget>();
        // A layout created with the window as parent is installed on it; place and the next line
        // rely on window->layout() not being null.
        new QVBoxLayout(window.get());
        elsewhere = new QLineEdit(window.get());
        window->layout()->addWidget(elsewhere);
        // Clears any image or text left by an earlier test, so the clipboard checks in
        // pictureClipboard only see what that test put there.
        QApplication::clipboard()->clear();
    }
    void cleanup()
    {
        // The window goes first, so the controls bound to data sources inside f are destroyed
        // while those sources still exist; the answerer and then the fixture follow.
        window.reset();
        answers.reset();
        f.reset();
    }

    // ------------------------------------------------------------ edit box

    void editFollowsTheCursor()
    {
        // The control is placed before it is bound, so binding and every later change happen in a
        // shown, active window.
        auto *edit = place(new DBEdit);
        edit->setDataSource(&f->landSource);
        edit->setDataField("Enhed1");
        QCOMPARE(edit->text(), QString()); // closed: shows nothing
        // The cast calls QLineEdit's own isReadOnly, which reports whether the box accepts typing
        // at all while the cursor is closed.
        QVERIFY(static_cast<QLineEdit *>(edit)->isReadOnly());
        f->land.open();
        QCOMPARE(edit->text(), QString("Krone"));
        QVERIFY(!static_cast<QLineEdit *>(edit)->isReadOnly());
        f->land.last();
        QCOMPARE(edit->text(), QString("Krona"));
        // A new row has empty fields, so the box empties; cancel drops the row and the box shows
        // the last row again.
        f->land.insert();
        QCOMPARE(edit->text(), QString());
        f->land.cancel();
        QCOMPARE(edit->text(), QString("Krona"));
        // The filter keeps only the Norge row, so the cursor lands on it and the box shows that
        // row's Enhed1.
        f->land.setFilter("Land = 'Norge'");
        f->land.setFiltered(true);
        QCOMPARE(edit->text(), QString("Krone"));
        f->land.edit();
        f->land.setFieldText("Enhed1", "Mark");
        QCOMPARE(edit->text(), QString("Mark")); // a change by code is shown at once
        f->land.cancel();
        QCOMPARE(edit->text(), QString("Krone"));
        // Closing the cursor empties the box again, as before it was first opened.
        f->land.close();
        QCOMPARE(edit->text(), QString());
    }

    void editAcceptsNoMoreThanTheFieldHolds_data()
    {
        // Each row names the source, the field and the maxLength the box must take; 32767 is
        // QLineEdit's default maxLength, meaning the integer and memo fields set no limit.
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
        // Only field widths are typed past; typing 32772 characters into an unlimited box would
        // prove nothing. Example: limit 3 types eight 'a's and three remain.
        if (limit < 1000) {
            focusTo(edit);
            // With everything selected, the first key replaces the stored value, so the length
            // counts only typed characters.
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
        // end(false) puts the caret at the end without a selection, so the typed "r" is appended
        // to the stored text and the box reads "Ører".
        edit->end(false);
        QTest::keyClicks(edit, "r");
        // The first accepted key is what puts the cursor into Edit; the data source's automatic
        // editing is on by default here.
        QCOMPARE(f->land.state(), State::Edit);
        QCOMPARE(edit->text(), QString("Ører"));
        QVERIFY(edit->isModified());
        // Typing changes only the box; the text stays there until a hand-over moment, and post is
        // one, so the saved row holds "Ører".
        QVERIFY(!f->land.isAssigned("Enhed2")); // not handed over yet
        f->land.post();
        QCOMPARE(f->land.state(), State::Browse);
        QCOMPARE(f->stored("MontLand.DB", "SELECT Enhed2 FROM MontLand WHERE Land = 'Danmark'"), QString("Ører"));
        // A plain save shows nothing to the user.
        QVERIFY(answers->requests.isEmpty());
    }

    void handOverMoments_data()
    {
        // The four moments at which a modified box writes its text into the field.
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
        // Replaces Danmark's Enhed1 with "Daler"; each branch below must then get that text into
        // the file.
        edit->selectAll();
        QTest::keyClicks(edit, "Daler");
        if (moment == "focus") {
            // Leaving the box assigns the field without saving, which is why this branch still has
            // to post.
            focusTo(elsewhere);
            QVERIFY(f->land.isAssigned("Enhed1"));
            QCOMPARE(f->land.fieldText("Enhed1"), QString("Daler"));
            QCOMPARE(f->land.state(), State::Edit); // handed over, not saved
            f->land.post();
        } else if (moment == "post") {
            // post takes the box text before it saves the row.
            f->land.post();
        } else if (moment == "next") {
            // A move hands over and saves Danmark's row first, then the box shows the next row.
            f->land.next();
            QCOMPARE(edit->text(), QString("Krone")); // Norge's
        } else {
            // Changing the index order also saves the pending edit, since the stored value is
            // checked right after.
            f->land.setIndexFieldNames("Enhed1");
        }
        QCOMPARE(f->stored("MontLand.DB", "SELECT Enhed1 FROM MontLand WHERE Land = 'Danmark'"), QString("Daler"));
        // Once handed over, the box is no longer modified, so a later moment will not write it
        // again.
        QVERIFY(!edit->isModified());
    }

    // An untouched box hands nothing over: an edit without change is abandoned.
    void untouchedBoxAssignsNothing()
    {
        auto *edit = place(new DBEdit);
        edit->setDataSource(&f->landSource);
        edit->setDataField("Enhed1");
        f->openAll();
        // Even an explicit updateRecord must not assign the unchanged box text; if it did, the
        // cursor would count as modified and next would save instead of abandoning.
        f->land.edit();
        f->land.updateRecord();
        QVERIFY(!f->land.isModified());
        f->land.next(); // a move ends the edit: nothing was assigned, so it is abandoned
        QCOMPARE(f->land.state(), State::Browse);
        // Moving the focus into and out of an untouched box must not start editing either.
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
        // Escape puts the stored text back and clears modified, but it does not cancel the
        // cursor's edit; the next line checks this.
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->text(), QString("Danmark"));
        QVERIFY(!edit->isModified());
        QCOMPARE(f->land.state(), State::Edit); // the row stays in editing
        f->land.next(); // nothing assigned: abandoned
        // Still exactly one row named Danmark, so the typed name never reached the file.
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
        f->land.next(); // Norge: no coins
        QCOMPARE(f->mont.recordCount(), 0);
        focusTo(edit);
        // With no row to edit, the first key starts an Insert, and the key itself is kept in the
        // box rather than lost with the new row.
        QTest::keyClicks(edit, "Løve");
        QCOMPARE(f->mont.state(), State::Insert);
        QCOMPARE(edit->text(), QString("Løve"));
        f->mont.post();
        // The saved row is the detail set's only row, with the typed Motiv.
        QCOMPARE(f->mont.recordCount(), 1);
        QCOMPARE(f->mont.fieldText("Motiv"), QString("Løve"));
    }

    void refusedChanges_data()
    {
        // Three conditions under which typing must change neither the box nor the cursor.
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
        // Read after the condition is applied; for a closed cursor this is already the empty text.
        const QString before = edit->text();
        focusTo(edit);
        QTest::keyClicks(edit, "xyz");
        // Backspace is refused too, so refusing does not depend on the key being printable.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), before);
        QVERIFY(!f->land.isEditing());
        QVERIFY(answers->requests.isEmpty());
        // With automatic editing off, editing started by code still accepts typing; end(false)
        // makes "s" append, "Krone" becoming "Krones".
        if (why == "noautoedit") {
            f->land.edit(); // once editing by other means, typing is taken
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
    void nonNumberInAnIntegerField()
    {
        QFETCH(QString, moment);
        auto *edit = place(new DBEdit);
        edit->setDataSource(&f->montSource);
        edit->setDataField("Aarstal");
        f->openAll();
        focusTo(edit);
        edit->selectAll();
        // "19x0" is accepted by the box and only checked when it is handed to the integer field.
        QTest::keyClicks(edit, "19x0");
        bool failed = false;
        if (moment == "focus") {
            // setFocus is called directly, not through focusTo, because the focus must not stay
            // there; on this path the failure shows up only as a request in answers.
            elsewhere->setFocus(Qt::TabFocusReason);
            failed = !answers->requests.isEmpty();
            QCOMPARE(QApplication::focusWidget(), edit); // the focus comes back
        } else {
            // post and next throw Error; showError shows it as the program does, so answers gets
            // the same single request as on the focus path.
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
        // Still the first row: even next did not move when the hand-over failed.
        QCOMPARE(f->mont.recNo(), 0);
        QCOMPARE(edit->text(), QString("19x0"));
        QVERIFY(edit->isModified());
        // Put right, the same save goes through.
        edit->selectAll();
        // Replacing the bad text with a valid number lets the same post succeed, so the failed
        // attempt leaves no pending state behind.
        QTest::keyClicks(edit, "1910");
        f->mont.post();
        QCOMPARE(f->stored("MontReg.DB", "SELECT Aarstal FROM MontReg WHERE Regnr = 1"), QString("1910"));
    }

    void readOnlyHeaderBoxOnlyShows()
    {
        auto *edit = place(new DBEdit);
        // Set before binding, so the box never accepts typing while the cursor moves under it.
        edit->setReadOnly(true);
        edit->setDataSource(&f->landSource);
        edit->setDataField("Land");
        f->openAll();
        QCOMPARE(edit->text(), QString("Danmark"));
        f->land.next();
        QCOMPARE(edit->text(), QString("Norge"));
        focusTo(edit);
        QTest::keyClicks(edit, "abc");
        // Delete is refused as well, and the cursor never leaves Browse.
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), QString("Norge"));
        QCOMPARE(f->land.state(), State::Browse);
    }

    // ------------------------------------------------------------ memo

    void memoEditsLikeTheEditBox()
    {
        auto *memo = place(new DBMemo);
        memo->setDataSource(&f->landSource);
        memo->setDataField("Notater");
        // The memo always shows its vertical scroll bar, whether or not the text fills it.
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        f->openAll();
        QCOMPARE(memo->toPlainText(), QString("Mønter fra Danmark"));
        f->land.last();
        QCOMPARE(memo->toPlainText(), QString("Svenske mønter"));
        focusTo(memo);
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, " og sedler");
        // Return adds a line break inside the memo instead of leaving it, which gives the "\n" in
        // the text checked below.
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, "x");
        QCOMPARE(f->land.state(), State::Edit);
        QCOMPARE(memo->toPlainText(), QString("Svenske mønter og sedler\nx"));
        // Escape restores the stored text, and, as the saved "!Svenske mønter" shows, leaves the
        // caret at the start, where "!" goes.
        QTest::keyClick(memo, Qt::Key_Escape);
        QCOMPARE(memo->toPlainText(), QString("Svenske mønter"));
        QTest::keyClicks(memo, "!");
        // Leaving the memo hands its text to Notater; post then stores it.
        focusTo(elsewhere);
        QVERIFY(f->land.isAssigned("Notater"));
        f->land.post();
        QCOMPARE(f->stored("MontLand.DB", "SELECT Notater FROM MontLand WHERE Land = 'Sverige'"),
                 QString("!Svenske mønter"));
    }

    void memoTabKey_data()
    {
        // true: Tab is typed into the memo; false: Tab moves the focus on.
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
        // The caret at the start puts the tab before the existing text, "\tMønter fra Danmark".
        memo->moveCursor(QTextCursor::Start);
        QTest::keyClick(memo, Qt::Key_Tab);
        if (wantTabs) {
            QCOMPARE(memo->toPlainText(), QString("\tMønter fra Danmark"));
            QCOMPARE(f->land.state(), State::Edit);
            QCOMPARE(QApplication::focusWidget(), memo);
        } else {
            // When Tab moves the focus, the text is untouched and no edit is started.
            QCOMPARE(memo->toPlainText(), QString("Mønter fra Danmark"));
            QCOMPARE(f->land.state(), State::Browse);
            QVERIFY(QApplication::focusWidget() != memo);
        }
    }

    // ------------------------------------------------------------ check box

    void checkBoxShowsTheField_data()
    {
        // "Ja" and "Nej" match in any letter case; any other value, including blank or "Ja " with
        // a trailing blank, shows the greyed third state.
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
        // Written straight into the file before the cursor opens, so the first coin row carries
        // the row's value when the box first shows it.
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
        // The first three coin rows hold Ja, Nej and a value that is neither, in that order.
        const QList<Qt::CheckState> expected = {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked};
        for (int row = 0; row < 3; ++row) {
            f->mont.moveTo(row);
            QCOMPARE(box->checkState(), expected.at(row));
        }
        // Norge has no coins, so the box has no value to show and goes grey.
        f->land.next(); // no coins
        QCOMPARE(box->checkState(), Qt::PartiallyChecked);
    }

    void checkBoxClickWrites_data()
    {
        // A click writes the opposite value; a greyed box becomes Ja, as an unchecked one does.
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
        // The click starts editing and writes the field at once, with no separate hand-over
        // moment.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QCOMPARE(f->mont.state(), State::Edit);
        QCOMPARE(f->mont.fieldText("Jubilaeum"), written);
        QCOMPARE(int(box->checkState()), state);
        // After cancel and moving back, Space on the focused box must give the same result as the
        // click.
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
        // Automatic editing is turned off after opening, so the click below has no way to start an
        // edit.
        f->montSource.setAutoEdit(false);
        // A refused click leaves the box checked, matching the unchanged field.
        box->click();
        QCOMPARE(box->checkState(), Qt::Checked);
        QCOMPARE(f->mont.state(), State::Browse);
    }

    // ------------------------------------------------------------ radio group

    void radioGroupSelectsExactly_data()
    {
        // The index is the code's place in the item list; a value must equal an item exactly, so
        // "1 " or "O1" selects nothing and gives -1.
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");
        const QStringList codes = {"0", "01", "1+", "1", "1-"};
        for (int i = 0; i < codes.size(); ++i)
            QTest::addRow("\"%s\"", qPrintable(codes.at(i))) << codes.at(i) << i;
        QTest::newRow("blank") << "" << -1;
        QTest::newRow("other") << "x" << -1;
        QTest::newRow("trailing blank") << "1 " << -1;
        QTest::newRow("letter O") << "O1" << -1;
    }
    void radioGroupSelectsExactly()
    {
        QFETCH(QString, value);
        QFETCH(int, index);
        // Puts the row value into Vaerdi1 of the first coin before the cursor opens.
        orv::test::sql(f->folder, "MontReg.DB",
                       QString("UPDATE MontReg SET Vaerdi1 = '%1' WHERE Regnr = 1").arg(value));
        auto *group = place(new DBRadioGroup("Konserveringsgrad"));
        group->setItems({"0", "01", "1+", "1", "1-"});
        group->setColumns(5);
        group->setDataSource(&f->montSource);
        group->setDataField("Vaerdi1");
        f->openAll();
        QCOMPARE(group->itemIndex(), index);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(group->button(i)->isChecked(), i == index);
    }

    void radioGroupLayoutAndValues()
    {
        auto *group = place(new DBRadioGroup("Konserveringsgrad"));
        group->setItems({"0", "01", "1+", "1", "1-"});
        group->setColumns(5);
        // Lets pending layout requests run, so button positions are final before they are
        // compared.
        QCoreApplication::processEvents();
        for (int i = 1; i < 5; ++i) { // five columns: one row
            QCOMPARE(group->button(i)->y(), group->button(0)->y());
            QVERIFY(group->button(i)->x() > group->button(i - 1)->x());
        }
        // Items with values of their own store those.
        group->setItems({"Første", "Anden"});
        group->setValues({"A", "B"});
        // One column stacks the two buttons, so the second lies below the first.
        group->setColumns(1);
        group->setDataSource(&f->montSource);
        group->setDataField("Vaerdi1");
        f->openAll();
        QCoreApplication::processEvents();
        QVERIFY(group->button(1)->y() > group->button(0)->y());
        // Clicking the second button writes its value "B", not its caption "Anden".
        click(group->button(1));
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
        // The first coin's stored Vaerdi1 is "01", the second item.
        QCOMPARE(group->itemIndex(), 1);
        click(group->button(1)); // the selected one: nothing
        QCOMPARE(f->mont.state(), State::Browse);
        QVERIFY(group->button(1)->isChecked());
        click(group->button(4));
        QCOMPARE(f->mont.state(), State::Edit);
        QCOMPARE(f->mont.fieldText("Vaerdi1"), QString("1-"));
        QCOMPARE(group->itemIndex(), 4);
        QVERIFY(!group->button(1)->isChecked());
        // Left from the fifth button selects the fourth, whose value is "1", and writes it at
        // once.
        QTest::keyClick(group->button(4), Qt::Key_Left); // arrows choose too
        QCOMPARE(f->mont.fieldText("Vaerdi1"), QString("1"));
        f->mont.cancel();
        // cancel restores the stored "01" and the group follows.
        QCOMPARE(group->itemIndex(), 1);
        f->mont.last(); // "x": none
        QCOMPARE(group->itemIndex(), -1);
        // Choosing on the last row, which has no match, and saving stores "0" for Regnr 4.
        click(group->button(0));
        f->mont.post();
        QCOMPARE(f->stored("MontReg.DB", "SELECT Vaerdi1 FROM MontReg WHERE Regnr = 4"), QString("0"));
    }

    // ------------------------------------------------------------ lookup list

    void lookupShowsTheKeyRow_data()
    {
        // row is a coin row; the third coin's Regent does not occur in the list source, so the box
        // shows nothing.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("shown");
        QTest::newRow("in the list") << 0 << "Christian X";
        QTest::newRow("another") << 1 << "Christian IX";
        QTest::newRow("not in the list") << 2 << ""; // Frederik IX
    }
    void lookupShowsTheKeyRow()
    {
        QFETCH(int, row);
        QFETCH(QString, shown);
        auto *combo = place(new DBLookupComboBox);
        combo->setDataSource(&f->montSource);
        combo->setDataField("Regent");
        combo->setListSource(&f->regentSource);
        // Key and list field are the same column, so the shown text and the key value are equal.
        combo->setKeyField("Regent");
        combo->setListField("Regent");
        f->openAll();
        f->mont.moveTo(row);
        QCOMPARE(combo->currentText(), shown);
        QCOMPARE(combo->keyValue(), shown);
        // The index is negative exactly when no list row matches the field.
        QCOMPARE(combo->currentIndex() < 0, shown.isEmpty());
        // Showing a matching row never starts an edit.
        QCOMPARE(f->mont.state(), State::Browse);
    }

    void lookupListFollowsItsSource()
    {
        auto *combo = place(new DBLookupComboBox);
        combo->setDataSource(&f->montSource);
        combo->setDataField("Regent");
        combo->setListSource(&f->regentSource);
        combo->setKeyField("Regent");
        combo->setListField("Regent");
        f->openAll();
        // The list holds every row of the open list source: five.
        QCOMPARE(combo->count(), 5);
        QCOMPARE(combo->currentText(), QString("Christian X"));
        // Filtering the list source rebuilds the list at once.
        f->regent.setFilter("Land = 'Sverige'");
        f->regent.setFiltered(true);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QString("Gustav V"));
        QCOMPARE(combo->currentIndex(), -1); // Christian X is not offered now
        f->land.last(); // Sverige's coin: Oscar II
        QCOMPARE(combo->currentText(), QString("Oscar II"));
        // Closing the list source empties the list.
        f->regent.close();
        QCOMPARE(combo->count(), 0);
    }

    void lookupChoosingWrites()
    {
        auto *combo = place(new DBLookupComboBox);
        combo->setDataSource(&f->montSource);
        combo->setDataField("Regent");
        combo->setListSource(&f->regentSource);
        combo->setKeyField("Regent");
        combo->setListField("Regent");
        f->openAll();
        focusTo(combo);
        // Down moves to the next list row and writes its key into the field at once, starting the
        // edit.
        QTest::keyClick(combo, Qt::Key_Down); // Christian X -> Frederik VIII
        QCOMPARE(f->mont.state(), State::Edit);
        QCOMPARE(f->mont.fieldText("Regent"), QString("Frederik VIII"));
        QCOMPARE(combo->currentText(), QString("Frederik VIII"));
        f->mont.post();
        QCOMPARE(f->stored("MontReg.DB", "SELECT Regent FROM MontReg WHERE Regnr = 1"), QString("Frederik VIII"));
    }

    void lookupTypeAhead_data()
    {
        // Typed letters build a prefix compared with list rows without regard to case; the first
        // row that begins with the prefix is chosen. A letter that fits no row is dropped: "oz"
        // keeps the choice made by "o". If nothing fits, nothing is chosen and no edit starts.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("editing");
        QTest::newRow("one letter") << "f"
                                    << "Frederik VIII" << true;
        QTest::newRow("first row that begins so") << "chr"
                                                  << "Christian IX" << true;
        QTest::newRow("letters so far") << "christian x"
                                        << "Christian X" << true;
        QTest::newRow("case ignored") << "GUS"
                                      << "Gustav V" << true;
        QTest::newRow("a letter that fits no row is ignored") << "oz"
                                                              << "Oscar II" << true;
        QTest::newRow("nothing fits") << "z"
                                      << "Christian X" << false;
    }
    void lookupTypeAhead()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(bool, editing);
        auto *combo = place(new DBLookupComboBox);
        combo->setSearchInterval(0);
        combo->setDataSource(&f->montSource);
        combo->setDataField("Regent");
        combo->setListSource(&f->regentSource);
        combo->setKeyField("Regent");
        combo->setListField("Regent");
        f->openAll();
        focusTo(combo);
        QTest::keyClicks(combo, typed);
        QCOMPARE(combo->currentText(), chosen);
        QCOMPARE(f->mont.fieldText("Regent"), chosen);
        QCOMPARE(f->mont.isEditing(), editing);
    }

    void lookupOpenList()
    {
        // Adds 30 rows, 'Legering 101' to 'Legering 130', so the list has 33 rows, more than the
        // 18 to show.
        orv::test::sql(f->folder, "MontLege.DB",
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
                       "INSERT INTO MontLege (Legering) SELECT 'Legering ' || (100 + i) FROM n");
        auto *combo = place(new DBLookupComboBox);
        // Box 129 pixels wide, list 150 pixels wide and 18 rows high, and aligned to the box's
        // right edge.
        combo->setFixedWidth(129);
        combo->setDropDownRows(18);
        combo->setDropDownWidth(150);
        combo->setDropDownAlignRight(true);
        combo->setDataSource(&f->montSource);
        combo->setDataField("Legering");
        combo->setListSource(&f->legeringSource);
        combo->setKeyField("Legering");
        combo->setListField("Legering");
        f->openAll();
        // dropDownRows is passed on as QComboBox's maxVisibleItems.
        QCOMPARE(combo->maxVisibleItems(), 18);
        combo->showPopup();
        // The list opens in a window of its own, so its geometry is measured in global
        // coordinates.
        QWidget *popup = combo->view()->window();
        QVERIFY(popup != window.get());
        QCOMPARE(popup->width(), 150);
        // 18 of the 33 rows visible.
        QAbstractItemView *list = combo->view();
        const int rowHeight = list->visualRect(list->model()->index(0, 0)).height();
        QVERIFY(rowHeight > 0);
        // The viewport height in row heights must be 18, allowing a fraction for frame and
        // spacing, so a value between 17.5 and 18.9 passes.
        const double visible = double(list->viewport()->height()) / rowHeight;
        QVERIFY2(visible > 17.5 && visible < 18.9, qPrintable(QString::number(visible)));
        const int boxRight = combo->mapToGlobal(QPoint(combo->width(), 0)).x();
        // QRect::right() is one pixel left of the exclusive edge, hence +1 before comparing with
        // the box's right edge.
        QCOMPARE(popup->geometry().right() + 1, boxRight);
        combo->hidePopup();
        combo->setDropDownAlignRight(false);
        combo->showPopup();
        // Aligned left, the list starts at the box's left edge.
        QCOMPARE(popup->geometry().left(), combo->mapToGlobal(QPoint(0, 0)).x());
        combo->hidePopup();
        // Opening and closing the list must not write anything.
        QCOMPARE(f->mont.state(), State::Browse); // opening chooses nothing
    }

    void lookupWheelChoosesNothing()
    {
        auto *combo = place(new DBLookupComboBox);
        combo->setDataSource(&f->montSource);
        combo->setDataField("Legering");
        combo->setListSource(&f->legeringSource);
        combo->setKeyField("Legering");
        combo->setListField("Legering");
        f->openAll();
        // One notch of the wheel turned down: an angle delta of -120 at a point inside the box.
        QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
        // The box keeps "Sølv" and no edit starts, so the wheel never changes a field.
        QCOMPARE(combo->currentText(), QString("Sølv"));
        QCOMPARE(f->mont.state(), State::Browse);
    }

    // ------------------------------------------------------------ picture box

    void pictureFollowsTheCursorStretched()
    {
        f->openAll();
        f->mont.edit();
        // Stores a 3 by 5 red PNG in the first coin's Billede before any control is bound.
        f->mont.setFieldBlob("Billede", png(solidPicture(Qt::red, QSize(3, 5))));
        f->mont.post();
        auto *image = place(new DBImage);
        // The box is far larger than the picture, so its corners show whether the picture is
        // stretched.
        image->setFixedSize(81, 81);
        image->setDataSource(&f->montSource);
        image->setDataField("Billede");
        // picture() keeps the image at its own size; only the drawing is stretched.
        QCOMPARE(image->picture().size(), QSize(3, 5));
        QCoreApplication::processEvents();
        const QImage shot = image->grab().toImage();
        const QRect area = image->contentsRect();
        // Stretched: the picture's colour reaches every corner of the box.
        for (const QPoint &p : {area.topLeft() + QPoint(3, 3), area.bottomRight() - QPoint(3, 3),
                                QPoint(area.left() + 3, area.bottom() - 3), QPoint(area.right() - 3, area.top() + 3)})
            QCOMPARE(QColor(shot.pixel(p)), QColor(Qt::red));
        // The next coin has no picture, so the box holds a null image; first shows the red one
        // again.
        f->mont.next();
        QVERIFY(image->picture().isNull());
        f->mont.first();
        QCOMPARE(image->picture().size(), QSize(3, 5));
    }

    void pictureClipboard_data()
    {
        // copy changes nothing; cut empties the picture and starts editing; pasting an image
        // replaces it and starts editing; pasting text is ignored.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("pictureAfter");
        QTest::newRow("copy") << "copy" << false << true;
        QTest::newRow("cut") << "cut" << true << false;
        QTest::newRow("paste a picture") << "paste" << true << true;
        QTest::newRow("paste text") << "pastetext" << false << true;
    }
    void pictureClipboard()
    {
        QFETCH(QString, action);
        QFETCH(bool, editing);
        QFETCH(bool, pictureAfter);
        f->openAll();
        f->mont.edit();
        // Every row starts from a blue picture saved in the first coin.
        f->mont.setFieldBlob("Billede", png(solidPicture(Qt::blue)));
        f->mont.post();
        auto *image = place(new DBImage);
        image->setDataSource(&f->montSource);
        image->setDataField("Billede");
        focusTo(image);
        QClipboard *clipboard = QApplication::clipboard();
        if (action == "copy") {
            QTest::keyClick(image, Qt::Key_C, Qt::ControlModifier);
            // Ctrl+C puts the picture on the clipboard without editing the row.
            QCOMPARE(clipboard->image().pixelColor(0, 0), QColor(Qt::blue));
        } else if (action == "cut") {
            QTest::keyClick(image, Qt::Key_X, Qt::ControlModifier);
            // Ctrl+X copies too, then clears the box.
            QCOMPARE(clipboard->image().pixelColor(0, 0), QColor(Qt::blue));
        } else if (action == "paste") {
            clipboard->setImage(solidPicture(Qt::green, QSize(6, 6)));
            QTest::keyClick(image, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(image->picture().pixelColor(0, 0), QColor(Qt::green));
        } else {
            // Text on the clipboard is not a picture, so Ctrl+V keeps the blue one and starts
            // nothing.
            clipboard->setText("ikke et billede");
            QTest::keyClick(image, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(image->picture().pixelColor(0, 0), QColor(Qt::blue));
        }
        QCOMPARE(f->mont.isEditing(), editing);
        QCOMPARE(image->isModified(), editing);
        QCOMPARE(!image->picture().isNull(), pictureAfter);
        // Rows that did not edit stop here; the rest test undo and save.
        if (!editing)
            return;
        // Esc puts the stored picture back; doing it again and saving stores it.
        QTest::keyClick(image, Qt::Key_Escape);
        QCOMPARE(image->picture().pixelColor(0, 0), QColor(Qt::blue));
        QVERIFY(!image->isModified());
        // The clipboard now holds green for the paste row and blue for the cut row; after the cut
        // row's paste, cutting again leaves the box empty before the save.
        QTest::keyClick(image, Qt::Key_V, Qt::ControlModifier);
        if (action == "cut")
            QTest::keyClick(image, Qt::Key_X, Qt::ControlModifier);
        f->mont.post();
        const QByteArray stored = f->mont.fieldBlob("Billede");
        if (pictureAfter) {
            // The stored blob is PNG, whatever format the clipboard gave.
            QVERIFY(stored.startsWith("\x89PNG"));
            QCOMPARE(QImage::fromData(stored).pixelColor(0, 0), QColor(Qt::green));
        } else {
            // An emptied picture is stored as null, not as an empty blob.
            QVERIFY(stored.isEmpty());
            QVERIFY(f->mont.fieldIsNull("Billede"));
        }
    }

    void pictureFromFile()
    {
        f->openAll();
        auto *image = place(new DBImage);
        image->setDataSource(&f->montSource);
        image->setDataField("Billede2");
        const QString bmp = f->dir.filePath("side.bmp");
        // A real 10 by 8 yellow BMP in the fixture's folder.
        QVERIFY(solidPicture(Qt::yellow, QSize(10, 8)).save(bmp, "BMP"));
        const QString bad = f->dir.filePath("bad.bmp");
        {
            // A file that starts like a bitmap but holds no picture.
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("BM this is no bitmap");
        }
        // A broken file and a missing one give the same message and leave both box and cursor
        // untouched.
        for (const QString &path : {bad, f->dir.filePath("missing.bmp")}) {
            try {
                image->loadFromFile(path);
                QFAIL("a file that is no picture was taken");
            } catch (const Error &e) {
                QCOMPARE(e.displayText(), QString("Bitmap image is not valid."));
            }
            QVERIFY(image->picture().isNull());
            QCOMPARE(f->mont.state(), State::Browse);
        }
        // A good file starts the edit and shows the picture at its own size.
        image->loadFromFile(bmp);
        QCOMPARE(f->mont.state(), State::Edit);
        QCOMPARE(image->picture().size(), QSize(10, 8));
        QVERIFY(f->mont.fieldIsNull("Billede2")); // pending until saved
        f->mont.post();
        // After the save the field holds the picture: yellow in its middle.
        QCOMPARE(QImage::fromData(f->mont.fieldBlob("Billede2")).pixelColor(5, 5), QColor(Qt::yellow));
    }

    void pictureIntoAnEmptyDetailStartsANewRow()
    {
        f->openAll();
        f->land.next(); // Norge
        auto *image = place(new DBImage);
        image->setDataSource(&f->montSource);
        image->setDataField("Billede");
        // Setting a picture by code into the empty detail starts an Insert, as typing does in an
        // edit box.
        image->setPicture(solidPicture(Qt::cyan));
        QCOMPARE(f->mont.state(), State::Insert);
        QCOMPARE(image->picture().pixelColor(0, 0), QColor(Qt::cyan));
        focusTo(image);
        // Only leaving the box assigns the picture to the new row.
        focusTo(elsewhere); // handed over on leaving
        QVERIFY(f->mont.isAssigned("Billede"));
    }

    // ------------------------------------------------------------ data text

    void dataTextOnlyShows()
    {
        auto *text = place(new DBText);
        // With autoSize the label's width follows its text; the later comparison relies on it.
        text->setAutoSize(true);
        text->setDataSource(&f->landSource);
        text->setDataField("Land");
        f->openAll();
        QCOMPARE(text->text(), QString("Danmark"));
        const int shortWidth = text->width();
        // The inserted row is empty; a field set by code shows at once and widens the label.
        f->land.insert();
        QCOMPARE(text->text(), QString());
        f->land.setFieldText("Land", "Det Forenede Kongerige");
        QCOMPARE(text->text(), QString("Det Forenede Kongerige"));
        QVERIFY(text->width() > shortWidth);
        f->land.cancel();
        QCOMPARE(text->text(), QString("Danmark"));
        // Keys on the label start nothing.
        QTest::keyClicks(text, "x");
        QCOMPARE(f->land.state(), State::Browse);
    }

    // ------------------------------------------------------------ binding

    void controlsFollowANewCursorAndALostOne()
    {
        auto *edit = place(new DBEdit);
        edit->setDataSource(&f->landSource);
        edit->setDataField("Land");
        f->openAll();
        // The data source now serves the regent cursor; that cursor also has a Land column, so the
        // box shows its first row's Land and keeps the 60-character limit.
        f->landSource.setCursor(&f->regent);
        QCOMPARE(edit->text(), QString("Danmark"));
        QCOMPARE(edit->maxLength(), 60);
        // Binding to another field of the same cursor refreshes text and limit at once.
        edit->setDataField("Regent");
        QCOMPARE(edit->text(), QString("Christian IX"));
        QCOMPARE(edit->maxLength(), 60);
        f->regent.edit();
        edit->selectAll();
        // The box becomes modified while the regent cursor is editing.
        focusTo(edit);
        QTest::keyClicks(edit, "Christian 9");
        f->landSource.setCursor(&f->land); // unbound from the regent cursor: its updater goes
        edit->setDataField("Land");
        // Posting after the rebinding must not pick up the text typed into the box.
        f->regent.post(); // nothing handed over from the box
        // No regent row got the typed name.
        QCOMPARE(f->stored("MontRege.DB", "SELECT count(*) FROM MontRege WHERE Regent = 'Christian 9'"), QString("0"));
        QCOMPARE(edit->text(), QString("Danmark"));
    }

    // A speed button too narrow for its caption cuts the caption at its edges
    // instead of shortening it to "…": the middle of the caption looks the
    // same as on a button wide enough.
    void speedButtonClipsItsCaption()
    {
        // Renders a SpeedButton with the same caption and font at a given width, so two renders
        // differ only in width.
        auto render = [](int width) {
            orv::ctl::SpeedButton button(QStringLiteral("Gem"));
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(11);
            button.setFont(font);
            button.resize(width, 25);
            return button.grab().toImage();
        };
        const QImage wide = render(57);
        const QImage narrow = render(16);
        // The caption's width in that same font.
        const int textWidth = QFontMetrics([] {
                                  QFont f(QStringLiteral("Liberation Sans"));
                                  f.setPixelSize(11);
                                  return f;
                              }())
                                  .horizontalAdvance(QStringLiteral("Gem"));
        // The caption is wider than the narrow button less 4 pixels, so the narrow render has to
        // clip.
        QVERIFY(textWidth > 16 - 4); // it does not fit
        // An 8 by 13 rectangle from y 6, centred horizontally: x = 57/2 - 4 = 24 for the wide
        // button and 16/2 - 4 = 4 for the narrow one.
        const QRect middleOfWide(57 / 2 - 4, 6, 8, 13);
        const QRect middleOfNarrow(16 / 2 - 4, 6, 8, 13);
        // Equal pixels mean the narrow button draws the same centred caption, cut at its edges,
        // not a shortened one.
        QCOMPARE(narrow.copy(middleOfNarrow), wide.copy(middleOfWide));
        // and something of the caption is drawn there
        const QImage middle = narrow.copy(middleOfNarrow);
        bool inked = false;
        // Looks for a dark pixel, grey below 100, so that the equality above is not two blank
        // areas.
        for (int y = 0; y < middle.height() && !inked; ++y) {
            for (int x = 0; x < middle.width() && !inked; ++x)
                inked = qGray(middle.pixel(x, y)) < 100;
        }
        QVERIFY(inked);
    }
};

// Creates the application and runs every private slot as a test; the moc include is needed because
// the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
