// The statistics window: the figures per group against SQL on the demo and on
// generated collections, the top groups and the rest, the overview's
// selection followed and the update after a save, the way back into the
// overview for every kind of group, the chart written as PNG, SVG and PDF
// and read back, printing and copying, the texts in the five languages, and
// bad input (no coins, blank fields, many regents, a failing database, a
// folder that cannot be written).

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/startup.h"
#include "app/statistik.h"
#include "collection/generator.h"
#include "platform/charts/groupchartview.h"
#include "platform/charts/groupfigures.h"
#include "platform/controls/dialogs.h"
#include "platform/language/languagefile.h"
#include "platform/language/localization.h"
#include "tests/pdfprinttarget.h"
#include "tests/pdftext.h"
#include "tests/recordinganswerer.h"
#include "tests/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QBarSet>
#include <QClipboard>
#include <QComboBox>
#include <QHorizontalBarSeries>
#include <QImageReader>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QXmlStreamReader>
#include <QtTest>

#include <sqlite3.h>

using Grouping = TStatistikForm::Grouping;
using orv::charts::ChartKind;

namespace {

// Waits until the window has counted and shows its figures.
bool settle(TStatistikForm *w)
{
    // Polls counting() for up to 20 seconds and returns false on timeout, so callers wrap it in
    // QVERIFY.
    return QTest::qWaitFor([w] { return !w->counting(); }, 20000);
}

// Selects the combo entry whose item data equals data, and fails the test when no entry has it.
void choose(QComboBox *box, int data)
{
    const int i = box->findData(data);
    // On failure QVERIFY returns from this helper only; the calling test goes on.
    QVERIFY(i >= 0);
    box->setCurrentIndex(i);
}

// A blank-free key as SQL: the column's text, or '' when it is blank.
QString blankFree(const QString &expr)
{
    // COALESCE turns NULL into '', and any value that trims to nothing, such as '   ', maps to '';
    // every other value is kept untrimmed, as text.
    return QStringLiteral("CASE WHEN TRIM(COALESCE(CAST(%1 AS TEXT), '')) = '' THEN '' ELSE CAST(%1 AS TEXT) END")
        .arg(expr);
}

// The figures per key the plain SQL gives, keys joined by a tab.
QMap<QString, qint64> sqlFigures(const QString &folder, const QStringList &columns, bool coins,
                                 const QString &where = {})
{
    QStringList keys;
    for (const QString &c : columns)
        keys << blankFree(c);
    // With columns {"Land"} and coins, this becomes SELECT <key>, COALESCE(SUM(Antal), 0) FROM
    // MontReg <where> GROUP BY <key>; without coins, each record counts one. COALESCE makes a
    // group whose Antal values are all NULL read 0.
    const QString sql = QStringLiteral("SELECT %1, %2 FROM MontReg %3 GROUP BY %1")
                            .arg(keys.join(QStringLiteral(", ")),
                                 coins ? QStringLiteral("COALESCE(SUM(Antal), 0)") : QStringLiteral("COUNT(*)"), where);
    auto conn = orv::db::Connection::open(QDir(folder).filePath(QStringLiteral("MontReg.DB")));
    orv::db::Statement stmt(*conn, sql);
    QMap<QString, qint64> out;
    while (stmt.step()) {
        QStringList k;
        for (int i = 0; i < columns.size(); ++i)
            k << stmt.columnText(i);
        // The key columns are joined by a tab, as in shownFigures; the figure is the column after
        // the keys.
        out.insert(k.join(QLatin1Char('\t')), stmt.columnInt(int(columns.size())));
    }
    return out;
}

// The shown groups keyed like sqlFigures, leaving out the rest group, which has no key of its own.
QMap<QString, qint64> shownFigures(const orv::charts::GroupedFigures &f)
{
    QMap<QString, qint64> out;
    for (const orv::charts::Group &g : f.groups) {
        if (!g.rest)
            out.insert(g.keys.join(QLatin1Char('\t')), g.value);
    }
    return out;
}

// The columns a grouping counts by, as plain SQL.
QStringList columnsOf(Grouping g, bool withCountry)
{
    switch (g) {
    case Grouping::Land:
        return {"Land"};
    case Grouping::Regent:
        return withCountry ? QStringList{"Land", "Regent"} : QStringList{"Regent"};
    case Grouping::Legering:
        return {"Legering"};
    case Grouping::Aarti:
        // SQL integer division: Aarstal 1957 / 10 gives 195, the decade key, and 1957 / 100 gives
        // 19.
        return {"Aarstal / 10"};
    case Grouping::Aarhundrede:
        return {"Aarstal / 100"};
    case Grouping::Jubilaeum:
        return {"Jubilaeum"};
    case Grouping::Vaerdi1:
        return {"Vaerdi1"};
    }
    // A value outside the enum gives no columns.
    return {};
}

// The words pdftotext reads in a PDF file, joined by spaces.
QString pdfWords(const QString &file)
{
    const orv::test::PdfText text = orv::test::readPdf(file);
    QStringList words;
    for (const orv::test::PdfWord &w : text.words)
        words << w.text;
    return words.join(QLatin1Char(' '));
}

} // namespace

