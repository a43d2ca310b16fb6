#pragma once

// A small collection with the cursors and data sources the data-bound
// controls bind to, for the tests of the controls, the navigator and the grid.

#include "platform/controls/datasource.h"
#include "platform/controls/dialogs.h"
#include "platform/db/tablecursor.h"
#include "tests/recordinganswerer.h"
#include "tests/testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace orv::test {

// Countries in their order: Danmark (three coins), Norge (none), Sverige (one).
// The third Danish coin has a blank jubilee flag and a grade of no button.
inline const char *kFixtureCountries = "INSERT INTO MontLand (Land, Enhed1, Enhed2, Notater) VALUES"
                                       " ('Danmark','Krone','Øre','Mønter fra Danmark'),"
                                       " ('Norge','Krone','Øre',''),"
                                       " ('Sverige','Krona','Öre','Svenske mønter');";
inline const char *kFixtureRegents = "INSERT INTO MontRege (Land, Regent) VALUES"
                                     " ('Danmark','Christian IX'), ('Danmark','Christian X'),"
                                     " ('Danmark','Frederik VIII'), ('Sverige','Gustav V'),"
                                     " ('Sverige','Oscar II');";
inline const char *kFixtureAlloys = "INSERT INTO MontLege (Legering) VALUES ('Guld'), ('Kobber'), ('Sølv');";
inline const char *kFixtureCoins
    = "INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum, Antal, Vaerdi1, Notater1) VALUES"
      " (1,'Danmark',1920,'Christian X','Sølv','Ja',2,'01','Pæn'),"
      " (2,'Sverige',1875,'Oscar II','Guld','Nej',1,'0',''),"
      " (3,'Danmark',1888,'Christian IX','Kobber','nej',5,'1+','Slidt'),"
      " (4,'Danmark',1906,'Frederik IX','Sølv','',1,'x','');";

struct ControlsFixture
{
    QTemporaryDir dir;
    QString folder;
    db::TableCursor land{QStringLiteral("LandTable")};
    db::TableCursor regent{QStringLiteral("RegentTable")};
    db::TableCursor legering{QStringLiteral("LegeringTable")};
    db::TableCursor mont{QStringLiteral("MontTable")};
    ctl::DataSource landSource{QStringLiteral("LandSource"), &land};
    ctl::DataSource regentSource{QStringLiteral("RegentSource"), &regent};
    ctl::DataSource legeringSource{QStringLiteral("LegeringSource"), &legering};
    ctl::DataSource montSource{QStringLiteral("MontSource"), &mont};

    ControlsFixture()
    {
        folder = makeCollection(dir);
        sql(folder, QStringLiteral("MontLand.DB"), QString::fromUtf8(kFixtureCountries));
        sql(folder, QStringLiteral("MontRege.DB"), QString::fromUtf8(kFixtureRegents));
        sql(folder, QStringLiteral("MontLege.DB"), QString::fromUtf8(kFixtureAlloys));
        sql(folder, QStringLiteral("MontReg.DB"), QString::fromUtf8(kFixtureCoins));
        const std::pair<db::TableCursor *, const char *> files[]
            = {{&land, "MontLand.DB"}, {&regent, "MontRege.DB"}, {&legering, "MontLege.DB"}, {&mont, "MontReg.DB"}};
        for (const auto &[cursor, file] : files) {
            cursor->setDatabaseFolder(folder);
            cursor->setTableName(QString::fromLatin1(file));
        }
        mont.setIndexFieldNames(QStringLiteral("Land"));
        mont.setMasterSource(&land, QStringLiteral("Land"));
    }

    void openAll()
    {
        land.open();
        regent.open();
        legering.open();
        mont.open();
    }

    QString stored(const QString &file, const QString &query) const { return sqlText(folder, file, query); }
};

// What every test of a data-bound control sets up before each case: the
// collection above, an answerer that records the messages shown, and a
// window with a line edit to move the focus to, in which the case places the
// control it drives. A test class derives from it beside QObject and calls
// setUp() from its init() and tearDown() from its cleanup().
class ControlBench
{
protected:
    std::unique_ptr<ControlsFixture> f;
    std::unique_ptr<ctl::RecordingAnswerer> answers;
    std::unique_ptr<QWidget> window;
    QLineEdit *elsewhere = nullptr; // somewhere else to put the focus

    void setUp()
    {
        f = std::make_unique<ControlsFixture>();
        answers = std::make_unique<ctl::RecordingAnswerer>();
        window = std::make_unique<QWidget>();
        new QVBoxLayout(window.get());
        elsewhere = new QLineEdit(window.get());
        window->layout()->addWidget(elsewhere);
        QApplication::clipboard()->clear();
    }
    void tearDown()
    {
        window.reset();
        answers.reset();
        f.reset();
        elsewhere = nullptr;
    }

    // A shown, active window holding the control, so that focus moves work.
    template<typename T>
    T *place(T *control)
    {
        window->layout()->addWidget(control);
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the test window did not become active");
        return control;
    }
    // A mouse click on a button's indicator.
    static void click(QWidget *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    void focusTo(QWidget *w)
    {
        w->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), w);
    }
};

} // namespace orv::test
