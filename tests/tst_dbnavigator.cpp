/*
 * Exercises the data-bound navigator bar. For each cursor situation it checks which of the ten
 * buttons are enabled, and that clicks move, insert, edit, post, cancel, delete and refresh the
 * land cursor. Delete confirmations and error boxes are read back from the recording answerer.
 * init builds a fresh fixture, answerer and window for every case, with the navigator in a
 * vertical layout. enabledFlags turns the button states into a ten-character string that is
 * compared with expected patterns. Layout of visible subsets, hints, focus, cursor shape and the
 * drawn button pictures are checked as well.
 */
#include "platform/base/error.h"
#include "platform/controls/dbedit.h"
#include "platform/controls/dbnavigator.h"
#include "platform/controls/glyphs.h"
#include "tests/controlsfixture.h"
#include "tests/recordinganswerer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <unistd.h>

using orv::ctl::DBNavigator;
using orv::ctl::RecordingAnswerer;
using orv::test::ControlsFixture;
using State = orv::db::TableCursor::State;
using Button = DBNavigator::Button;

namespace {

// The fixed left-to-right order of the buttons. enabledFlags, the visibility test and the picture
// test all walk this list, so flag positions F P N L I D E Po C R follow it.
const QList<Button> kAll
    = {DBNavigator::First,  DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last,   DBNavigator::Insert,
       DBNavigator::Delete, DBNavigator::Edit,  DBNavigator::Post, DBNavigator::Cancel, DBNavigator::Refresh};

// The enabled buttons as a string of ten flags: "1100111001".
QString enabledFlags(const DBNavigator &nav)
{
    QString out;
    // One character per button in kAll order, so position 7 is Post and 8 is Cancel, which
    // failedSaveKeepsTheRow reads with mid(7, 2).
    for (Button b : kAll)
        out += nav.button(b)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

} // namespace

// Each private slot is a Qt Test case, and init and cleanup run around every one, so no case sees
// cursor moves or answers left by another.
class TestDBNavigator : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ControlsFixture> f;
    // Dialog requests made while a case runs are read back from it, and deleteAsks queues its
    // answer in nextAnswers.
    std::unique_ptr<RecordingAnswerer> answers;
    std::unique_ptr<QWidget> window;
    // A child of window, so window.reset() in cleanup destroys it; init sets it anew for each
    // case.
    DBNavigator *nav = nullptr;

    // Fails the case instead of clicking when the enabling rules have turned the button off,
    // because Qt would otherwise ignore the click without a trace.
    void click(Button b)
    {
        QToolButton *button = nav->button(b);
        QVERIFY2(button->isEnabled(), "clicked a disabled button");
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    // Built in the reverse of the order cleanup destroys things: fixture, then answerer, then the
    // window holding the navigator.
    void init()
    {
        f = std::make_unique<ControlsFixture>();
        answers = std::make_unique<RecordingAnswerer>();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        nav = new DBNavigator(window.get());
        nav->setObjectName("DBNavigator1");
        // visibleSubsetKeepsTheOrder compares the summed button widths with this 558 and each
        // button height with this 37.
        nav->setFixedSize(558, 37);
        layout->addWidget(nav);
        window->show();
    }
    // The window, and with it the navigator, goes first, so the navigator never outlives the data
    // source in the fixture that it watches.
    void cleanup()
    {
        window.reset();
        answers.reset();
        f.reset();
    }

    // The enabling table: First and Prior unless on the first row, Next and
    // Last unless on the last row, Insert while the cursor can be changed,
    // Delete while it can be changed and shows a row, Edit while it can be
    // changed and is not editing, Post and Cancel only while editing; all
    // disabled while closed.
    void enabling_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("enabled"); // F P N L I D E Po C R
        QTest::newRow("closed") << "closed"
                                << "0000000000";
        // The land cursor holds three rows. On the first, First and Prior are off, and Post and
        // Cancel are off because nothing is being edited.
        QTest::newRow("first of three") << "first"
                                        << "0011111001";
        QTest::newRow("middle") << "middle"
                                << "1111111001";
        QTest::newRow("last of three") << "last"
                                       << "1100111001";
        QTest::newRow("only row") << "only"
                                  << "0000111001";
        // With no row, Delete goes off while Insert and Edit stay on, as the table above says.
        QTest::newRow("no row") << "empty"
                                << "0000101001";
        QTest::newRow("editing in the middle") << "editing"
                                               << "1111110111";
        // A new row before the first keeps the cursor at the top, so First and Prior stay off
        // while Edit gives way to Post and Cancel.
        QTest::newRow("inserting before the first") << "inserting"
                                                    << "0011110111";
        QTest::newRow("inserting into an empty list") << "insertempty"
                                                      << "0000110111";
        // A cursor that cannot be changed keeps only the four moves (three apply on the first row)
        // and Refresh.
        QTest::newRow("read-only file") << "readonly"
                                        << "0011000001";
    }
    void enabling()
    {
        QFETCH(QString, setup);
        QFETCH(QString, enabled);
        orv::db::TableCursor *cursor = &f->land;
        orv::ctl::DataSource *source = &f->landSource;
        // These cases use the mont cursor. The moves of f->land below choose how many rows it
        // shows, so it follows the land cursor's current row.
        if (setup == "only" || setup == "empty" || setup == "insertempty") {
            cursor = &f->mont;
            source = &f->montSource;
        }
        // Makes the land table's file owner-read-only before anything opens it. Root ignores these
        // bits, so the case is skipped there.
        if (setup == "readonly") {
            if (::geteuid() == 0)
                QSKIP("file permissions do not bind the superuser");
            QFile::setPermissions(QDir(f->folder).filePath("MontLand.DB"), QFile::ReadOwner);
        }
        nav->setDataSource(source);
        // The "closed" case opens nothing, so only setDataSource has run when the flags are read.
        if (setup != "closed")
            f->openAll();
        if (setup == "middle" || setup == "editing")
            cursor->next();
        else if (setup == "last")
            cursor->last();
        else if (setup == "only")
            f->land.last(); // Sverige: one coin
        else if (setup == "empty" || setup == "insertempty")
            f->land.next(); // Norge: none
        if (setup == "editing")
            cursor->edit();
        else if (setup == "inserting" || setup == "insertempty")
            cursor->insert();
        QCOMPARE(enabledFlags(*nav), enabled);
    }