class TestStatistics : public QObject
{
    Q_OBJECT

private:
    // The window opened through the menu, on a fixture already open.
    static TStatistikForm *openWindow(orv::test::WindowFixture &fx)
    {
        // Triggering the menu action opens the window; the helper returns null when no window
        // appears or its count does not finish in time.
        fx.form()->Statistik1->trigger();
        TStatistikForm *w = fx.form()->statistikForm();
        if (w && settle(w))
            return w;
        return nullptr;
    }

private slots:
    void initTestCase() { orv::app::setUpApplication(); }

    // Shaping on its own: the biggest groups, ties and names in Danish order
    // (Æ, Ø, Å after Z), blanks merged into one group, the rest gathered,
    // years in their order, stacks likewise.
    void shapingGroups()
    {
        using orv::charts::GroupRow;
        const QList<GroupRow> rows
            = {{{"Åland"}, {}, 5}, {{"Zambia"}, {}, 5}, {{"Østrig"}, {}, 7},  {{"Ægypten"}, {}, 1},
               {{""}, {}, 2},      {{"  "}, {}, 1},     {{"Belgien"}, {}, 9}, {{"belgien"}, {}, 3}};
        orv::charts::GroupShape shape;
        shape.restLabel = "Andre";
        shape.blankLabel = "(tom)";
        shape.top = 4;
        // Each row holds the keys, the stack name (none here) and the figure.
        orv::charts::GroupedFigures f = orv::charts::shapeGroups(rows, shape);
        QStringList labels;
        for (const auto &g : f.groups)
            labels << g.label + "=" + QString::number(g.value);
        // Blank and spaces are one group of 3, tied with "belgien".
        QCOMPARE(labels, QStringList({"Belgien=9", "Østrig=7", "Zambia=5", "Åland=5", "Andre=7"}));
        // The top four are Belgien 9, Østrig 7, Zambia 5 and Åland 5, with Zambia first in Danish
        // order; the rest is belgien 3 + blank 3 + Ægypten 1 = 7, and all eight rows sum to 33.
        QCOMPARE(f.total, 33);
        // Seven distinct groups: the empty and space-only rows merge into one.
        QCOMPARE(f.distinct, 7);
        QVERIFY(f.groups.last().rest && f.groups.last().keys.isEmpty());

        // By name, the two spellings of Belgien stay next to each other, Æ, Ø and Å follow Z, and
        // the blank group comes last.
        shape.order = orv::charts::GroupOrder::ByName;
        shape.top = 30;
        f = orv::charts::shapeGroups(rows, shape);
        labels.clear();
        for (const auto &g : f.groups)
            labels << g.label;
        QCOMPARE(labels, QStringList({"Belgien", "belgien", "Zambia", "Ægypten", "Østrig", "Åland", "(tom)"}));

        // Numeric order gives 3, 20, 195 instead of text order, and the blank group is still last.
        shape.numeric = true;
        f = orv::charts::shapeGroups({{{"195"}, {}, 1}, {{"20"}, {}, 1}, {{"3"}, {}, 1}, {{""}, {}, 1}}, shape);
        labels.clear();
        for (const auto &g : f.groups)
            labels << g.label;
        QCOMPARE(labels, QStringList({"3", "20", "195", "(tom)"}));

        // Stacks: the biggest two kept, the third gathered; a gathered group
        // keeps its stacks.
        shape = {};
        shape.restLabel = "Andre";
        shape.blankLabel = "(tom)";
        shape.stacked = true;
        shape.topStacks = 2;
        shape.top = 1;
        f = orv::charts::shapeGroups({{{"A"}, "Sølv", 4}, {{"A"}, "Guld", 2}, {{"B"}, "Sølv", 2}, {{"B"}, "", 1}},
                                     shape);
        // Stack totals are Sølv 6, Guld 2 and blank 1; topStacks 2 keeps Sølv and Guld and gathers
        // the blank stack into "Andre".
        QCOMPARE(f.stackLabels, QStringList({"Sølv", "Guld", "Andre"}));
        QCOMPARE(f.groups.size(), 2);
        QCOMPARE(f.groups.at(0).stacks, QList<qint64>({4, 2, 0}));
        // Group A (6) is kept by top 1; B (3) becomes the rest with its stacks 2, 0 and 1.
        QCOMPARE(f.groups.at(1).stacks, QList<qint64>({2, 0, 1}));
    }

