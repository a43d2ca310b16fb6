/*
 * Exercises DBGrid and its DBGridModel against the bench's cursors: the model's agreement with
 * Qt's item-model rules, titles, widths and the row marker, read errors while painting, reading
 * only visible rows, the current row following the cursor both ways, and the key and mouse rules
 * for editing, inserting, appending, abandoning and deleting rows. CountingModel records which
 * rows were read for display or editing, and CountingGrid hands that model to DBGrid's
 * constructor. The place, regentGrid and alloyGrid helpers build a sized, focused grid; type and
 * press send keys one at a time to whichever widget has the focus and run pending events in
 * between, so a cell editor that opens or closes on one key receives the next.
 */
#include "platform/base/error.h"
#include "platform/controls/dbgrid.h"
#include "tests/controlsfixture.h"
#include "tests/recordinganswerer.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSet>
#include <QVBoxLayout>
#include <QtTest>

using orv::ctl::DBGrid;
using orv::ctl::DBGridColumn;
using orv::ctl::DBGridModel;
using orv::ctl::RecordingAnswerer;
using orv::test::ControlsFixture;
using State = orv::db::TableCursor::State;

namespace {

// A grid model that notes which rows were read.
class CountingModel : public DBGridModel
{
public:
    // Mutable because data() is const; only display and edit reads are noted, so decoration or
    // alignment lookups do not count as reading a row.
    mutable QSet<int> rowsRead;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            rowsRead.insert(index.row());
        return DBGridModel::data(index, role);
    }
};

class CountingGrid : public DBGrid
{
public:
    // The counting model is given at construction, which is what lets counting() cast gridModel()
    // back to CountingModel.
    explicit CountingGrid(QWidget *parent = nullptr)
        : DBGrid(new CountingModel, parent)
    {
    }
    CountingModel *counting() const { return static_cast<CountingModel *>(gridModel()); }
};

QImage iconImage(const QVariant &decoration)
{
    // Renders the row marker as a 16 by 16 image so the markers for different cursor states can be
    // compared by their pixels.
    return qvariant_cast<QIcon>(decoration).pixmap(16, 16).toImage();
}

} // namespace