    // The buttons follow every change of the cursor, not only their own clicks.
    void enablingFollowsTheCursor()
    {
        nav->setDataSource(&f->landSource);
        QCOMPARE(enabledFlags(*nav), QString("0000000000"));
        f->land.open();
        QCOMPARE(enabledFlags(*nav), QString("0011111001"));
        f->land.last();
        QCOMPARE(enabledFlags(*nav), QString("1100111001"));
        f->land.edit();
        // Editing turns on Post and Cancel and turns off Edit. First and Prior stay on because the
        // cursor is still on the last row.
        QCOMPARE(enabledFlags(*nav), QString("1100110111"));
        f->land.cancel();
        // Filtered to one country, a single row is left, so all four moves go off.
        f->land.setFilter("Land = 'Norge'");
        f->land.setFiltered(true);
        QCOMPARE(enabledFlags(*nav), QString("0000111001"));
        // Repointing the source at another cursor is followed at once, and that cursor is closed.
        f->landSource.setCursor(&f->regent); // pointed at a closed cursor
        QCOMPARE(enabledFlags(*nav), QString("0000000000"));
        // While the navigator itself is disabled, its buttons stay off even with an open cursor
        // behind the source. Enabling it again restores what the cursor calls for.
        nav->setEnabled(false);
        f->landSource.setCursor(&f->land);
        QCOMPARE(enabledFlags(*nav), QString("0000000000"));
        nav->setEnabled(true);
        QCOMPARE(enabledFlags(*nav), QString("0000111001"));
    }

    // A navigator whose data source or cursor is deleted has nothing left to
    // act on: every button is disabled and stays so, whatever the cursor it
    // showed does next; a source given afterwards is followed again.
    void enablingFollowsALostSourceOrCursor_data()
    {
        QTest::addColumn<bool>("deleteCursor");
        QTest::newRow("source deleted") << false;
        QTest::newRow("cursor deleted") << true;
    }
    void enablingFollowsALostSourceOrCursor()
    {
        QFETCH(bool, deleteCursor);
        auto cursor = std::make_unique<orv::db::TableCursor>("LandTable2");
        cursor->setDatabaseFolder(f->folder);
        cursor->setTableName("MontLand.DB");
        // With deleteCursor, the source shows the cursor made here and that cursor is destroyed;
        // otherwise the source shows f->land and the source is destroyed.
        orv::db::TableCursor *shown = deleteCursor ? cursor.get() : &f->land;
        auto source = std::make_unique<orv::ctl::DataSource>("LandSource2", shown);
        nav->setDataSource(source.get());
        shown->open();
        QCOMPARE(enabledFlags(*nav), QString("0011111001"));
        if (deleteCursor)
            cursor.reset();
        else
            source.reset();
        QCOMPARE(enabledFlags(*nav), QString("0000000000"));
        // Moving f->land, which the lost source had shown, must not bring the buttons back.
        f->land.open();
        f->land.last();
        QCOMPARE(enabledFlags(*nav), QString("0000000000"));
        nav->doAction(DBNavigator::First); // no cursor: nothing happens
        // f->land sits on recNo 2, the last of its three rows, and the ignored First leaves it
        // there.
        QCOMPARE(f->land.recNo(), 2);
        nav->setDataSource(&f->landSource);
        QCOMPARE(enabledFlags(*nav), QString("1100111001"));
    }