    // Each grouping and both countings on the demo collection and on a
    // generated one, against the plain GROUP BY.
    void figuresAgainstSql_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<int>("grouping");
        QTest::addColumn<bool>("coins");
        // Seven groupings, two collections and two countings give 28 rows.
        const std::pair<const char *, Grouping> groupings[]
            = {{"country", Grouping::Land},     {"regent", Grouping::Regent},       {"alloy", Grouping::Legering},
               {"decade", Grouping::Aarti},     {"century", Grouping::Aarhundrede}, {"jubilee", Grouping::Jubilaeum},
               {"condition", Grouping::Vaerdi1}};
        for (bool demo : {true, false}) {
            for (const auto &[name, g] : groupings) {
                for (bool coins : {false, true})
                    QTest::addRow("%s %s %s", demo ? "demo" : "generated", name, coins ? "coins" : "records")
                        << demo << int(g) << coins;
            }
        }
    }
    void figuresAgainstSql()
    {
        QFETCH(bool, demo);
        QFETCH(int, grouping);
        QFETCH(bool, coins);
        orv::test::WindowFixture fx;
        if (demo)
            orv::collection::fillDemo(fx.folder());
        else
            orv::collection::fillCoins(fx.folder(), 3000, 7);
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        // Asking for 500 groups keeps every group separate, so no rest group forms, as the later
        // checks require.
        w->AntalBox->setValue(500);
        choose(w->GrupperingBox, grouping);
        w->OptaellingBox->setCurrentIndex(coins ? 1 : 0);
        QVERIFY(settle(w));

        // The whole collection is shown, so regents are keyed by country and regent together.
        const auto expected = sqlFigures(fx.folder(), columnsOf(Grouping(grouping), true), coins);
        // More than one group keeps the comparison meaningful.
        QVERIFY(expected.size() > 1);
        QVERIFY(!w->figures().groups.last().rest);
        QCOMPARE(shownFigures(w->figures()), expected);
        qint64 total = 0;
        for (qint64 v : expected)
            total += v;
        QCOMPARE(w->figures().total, total);
        // The table holds the same figures, with their shares.
        QCOMPARE(w->Tabel->rowCount(), w->figures().groups.size());
        for (int i = 0; i < w->Tabel->rowCount(); ++i) {
            QCOMPARE(w->Tabel->item(i, 0)->text(), w->figures().groups.at(i).label);
            // The figure column is formatted for Danish, with "." grouping thousands, so it is
            // read back the same way.
            QCOMPARE(QLocale(QLocale::Danish).toLongLong(w->Tabel->item(i, 1)->text()),
                     w->figures().groups.at(i).value);
        }
        QVERIFY(w->Diagram->hasFigures());
        QVERIFY(answers.requests.isEmpty());
    }

    // The top N and "Andre": the biggest groups as SQL orders them, the rest
    // summed; a pie shows at most twelve slices.
    void topGroupsAndTheRest()
    {
        orv::test::WindowFixture fx;
        orv::collection::fillCoins(fx.folder(), 3000, 11);
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        choose(w->GrupperingBox, int(Grouping::Regent));
        w->AntalBox->setValue(5);
        QVERIFY(settle(w));
        const auto all = sqlFigures(fx.folder(), {"Land", "Regent"}, false);
        // More than twelve groups are needed to test the pie's limit further down.
        QVERIFY(all.size() > 12);
        QList<std::pair<qint64, QString>> bySize;
        for (auto it = all.begin(); it != all.end(); ++it)
            bySize.append({it.value(), it.key()});
        // Sorted by size, largest first; ties may fall in any order, so values are compared by
        // position and each key is checked separately.
        std::sort(bySize.begin(), bySize.end(), [](const auto &a, const auto &b) { return a.first > b.first; });

        const orv::charts::GroupedFigures &f = w->figures();
        QCOMPARE(f.groups.size(), 6);
        QCOMPARE(f.distinct, all.size());
        qint64 shownSum = 0;
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(f.groups.at(i).value, bySize.at(i).first);
            QCOMPARE(all.value(f.groups.at(i).keys.join('\t')), f.groups.at(i).value);
            shownSum += f.groups.at(i).value;
        }
        QVERIFY(f.groups.at(5).rest);
        QCOMPARE(f.groups.at(5).label, QString("Andre"));
        // Records are counted, so the rest is 3000 minus the five shown groups.
        QCOMPARE(f.groups.at(5).value, 3000 - shownSum);
        QCOMPARE(w->Tabel->item(5, 0)->text(), QString("Andre"));
        QVERIFY(w->StatusLinje->text().contains(QString::number(all.size())));

        w->AntalBox->setValue(30);
        choose(w->DiagramBox, int(ChartKind::Pie));
        QVERIFY(settle(w));
        // Even with 30 groups asked for, the pie holds twelve: eleven groups and the rest.
        QCOMPARE(w->figures().groups.size(), 12);
        QVERIFY(w->figures().groups.last().rest);
        QCOMPARE(w->Diagram->kind(), ChartKind::Pie);
        QCOMPARE(w->Diagram->groupCount(), 12);
    }

    // The window counts what the overview shows: all coins, a country (its
    // regents then without the country), an alloy; the selection in words;
    // a selection that matches nothing shows "Ingen mønter".
    void followsTheSelection()
    {
        orv::test::WindowFixture fx;
        orv::collection::fillDemo(fx.folder());
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        QCOMPARE(w->UdvalgLabel->text(), QString("Viser: Alle mønter"));
        choose(w->GrupperingBox, int(Grouping::Regent));
        QVERIFY(settle(w));
        // With every coin shown, the regent grouping includes the country.
        QCOMPARE(w->GrupperingBox->currentText(), QString("Land – regent"));

        TForm1 *form = fx.form();
        const QString country = fx.dm()->LandTable.fieldText("Land");
        form->LandBtnClick();
        QVERIFY(settle(w));
        QCOMPARE(w->UdvalgLabel->text(), "Viser: Land: " + country);
        // Within one country, the regent grouping drops the country and matches SQL on Regent
        // alone.
        QCOMPARE(w->GrupperingBox->currentText(), QString("Regent"));
        QCOMPARE(shownFigures(w->figures()),
                 sqlFigures(fx.folder(), {"Regent"}, false, "WHERE Land = '" + country + "'"));

        const QString alloy = fx.dm()->MontTable.fieldText("Legering");
        QVERIFY(!alloy.isEmpty());
        form->Legering2Click();
        QVERIFY(settle(w));
        QCOMPARE(w->UdvalgLabel->text(), "Viser: Legering: " + alloy);
        choose(w->GrupperingBox, int(Grouping::Land));
        w->OptaellingBox->setCurrentIndex(1);
        QVERIFY(settle(w));
        QCOMPARE(shownFigures(w->figures()),
                 sqlFigures(fx.folder(), {"Land"}, true, "WHERE Legering = '" + alloy + "'"));

        // A country that has no coins selects nothing.
        form->showOverviewSelection("Land", "Atlantis");
        QVERIFY(settle(w));
        QVERIFY(!w->Diagram->hasFigures());
        QCOMPARE(w->Diagram->chart()->title(), QString("Ingen mønter"));
        QCOMPARE(w->Tabel->rowCount(), 0);
        QCOMPARE(w->StatusLinje->text(), QString("Ingen mønter"));

        form->AlleBtnClick();
        QVERIFY(settle(w));
        QCOMPARE(w->UdvalgLabel->text(), QString("Viser: Alle mønter"));
        QVERIFY(w->Diagram->hasFigures());
        QVERIFY(answers.requests.isEmpty());
    }

    // A coin record saved on the record tab is counted at once.
    void updatesAfterASave()
    {
        orv::test::WindowFixture fx;
        orv::collection::fillDemo(fx.folder());
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        choose(w->GrupperingBox, int(Grouping::Legering));
        QVERIFY(settle(w));
        // No coin is of Platin before the edit.
        QVERIFY(!shownFigures(w->figures()).contains("Platin"));

        orv::db::TableCursor &coins = fx.dm()->MontTable;
        coins.edit();
        coins.setFieldText("Legering", "Platin");
        // Posting saves the record; settle waits for the recount it causes.
        coins.post();
        QVERIFY(settle(w));
        QCOMPARE(shownFigures(w->figures()).value("Platin"), 1);
        QCOMPARE(shownFigures(w->figures()), sqlFigures(fx.folder(), {"Legering"}, false));

        // A new coin too, with its quantity in the coins held.
        w->OptaellingBox->setCurrentIndex(1);
        QVERIFY(settle(w));
        // Coins are counted now, so the total is a sum of Antal.
        const qint64 before = w->figures().total;
        coins.append();
        coins.setFieldText("Aarstal", "1999");
        coins.setFieldText("Legering", "Platin");
        coins.setFieldText("Antal", "4");
        coins.post();
        QVERIFY(settle(w));
        // The total grows by the new coin's Antal of 4.
        QCOMPARE(w->figures().total, before + 4);
        QCOMPARE(shownFigures(w->figures()).value("Platin"), sqlFigures(fx.folder(), {"Legering"}, true)["Platin"]);
    }

    // A double click on a group leads into the overview where the overview
    // has such a selection, and says so in the status line where it has not.
    void drillDown_data()
    {
        QTest::addColumn<int>("grouping");
        QTest::addColumn<QString>("field"); // empty: no selection
        QTest::newRow("country") << int(Grouping::Land) << "Land";
        QTest::newRow("regent") << int(Grouping::Regent) << "Regent";
        QTest::newRow("alloy") << int(Grouping::Legering) << "Legering";
        QTest::newRow("jubilee") << int(Grouping::Jubilaeum) << "Jubilaeum";
        QTest::newRow("decade") << int(Grouping::Aarti) << "";
        QTest::newRow("century") << int(Grouping::Aarhundrede) << "";
        QTest::newRow("condition") << int(Grouping::Vaerdi1) << "";
    }
    void drillDown()
    {
        QFETCH(int, grouping);
        QFETCH(QString, field);
        orv::test::WindowFixture fx;
        orv::collection::fillDemo(fx.folder());
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TForm1 *form = fx.form();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        choose(w->GrupperingBox, grouping);
        w->AntalBox->setValue(3);
        QVERIFY(settle(w));
        // The second group is used, so at least two are needed.
        QVERIFY(w->figures().groups.size() >= 2);
        const orv::charts::Group group = w->figures().groups.at(1);
        orv::db::TableCursor &overview = fx.dm()->MontAllTable;
        // The filter before the click shows that a grouping the overview cannot select by leaves
        // it untouched.
        const QString filterBefore = overview.filter();
        const bool filteredBefore = overview.filtered();

        // A double click on the table's row.
        const QRect cell = w->Tabel->visualItemRect(w->Tabel->item(1, 0));
        // (An item view takes a double click as such after a press on the same item.)
        QTest::mouseClick(w->Tabel->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w->Tabel->viewport(), Qt::LeftButton, {}, cell.center());
        if (field.isEmpty()) {
            QCOMPARE(overview.filter(), filterBefore);
            QCOMPARE(overview.filtered(), filteredBefore);
            QVERIFY2(w->StatusLinje->text().startsWith("Oversigten kan ikke selektere efter "),
                     qPrintable(w->StatusLinje->text()));
        } else {
            QVERIFY(overview.filtered());
            // The filter uses the last key, so for the regent grouping it selects by regent alone,
            // not by country.
            QCOMPARE(overview.filter(), orv::db::equalsFilter(field, group.keys.last()));
            QCOMPARE(form->PageControl1->currentWidget(), form->TabSheet4);
            QCOMPARE(form->LandBtn->isChecked(), field == "Land");
            QVERIFY(!form->AlleBtn->isChecked());
            // Label11 shows how many records the overview holds.
            QCOMPARE(form->Label11->text(), QString::number(overview.recordCount()));
            QCOMPARE(qint64(overview.recordCount()), orv::test::sqlInt(fx.folder(), "MontReg.DB",
                                                                       "SELECT COUNT(*) FROM MontReg WHERE " + field
                                                                           + " = '" + group.keys.last() + "'"));
            // The status line names the group the overview now shows.
            QCOMPARE(w->StatusLinje->text(), "Oversigten viser nu " + group.label + ".");
            // The window follows the overview it has just set.
            QVERIFY(settle(w));
            QVERIFY(w->UdvalgLabel->text().startsWith("Viser: "));
            QVERIFY(w->UdvalgLabel->text() != "Viser: Alle mønter");
        }
        QVERIFY(answers.requests.isEmpty());
    }

    // A double click on a bar of the chart itself, and on the gathered rest.
    void drillDownFromTheChart()
    {
        orv::test::WindowFixture fx;
        orv::collection::fillDemo(fx.folder());
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        w->AntalBox->setValue(3);
        QVERIFY(settle(w));
        QCOMPARE(w->Diagram->kind(), ChartKind::HorizontalBar);
        QChart *chart = w->Diagram->chart();
        auto *series = qobject_cast<QHorizontalBarSeries *>(chart->series().value(0));
        QVERIFY(series);
        const int n = int(w->figures().groups.size());
        const orv::charts::Group first = w->figures().groups.at(0);
        // The top bar is the first group.
        const QPointF inBar = chart->mapToPosition(QPointF(double(first.value) / 2, n - 1), series);
        // The point goes from chart to scene to view coordinates for the click.
        const QPoint at = w->Diagram->mapFromScene(chart->mapToScene(inBar));
        QSignalSpy activated(w->Diagram, &orv::charts::GroupChartView::groupActivated);
        QTest::mouseDClick(w->Diagram->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(activated.size(), 1);
        // The signal's argument is the group's index, here 0.
        QCOMPARE(activated.first().first().toInt(), 0);
        QCOMPARE(fx.dm()->MontAllTable.filter(), orv::db::equalsFilter("Land", first.keys.first()));

        QVERIFY(settle(w));
        fx.form()->AlleBtnClick();
        QVERIFY(settle(w));
        QVERIFY(w->figures().groups.last().rest);
        // The last group is the rest, which the overview cannot select.
        w->Diagram->activateGroup(int(w->figures().groups.size()) - 1);
        QCOMPARE(w->StatusLinje->text(),
                 QString("Gruppen \"Andre\" samler flere grupper; oversigten kan ikke vise dem som én."));
        QVERIFY(!fx.dm()->MontAllTable.filtered());
    }

    // "Gem som…": PNG at the chart's size, SVG that parses, PDF whose text
    // holds the group names; every kind of chart.
    void savesTheChart_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("bars png") << int(ChartKind::Bar) << "png";
        QTest::newRow("horizontal bars svg") << int(ChartKind::HorizontalBar) << "svg";
        QTest::newRow("pie pdf") << int(ChartKind::Pie) << "pdf";
        QTest::newRow("stacked bars pdf") << int(ChartKind::StackedBar) << "pdf";
        QTest::newRow("horizontal bars png") << int(ChartKind::HorizontalBar) << "png";
        QTest::newRow("pie svg") << int(ChartKind::Pie) << "svg";
    }
    void savesTheChart()
    {
        QFETCH(int, kind);
        QFETCH(QString, suffix);
        orv::test::WindowFixture fx;
        orv::collection::fillDemo(fx.folder());
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        choose(w->DiagramBox, kind);
        QVERIFY(settle(w));
        QCOMPARE(w->Diagram->kind(), ChartKind(kind));
        answers.clear();
        const QString file = QDir(fx.path()).filePath("diagram." + suffix);
        // nextFiles gives the name the save dialog returns.
        answers.nextFiles << file;
        w->GemSomBtn->click();
        QCOMPARE(answers.fileRequests.size(), 1);
        QCOMPARE(answers.fileRequests.first().caption, QString("Gem diagrammet"));
        QCOMPARE(answers.fileRequests.first().filter,
                 QString("PNG-billeder (*.png);;SVG-tegninger (*.svg);;PDF-dokumenter (*.pdf)"));
        QVERIFY(answers.requests.isEmpty());
        QCOMPARE(w->StatusLinje->text(), "Diagrammet er gemt i " + QDir::toNativeSeparators(file) + ".");

        QStringList names;
        for (const auto &g : w->figures().groups)
            names << g.label;
        if (suffix == "png") {
            QImageReader reader(file);
            QCOMPARE(reader.format(), QByteArray("png"));
            const QImage image = reader.read();
            QVERIFY(!image.isNull());
            // The PNG has the size pictureSize() reports.
            QCOMPARE(image.size(), w->Diagram->pictureSize());
            // Not blank: a good part of it is neither white nor grey.
            int coloured = 0;
            for (int y = 0; y < image.height(); y += 4) {
                for (int x = 0; x < image.width(); x += 4)
                    coloured += image.pixelColor(x, y).hsvSaturation() > 80 ? 1 : 0;
            }
            // Every fourth pixel in each direction is sampled, so each sample stands for 16
            // pixels; more than a twentieth of the area must be saturated, e.g. more than 1500
            // samples on 800 by 600.
            QVERIFY2(coloured * 16 > image.width() * image.height() / 20, qPrintable(QString::number(coloured)));
        } else if (suffix == "svg") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QXmlStreamReader xml(&f);
            QString text;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isCharacters())
                    text += xml.text().toString() + " ";
            }
            QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
            for (const QString &name : names)
                QVERIFY2(text.contains(name), qPrintable(name));
        } else {
            const QString words = pdfWords(file);
            QVERIFY2(!words.isEmpty(), "no text in the PDF");
            for (const QString &name : names)
                QVERIFY2(words.contains(name.section(' ', 0, 0)), qPrintable(name + " not in: " + words));
        }
    }

    // A folder that cannot be written: the error box says so and nothing is
    // left behind; a file already there stays as it was.
    void saveToAFolderThatCannotBeWritten()
    {
        orv::test::WindowFixture fx;
        orv::collection::fillDemo(fx.folder());
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        // A plain file where a folder should be makes every path beneath it unwritable.
        QFile blocker(QDir(fx.path()).filePath("ikke-en-mappe"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("x");
        blocker.close();
        answers.clear();
        const QString file = blocker.fileName() + "/diagram.pdf";
        answers.nextFiles << file;
        w->GemSomBtn->click();
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.first().kind, orv::ctl::DialogRequest::Kind::ErrorBox);
        QVERIFY2(answers.requests.first().text.startsWith("Diagrammet kunne ikke gemmes i "
                                                          + QDir::toNativeSeparators(file)),
                 qPrintable(answers.requests.first().text));
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(w->isVisible());
        // No diagram file is left in the fixture's folder.
        QCOMPARE(QDir(fx.path()).entryList({"diagram*"}), QStringList());
    }

    // "Udskriv…" through the report's print dialog; "Kopiér" puts the table
    // on the clipboard as tab-separated text.
    void printsAndCopies()
    {
        orv::test::WindowFixture fx;
        orv::collection::fillDemo(fx.folder());
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        // The print target records each print dialog offer in offers and each printed PDF in
        // files.
        PdfPrintTarget printer(fx.path());
        w->UdskrivBtn->click();
        QCOMPARE(printer.offers.size(), 1);
        QCOMPARE(printer.files.size(), 1);
        const QString words = pdfWords(printer.files.first());
        for (const auto &g : w->figures().groups)
            QVERIFY2(words.contains(g.label), qPrintable(g.label + " not in: " + words));
        // With the dialog refused, the offer is still counted.
        printer.acceptDialog = false;
        w->UdskrivBtn->click();
        QCOMPARE(printer.offers.size(), 2);

        w->KopierBtn->click();
        const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        // A header line plus one line for each group.
        QCOMPARE(lines.size(), w->figures().groups.size() + 1);
        QCOMPARE(lines.first(), QString("Gruppe\tAntal\tAndel (%)"));
        const orv::charts::Group &g = w->figures().groups.first();
        QCOMPARE(lines.at(1), g.label + "\t" + QString::number(g.value) + "\t"
                                  + QLocale(QLocale::Danish).toString(w->figures().share(0), 'f', 1));
        QVERIFY(answers.requests.isEmpty());
    }

    // The window in each language, following a change of language while open.
    void texts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("all");
        QTest::newRow("Danish") << -1 << "Statistik"
                                << "Alle mønter";
        QTest::newRow("English") << 0 << "Statistics"
                                 << "All coins";
        QTest::newRow("Norwegian") << 1 << "Statistikk"
                                   << "Alle mynter";
        QTest::newRow("Swedish") << 2 << "Statistik"
                                 << "Alla mynt";
        QTest::newRow("German") << 3 << "Statistik"
                                << "Alle Münzen";
    }
    void texts()
    {
        QFETCH(int, language);
        QFETCH(QString, caption);
        QFETCH(QString, all);
        // The language files are read from the working folder.
        const QString previous = QDir::currentPath();
        // The language files are read relative to ORV_LANG_DIR, which becomes the working folder
        // until the end of the test.
        QDir::setCurrent(ORV_LANG_DIR);
        orv::test::WindowFixture fx;
        orv::collection::fillDemo(fx.folder());
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        fx.form()->QLanguageSource1->setActiveIndex(language);
        QVERIFY(settle(w));
        QCOMPARE(w->windowTitle(), caption);
        QVERIFY2(w->UdvalgLabel->text().endsWith(all), qPrintable(w->UdvalgLabel->text()));
        const QString menu = fx.form()->Statistik1->text().remove('&');
        QVERIFY2(menu.startsWith(caption), qPrintable(menu));
        QStringList shown;
        for (QWidget *label : {static_cast<QWidget *>(w->GrupperingLabel), static_cast<QWidget *>(w->GemSomBtn)})
            shown << label->property("text").toString();
        // Danish (-1) loads no file, so every expected text comes from danishText().
        const orv::lang::LanguageFile file = orv::lang::LanguageFile::load(
            language < 0 ? QString() : fx.form()->QLanguageSource1->languageFile(language));
        auto expected = [&](const char *key) {
            // A missing or empty translation falls back to the Danish text.
            const QString v = orv::lang::decodeLanguageValue(file.value("Statistik", key));
            return v.isEmpty() ? TStatistikForm::danishText(key) : v;
        };
        QCOMPARE(shown, QStringList({expected("GroupedBy"), expected("SaveAs")}));
        QCOMPARE(w->Tabel->horizontalHeaderItem(0)->text(), expected("Group"));
        // The chart's title and its accessible name say what it shows.
        QVERIFY(w->Diagram->chart()->title().startsWith(expected("Records")));
        QVERIFY2(w->Diagram->accessibleName().contains(all), qPrintable(w->Diagram->accessibleName()));
        QDir::setCurrent(previous);
    }

    // Bad input: no coins, blank fields, ten thousand regents, a database
    // that fails while counting.
    void noCoins()
    {
        orv::test::WindowFixture fx;
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        QVERIFY(!w->Diagram->hasFigures());
        QCOMPARE(w->Diagram->chart()->title(), QString("Ingen mønter"));
        QVERIFY(w->Diagram->chart()->series().isEmpty());
        QCOMPARE(w->Tabel->rowCount(), 0);
        answers.clear();
        w->GemSomBtn->click();
        // With nothing to show, saving does not even ask for a file.
        QVERIFY(answers.fileRequests.isEmpty());
    }

    void blanksGroupAsEmpty()
    {
        orv::test::WindowFixture fx;
        // The alloys '   ', '' and NULL are all blank, with 1 + 2 + 3 = 6 coins; Sølv has 4.
        orv::test::sql(fx.folder(), "MontReg.DB",
                       "INSERT INTO MontReg (Land, Legering, Aarstal, Antal) VALUES "
                       "('Danmark', '   ', 1900, 1), ('Danmark', '', 1901, 2), ('Danmark', NULL, NULL, 3), "
                       "('Danmark', 'Sølv', 1950, 4)");
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        choose(w->GrupperingBox, int(Grouping::Legering));
        w->OptaellingBox->setCurrentIndex(1);
        QVERIFY(settle(w));
        QCOMPARE(w->figures().groups.size(), 2);
        QCOMPARE(w->figures().groups.at(0).label, QString("(tom)"));
        QCOMPARE(w->figures().groups.at(0).value, 6);
        QCOMPARE(w->figures().groups.at(1).label, QString("Sølv"));
        choose(w->GrupperingBox, int(Grouping::Aarti));
        QVERIFY(settle(w));
        QStringList labels;
        for (const auto &g : w->figures().groups)
            labels << g.label + "=" + QString::number(g.value);
        // 1950 alone gives 4; the NULL year is blank with 3; 1900 and 1901 share 1900–1909 with 1
        // + 2 = 3.
        QCOMPARE(labels, QStringList({"1950–1959=4", "(tom)=3", "1900–1909=3"}));
    }

    void tenThousandRegents()
    {
        orv::test::WindowFixture fx;
        {
            auto conn = orv::db::Connection::open(QDir(fx.folder()).filePath("MontReg.DB"));
            conn->exec("BEGIN");
            orv::db::Statement ins(*conn, "INSERT INTO MontReg (Land, Regent, Antal) VALUES ('Rom', ?, 1)");
            for (int i = 0; i < 10000; ++i) {
                // Zero-padded to five digits, "Kejser 00000" to "Kejser 09999", so text order
                // matches number order.
                ins.bindText(1, QString("Kejser %1").arg(i, 5, 10, QChar('0')));
                ins.step();
                // reset() lets the prepared statement run again with the next binding.
                ins.reset();
            }
            // All 10000 inserts are committed in one transaction.
            conn->exec("COMMIT");
        }
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        choose(w->GrupperingBox, int(Grouping::Regent));
        QVERIFY(settle(w));
        QCOMPARE(w->figures().distinct, 10000);
        // The default shows 30 groups plus the rest; the rest gathers the other 9970 regents, each
        // with one coin.
        QCOMPARE(w->figures().groups.size(), 31);
        QCOMPARE(w->figures().groups.last().value, 10000 - 30);
        QCOMPARE(w->Tabel->rowCount(), 31);
        w->OrdenBox->setCurrentIndex(1); // by name: the first thirty in Danish order
        QVERIFY(settle(w));
        // The label joins country and regent with " – ".
        QCOMPARE(w->figures().groups.first().label, QString("Rom – Kejser 00000"));
    }

    void databaseErrorWhileCounting()
    {
        orv::test::WindowFixture fx;
        orv::collection::fillDemo(fx.folder());
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        const QString table = QDir(fx.folder()).filePath("MontReg.DB");
        const QString away = table + ".away";
        // Moving the coin table away makes the next count fail.
        QVERIFY(QFile::rename(table, away));
        answers.clear();
        w->refresh();
        QVERIFY(settle(w));
        // The table is renamed back at once so that the later refresh can succeed.
        QFile::rename(away, table);
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.first().kind, orv::ctl::DialogRequest::Kind::ErrorBox);
        QVERIFY2(answers.requests.first().text.contains("MontReg.DB"), qPrintable(answers.requests.first().text));
        QVERIFY(w->isVisible());
        QCOMPARE(w->StatusLinje->text(), QString("Tællingen mislykkedes."));
        QVERIFY(!w->Diagram->hasFigures());
        // The next count works again.
        w->refresh();
        QVERIFY(settle(w));
        QVERIFY(w->Diagram->hasFigures());
        // Still one dialog: the successful count adds none.
        QCOMPARE(answers.requests.size(), 1);
    }

    // The window is one: a second request brings it to the front; it is not
    // modal and follows its own choices only when shown.
    void oneWindow()
    {
        orv::test::WindowFixture fx;
        orv::collection::fillDemo(fx.folder());
        orv::ctl::RecordingAnswerer answers;
        fx.open();
        TStatistikForm *w = openWindow(fx);
        QVERIFY(w);
        QVERIFY(!w->isModal());
        QCOMPARE(w->windowTitle(), QString("Statistik"));
        w->hide();
        fx.form()->Statistik1->trigger();
        // A second trigger gives back the same window and shows it again.
        QCOMPARE(fx.form()->statistikForm(), w);
        QVERIFY(w->isVisible());
        QVERIFY(settle(w));
    }
};

QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
