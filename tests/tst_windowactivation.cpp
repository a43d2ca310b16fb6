/*
 * Tests that bringToFront makes one of our windows the active one after another window has been
 * put in front of it. The cases are a main window that is behind or minimised, a modal dialog over
 * the main window with or without the main window passed in, and a main window that was never
 * shown. init creates two fresh top-level widgets for each test and cleanup deletes them.
 * activateOther shows and activates the second widget so that ours has already lost activation
 * before the call.
 */
#include "platform/system/windowactivation.h"

#include <QDialog>
#include <QTest>
#include <QWidget>

using orv::sys::bringToFront;

class TestWindowActivation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void mainWindowComesToFront_data();
    void mainWindowComesToFront();
    void modalDialogComesToFront_data();
    void modalDialogComesToFront();
    void hiddenMainWindowStaysHidden();

private:
    // Another program's window, in front of ours before the hand-over.
    void activateOther();

    QWidget *m_main = nullptr;
    QWidget *m_other = nullptr;
};

// Runs before every data row, so a minimised or active state left by one row never carries over to
// the next.
void TestWindowActivation::init()
{
    m_main = new QWidget;
    m_main->setWindowTitle(QStringLiteral("main"));
    m_main->resize(200, 100);
    m_other = new QWidget;
    m_other->setWindowTitle(QStringLiteral("other"));
    m_other->resize(100, 50);
}

void TestWindowActivation::cleanup()
{
    delete m_other;
    delete m_main;
}

// A failing QVERIFY here records the failure and returns from this helper only, not from the
// calling test.
void TestWindowActivation::activateOther()
{
    m_other->show();
    m_other->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_other));
}

void TestWindowActivation::mainWindowComesToFront_data()
{
    QTest::addColumn<bool>("minimised");
    QTest::newRow("behind another window") << false;
    QTest::newRow("minimised") << true;
}

void TestWindowActivation::mainWindowComesToFront()
{
    QFETCH(bool, minimised);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    if (minimised)
        m_main->setWindowState(Qt::WindowMinimized);
    activateOther();
    QVERIFY(!m_main->isActiveWindow());

    bringToFront(m_main);
    QVERIFY(!m_main->isMinimized());
    QVERIFY(m_main->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(m_main));
}

void TestWindowActivation::modalDialogComesToFront_data()
{
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<bool>("withMainWindow");
    QTest::newRow("main window open") << false << true;
    QTest::newRow("main window minimised") << true << true;
    QTest::newRow("no main window given") << false << false;
}

void TestWindowActivation::modalDialogComesToFront()
{
    QFETCH(bool, minimised);
    QFETCH(bool, withMainWindow);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    // The dialog lives on the stack with m_main as parent, so it is destroyed when the test
    // returns, before cleanup deletes m_main.
    QDialog dialog(m_main);
    dialog.setModal(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (minimised)
        m_main->setWindowState(Qt::WindowMinimized);
    activateOther();

    // In every row the modal dialog, not its parent, must end up active, even when nullptr is
    // passed.
    bringToFront(withMainWindow ? m_main : nullptr);
    QVERIFY(!m_main->isMinimized());
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(!m_main->isActiveWindow());
}

// m_main is never shown here, so bringToFront must leave it hidden and m_other must keep
// activation.
void TestWindowActivation::hiddenMainWindowStaysHidden()
{
    activateOther();
    bringToFront(m_main);
    QVERIFY(!m_main->isVisible());
    QVERIFY(m_other->isActiveWindow());
}

QTEST_MAIN(TestWindowActivation)
#include "tst_windowactivation.moc"