    void buttonsAct_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("recNo");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("rows");
        // recNo counts from 0: one Next from the first row gives 1. rows is the cursor's row count
        // after the clicks.
        QTest::newRow("Next") << QList<int>{DBNavigator::Next} << 1 << int(State::Browse) << 3;
        QTest::newRow("Last") << QList<int>{DBNavigator::Last} << 2 << int(State::Browse) << 3;
        QTest::newRow("Last, Prior") << QList<int>{DBNavigator::Last, DBNavigator::Prior} << 1 << int(State::Browse)
                                     << 3;
        QTest::newRow("Last, First") << QList<int>{DBNavigator::Last, DBNavigator::First} << 0 << int(State::Browse)
                                     << 3;
        // The new row takes position 1 and pushes the Next row down, so the count goes from 3 to
        // 4.
        QTest::newRow("Next, Insert: before the current row")
            << QList<int>{DBNavigator::Next, DBNavigator::Insert} << 1 << int(State::Insert) << 4;
        QTest::newRow("Insert, Cancel") << QList<int>{DBNavigator::Insert, DBNavigator::Cancel} << 0
                                        << int(State::Browse) << 3;
        QTest::newRow("Edit") << QList<int>{DBNavigator::Edit} << 0 << int(State::Edit) << 3;
        QTest::newRow("Edit, Post") << QList<int>{DBNavigator::Edit, DBNavigator::Post} << 0 << int(State::Browse) << 3;
        // Cancelling the insert through Delete leaves the original three rows and browse state.
        QTest::newRow("Insert, Delete (asked): the new row is abandoned")
            << QList<int>{DBNavigator::Insert, DBNavigator::Delete} << 0 << int(State::Browse) << 3;
        QTest::newRow("Next, Refresh") << QList<int>{DBNavigator::Next, DBNavigator::Refresh} << 1 << int(State::Browse)
                                       << 3;
    }
    void buttonsAct()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(int, recNo);
        QFETCH(int, state);
        QFETCH(int, rows);
        nav->setDataSource(&f->landSource);
        f->openAll();
        for (int b : clicks)
            click(static_cast<Button>(b));
        QCOMPARE(f->land.recNo(), recNo);
        QCOMPARE(int(f->land.state()), state);
        QCOMPARE(f->land.rowCount(), rows);
        // Delete asks first, also when it only abandons a new row.
        QCOMPARE(answers->requests.size(), int(clicks.count(int(DBNavigator::Delete))));
    }

    // A move saves a changed row first; Post hands over the bound boxes.
    void movesAndPostTakeTheBoxes()
    {
        // Parented to window, so cleanup destroys the box along with the navigator.
        auto *edit = new orv::ctl::DBEdit(window.get());
        window->layout()->addWidget(edit);
        edit->setDataSource(&f->landSource);
        edit->setDataField("Enhed1");
        nav->setDataSource(&f->landSource);
        f->openAll();
        // Typing needs an active window holding focus. The wait fails the case if the window never
        // becomes active.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        edit->setFocus();
        edit->selectAll();
        // Typing puts the cursor into edit on the Danmark row. Clicking Next must write the box's
        // text into that row before moving.
        QTest::keyClicks(edit, "Rigsdaler");
        click(DBNavigator::Next);
        QCOMPARE(f->stored("MontLand.DB", "SELECT Enhed1 FROM MontLand WHERE Land = 'Danmark'"), QString("Rigsdaler"));
        edit->selectAll();
        QTest::keyClicks(edit, "Spesidaler");
        // Because the buttons take no focus, the box keeps focus across clicks, so the text typed
        // after the move is the one Post stores.
        QCOMPARE(QApplication::focusWidget(), edit); // the click left the focus where it was
        click(DBNavigator::Post);
        QCOMPARE(f->stored("MontLand.DB", "SELECT Enhed1 FROM MontLand WHERE Land = 'Norge'"), QString("Spesidaler"));
        QCOMPARE(QApplication::focusWidget(), edit);
    }

    void deleteAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("OK deletes") << 0 << 2;
        QTest::newRow("Annuller keeps") << 1 << 3;
    }
    // answer picks by index from the button list checked below: 0 is "OK", 1 is "Annuller".
    void deleteAsks()
    {
        QFETCH(int, answer);
        QFETCH(int, rowsAfter);
        nav->setDataSource(&f->landSource);
        f->openAll();
        f->land.next(); // Norge
        // Start values the handler overwrites. If no question is asked, they stay as they are and
        // the comparisons below fail.
        State stateWhileAsking = State::Inactive;
        int rowsWhileAsking = -1;
        // Runs while the question is open and captures the cursor before anything is deleted.
        answers->onRequest = [&](const orv::ctl::DialogRequest &) {
            stateWhileAsking = f->land.state();
            rowsWhileAsking = f->land.rowCount();
        };
        answers->nextAnswers << answer;
        click(DBNavigator::Delete);
        QCOMPARE(answers->requests.size(), 1);
        const auto &asked = answers->requests.first();
        QCOMPARE(asked.kind, orv::ctl::DialogRequest::Kind::Confirmation);
        QCOMPARE(asked.caption, QString("Bekræft"));
        QCOMPARE(asked.text, QString("Slet denne post?"));
        QCOMPARE(asked.buttons, QStringList({"OK", "Annuller"}));
        QCOMPARE(stateWhileAsking, State::Browse); // asked before anything happened
        QCOMPARE(rowsWhileAsking, 3);
        // Deleting Norge leaves two rows with the cursor on the next one, Sverige. Keeping it
        // leaves three rows and the cursor on Norge.
        QCOMPARE(f->land.recordCount(), rowsAfter);
        QCOMPARE(f->stored("MontLand.DB", "SELECT count(*) FROM MontLand"), QString::number(rowsAfter));
        QCOMPARE(f->land.fieldText("Land"), QString(answer == 0 ? "Sverige" : "Norge"));
    }

    // With confirmation off, Delete removes the first row at once: no request is recorded and the
    // count drops from 3 to 2.
    void deleteWithoutQuestionWhenSoSet()
    {
        nav->setConfirmDelete(false);
        nav->setDataSource(&f->landSource);
        f->openAll();
        click(DBNavigator::Delete);
        QVERIFY(answers->requests.isEmpty());
        QCOMPARE(f->land.recordCount(), 2);
    }

    // An error ends the click and is shown; the row stays inserting.
    void failedSaveKeepsTheRow()
    {
        nav->setDataSource(&f->landSource);
        f->openAll();
        click(DBNavigator::Insert);
        f->land.setFieldText("Land", "Danmark"); // the key allows it once
        // Posting a second Danmark breaks the key. Through a click the error is caught and shown
        // as an error box, not thrown.
        click(DBNavigator::Post);
        QCOMPARE(answers->requests.size(), 1);
        QCOMPARE(answers->requests.first().kind, orv::ctl::DialogRequest::Kind::ErrorBox);
        QCOMPARE(answers->requests.first().text, QString("LandTable: Key violation."));
        QCOMPARE(f->land.state(), State::Insert);
        QCOMPARE(f->land.fieldText("Land"), QString("Danmark"));
        // mid(7, 2) picks Post and Cancel from the flag string.
        QCOMPARE(enabledFlags(*nav).mid(7, 2), QString("11")); // Post and Cancel still on
    }

    // With the cursor browsing, a direct doAction(Post) reaches the caller as orv::Error and
    // requests no error box, unlike a click.
    void errorFromDoActionIsThrown()
    {
        nav->setDataSource(&f->landSource);
        f->openAll();
        QVERIFY_THROWS_EXCEPTION(orv::Error, nav->doAction(DBNavigator::Post));
        QVERIFY(answers->requests.isEmpty());
    }

    void visibleSubsetKeepsTheOrder_data()
    {
        QTest::addColumn<QList<int>>("visible");
        QTest::newRow("the notes' Edit button") << QList<int>{DBNavigator::Edit};
        QTest::newRow("list editing") << QList<int>{DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit,
                                                    DBNavigator::Post, DBNavigator::Cancel};
        QTest::newRow("given out of order") << QList<int>{DBNavigator::Cancel, DBNavigator::First, DBNavigator::Post};
        // Buttons are passed as ints, and this row lists 0 to 8. Sorting and comparing against
        // kAll order holds only while the enum rises in kAll's order.
        QTest::newRow("all but Refresh") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8};
    }
    void visibleSubsetKeepsTheOrder()
    {
        QFETCH(QList<int>, visible);
        QList<Button> buttons;
        for (int b : visible)
            buttons << static_cast<Button>(b);
        nav->setVisibleButtons(buttons);
        // Lets the layout place the buttons before their positions and sizes are read.
        QCoreApplication::processEvents();
        // Whatever order the buttons were given in, they show in kAll order. For example, Cancel,
        // First, Post show as First, Post, Cancel.
        std::sort(visible.begin(), visible.end());
        QList<int> shown;
        int lastX = -1;
        int widths = 0;
        for (Button b : kAll) {
            QToolButton *button = nav->button(b);
            if (!button->isVisible())
                continue;
            shown << int(b);
            QVERIFY(button->x() > lastX); // left to right in the fixed order
            lastX = button->x();
            widths += button->width();
            QCOMPARE(button->height(), nav->height());
        }
        QCOMPARE(shown, visible);
        // The visible buttons fill the 558-pixel bar exactly, with no gap and no overlap.
        QCOMPARE(widths, nav->width()); // the visible buttons share the width
        QCOMPARE(nav->visibleButtons().size(), visible.size());
    }

    void hintsHandCursorAndFocus()
    {
        // Nine hints for ten buttons, so Refresh, the tenth, is left with an empty tooltip.
        nav->setHints({"Første", "Forrige", "Næste", "Sidste", "Ny", "Slet", "Ret", "Gem", "Fortryd"});
        const QStringList expected
            = {"Første", "Forrige", "Næste", "Sidste", "Ny", "Slet", "Ret", "Gem", "Fortryd", ""};
        for (int i = 0; i < kAll.size(); ++i) {
            QToolButton *button = nav->button(kAll.at(i));
            QCOMPARE(button->toolTip(), expected.at(i));
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
        QCOMPARE(nav->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(nav->focusPolicy(), Qt::NoFocus);
    }

    // Our own button pictures: drawn at every size asked, grey when disabled.
    void buttonPictures_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("16") << 16 << 1.0;
        QTest::newRow("32") << 32 << 1.0;
        QTest::newRow("16 at ratio 2") << 16 << 2.0;
    }
    void buttonPictures()
    {
        QFETCH(int, side);
        QFETCH(qreal, ratio);
        QList<QImage> seen;
        for (Button b : kAll) {
            const QIcon icon = nav->button(b)->icon();
            QVERIFY(!icon.isNull());
            // Sizes are in device-independent pixels. 16 at ratio 2 gives a 32 by 32 pixmap, as
            // the size check below multiplies out.
            const QPixmap on = icon.pixmap(QSize(side, side), ratio, QIcon::Normal);
            const QPixmap off = icon.pixmap(QSize(side, side), ratio, QIcon::Disabled);
            QCOMPARE(on.size(), QSize(side, side) * ratio);
            QCOMPARE(on.devicePixelRatio(), ratio);
            const QImage image = on.toImage();
            int painted = 0;
            bool coloured = false;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Pixels more than half opaque count as drawn. More drawn pixels than one
                    // row's width are needed, for example over 16 of 256 at side 16.
                    if (c.alpha() > 128) {
                        ++painted;
                        // Saturation above 60 on any drawn pixel shows the picture is in colour.
                        coloured = coloured || c.saturation() > 60;
                    }
                }
            }
            QVERIFY2(painted > image.width(), "a picture with hardly anything drawn");
            QVERIFY(coloured);
            const QImage grey = off.toImage();
            // Every pixel of the disabled picture must be nearly grey (saturation under 20) or
            // nearly transparent (alpha under 40).
            for (int y = 0; y < grey.height(); ++y)
                for (int x = 0; x < grey.width(); ++x)
                    QVERIFY(grey.pixelColor(x, y).saturation() < 20 || grey.pixelColor(x, y).alpha() < 40);
            // Each normal picture is compared with those of all earlier buttons, so no two of the
            // ten may be equal.
            for (const QImage &other : std::as_const(seen))
                QVERIFY(other != image); // every button has a picture of its own
            seen << image;
        }
    }
};

// Widget tests need the application object this macro creates before the test object runs.
QTEST_MAIN(TestDBNavigator)
#include "tst_dbnavigator.moc"
