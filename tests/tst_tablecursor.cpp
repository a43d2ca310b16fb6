/*
 * Exercises the TableCursor database cursor against a small coin collection that is rebuilt for
 * every test. It covers ordering by primary key and by named indexes, equality filters and their
 * parser, and master-detail linking. It also covers the edit, insert, post, cancel and delete
 * states, value checks, locating and searching rows, and picture fields. Further tests cover
 * faults in the table files and folder, saves that meet another program's change, and the signals
 * the cursor emits. The init slot writes a fresh collection folder and fills the country and coin
 * tables through the test support SQL helpers, and cleanup undoes any read-only marking before
 * deleting it. Most tests build cursors through the cursor helper, then compare whole columns or
 * query the files directly to check what really reached the disk.
 */
#include "platform/base/error.h"
#include "platform/db/filterexpression.h"
#include "platform/db/tablecursor.h"
#include "tests/testsupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using orv::Error;
using orv::db::TableCursor;
using State = orv::db::TableCursor::State;

namespace {

// Three countries, and coins of two of them, in an order that differs from
// the insertion order so that ordering faults show.
const char *kCountries = "INSERT INTO MontLand (Land, Enhed1, Enhed2) VALUES"
                         " ('Sverige','Krona','Öre'), ('Danmark','Krone','Øre'), ('Østrig','Schilling','Groschen'),"
                         " ('Åland','Euro','Cent'), ('england','Pound','Penny'), ('Zambia','Kwacha','Ngwee');";
// The order, filter and locate tests count on these coin rows. Danish coins are Regnr 1, 3 and 4,
// and Swedish ones are 2 and 5. Silver coins are 1, 4 and 5, and jubilee coins are 3 and 5. By
// year the order is 2 (1875), 3, 4, 1, 5 (1940). Columns not listed here, such as Motiv and
// Vaerdi1, are left to the table's own defaults.
const char *kCoins = "INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum, Antal) VALUES"
                     " (1,'Danmark',1920,'Christian X','Sølv','Nej',2),"
                     " (2,'Sverige',1875,'Oscar II','Guld','Nej',1),"
                     " (3,'Danmark',1888,'Christian IX','Kobber','Ja',5),"
                     " (4,'Danmark',1906,'Frederik VIII','Sølv','Nej',1),"
                     " (5,'Sverige',1940,'Gustav V','Sølv','Ja',3);";

} // namespace

// QtTest runs init before and cleanup after each test function, and again for each data row. So
// every case starts from the same freshly written folder and sees no other case's saves.
class TestTableCursor : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary directory that holds the collection. It is created in init and deleted in
    // cleanup, which removes the folder and its files with it.
    QTemporaryDir *m_dir = nullptr;
    // Collection folder returned by makeCollection; every cursor and every direct SQL check in the
    // tests points at it.
    QString m_folder;
    // Filled by makeReadOnly only when running as superuser, and emptied by makeWritableAgain
    // after it runs chattr -i on each entry.
    QStringList m_immutable; // paths given the immutable attribute

    // Builds a cursor under the given name, which error texts then show as their source, pointed
    // at one table file in the collection folder. The caller may still set order, filter or master
    // before calling open.
    std::unique_ptr<TableCursor> cursor(const QString &name, const QString &file)
    {
        auto c = std::make_unique<TableCursor>(name);
        c->setDatabaseFolder(m_folder);
        c->setTableName(file);
        return c;
    }
    // Collects a field's text from row 0 up to rowCount minus one. rowCount also counts a new
    // unsaved row, so such a row would be included.
    QStringList column(TableCursor &c, const QString &field)
    {
        QStringList out;
        for (int row = 0; row < c.rowCount(); ++row)
            out << c.textAt(row, c.fieldIndex(field));
        return out;
    }

