// The data-bound lookup list: the key row shown, the list following its own
// source, choosing by keys and by typing ahead, the opened list's size and
// side, and a wheel that chooses nothing.

#include "platform/controls/dblookupcombobox.h"
#include "tests/controlsfixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QtTest>

using orv::ctl::DBLookupComboBox;
using orv::test::ControlsFixture;
using State = orv::db::TableCursor::State;

class TestDBLookupComboBox : public QObject, orv::test::ControlBench
{
    Q_OBJECT

private:
    // The list on the coin cursor's field, offering the same field of the
    // list source's rows.
    void bindList(DBLookupComboBox *combo, const char *field, orv::ctl::DataSource &listSource)
    {
        // The key, list and data fields all use the same field name, so the text shown and the key
        // value are the same string, which is why the tests compare currentText() and keyValue()
        // against the same expected value.
        combo->setDataSource(&f->montSource);
        combo->setDataField(field);
        combo->setListSource(&listSource);
        combo->setKeyField(field);
        combo->setListField(field);
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Each row gives a coin-cursor row and the text expected for it. Row 2's regent is not among
    // the list source's rows, so the expected text is empty and no list index is chosen.
    void lookupShowsTheKeyRow_data()
    {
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
        bindList(combo, "Regent", f->regentSource);
        f->openAll();
        f->mont.moveTo(row);
        QCOMPARE(combo->currentText(), shown);
        QCOMPARE(combo->keyValue(), shown);
        // A negative index must go together with empty text, and a found row with a non-negative
        // index.
        QCOMPARE(combo->currentIndex() < 0, shown.isEmpty());
        // Showing the key row is only reading, so the coin cursor must stay in Browse.
        QCOMPARE(f->mont.state(), State::Browse);
    }

    void lookupListFollowsItsSource()
    {
        auto *combo = place(new DBLookupComboBox);
        bindList(combo, "Regent", f->regentSource);
        f->openAll();
        // All five rows of the list source are offered before any filter is set.
        QCOMPARE(combo->count(), 5);
        QCOMPARE(combo->currentText(), QString("Christian X"));
        // Turning the filter on must make the combo re-read its list, which drops it from five
        // rows to the two Swedish regents.
        f->regent.setFilter("Land = 'Sverige'");
        f->regent.setFiltered(true);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QString("Gustav V"));
        QCOMPARE(combo->currentIndex(), -1); // Christian X is not offered now
        f->land.last(); // Sverige's coin: Oscar II
        QCOMPARE(combo->currentText(), QString("Oscar II"));
        // Closing the list cursor must empty the list rather than keep the last rows read.
        f->regent.close();
        QCOMPARE(combo->count(), 0);
    }