class TestDBGrid : public QObject, orv::test::ControlBench
{
    Q_OBJECT

private:
    // Hides ControlBench::place for grids: the minimum size leaves room for several visible rows
    // to click, and focus on the grid makes press and type reach it.
    DBGrid *place(DBGrid *grid)
    {
        grid->setMinimumSize(420, 240);
        ControlBench::place(grid);
        grid->setFocus(Qt::OtherFocusReason);
        return grid;
    }
    // The regent grid: editable, two columns.
    DBGrid *regentGrid()
    {
        auto *grid = new DBGrid;
        grid->setReadOnly(false);
        grid->setColumns({{"Land", "Land", 180}, {"Regent", "Regent", 210}});
        grid->setDataSource(&f->regentSource);
        return place(grid);
    }
    DBGrid *alloyGrid()
    {
        auto *grid = new DBGrid;
        grid->setReadOnly(false);
        // A width of -1 leaves the column width to the grid.
        grid->setColumns({{"Legering", "Legering", -1}});
        grid->setDataSource(&f->legeringSource);
        return place(grid);
    }
    void clickRow(DBGrid *grid, int row, int column = 0)
    {
        // visualRect gives an invalid rectangle for a row outside the view, so the check stops a
        // click that would miss the rows.
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QVERIFY(cell.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QString cell(DBGrid *grid, int row, int column) { return grid->model()->index(row, column).data().toString(); }
    bool editorOpen(DBGrid *grid) { return grid->cellEditor() && grid->cellEditor()->isVisible(); }
    // Keys as a person types them: each to the widget that has the focus, and
    // what the key set going (a cell editor closing) done before the next.
    static void type(const QString &text)
    {
        // One character per call, with events run after each, so a key that opens the cell editor
        // is followed by keys that go into it.
        for (const QChar ch : text) {
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
            QCoreApplication::processEvents();
        }
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents();
    }

private slots:
    // The window's resizer gives the grid larger or smaller text: the rows follow.
    void rowsFollowTheFont()
    {
        // Row height is the vertical header's default section size: at 30 pixels it must be at
        // least the font's line height plus 2, and larger than at 12 pixels.
        orv::ctl::DBGrid grid;
        QFont font = grid.font();
        font.setPixelSize(12);
        grid.setFont(font);
        const int small = grid.verticalHeader()->defaultSectionSize();
        font.setPixelSize(30);
        grid.setFont(font);
        const int large = grid.verticalHeader()->defaultSectionSize();
        QVERIFY2(large >= QFontMetrics(font).height() + 2, qPrintable(QString::number(large)));
        QVERIFY(large > small);
    }

    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The model keeps Qt's rules through everything a cursor does.
    void modelKeepsTheRules()
    {
        // The model is used without a view; QAbstractItemModelTester checks each signal and count
        // change against Qt's rules while the cursor opens, inserts, posts, edits, cancels,
        // appends, deletes, filters, closes, reopens and is swapped.
        DBGridModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDataSource(&f->regentSource);
        f->openAll();
        QCOMPARE(model.rowCount(), 5);
        // With no columns set the model shows one per field, two for the regent table.
        QCOMPARE(model.columnCount(), 2); // every field
        // An empty title falls back to the field name.
        model.setColumns({{"Regent", "", -1}});
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Regent"));
        f->regent.next();
        f->regent.insert();
        // The inserted row adds one to the five stored rows.
        QCOMPARE(model.rowCount(), 6);
        f->regent.setFieldText("Regent", "Christian VIII");
        f->regent.setFieldText("Land", "Danmark");
        f->regent.post();
        f->regent.edit();
        // setData on a row in Edit must be accepted.
        QVERIFY(model.setData(model.index(0, 0), "Christian 9"));
        f->regent.cancel();
        f->regent.append();
        f->regent.cancel();
        f->regent.last();
        f->regent.remove();
        f->regent.setFilter("Land = 'Sverige'");
        f->regent.setFiltered(true);
        QCOMPARE(model.rowCount(), 1);
        f->regent.close();
        QCOMPARE(model.rowCount(), 0);
        f->regent.open();
        // Pointing the source at the legering cursor moves the model to that table's 3 rows;
        // clearing the columns goes back to one per field.
        f->regentSource.setCursor(&f->legering);
        model.setColumns({});
        QCOMPARE(model.rowCount(), 3);
        model.setDataSource(nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    void titlesWidthsAndRowIndicator()
    {
        DBGrid *grid = regentGrid();
        f->openAll();
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QString("Land"));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QString("Regent"));
        QCOMPARE(grid->columnWidth(0), 180);
        QCOMPARE(grid->columnWidth(1), 210);
        QVERIFY(grid->horizontalHeader()->isVisible());
        QVERIFY(grid->verticalHeader()->isVisible());
        QCOMPARE(cell(grid, 3, 1), QString("Gustav V"));
        f->regent.moveTo(2);
        auto marker = [&](int row) { return grid->model()->headerData(row, Qt::Vertical, Qt::DecorationRole); };
        // Only the current row's vertical header carries a decoration; its image differs between
        // Browse, Edit and Insert.
        for (int row = 0; row < 5; ++row)
            QCOMPARE(marker(row).isValid(), row == 2);
        const QImage browsing = iconImage(marker(2));
        f->regent.edit();
        const QImage editing = iconImage(marker(2));
        f->regent.cancel();
        f->regent.insert();
        const QImage inserting = iconImage(marker(2));
        QVERIFY(browsing != editing);
        QVERIFY(browsing != inserting);
        QVERIFY(editing != inserting);
        QVERIFY(!browsing.isNull());

        auto *alloys = alloyGrid();
        QVERIFY(alloys->columnWidth(0) > 60); // a width that suits 30 characters
    }

    // A table that cannot be read while the grid paints (here: its table was
    // dropped behind the cursor's back) is reported once, not once per cell,
    // and the grid and the program go on.
    void readErrorWhilePaintingReportedOnce()
    {
        // A cursor of its own on MontReg, bound to no other cursor, so all 4 rows show; the table
        // is dropped after open, so reading rows while painting fails.
        orv::db::TableCursor all("MontAllTable");
        all.setDatabaseFolder(f->folder);
        all.setTableName("MontReg.DB");
        orv::ctl::DataSource allSource("MontAllSource", &all);
        auto *grid = new DBGrid;
        grid->setDataSource(&allSource);
        all.open();
        QCOMPARE(grid->model()->rowCount(), 4);
        orv::test::sql(f->folder, "MontReg.DB", "DROP TABLE MontReg");
        place(grid);
        // Three repaints each try to read the visible cells; one error box in all must be
        // recorded, its text starting with the cursor's name.
        for (int pass = 0; pass < 3; ++pass) {
            grid->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        QCOMPARE(answers->requests.size(), 1);
        QCOMPARE(answers->requests.at(0).kind, orv::ctl::DialogRequest::Kind::ErrorBox);
        QVERIFY2(answers->requests.at(0).text.startsWith("MontAllTable: "), qPrintable(answers->requests.at(0).text));
        QVERIFY(grid->isVisible());
        all.close();
    }

    // However long the table, the grid reads the rows it shows and no others.
    void readsOnlyTheRowsItShows()
    {
        // Adds 3000 rows, Regnr 100 to 3099, to the 4 already stored, giving the 3004 checked
        // below.
        orv::test::sql(f->folder, "MontReg.DB",
                       "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 3099) "
                       "INSERT INTO MontReg (Regnr, Land, Aarstal, Regent) SELECT i, 'Island', 1800 + i % 200, "
                       "'Regent ' || i FROM n");
        orv::db::TableCursor all("MontAllTable");
        all.setDatabaseFolder(f->folder);
        all.setTableName("MontReg.DB");
        orv::ctl::DataSource allSource("MontAllSource", &all);
        auto *grid = new CountingGrid;
        grid->setColumns({{"Land", "Land", 80}, {"Aarstal", "Årstal", 50}, {"Regent", "Regent", 120}});
        grid->setDataSource(&allSource);
        place(grid);
        all.open();
        QCoreApplication::processEvents();
        grid->viewport()->repaint();
        // Rows that fit the viewport plus one for a row cut off at the bottom; e.g. a 210 pixel
        // viewport with 21 pixel rows gives 11.
        const int shown = grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize() + 1;
        QCOMPARE(grid->model()->rowCount(), 3004);
        QVERIFY(!grid->counting()->rowsRead.isEmpty());
        // Every row read must lie among the first shown + 1 rows, indexes 0 to shown.
        for (int row : std::as_const(grid->counting()->rowsRead))
            QVERIFY2(row <= shown, qPrintable(QString("row %1 read, %2 shown").arg(row).arg(shown)));

        grid->counting()->rowsRead.clear();
        // last moves to row 3003; the grid scrolls there and must read only rows from 3003 - shown
        // on.
        all.last();
        QCoreApplication::processEvents();
        grid->viewport()->repaint();
        QCOMPARE(grid->currentIndex().row(), 3003);
        QVERIFY(!grid->counting()->rowsRead.isEmpty());
        for (int row : std::as_const(grid->counting()->rowsRead))
            QVERIFY2(row >= 3003 - shown, qPrintable(QString("row %1 read").arg(row)));
        all.close();
    }

    void currentRowFollowsTheCursorBothWays()
    {
        auto *grid = new DBGrid;
        grid->setColumns({{"Land", "Land", 134}});
        grid->setDataSource(&f->landSource);
        place(grid);
        QVERIFY(!grid->currentIndex().isValid()); // closed
        f->openAll();
        QCOMPARE(grid->currentIndex().row(), 0);
        f->land.last();
        QCOMPARE(grid->currentIndex().row(), 2);
        // A click on row 1 moves the land cursor too.
        clickRow(grid, 1);
        QCOMPARE(f->land.recNo(), 1);
        QCOMPARE(f->mont.recordCount(), 0); // the detail followed: Norge
        // Keys go through the grid to the cursor: Up to 0, Ctrl+End to the last of 3 rows, PageUp
        // back to 0, Down to 1.
        press(Qt::Key_Up);
        QCOMPARE(f->land.recNo(), 0);
        press(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(f->land.recNo(), 2);
        press(Qt::Key_PageUp);
        QCOMPARE(f->land.recNo(), 0);
        press(Qt::Key_Down);
        QCOMPARE(f->land.recNo(), 1);
        QCOMPARE(grid->currentIndex().row(), 1);
        QVERIFY(grid->selectionModel()->isSelected(grid->currentIndex()));
    }

    // The read-only grid only shows and moves: no key edits, adds or deletes.
    void readOnlyGridChangesNothing()
    {
        auto *grid = new DBGrid;
        QVERIFY(!grid->isReadOnly()); // editable unless set so
        grid->setReadOnly(true);
        grid->setColumns({{"Land", "Land", 134}});
        grid->setDataSource(&f->landSource);
        place(grid);
        f->openAll();
        QVERIFY(grid->isReadOnly());
        // Each of these would edit, add, delete or search in an editable grid; here none opens an
        // editor, changes state or row count, or moves the cursor.
        type("Sverige");
        press(Qt::Key_Return);
        press(Qt::Key_F2);
        press(Qt::Key_Insert);
        press(Qt::Key_Delete, Qt::ControlModifier);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
        QVERIFY(!editorOpen(grid));
        QCOMPARE(f->land.state(), State::Browse);
        QCOMPARE(f->land.rowCount(), 3);
        QCOMPARE(f->land.recNo(), 0); // typing does not search either
        QVERIFY(answers->requests.isEmpty());
        press(Qt::Key_Down);
        QCOMPARE(f->land.recNo(), 1);
        press(Qt::Key_Down);
        press(Qt::Key_Down); // the last row: nothing is appended
        QCOMPARE(f->land.recNo(), 2);
        QCOMPARE(f->land.rowCount(), 3);
    }

    // column is where typing starts and columnAfter where the current cell is after leaving: Tab
    // moves from 0 to 1, a click on column 0 moves there, Enter and F2 stay on 1.
    void typingStartsEditingAndLeavingTheCellHandsOver_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("columnAfter");
        QTest::newRow("Enter") << "enter" << 1 << 1;
        QTest::newRow("Tab to the next column") << "tab" << 0 << 1;
        QTest::newRow("F2") << "f2" << 1 << 1;
        QTest::newRow("click on another cell of the row") << "click" << 1 << 0;
    }
    void typingStartsEditingAndLeavingTheCellHandsOver()
    {
        QFETCH(QString, leave);
        QFETCH(int, column);
        QFETCH(int, columnAfter);
        const QString field = column == 0 ? "Land" : "Regent";
        DBGrid *grid = regentGrid();
        f->openAll();
        f->regent.moveTo(1);
        grid->setCurrentColumn(column);
        // Typing on a browsing row opens the cell editor with the typed text replacing the cell
        // and puts the cursor in Edit; the field is assigned only when the cell is left.
        type("Christian 10");
        QVERIFY(editorOpen(grid));
        QCOMPARE(grid->cellEditor()->text(), QString("Christian 10")); // typing replaced the text
        QCOMPARE(f->regent.state(), State::Edit);
        QVERIFY(!f->regent.isAssigned(field));
        if (leave == "enter")
            press(Qt::Key_Return);
        else if (leave == "tab")
            press(Qt::Key_Tab);
        else if (leave == "f2")
            press(Qt::Key_F2);
        else
            clickRow(grid, 1, 0);
        QVERIFY(f->regent.isAssigned(field));
        QCOMPARE(f->regent.fieldText(field), QString("Christian 10"));
        QCOMPARE(f->regent.state(), State::Edit); // handed over, not saved
        QCOMPARE(f->regent.recNo(), 1);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(grid->currentIndex().column(), columnAfter);
        // The saved row must hold the typed text in the field it was typed into.
        f->regent.post();
        QCOMPARE(
            f->stored("MontRege.DB", QString("SELECT count(*) FROM MontRege WHERE %1 = 'Christian 10'").arg(field)),
            QString("1"));
    }

    // Each key both opens and closes the cell editor.
    void enterAndF2OpenAndCloseWithoutAssigning_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("F2") << int(Qt::Key_F2);
    }
    void enterAndF2OpenAndCloseWithoutAssigning()
    {
        QFETCH(int, key);
        DBGrid *grid = regentGrid();
        f->openAll();
        press(Qt::Key(key));
        QVERIFY(editorOpen(grid));
        QCOMPARE(grid->cellEditor()->text(), QString("Danmark"));
        QCOMPARE(f->regent.state(), State::Browse); // opening the editor is no change
        press(Qt::Key(key));
        QVERIFY(!editorOpen(grid));
        QCOMPARE(f->regent.state(), State::Browse);
        // Closing the editor on unchanged text assigns nothing.
        QVERIFY(!f->regent.isModified());
    }

    // Three ways the row is saved while the cell editor still holds text: post, next on the
    // cursor, and Down in the grid.
    void rowSavedWithTheEditorOpen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("post") << "post";
        QTest::newRow("cursor moves") << "next";
        QTest::newRow("Down key") << "down";
    }
    void rowSavedWithTheEditorOpen()
    {
        QFETCH(QString, how);
        DBGrid *grid = alloyGrid();
        f->openAll();
        type("Bronze");
        QVERIFY(editorOpen(grid));
        if (how == "post")
            f->legering.post();
        else if (how == "next")
            f->legering.next();
        else
            press(Qt::Key_Down);
        // Bronze replaces Guld in row 0, so the open cell's text went into the save.
        QCOMPARE(f->stored("MontLege.DB", "SELECT group_concat(Legering, ',') FROM MontLege"),
                 QString("Bronze,Kobber,Sølv"));
        QCOMPARE(f->legering.state(), State::Browse);
        QVERIFY(answers->requests.isEmpty());
    }

    // The grid follows its data source to another cursor: it shows that
    // cursor's rows, and the text of an open cell goes into that cursor's
    // row when it is saved, not into the row of the cursor shown before.
    void openCellFollowsTheSource_data()
    {
        QTest::addColumn<bool>("anotherSource");
        QTest::newRow("source pointed at another cursor") << false;
        QTest::newRow("another source") << true;
    }
    void openCellFollowsTheSource()
    {
        QFETCH(bool, anotherSource);
        orv::db::TableCursor other("LegeringTable2");
        other.setDatabaseFolder(f->folder);
        other.setTableName("MontLege.DB");
        orv::ctl::DataSource otherSource("LegeringSource2", &other);
        DBGrid *grid = alloyGrid();
        f->openAll();
        other.open();
        // last leaves the other cursor on row 2, which the grid must show as current after the
        // switch.
        other.last();
        if (anotherSource)
            grid->setDataSource(&otherSource);
        else
            f->legeringSource.setCursor(&other);
        // Both ways of switching must leave the model on the other cursor.
        QCOMPARE(grid->gridModel()->cursor(), &other);
        QCOMPARE(grid->currentIndex().row(), 2);
        type("Bronze");
        QVERIFY(editorOpen(grid));
        QCOMPARE(other.state(), State::Edit);
        QCOMPARE(f->legering.state(), State::Browse);
        other.post();
        QCOMPARE(f->stored("MontLege.DB", "SELECT group_concat(Legering, ',') FROM MontLege"),
                 QString("Guld,Kobber,Bronze"));
        QCOMPARE(other.state(), State::Browse);
        QVERIFY(answers->requests.isEmpty());
    }

    // A grid whose data source is deleted shows no rows and has nothing to
    // hand over; a grid that is deleted leaves nothing behind on its cursor.
    void gridLetsGoOfItsCursor()
    {
        // The source is owned here so reset deletes it while the grid is still bound to it.
        auto source = std::make_unique<orv::ctl::DataSource>("LegeringSource2", &f->legering);
        auto *grid = place(new DBGrid);
        grid->setColumns({{"Legering", "Legering", -1}});
        grid->setDataSource(source.get());
        f->openAll();
        QCOMPARE(grid->model()->rowCount(), 3);
        // Deleting the source clears the grid's data source and the model's cursor, and later
        // cursor moves bring no rows back.
        source.reset();
        QCOMPARE(grid->dataSource(), nullptr);
        QCOMPARE(grid->gridModel()->cursor(), nullptr);
        QCOMPARE(grid->model()->rowCount(), 0);
        f->legering.last();
        QCOMPARE(grid->model()->rowCount(), 0);

        // Binding again shows the cursor's current row, set to 2 by last while the grid was
        // unbound.
        grid->setDataSource(&f->legeringSource);
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(grid->currentIndex().row(), 2);
        type("Bronze");
        QVERIFY(editorOpen(grid));
        delete grid; // the open cell goes with it
        // The grid is gone with the open cell, so the post stores the row unchanged: Sølv, not
        // Bronze.
        f->legering.post();
        QCOMPARE(f->stored("MontLege.DB", "SELECT group_concat(Legering, ',') FROM MontLege"),
                 QString("Guld,Kobber,Sølv"));
    }

    // Fortryd (or any fresh showing of the row) drops what the open cell holds.
    void cancelDropsTheOpenCell()
    {
        DBGrid *grid = alloyGrid();
        f->openAll();
        type("Messing");
        QVERIFY(editorOpen(grid));
        // Cancel closes the editor and drops Messing; Return then reopens it on the stored Guld,
        // and a second Return closes it unchanged, so the cursor stays in Browse.
        f->legering.cancel();
        QVERIFY(!editorOpen(grid));
        QCOMPARE(cell(grid, 0, 0), QString("Guld"));
        press(Qt::Key_Return);
        QVERIFY(editorOpen(grid));
        QCOMPARE(grid->cellEditor()->text(), QString("Guld"));
        press(Qt::Key_Return);
        QCOMPARE(f->legering.state(), State::Browse);
    }

    void doubleClickOpensNoEditor()
    {
        DBGrid *grid = alloyGrid();
        f->openAll();
        // The spy counts doubleClicked: the signal fires once, but no editor opens and no edit
        // starts.
        QSignalSpy spy(grid, &QAbstractItemView::doubleClicked);
        const QPoint at = grid->visualRect(grid->model()->index(1, 0)).center();
        // As a mouse sends it: press, release, double click, release.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(f->legering.recNo(), 1);
        QVERIFY(!editorOpen(grid));
        QCOMPARE(f->legering.state(), State::Browse);
    }

    void escapeWithoutEditorAbandonsTheRowEdit()
    {
        DBGrid *grid = alloyGrid();
        f->openAll();
        type("Messing");
        press(Qt::Key_Escape); // the cell's text back
        QVERIFY(!editorOpen(grid));
        QCOMPARE(cell(grid, 0, 0), QString("Guld"));
        QCOMPARE(f->legering.state(), State::Edit);
        press(Qt::Key_Escape); // the row's edit abandoned
        QCOMPARE(f->legering.state(), State::Browse);
    }

    void insertKeyStartsARowBeforeTheCurrent()
    {
        DBGrid *grid = alloyGrid();
        f->openAll();
        f->legering.moveTo(2); // Sølv
        // Insert puts an empty row at the current index 2 and pushes Sølv down to 3.
        press(Qt::Key_Insert);
        QCOMPARE(f->legering.state(), State::Insert);
        QCOMPARE(f->legering.recNo(), 2);
        QCOMPARE(grid->model()->rowCount(), 4);
        QCOMPARE(grid->currentIndex().row(), 2);
        QCOMPARE(cell(grid, 2, 0), QString());
        QCOMPARE(cell(grid, 3, 0), QString("Sølv"));
        type("Messing");
        // Return hands the text over and post saves it, making 4 stored rows.
        press(Qt::Key_Return);
        f->legering.post();
        QCOMPARE(f->stored("MontLege.DB", "SELECT count(*) FROM MontLege"), QString("4"));
    }

    void downOnTheLastRowAppends()
    {
        DBGrid *grid = alloyGrid();
        f->openAll();
        f->legering.last();
        // Down on the last row, 2, appends a new row at 3.
        press(Qt::Key_Down);
        QCOMPARE(f->legering.state(), State::Insert);
        QCOMPARE(f->legering.recNo(), 3);
        QCOMPARE(grid->currentIndex().row(), 3);
        press(Qt::Key_Down); // a new, empty last row: stays
        QCOMPARE(f->legering.state(), State::Insert);
        QCOMPARE(f->legering.rowCount(), 4);
        type("Zink");
        press(Qt::Key_Down); // saved, and the next new row
        QCOMPARE(f->stored("MontLege.DB", "SELECT count(*) FROM MontLege WHERE Legering = 'Zink'"), QString("1"));
        QCOMPARE(f->legering.state(), State::Insert);
        QCOMPARE(f->legering.rowCount(), 5);
        press(Qt::Key_Up); // the empty new row is abandoned
        QCOMPARE(f->legering.state(), State::Browse);
        QCOMPARE(f->legering.rowCount(), 4);
        // With the empty row abandoned, the cursor rests on the saved Zink row.
        QCOMPARE(f->legering.fieldText("Legering"), QString("Zink"));
    }

    // A new row on which nothing was assigned is abandoned when the user
    // moves off it or leaves the grid; one with an assigned field is saved.
    void newRowLeftBehind_data()
    {
        // An alloy row gets nothing assigned, so every way of leaving abandons it; a regent row
        // gets Land from the after-insert hook, so it is saved, except that focus leaving keeps
        // the insert open.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<bool>("saved");
        for (const char *leave : {"click", "focus", "down", "up"}) {
            QTest::addRow("alloy, %s", leave) << "alloy" << leave << false;
            QTest::addRow("regent with its country, %s", leave) << "regent" << leave << true;
        }
    }
    void newRowLeftBehind()
    {
        QFETCH(QString, list);
        QFETCH(QString, leave);
        QFETCH(bool, saved);
        DBGrid *grid = nullptr;
        orv::db::TableCursor *cursor = nullptr;
        QString file;
        if (list == "alloy") {
            grid = alloyGrid();
            cursor = &f->legering;
            file = "MontLege.DB";
        } else {
            grid = regentGrid();
            cursor = &f->regent;
            file = "MontRege.DB";
            // As the program does: the new regent takes the current country.
            f->regent.setAfterInsert([this, grid](orv::db::TableCursor &c) {
                c.setFieldText("Land", f->land.fieldText("Land"));
                grid->setFocus();
                grid->setCurrentColumn(1);
            });
        }
        f->openAll();
        const int rows = cursor->rowCount();
        cursor->moveTo(1);
        press(Qt::Key_Insert);
        QCOMPARE(cursor->state(), State::Insert);
        if (leave == "click")
            clickRow(grid, 0);
        else if (leave == "focus")
            elsewhere->setFocus(Qt::TabFocusReason);
        else if (leave == "down")
            press(Qt::Key_Down);
        else
            press(Qt::Key_Up);
        // Leaving by focus keeps the insert open, so nothing is stored yet even for a regent row.
        const bool savedNow = saved && leave != "focus";
        // The table name is the file name without its ".DB" ending, e.g. MontLege.
        QCOMPARE(f->stored(file, "SELECT count(*) FROM " + file.chopped(3)),
                 QString::number(rows + (savedNow ? 1 : 0)));
        if (saved && leave == "focus") {
            QCOMPARE(cursor->state(), State::Insert); // kept, to be saved later
        } else {
            QCOMPARE(cursor->state(), State::Browse);
            QCOMPARE(cursor->rowCount(), rows + (saved ? 1 : 0));
        }
        QVERIFY(answers->requests.isEmpty());
    }

    void ctrlDeleteAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rowsAfter");
        // Answer 0 is OK: Kobber on row 1 is deleted, leaving 2 rows with Sølv current; 1 is
        // Annuller, keeping 3 rows with Kobber current.
        QTest::newRow("OK") << 0 << 2;
        QTest::newRow("Annuller") << 1 << 3;
    }
    void ctrlDeleteAsks()
    {
        QFETCH(int, answer);
        QFETCH(int, rowsAfter);
        DBGrid *grid = alloyGrid();
        f->openAll();
        f->legering.moveTo(1);
        // The queued answer is used for the next dialog request, the delete confirmation.
        answers->nextAnswers << answer;
        press(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(answers->requests.size(), 1);
        QCOMPARE(answers->requests.first().caption, QString("Bekræft"));
        QCOMPARE(answers->requests.first().text, QString("Slet denne post?"));
        QCOMPARE(answers->requests.first().buttons, QStringList({"OK", "Annuller"}));
        QCOMPARE(f->stored("MontLege.DB", "SELECT count(*) FROM MontLege"), QString::number(rowsAfter));
        QCOMPARE(grid->model()->rowCount(), rowsAfter);
        QCOMPARE(cell(grid, grid->currentIndex().row(), 0), QString(answer == 0 ? "Sølv" : "Kobber"));
        press(Qt::Key_Delete); // without Ctrl: nothing
        QCOMPARE(answers->requests.size(), 1);
    }

    // A non-number in an integer cell: the database layer's message, the row
    // still in editing, the typed text kept in the cell until it is put right.
    void nonNumberInAnIntegerCell()
    {
        auto *grid = new DBGrid;
        grid->setReadOnly(false);
        grid->setColumns({{"Aarstal", "Årstal", 60}, {"Regent", "Regent", 120}});
        grid->setDataSource(&f->montSource);
        place(grid);
        f->openAll();
        // Integer columns are right-aligned and centred vertically.
        QCOMPARE(grid->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        type("19x0");
        press(Qt::Key_Return);
        QCOMPARE(answers->requests.size(), 1);
        QCOMPARE(answers->requests.first().text,
                 QString("MontTable: '19x0' is not a valid integer value for field 'Aarstal'."));
        QCOMPARE(f->mont.state(), State::Edit);
        QCOMPARE(cell(grid, 0, 0), QString("19x0"));
        // The field keeps its stored 1920 while the cell shows the refused text.
        QCOMPARE(f->mont.fieldInt("Aarstal"), 1920);
        // Moving off is refused with the same message; the cell keeps the text.
        clickRow(grid, 1);
        QCOMPARE(answers->requests.size(), 2);
        QCOMPARE(f->mont.recNo(), 0);
        QCOMPARE(grid->currentIndex().row(), 0);
        QCOMPARE(cell(grid, 0, 0), QString("19x0"));
        // post throws the same error, because the cell's text is still offered to the field.
        QVERIFY_THROWS_EXCEPTION(orv::Error, f->mont.post());
        // Editing the cell again starts from the typed text.
        grid->setCurrentColumn(0);
        // F2 reopens the editor on the refused text, not the stored 1920.
        press(Qt::Key_F2);
        QCOMPARE(grid->cellEditor()->text(), QString("19x0"));
        grid->cellEditor()->selectAll();
        type("1921");
        press(Qt::Key_Return);
        f->mont.post();
        QCOMPARE(f->stored("MontReg.DB", "SELECT Aarstal FROM MontReg WHERE Regnr = 1"), QString("1921"));
    }

    void escapeDropsARefusedText()
    {
        auto *grid = new DBGrid;
        grid->setReadOnly(false);
        // Antal is a number field with 2 stored in row 0.
        grid->setColumns({{"Antal", "Antal", 60}});
        grid->setDataSource(&f->montSource);
        place(grid);
        f->openAll();
        type("mange");
        press(Qt::Key_Return);
        QCOMPARE(cell(grid, 0, 0), QString("mange"));
        // Escape drops the refused text, showing the stored 2 again, but leaves the row in Edit
        // with nothing assigned.
        press(Qt::Key_Escape);
        QCOMPARE(cell(grid, 0, 0), QString("2"));
        QCOMPARE(f->mont.state(), State::Edit);
        f->mont.next(); // nothing assigned: abandoned
        QCOMPARE(f->mont.recNo(), 1);
    }

    void typingIntoAnEmptyGridStartsARow()
    {
        // With the table empty the first key must insert a row rather than edit one.
        orv::test::sql(f->folder, "MontLege.DB", "DELETE FROM MontLege");
        DBGrid *grid = alloyGrid();
        f->openAll();
        QCOMPARE(grid->model()->rowCount(), 0);
        type("Nikkel");
        QCOMPARE(f->legering.state(), State::Insert);
        QVERIFY(editorOpen(grid));
        QCOMPARE(grid->cellEditor()->text(), QString("Nikkel"));
        press(Qt::Key_Return);
        f->legering.post();
        QCOMPARE(f->stored("MontLege.DB", "SELECT Legering FROM MontLege"), QString("Nikkel"));
    }

    void editOfTheCellAcceptsNoMoreThanTheFieldHolds()
    {
        DBGrid *grid = alloyGrid();
        f->openAll();
        // Seventy keys into a field 60 wide: the cell editor stops at 60.
        type(QString(70, QLatin1Char('a')));
        QCOMPARE(grid->cellEditor()->text().size(), 60);
    }
};

QTEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"