private slots:
    // Fills the tables through plain SQL rather than through the cursor under test, so the
    // starting data does not depend on the code being checked.
    void init()
    {
        m_dir = new QTemporaryDir;
        m_folder = orv::test::makeCollection(*m_dir);
        orv::test::sql(m_folder, QStringLiteral("MontLand.DB"), QString::fromUtf8(kCountries));
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"), QString::fromUtf8(kCoins));
    }
    void cleanup()
    {
        // Runs before the directory is deleted, because an immutable or read-only file or folder
        // could not be removed with it.
        makeWritableAgain();
        delete m_dir;
        m_dir = nullptr;
    }

    // Each row gives a filter text, whether parseFilter accepts it, and the field and value it
    // should yield. A quote inside a value must be doubled; a single one ends the value early and
    // leaves stray text, so that row is refused. Blank text is accepted as no filter, with empty
    // field and value.
    void filterParser_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "Land = 'Danmark'" << true << "Land"
                               << "Danmark";
        QTest::newRow("no blanks") << "Aarstal='1900'" << true << "Aarstal"
                                   << "1900";
        QTest::newRow("empty value") << "Regent = ''" << true << "Regent"
                                     << "";
        QTest::newRow("doubled apostrophe") << "Land = 'Côte d''Ivoire'" << true << "Land"
                                            << "Côte d'Ivoire";
        QTest::newRow("blank text is no filter") << "   " << true << ""
                                                 << "";
        QTest::newRow("lone apostrophe") << "Land = 'Côte d'Ivoire'" << false << ""
                                         << "";
        QTest::newRow("unclosed") << "Land = 'Danmark" << false << ""
                                  << "";
        QTest::newRow("no operator") << "Land 'Danmark'" << false << ""
                                     << "";
        QTest::newRow("unquoted") << "Land = Danmark" << false << ""
                                  << "";
        QTest::newRow("no field") << "= 'x'" << false << ""
                                  << "";
    }
    void filterParser()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        // parseFilter returns an optional that is empty for a refused text, so its presence is
        // compared with the ok column.
        const auto parsed = orv::db::parseFilter(text);
        QCOMPARE(parsed.has_value(), ok);
        if (ok) {
            QFETCH(QString, field);
            QFETCH(QString, value);
            QCOMPARE(parsed->field, field);
            QCOMPARE(parsed->value, value);
            // Round trip: a value written back through equalsFilter must parse to the same value,
            // so whatever quoting equalsFilter applies, for example to the quote in Côte d'Ivoire,
            // is undone by parseFilter. The blank row names no field and is skipped.
            if (!field.isEmpty()) {
                const auto again = orv::db::parseFilter(orv::db::equalsFilter(field, value));
                QVERIFY(again);
                QCOMPARE(again->value, value);
            }
        }
    }

    void primaryOrderIsDanishIgnoringCase()
    {
        auto land = cursor("LandTable", "MontLand.DB");
        land->open();
        // Danish ordering that ignores case applies here. Lowercase england sorts between Danmark
        // and Sverige, and Ø and Å sort after Z. So the insertion order Sverige, Danmark, Østrig,
        // Åland, england, Zambia comes out as shown, with the cursor on row 0.
        QCOMPARE(column(*land, "Land"), QStringList({"Danmark", "england", "Sverige", "Zambia", "Østrig", "Åland"}));
        QCOMPARE(land->recNo(), 0);
        QCOMPARE(land->recordCount(), 6);
    }

    // Expected Regnr order per index, worked from the coin rows. IndexLand puts Danmark 1, 3, 4
    // before Sverige 2, 5, and IndexRegent sorts by ruler, with Christian IX before Christian X.
    // IndexAar sorts by year, and IndexLeger puts Guld (2) and Kobber (3) before the silver coins
    // 1, 4, 5. An empty name means primary key order.
    void namedOrders_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QStringList>("regnr");
        QTest::newRow("primary") << "" << QStringList({"1", "2", "3", "4", "5"});
        QTest::newRow("IndexLand") << "IndexLand" << QStringList({"1", "3", "4", "2", "5"});
        QTest::newRow("IndexRegent") << "IndexRegent" << QStringList({"3", "1", "4", "5", "2"});
        QTest::newRow("IndexAar") << "IndexAar" << QStringList({"2", "3", "4", "1", "5"});
        QTest::newRow("IndexLeger") << "IndexLeger" << QStringList({"2", "3", "1", "4", "5"});
    }
    void namedOrders()
    {
        QFETCH(QString, index);
        QFETCH(QStringList, regnr);
        auto all = cursor("MontAllTable", "MontReg.DB");
        all->setIndexName(index);
        all->open();
        QCOMPARE(column(*all, "Regnr"), regnr);
    }

    // C7: changing the order keeps the current row; order and filter survive
    // closing and opening; opening stands on the first row.
    void orderAndFilterBelongToTheCursor()
    {
        auto all = cursor("MontAllTable", "MontReg.DB");
        all->open();
        // Regnr 4 is row 3 in primary order. After switching to year order 2, 3, 4, 1, 5 the same
        // coin stays current, now at row 2.
        QVERIFY(all->locate("Regnr", {"4"}));
        all->setIndexName("IndexAar");
        QCOMPARE(all->fieldInt("Regnr"), 4);
        QCOMPARE(all->recNo(), 2);
        // The silver coins are 1, 4 and 5, which read 4 (1906), 1 (1920), 5 (1940) in year order.
        // The reopened cursor keeps both the index and the filter, but it stands on row 0.
        all->setFilter("Legering = 'Sølv'");
        all->setFiltered(true);
        all->close();
        all->open();
        QCOMPARE(all->indexName(), QString("IndexAar"));
        QVERIFY(all->filtered());
        QCOMPARE(column(*all, "Regnr"), QStringList({"4", "1", "5"}));
        QCOMPARE(all->recNo(), 0);
    }

    // C6: Filtered always moves to the first row; Filter does while filtered.
    void filterMovesToFirstRow()
    {
        auto all = cursor("MontAllTable", "MontReg.DB");
        all->open();
        all->last();
        all->setFiltered(false); // unchanged value: still to the first row
        QCOMPARE(all->recNo(), 0);
        // The filter is only stored here, because filtering is off. From the last row, row 4, the
        // next change of filter text leaves the position alone.
        all->setFilter("Jubilaeum = 'Ja'");
        all->last();
        all->setFilter("Jubilaeum = 'Nej'"); // not filtered: no move
        QCOMPARE(all->recNo(), 4);
        // Turning filtering on applies the last text set, Jubilaeum = 'Nej', which selects coins
        // 1, 2 and 4.
        all->setFiltered(true);
        QCOMPARE(column(*all, "Regnr"), QStringList({"1", "2", "4"}));
        all->last();
        // A filter change while filtered moves to row 0 even from the last row. The jubilee coins
        // 3 and 5 make two records.
        all->setFilter("Jubilaeum = 'Ja'");
        QCOMPARE(all->recNo(), 0);
        QCOMPARE(all->recordCount(), 2);
    }

    void badFilterIsRefusedAndKeepsThePrevious()
    {
        auto all = cursor("MontAllTable", "MontReg.DB");
        all->open();
        all->setFilter("Land = 'Danmark'");
        all->setFiltered(true);
        // A refused filter throws an Error whose source is the cursor name. The filter text stays
        // as it was, and so do the three Danish coins it selects.
        try {
            all->setFilter("Land = 'Côte d'Ivoire'");
            QFAIL("an unparsable filter was taken");
        } catch (const Error &e) {
            QCOMPARE(e.source(), QString("MontAllTable"));
            QVERIFY(e.displayText().startsWith("MontAllTable: Filter expression incorrect"));
        }
        QCOMPARE(all->filter(), QString("Land = 'Danmark'"));
        QCOMPARE(all->recordCount(), 3);
        // A text that parses but names a field the table lacks is refused too, so field names are
        // checked against the table and not only the syntax.
        QVERIFY_THROWS_EXCEPTION(Error, all->setFilter("Nowhere = 'x'"));
    }

    void apostropheValuesFilterWhenDoubled()
    {
        // The country name holding a quote is written through SQL with the quote doubled. It is
        // then selected with equalsFilter, and only this new coin 9 matches.
        orv::test::sql(m_folder, "MontReg.DB",
                       "INSERT INTO MontReg (Regnr, Land, Aarstal) VALUES (9, 'Côte d''Ivoire', 1970)");
        auto all = cursor("MontAllTable", "MontReg.DB");
        all->open();
        all->setFilter(orv::db::equalsFilter("Land", "Côte d'Ivoire"));
        all->setFiltered(true);
        QCOMPARE(all->recordCount(), 1);
        QCOMPARE(all->fieldInt("Regnr"), 9);
    }

    void filterComparesExactlyAndByFieldType_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("count");
        // Quoted values are compared by the field's type, so '1920' matches coin 1's integer year.
        // Text comparison is exact, so a different case or a prefix finds nothing. An empty value
        // matches the five rows that never set Vaerdi1.
        QTest::newRow("year quoted") << "Aarstal = '1920'" << 1;
        QTest::newRow("case counts") << "Land = 'danmark'" << 0;
        QTest::newRow("no partial match") << "Land = 'Dan'" << 0;
        QTest::newRow("blank value matches blank fields") << "Vaerdi1 = ''" << 5;
        QTest::newRow("jubilee") << "Jubilaeum = 'Ja'" << 2;
    }
    void filterComparesExactlyAndByFieldType()
    {
        QFETCH(QString, filter);
        QFETCH(int, count);
        auto all = cursor("MontAllTable", "MontReg.DB");
        all->setFilter(filter);
        all->setFiltered(true);
        // The filter and the filtered flag are set before open, so open applies them itself.
        all->open();
        QCOMPARE(all->recordCount(), count);
    }

    // Master-detail: the coin cursor shows the current country's coins and
    // follows every move; a new blank country shows coins with a blank Land.
    void detailFollowsMaster()
    {
        auto land = cursor("LandTable", "MontLand.DB");
        auto mont = cursor("MontTable", "MontReg.DB");
        // The coin cursor is ordered on Land and linked to the country cursor through Land, so it
        // shows only coins whose Land equals the current country's. Both links are set before
        // either cursor opens.
        mont->setIndexFieldNames("Land");
        mont->setMasterSource(land.get(), "Land");
        land->open();
        mont->open();
        // The country cursor opens on Danmark, so the detail holds coins 1, 3 and 4.
        QCOMPARE(column(*mont, "Regnr"), QStringList({"1", "3", "4"}));
        QCOMPARE(mont->recordCount(), 3);
        // The detail is moved to its last row so that the later check of row 0 after the master's
        // move to Sverige shows the detail was reset.
        mont->last();
        land->next(); // england: no coins
        QCOMPARE(mont->recordCount(), 0);
        // With no detail rows, fields read as blank text and as 0 rather than failing.
        QCOMPARE(mont->fieldText("Land"), QString());
        QCOMPARE(mont->fieldInt("Aarstal"), 0);
        land->next(); // Sverige
        QCOMPARE(column(*mont, "Regnr"), QStringList({"2", "5"}));
        QCOMPARE(mont->recNo(), 0);
        // A new country row has a blank Land, and no coin has a blank Land, so the detail empties.
        // Assigning the name refilters at once, and cancel brings back Sverige with its two coins.
        land->insert();
        QCOMPARE(mont->recordCount(), 0);
        land->setFieldText("Land", "Danmark");
        QCOMPARE(mont->recordCount(), 3); // follows the name as it is assigned
        land->cancel();
        QCOMPARE(land->fieldText("Land"), QString("Sverige"));
        QCOMPARE(mont->recordCount(), 2);
    }

    // Every move ends an edit: saved when a field was assigned, abandoned otherwise.
    void movesEndEditing_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("assign");
        // Eight moves, each tried with and without an assigned field, make sixteen rows.
        const QStringList moves = {"first", "prior", "next", "last", "locate", "filter", "filtered", "index"};
        for (const QString &m : moves) {
            QTest::addRow("%s saves a change", qPrintable(m)) << m << true;
            QTest::addRow("%s abandons no change", qPrintable(m)) << m << false;
        }
    }
    void movesEndEditing()
    {
        QFETCH(QString, move);
        QFETCH(bool, assign);
        auto all = cursor("MontAllTable", "MontReg.DB");
        // The filter is only stored and never switched on, so open shows all five coins in primary
        // order and next lands on Regnr 2. The filter row later changes this text while
        // unfiltered, and even that ends the edit.
        all->setFilter("Land = 'Danmark'");
        all->open();
        all->next(); // Regnr 2
        int posts = 0;
        // afterPost counts saves, so a move with nothing assigned can be shown not to post.
        all->setAfterPost([&](TableCursor &) { ++posts; });
        all->edit();
        QCOMPARE(all->state(), State::Edit);
        if (assign)
            all->setFieldText("Motiv", "Rigsvåben");
        if (move == "first")
            all->first();
        else if (move == "prior")
            all->prior();
        else if (move == "next")
            all->next();
        else if (move == "last")
            all->last();
        else if (move == "locate")
            all->locate("Regnr", {"5"});
        else if (move == "filter")
            all->setFilter("Land = 'Sverige'");
        else if (move == "filtered")
            all->setFiltered(false);
        else if (move == "index")
            all->setIndexName("IndexAar");
        // Whatever the move, the edit is over. With an assignment there is one save and Motiv is
        // on disk; without one there is no save and Motiv stays blank, which coalesce turns into
        // the empty text compared with.
        QCOMPARE(all->state(), State::Browse);
        QCOMPARE(posts, assign ? 1 : 0);
        QCOMPARE(orv::test::sqlText(m_folder, "MontReg.DB", "SELECT coalesce(Motiv,'') FROM MontReg WHERE Regnr=2"),
                 assign ? QString("Rigsvåben") : QString());
    }

    void masterMoveEndsDetailEditFirst()
    {
        auto land = cursor("LandTable", "MontLand.DB");
        auto mont = cursor("MontTable", "MontReg.DB");
        mont->setIndexFieldNames("Land");
        mont->setMasterSource(land.get(), "Land");
        land->open();
        mont->open();
        // The detail starts on coin 1, the first Danish coin in Land order. The master's move
        // first saves the detail's edit, so Version is on disk after land->next().
        mont->edit();
        mont->setFieldText("Version", "Prøve");
        land->next();
        QCOMPARE(orv::test::sqlText(m_folder, "MontReg.DB", "SELECT Version FROM MontReg WHERE Regnr=1"),
                 QString("Prøve"));
        // A detail whose save fails keeps the master where it is.
        land->first();
        mont->edit();
        // Regnr 2 clashes with the Swedish coin's key, so the detail save fails. The master move
        // rethrows that error, stays on Danmark and leaves the detail in Edit.
        mont->setFieldText("Regnr", "2"); // taken by a Swedish coin
        QVERIFY_THROWS_EXCEPTION(Error, land->next());
        QCOMPARE(land->fieldText("Land"), QString("Danmark"));
        QCOMPARE(mont->state(), State::Edit);
    }

    // Bound controls hand their values over before a save and before a move.
    void updatersRunBeforeSaving()
    {
        auto land = cursor("LandTable", "MontLand.DB");
        land->open();
        QString pending = "Kroner";
        // The updater stands for a bound control. It copies a pending text into the row only while
        // editing and then clears it, so it acts once. next runs it before the move saves the row,
        // so Danmark's Enhed1 becomes Kroner on disk.
        land->addRecordUpdater([&] {
            if (land->isEditing() && !pending.isEmpty()) {
                land->setFieldText("Enhed1", pending);
                pending.clear();
            }
        });
        land->edit();
        land->next();
        QCOMPARE(orv::test::sqlText(m_folder, "MontLand.DB", "SELECT Enhed1 FROM MontLand WHERE Land='Danmark'"),
                 QString("Kroner"));
    }

    // The editing rules on the country cursor: Post outside an edit is
    // refused, a second Edit changes nothing, Cancel gives the row back, a new
    // row comes before the current one and Delete of it only abandons it, a
    // saved row takes its place in the order, and Delete moves to the row
    // that followed (the new last row at the end).
    void editingRules()
    {
        auto land = cursor("LandTable", "MontLand.DB");
        int inserts = 0;
        // Counts afterInsert calls; after the one insert below the count must be exactly 1.
        land->setAfterInsert([&](TableCursor &) { ++inserts; });
        land->open();
        try {
            land->post();
            QFAIL("post in browse mode");
        } catch (const Error &e) {
            QCOMPARE(e.displayText(), QString("LandTable: Dataset not in edit or insert mode."));
        }
        // A second edit keeps the Edit state, and cancel restores Øre from the stored row.
        land->edit();
        land->edit(); // nothing more
        QCOMPARE(land->state(), State::Edit);
        land->setFieldText("Enhed2", "Ører");
        land->cancel();
        QCOMPARE(land->fieldText("Enhed2"), QString("Øre"));
        QCOMPARE(land->state(), State::Browse);

        land->next(); // england
        // england is row 1, and insert puts the new row at row 1 ahead of it. rowCount includes
        // the unsaved row (7), while recordCount still counts only saved rows (6).
        land->insert();
        QCOMPARE(inserts, 1);
        QCOMPARE(land->recNo(), 1); // before the row that was current
        QCOMPARE(land->rowCount(), 7);
        QCOMPARE(land->recordCount(), 6);
        land->remove(); // abandons the new row, deletes nothing
        QCOMPARE(land->state(), State::Browse);
        QCOMPARE(land->fieldText("Land"), QString("england"));
        QCOMPARE(orv::test::sqlInt(m_folder, "MontLand.DB", "SELECT count(*) FROM MontLand"), 6);

        // Norge is saved and sorts between england and Sverige: Danmark 0, england 1, Norge 2.
        // Deleting it makes Sverige current. Deleting the last row, Åland, leaves Østrig as the
        // new last row.
        land->insert();
        land->setFieldText("Land", "Norge");
        land->post();
        QCOMPARE(land->fieldText("Land"), QString("Norge"));
        QCOMPARE(land->recNo(), 2); // saved, at its place in the order
        land->remove();
        QCOMPARE(land->fieldText("Land"), QString("Sverige")); // the following row
        land->last();
        land->remove();
        QCOMPARE(land->fieldText("Land"), QString("Østrig")); // the new last row
    }

    void editOnEmptyCursorStartsNewRow()
    {
        // init inserts nothing into MontRege.DB, and the delete below is refused as an empty
        // dataset.
        auto reg = cursor("RegentTable", "MontRege.DB");
        int inserts = 0;
        // The handler sets a default Land, which afterwards counts as an assigned field.
        reg->setAfterInsert([&](TableCursor &c) {
            ++inserts;
            c.setFieldText("Land", "Danmark");
        });
        reg->open();
        try {
            reg->remove();
            QFAIL("delete on an empty cursor");
        } catch (const Error &e) {
            QCOMPARE(e.displayText(), QString("RegentTable: Cannot perform this operation on an empty dataset."));
        }
        // edit on an empty cursor turns into insert: the state is Insert and the afterInsert
        // handler has run once.
        reg->edit();
        QCOMPARE(reg->state(), State::Insert);
        QCOMPARE(inserts, 1);
        // Defaults set after inserting count as assigned: a move saves the row.
        reg->first();
        QCOMPARE(reg->state(), State::Browse);
        QCOMPARE(reg->recordCount(), 1);
        QCOMPARE(reg->fieldText("Land"), QString("Danmark"));
    }

    void blankFieldsRead_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("integer") << "Antal";
        QTest::newRow("text") << "Vaerdi1";
        QTest::newRow("memo") << "Notater1";
        QTest::newRow("picture") << "Billede";
    }
    void blankFieldsRead()
    {
        QFETCH(QString, field);
        // Row 7 sets only Regnr, leaving every tested field null. For each field type the text
        // reads empty and fieldIsNull is true. Every field except the picture also reads 0 through
        // fieldInt.
        orv::test::sql(m_folder, "MontReg.DB", "INSERT INTO MontReg (Regnr) VALUES (7)");
        auto all = cursor("MontAllTable", "MontReg.DB");
        all->open();
        QVERIFY(all->locate("Regnr", {"7"}));
        QCOMPARE(all->fieldText(field), QString());
        QCOMPARE(all->fieldIsNull(field), true);
        if (field != "Billede")
            QCOMPARE(all->fieldInt(field), 0);
        // A filter that selects nothing leaves no current row. Fields then read blank and integers
        // read 0 instead of failing.
        all->setFilter("Land = 'Nowhere'");
        all->setFiltered(true);
        QCOMPARE(all->fieldText(field), QString()); // no row at all
        QCOMPARE(all->fieldInt("Regnr"), 0);
    }

    void badValuesAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Each row names a field, a bad text and a part of the expected message. Only that part is
        // fixed, because the check uses contains.
        QTest::newRow("letters in a year") << "Aarstal"
                                           << "19x0"
                                           << "'19x0' is not a valid integer value";
        QTest::newRow("decimal count") << "Antal"
                                       << "1.5"
                                       << "'1.5' is not a valid integer value";
        QTest::newRow("too long") << "Vaerdi1"
                                  << "1+-"
                                  << "too long for field 'Vaerdi1'";
    }
    void badValuesAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto all = cursor("MontAllTable", "MontReg.DB");
        all->open();
        // Motiv is assigned first so a refused value can be shown to leave the rest of the edit
        // alone. The state stays Edit, Motiv keeps kept, and the later post saves it to coin 1.
        all->edit();
        all->setFieldText("Motiv", "kept");
        try {
            all->setFieldText(field, text);
            QFAIL("a bad value was taken");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QCOMPARE(e.source(), QString("MontAllTable"));
        }
        QCOMPARE(all->state(), State::Edit);
        QCOMPARE(all->fieldText("Motiv"), QString("kept"));
        all->post();
        QCOMPARE(orv::test::sqlText(m_folder, "MontReg.DB", "SELECT Motiv FROM MontReg WHERE Regnr=1"),
                 QString("kept"));
    }

    void keyViolationKeepsTheRowInserting()
    {
        auto land = cursor("LandTable", "MontLand.DB");
        int posts = 0;
        land->setAfterPost([&](TableCursor &) { ++posts; });
        land->open();
        // The new row reuses an existing key, so post throws Key violation and afterPost does not
        // run. The row stays in Insert with Enhed1 kept, and renaming the key lets the same row
        // save, making seven countries.
        land->insert();
        land->setFieldText("Land", "Danmark");
        land->setFieldText("Enhed1", "Daler");
        try {
            land->post();
            QFAIL("duplicate key saved");
        } catch (const Error &e) {
            QCOMPARE(e.displayText(), QString("LandTable: Key violation."));
        }
        QCOMPARE(posts, 0);
        QCOMPARE(land->state(), State::Insert);
        QCOMPARE(land->fieldText("Enhed1"), QString("Daler"));
        land->setFieldText("Land", "Dansk Vestindien");
        land->post();
        QCOMPARE(posts, 1);
        QCOMPARE(land->recordCount(), 7);
    }

    void locateMatchesExactlyOnEveryField_data()
    {
        // Values line up with the semicolon-separated field list passed to locate. Only coin 4
        // matches all five. A lowercase country, a shortened ruler or all-empty texts find
        // nothing, shown by 0.
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("regnr");
        QTest::newRow("all five") << QStringList({"Danmark", "1906", "Frederik VIII", "Sølv", "Nej"}) << 4;
        QTest::newRow("case differs") << QStringList({"danmark", "1906", "Frederik VIII", "Sølv", "Nej"}) << 0;
        QTest::newRow("partial") << QStringList({"Danmark", "1906", "Frederik", "Sølv", "Nej"}) << 0;
        QTest::newRow("empty texts") << QStringList({"", "", "", "", ""}) << 0;
    }
    void locateMatchesExactlyOnEveryField()
    {
        QFETCH(QStringList, values);
        QFETCH(int, regnr);
        auto all = cursor("MontAllTable", "MontReg.DB");
        all->open();
        // Starting on the last row, coin 5, shows that a failed locate leaves the cursor where it
        // was.
        all->last();
        const bool found = all->locate("Land;Aarstal;Regent;Legering;Jubilaeum", values);
        QCOMPARE(found, regnr != 0);
        QCOMPARE(all->fieldInt("Regnr"), regnr ? regnr : 5); // stays put when nothing matches
    }

    // Searching a field's text row by row, in the cursor's order and selection.
    void findRowFollowsOrderAndSelection()
    {
        auto all = cursor("MontAllTable", "MontReg.DB");
        // Year order makes rows 0 to 4 coins 2, 3, 4, 1, 5, with rulers Oscar II, Christian IX,
        // Frederik VIII, Christian X, Gustav V.
        all->setIndexName("IndexAar");
        all->open();
        const int regent = all->fieldIndex("Regent");
        // contains builds a predicate over a row's text. findRow returns the first matching row at
        // or after the start row, or -1 when none matches.
        auto contains = [](const QString &key) { return [key](QStringView text) { return text.contains(key); }; };
        QCOMPARE(all->findRow(regent, contains("Christian"), 0), 1); // 1888 before 1920
        // From row 2 the next Christian is coin 1 at row 3. From row 4 only Gustav V is left, so
        // the result is -1.
        QCOMPARE(all->findRow(regent, contains("Christian"), 2), 3);
        QCOMPARE(all->findRow(regent, contains("Christian"), 4), -1);
        QCOMPARE(all->findRow(regent, contains("Nobody"), 0), -1);
        // Filtered to Sverige the rows are coins 2 and 5, so there is no Christian and Gustav V is
        // at row 1.
        all->setFilter("Land = 'Sverige'");
        all->setFiltered(true);
        QCOMPARE(all->findRow(regent, contains("Christian"), 0), -1);
        QCOMPARE(all->findRow(regent, contains("Gustav"), 0), 1);
        // A row being edited is searched with its present text.
        all->edit();
        // Filtering moved the cursor to row 0, coin 2, and findRow sees this row's unsaved Regent
        // text.
        all->setFieldText("Regent", "Christian");
        QCOMPARE(all->findRow(regent, contains("Christian"), 0), 0);
        all->cancel();
        // A new row and a deleted row change the rows searched.
        all->first();
        // Deleting coin 2 from the file leaves only coin 5, so Gustav V moves up to row 0.
        all->remove();
        QCOMPARE(all->findRow(regent, contains("Gustav"), 0), 0);
    }

    // The running number is the row id: saving a changed one keeps the row current.
    void changedIntegerKeyStaysCurrent()
    {
        auto all = cursor("MontAllTable", "MontReg.DB");
        all->open();
        QVERIFY(all->locate("Regnr", {"3"}));
        all->edit();
        // Regnr is the row id, so changing 3 to 30 moves the row rather than losing it. The
        // primary order becomes 1, 2, 4, 5, 30, and the edited row stays current at row 4 with its
        // new Motiv. No row with Regnr 3 remains.
        all->setFieldText("Regnr", "30");
        all->setFieldText("Motiv", "Flyttet");
        all->post();
        QCOMPARE(all->fieldInt("Regnr"), 30);
        QCOMPARE(all->fieldText("Motiv"), QString("Flyttet"));
        QCOMPARE(all->recNo(), 4); // now last in the primary order
        QCOMPARE(orv::test::sqlInt(m_folder, "MontReg.DB", "SELECT count(*) FROM MontReg WHERE Regnr = 3"), 0);
    }

    void tableMaximumIgnoresOrderAndSelection()
    {
        auto all = cursor("MontAllTable", "MontReg.DB");
        all->setIndexName("IndexAar");
        all->setFilter("Land = 'Nowhere'");
        all->setFiltered(true);
        all->open();
        // tableMaximum reads the whole table, so the highest Regnr is 5 even though the filter
        // shows no rows.
        QCOMPARE(all->tableMaximum("Regnr"), 5);
        QCOMPARE(all->recordCount(), 0);
    }

    void picturesAreReadForTheCurrentRowOnly()
    {
        // A 300000-byte picture is saved on coin 1. Coin 2 has no picture and reads an empty
        // array, and back on coin 1 the whole picture is read again. Saving an empty array then
        // stores null.
        const QByteArray picture(300000, 'p');
        auto all = cursor("MontAllTable", "MontReg.DB");
        all->open();
        all->edit();
        all->setFieldBlob("Billede", picture);
        all->post();
        all->next();
        QCOMPARE(all->fieldBlob("Billede"), QByteArray());
        all->first();
        QCOMPARE(all->fieldBlob("Billede"), picture);
        all->edit();
        all->setFieldBlob("Billede", {});
        all->post();
        QVERIFY(all->fieldIsNull("Billede"));
    }

    void tableFileFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // Each row names how the table file or folder is spoiled, together with a part of the
        // expected message. The faults are a folder that does not exist, a removed file, a file of
        // filler bytes, a copy of another table's file, and a zero-length file.
        QTest::newRow("missing folder") << "folder"
                                        << "Path not found";
        QTest::newRow("missing file") << "missing"
                                      << "Table does not exist";
        QTest::newRow("not a database") << "garbage"
                                        << "not a table file";
        QTest::newRow("another table") << "other"
                                       << "holds no table MontLand";
        QTest::newRow("empty file") << "empty"
                                    << "holds no table MontLand";
    }
    void tableFileFaults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        auto land = cursor("LandTable", "MontLand.DB");
        const QString file = QDir(m_folder).filePath("MontLand.DB");
        if (fault == "folder") {
            land->setDatabaseFolder(QDir(m_dir->path()).filePath("Nowhere"));
        } else {
            QFile::remove(file);
            if (fault == "garbage") {
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(4096, 'x'));
            } else if (fault == "empty") {
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly));
            } else if (fault == "other") {
                // MontLege.DB is a real table file of the collection, but it holds another table,
                // not MontLand.
                QFile::copy(QDir(m_folder).filePath("MontLege.DB"), file);
            }
        }
        // open must throw, and the display text must start with the cursor name.
        try {
            land->open();
            QFAIL("opened a faulty table");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY(e.displayText().startsWith("LandTable: "));
        }
        QVERIFY(!land->isOpen());
        // A cursor that failed to open shows no row: its fields read blank.
        QCOMPARE(land->fieldText("Land"), QString());
        // fieldInt on a text field and fieldBlob on a memo field also read 0 and empty, so reading
        // from a cursor that failed to open does not throw.
        QCOMPARE(land->fieldInt("Land"), 0);
        QVERIFY(land->fieldBlob("Notater").isEmpty());
        QVERIFY(land->fieldIsNull("Enhed1"));
    }

    // Makes a file or folder unwritable, also for the superuser (through the
    // immutable attribute, where the file system has it). False when it cannot.
    bool makeReadOnly(const QString &path)
    {
        // For a normal user, permissions alone are enough. A file gets owner read only, and a
        // folder gets owner read and search, so its files stay reachable but nothing new can be
        // created in it. The superuser ignores permissions, so chattr +i is used and the path is
        // recorded. A non-zero exit returns false and the calling test skips.
        if (::geteuid() != 0) {
            const QFileInfo info(path);
            return QFile::setPermissions(path, info.isDir() ? (QFile::ReadOwner | QFile::ExeOwner) : QFile::ReadOwner);
        }
        if (QProcess::execute("chattr", {"+i", path}) != 0)
            return false;
        m_immutable << path;
        return true;
    }
    void makeWritableAgain()
    {
        // The immutable attribute comes off first, since permissions cannot be changed while it is
        // set. Then the folder and every file get owner write back. A second run finds the list
        // empty and only resets permissions, so cleanup can call it after a test already has.
        for (const QString &path : std::as_const(m_immutable))
            QProcess::execute("chattr", {"-i", path});
        m_immutable.clear();
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString &f : QDir(m_folder).entryList(QDir::Files))
            QFile::setPermissions(QDir(m_folder).filePath(f), QFile::ReadOwner | QFile::WriteOwner);
    }

    void readOnlyFolderGivesAClearMessage()
    {
        auto land = cursor("LandTable", "MontLand.DB");
        // The table is opened before the folder is locked, so the failure only shows at post.
        land->open();
        if (!makeReadOnly(m_folder))
            QSKIP("this file system cannot make the folder read-only for this user");
        land->edit();
        land->setFieldText("Enhed1", "Mark");
        try {
            land->post();
            QFAIL("saved into a read-only folder");
        } catch (const Error &e) {
            // Two wordings are accepted for this failure, and either must name the table file.
            QVERIFY2(e.message().startsWith("Cannot write to the table file")
                         || e.message().contains("cannot be opened for writing"),
                     qPrintable(e.message()));
            QVERIFY(e.message().contains("MontLand.DB"));
        }
        // The failed post keeps Edit and the assigned value, so the later post can save them once
        // permissions are back.
        QCOMPARE(land->state(), State::Edit);
        QCOMPARE(land->fieldText("Enhed1"), QString("Mark"));
        makeWritableAgain();
        land->post(); // nothing was lost: the same edit saves once the folder is writable
        QCOMPARE(orv::test::sqlText(m_folder, "MontLand.DB", "SELECT Enhed1 FROM MontLand WHERE Land='Danmark'"),
                 QString("Mark"));
    }

    void readOnlyFileCannotBeModified()
    {
        const QString file = QDir(m_folder).filePath("MontLege.DB");
        auto lege = cursor("LegeringTable", "MontLege.DB");
        // The file is made read-only before open, so the cursor reports canModify false and insert
        // is refused with a read-only message.
        if (!makeReadOnly(file))
            QSKIP("this file system cannot make the file read-only for this user");
        lege->open();
        QVERIFY(!lege->canModify());
        try {
            lege->insert();
            QFAIL("inserted into a read-only table");
        } catch (const Error &e) {
            QVERIFY(e.message().contains("read-only"));
        }
    }

    // While a table is open its saves go to a write-ahead log, one disk sync
    // each; closing writes the log into the table file and removes it, so the
    // closed folder holds the five table files alone, each a whole copy that
    // opens with a plain rollback journal (also from a read-only place).
    void closedFolderIsAWholeBackup()
    {
        // File names are listed before any cursor opens. After the cursors close the listing must
        // be the same, so no -wal or other side file is left behind.
        const QStringList files = QDir(m_folder).entryList(QDir::Files, QDir::Name);
        {
            // The block scope destroys both cursors, which closes them, before the listing is
            // compared.
            auto land = cursor("LandTable", "MontLand.DB");
            auto mont = cursor("MontTable", "MontReg.DB");
            land->open();
            mont->open();
            land->insert();
            land->setFieldText("Land", "Island");
            land->post();
            mont->insert();
            mont->setFieldInt("Regnr", 77);
            mont->setFieldText("Land", "Island");
            mont->post();
            QVERIFY(QFile::exists(QDir(m_folder).filePath("MontLand.DB-wal")));
            QCOMPARE(orv::test::sqlText(m_folder, "MontLand.DB", "PRAGMA journal_mode"), QString("wal"));
        }
        QCOMPARE(QDir(m_folder).entryList(QDir::Files, QDir::Name), files);
        QTemporaryDir copy;
        for (const QString &file : files) {
            // Each file is copied out and checked on its own. The copies are then queried to show
            // that the saved rows reached the table files themselves.
            QVERIFY(QFile::copy(QDir(m_folder).filePath(file), copy.filePath(file)));
            // The file format's read and write versions (bytes 18 and 19): 1
            // for a rollback journal, 2 for a write-ahead log.
            QFile header(copy.filePath(file));
            QVERIFY(header.open(QIODevice::ReadOnly));
            QCOMPARE(header.read(20).mid(18), QByteArray("\x01\x01"));
        }
        QCOMPARE(orv::test::sqlInt(copy.path(), "MontLand.DB", "SELECT count(*) FROM MontLand WHERE Land = 'Island'"),
                 1);
        QCOMPARE(orv::test::sqlInt(copy.path(), "MontReg.DB", "SELECT count(*) FROM MontReg WHERE Regnr = 77"), 1);
    }

    // A data folder that vanishes (moved or deleted) while a table is open
    // refuses the save with a clear message and loses nothing: the save
    // succeeds once the folder is back.
    void vanishedFolderRefusesTheSave()
    {
        auto land = cursor("LandTable", "MontLand.DB");
        land->open();
        land->edit();
        land->setFieldText("Enhed1", "Mark");
        // The folder is moved aside after the edit has begun. post then throws and the row stays
        // in Edit. Once the folder is renamed back, the same post succeeds, and after close the
        // value is on disk.
        const QString aside = m_folder + "-aside";
        QVERIFY(QDir().rename(m_folder, aside));
        try {
            land->post();
            QFAIL("saved into a vanished folder");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains("cannot be opened for writing"), qPrintable(e.message()));
        }
        QCOMPARE(land->state(), State::Edit);
        QVERIFY(QDir().rename(aside, m_folder));
        land->post();
        land->close();
        QCOMPARE(orv::test::sqlText(m_folder, "MontLand.DB", "SELECT Enhed1 FROM MontLand WHERE Land='Danmark'"),
                 QString("Mark"));
    }

    // Two cursors on one file see each other's saves at their next read.
    void twoCursorsOnOneFile()
    {
        auto land = cursor("LandTable", "MontLand.DB");
        auto mont = cursor("MontTable", "MontReg.DB");
        auto all = cursor("MontAllTable", "MontReg.DB");
        mont->setIndexFieldNames("Land");
        mont->setMasterSource(land.get(), "Land");
        land->open();
        mont->open();
        all->open();
        // mont and all both read MontReg.DB. all was opened before this insert and still counts
        // five rows; after reopening it reads six. mont, which made the save, stays on its new
        // coin 42.
        mont->insert();
        mont->setFieldInt("Regnr", 42);
        mont->setFieldText("Land", "Danmark");
        mont->post();
        QCOMPARE(all->recordCount(), 5);
        all->close();
        all->open();
        QCOMPARE(all->recordCount(), 6);
        QCOMPARE(mont->fieldInt("Regnr"), 42);
    }

    // A save of a row another program changed or deleted after the cursor
    // read it asks which version to keep; without anyone to ask it is
    // refused and the edit stays. A change of another row asks nothing.
    void saveMeetsAnotherProgramsChange_data()
    {
        QTest::addColumn<QString>("outside"); // what the other program does
        QTest::addColumn<int>("answer"); // -1: nobody to ask; else ConflictAnswer
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved"); // post() returned
        QTest::addColumn<QString>("regent"); // row 4 afterwards; empty: gone
        QTest::addColumn<int>("count");
        // Keeping mine writes Antal 7 over the other program's change or brings the deleted row
        // back. Taking theirs, or leaving the row deleted, drops the edit, so coin 4 keeps Antal 1
        // or is gone.
        const QString change = QStringLiteral("UPDATE MontReg SET Regent = 'Haakon' WHERE Regnr = 4");
        const QString removal = QStringLiteral("DELETE FROM MontReg WHERE Regnr = 4");
        const int keep = int(TableCursor::ConflictAnswer::KeepMine);
        const int take = int(TableCursor::ConflictAnswer::TakeTheirs);
        QTest::newRow("changed, nobody to ask") << change << -1 << false << false << "Haakon" << 1;
        QTest::newRow("changed, mine kept") << change << keep << true << true << "Frederik VIII" << 7;
        QTest::newRow("changed, theirs taken") << change << take << true << true << "Haakon" << 1;
        // Stop refuses the save, as the nobody-to-ask case does, but post throws orv::Abort
        // instead of Error.
        QTest::newRow("changed, stopped")
            << change << int(TableCursor::ConflictAnswer::Stop) << true << false << "Haakon" << 1;
        QTest::newRow("deleted, nobody to ask") << removal << -1 << false << false << "" << 0;
        QTest::newRow("deleted, mine kept") << removal << keep << true << true << "Frederik VIII" << 7;
        QTest::newRow("deleted, left deleted") << removal << take << true << true << "" << 0;
        QTest::newRow("another row changed") << QStringLiteral("UPDATE MontReg SET Antal = 9 WHERE Regnr = 2") << keep
                                             << false << true << "Frederik VIII" << 7;
    }
    void saveMeetsAnotherProgramsChange()
    {
        QFETCH(QString, outside);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, saved);
        QFETCH(QString, regent);
        QFETCH(int, count);
        auto mont = cursor("MontTable", "MontReg.DB");
        mont->open();
        QVERIFY(mont->locate("Regnr", {"4"}));
        int questions = 0;
        TableCursor::RowConflict seen;
        // The resolver is installed only when there is an answer to give. It records how often it
        // was called and the conflict it saw.
        if (answer >= 0) {
            mont->setConflictResolver([&](const TableCursor &, const TableCursor::RowConflict &conflict) {
                ++questions;
                seen = conflict;
                return TableCursor::ConflictAnswer(answer);
            });
        }
        mont->edit();
        mont->setFieldInt("Antal", 7);
        // The outside change lands after edit read the row and before post, which is what makes
        // post meet a conflict.
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"), outside);

        if (saved) {
            mont->post();
            QCOMPARE(mont->state(), State::Browse);
        } else {
            if (answer == int(TableCursor::ConflictAnswer::Stop))
                QVERIFY_THROWS_EXCEPTION(orv::Abort, mont->post());
            else
                QVERIFY_THROWS_EXCEPTION(Error, mont->post());
            QCOMPARE(mont->state(), State::Edit);
            QCOMPARE(mont->fieldInt("Antal"), 7);
        }
        QCOMPARE(questions, asked ? 1 : 0);
        if (asked) {
            // The conflict carries the row id, the edited values as mine and the other program's
            // row as theirs. theirs is empty when the row was deleted.
            QCOMPARE(seen.rowId, 4);
            QCOMPARE(seen.mine.value(mont->fieldIndex("Antal")).toInt(), 7);
            QCOMPARE(seen.theirs.has_value(), outside.startsWith(QLatin1String("UPDATE")));
            if (seen.theirs)
                QCOMPARE(seen.theirs->value(mont->fieldIndex("Regent")).toString(), QStringLiteral("Haakon"));
        }

        // A second cursor, opened after the save, reads what is really in the file.
        auto other = cursor("Other", "MontReg.DB");
        other->open();
        if (regent.isEmpty()) {
            QVERIFY(!other->locate("Regnr", {"4"}));
        } else {
            QVERIFY(other->locate("Regnr", {"4"}));
            QCOMPARE(other->fieldText("Regent"), regent);
            QCOMPARE(other->fieldInt("Antal"), count);
            if (saved) {
                QCOMPARE(mont->fieldText("Regent"), regent);
                QCOMPARE(mont->fieldInt("Antal"), count);
            }
        }
        // The other program's change of another row is kept.
        QVERIFY(other->locate("Regnr", {"2"}));
        // Antal is 9 only in the row where the other program changed coin 2, and its original 1
        // otherwise.
        QCOMPARE(other->fieldInt("Antal"), outside.contains(QLatin1String("Regnr = 2")) ? 9 : 1);
    }

    // Keeping mine after another program changed the row writes the row as
    // the edit left it, but a picture only where the edit set one: the other
    // program's new picture stays, shown or not.
    void keepingMineKeepsTheirPicture_data()
    {
        QTest::addColumn<bool>("mineToo"); // the edit sets a picture as well
        QTest::newRow("picture not set in the edit") << false;
        QTest::newRow("picture set in the edit") << true;
    }
    void keepingMineKeepsTheirPicture()
    {
        QFETCH(bool, mineToo);
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"),
                       QStringLiteral("UPDATE MontReg SET Billede = x'01' WHERE Regnr = 4"));
        auto mont = cursor("MontTable", "MontReg.DB");
        mont->open();
        QVERIFY(mont->locate("Regnr", {"4"}));
        QCOMPARE(mont->fieldBlob("Billede"), QByteArray("\x01", 1)); // shown
        mont->setConflictResolver([](const TableCursor &, const TableCursor::RowConflict &) {
            return TableCursor::ConflictAnswer::KeepMine;
        });
        mont->edit();
        mont->setFieldText("Motiv", "Mit motiv");
        if (mineToo)
            mont->setFieldBlob("Billede", QByteArray("\x03", 1));
        // Between edit and post the other program writes picture 02 and Antal 9. Keeping mine
        // writes Antal back to 1, as the cursor read it, together with the new Motiv. The picture
        // becomes 03 only when the edit set one; otherwise their 02 stays.
        orv::test::sql(m_folder, QStringLiteral("MontReg.DB"),
                       QStringLiteral("UPDATE MontReg SET Billede = x'02', Antal = 9 WHERE Regnr = 4"));
        mont->post();
        QCOMPARE(orv::test::sqlText(m_folder, "MontReg.DB",
                                    "SELECT hex(Billede) || ' ' || Antal || ' ' || Motiv "
                                    "FROM MontReg WHERE Regnr = 4"),
                 QString(mineToo ? "03 1 Mit motiv" : "02 1 Mit motiv"));
    }

    void signalsFollowTheCursor()
    {
        auto land = cursor("LandTable", "MontLand.DB");
        // The spies attach before open, so open's own signals are counted: at least one scroll,
        // then exactly one for next. The state count is two once edit returns. Assigning a field
        // emits recordChanged once, with the field name as its first argument.
        QSignalSpy scrolled(land.get(), &TableCursor::scrolled);
        QSignalSpy state(land.get(), &TableCursor::stateChanged);
        QSignalSpy changed(land.get(), &TableCursor::recordChanged);
        land->open();
        QVERIFY(scrolled.count() >= 1);
        scrolled.clear();
        land->next();
        QCOMPARE(scrolled.count(), 1);
        land->edit();
        QCOMPARE(state.count(), 2);
        changed.clear();
        land->setFieldText("Enhed1", "Pund");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QString("Enhed1"));
    }
};

// Runs the tests without a GUI application. The moc include supplies the meta-object code for the
// Q_OBJECT class above.
QTEST_GUILESS_MAIN(TestTableCursor)
#include "tst_tablecursor.moc"