    // The list follows its list source to another cursor, and empties when
    // the source or its cursor is deleted.
    void lookupListFollowsASourceThatChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("pointed at another cursor") << "cursor" << QStringList{"Gustav V", "Oscar II"};
        QTest::newRow("source deleted") << "source" << QStringList{};
        QTest::newRow("cursor deleted") << "deleted" << QStringList{};
    }
    void lookupListFollowsASourceThatChanges()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, offered);
        // This cursor is held by a unique_ptr so the "deleted" case can destroy it while the combo
        // still points at it. The Swedish cursor lives on the stack for the whole test.
        auto first = std::make_unique<orv::db::TableCursor>("RegentTable2");
        orv::db::TableCursor swedish("RegentTable3");
        for (orv::db::TableCursor *c : {first.get(), &swedish}) {
            c->setDatabaseFolder(f->folder);
            c->setTableName("MontRege.DB");
        }
        swedish.setFilter("Land = 'Sverige'");
        swedish.setFiltered(true);
        // The source is owned the same way so the "source" case can delete it mid-test.
        auto source = std::make_unique<orv::ctl::DataSource>("RegentSource2", first.get());
        auto *combo = place(new DBLookupComboBox);
        bindList(combo, "Regent", *source);
        f->openAll();
        // These two cursors are not part of the fixture's openAll(), so they are opened by hand.
        first->open();
        swedish.open();
        QCOMPARE(combo->count(), 5);
        QCOMPARE(combo->currentText(), QString("Christian X"));
        if (change == "cursor")
            source->setCursor(&swedish);
        else if (change == "source")
            source.reset();
        else
            first.reset();
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, offered);
        QCOMPARE(combo->currentIndex(), -1); // Christian X is not offered now
        // After the source is deleted the combo must drop its pointer and report null. In the
        // other two cases the source is still alive and is still the list source.
        QCOMPARE(combo->listSource(), change == "source" ? nullptr : source.get());
        f->land.last(); // Sverige's coin: Oscar II
        // An empty list can show nothing, even though the coin row now names Oscar II.
        QCOMPARE(combo->currentText(), offered.isEmpty() ? QString() : QString("Oscar II"));
        QCOMPARE(f->mont.state(), State::Browse);
    }

    void lookupChoosingWrites()
    {
        auto *combo = place(new DBLookupComboBox);
        bindList(combo, "Regent", f->regentSource);
        f->openAll();
        focusTo(combo);
        // The down key moves to the next offered row and writes it into the field. This puts the
        // coin cursor into Edit without an explicit edit() call.
        QTest::keyClick(combo, Qt::Key_Down); // Christian X -> Frederik VIII
        QCOMPARE(f->mont.state(), State::Edit);
        QCOMPARE(f->mont.fieldText("Regent"), QString("Frederik VIII"));
        QCOMPARE(combo->currentText(), QString("Frederik VIII"));
        // Posting must carry the chosen text into the stored row with Regnr 1.
        f->mont.post();
        QCOMPARE(f->stored("MontReg.DB", "SELECT Regent FROM MontReg WHERE Regnr = 1"), QString("Frederik VIII"));
    }

    void lookupTypeAhead_data()
    {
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
        // "o" selects Oscar II; "oz" then fits no row, so the z is dropped and Oscar II stays
        // chosen.
        QTest::newRow("a letter that fits no row is ignored") << "oz"
                                                              << "Oscar II" << true;
        // When the very first letter fits nothing, no choice is made, so the field keeps Christian
        // X and no edit starts.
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
        bindList(combo, "Regent", f->regentSource);
        f->openAll();
        focusTo(combo);
        QTest::keyClicks(combo, typed);
        QCOMPARE(combo->currentText(), chosen);
        QCOMPARE(f->mont.fieldText("Regent"), chosen);
        QCOMPARE(f->mont.isEditing(), editing);
    }

    void lookupOpenList()
    {
        // Thirty new rows, "Legering 101" to "Legering 130", are added so the list is longer than
        // the 18 rows allowed to show at once.
        orv::test::sql(f->folder, "MontLege.DB",
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
                       "INSERT INTO MontLege (Legering) SELECT 'Legering ' || (100 + i) FROM n");
        auto *combo = place(new DBLookupComboBox);
        // With the box 129 pixels wide and the drop-down 150 wide, right alignment must push the
        // popup 21 pixels past the box's left edge.
        combo->setFixedWidth(129);
        combo->setDropDownRows(18);
        combo->setDropDownWidth(150);
        combo->setDropDownAlignRight(true);
        bindList(combo, "Legering", f->legeringSource);
        f->openAll();
        QCOMPARE(combo->maxVisibleItems(), 18);
        combo->showPopup();
        QWidget *popup = combo->view()->window();
        // The popup must be its own top-level window, not the test window, so that its width and
        // position can be measured on screen.
        QVERIFY(popup != window.get());
        QCOMPARE(popup->width(), 150);
        // 18 of the 33 rows visible.
        QAbstractItemView *list = combo->view();
        const int rowHeight = list->visualRect(list->model()->index(0, 0)).height();
        QVERIFY(rowHeight > 0);
        // The number of visible rows is found as viewport height divided by one row's height. The
        // range allows a partial row from frames or padding around the 18 full rows.
        const double visible = double(list->viewport()->height()) / rowHeight;
        QVERIFY2(visible > 17.5 && visible < 18.9, qPrintable(QString::number(visible)));
        const int boxRight = combo->mapToGlobal(QPoint(combo->width(), 0)).x();
        // QRect::right() is inclusive, so adding 1 gives the first pixel past the popup. That
        // pixel must meet the box's right edge in global coordinates.
        QCOMPARE(popup->geometry().right() + 1, boxRight);
        combo->hidePopup();
        combo->setDropDownAlignRight(false);
        combo->showPopup();
        QCOMPARE(popup->geometry().left(), combo->mapToGlobal(QPoint(0, 0)).x());
        combo->hidePopup();
        QCOMPARE(f->mont.state(), State::Browse); // opening chooses nothing
    }

    void lookupWheelChoosesNothing()
    {
        auto *combo = place(new DBLookupComboBox);
        bindList(combo, "Legering", f->legeringSource);
        f->openAll();
        // An angle delta of (0, -120) is one wheel notch downward, sent straight to the combo
        // without opening it.
        QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
        // The text must stay on the row already shown, and the cursor must stay in Browse, so the
        // wheel neither changes the choice nor starts an edit.
        QCOMPARE(combo->currentText(), QString("Sølv"));
        QCOMPARE(f->mont.state(), State::Browse);
    }
};

QTEST_MAIN(TestDBLookupComboBox)
#include "tst_dblookupcombobox.moc"
