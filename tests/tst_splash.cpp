/*
 * Checks TMorvane, a frameless splash window: its fixed layout, the shape applied by its
 * FormShaper1, its picture, a context menu whose single "Luk" item hides it, and its deletion once
 * it loses activation. Each test creates the window into a QPointer member. Because of this,
 * cleanup can delete it whether or not the window has already removed itself, and the tests can
 * detect that deletion by checking the pointer for null.
 */
#include "app/splash.h"
#include "platform/system/windowshaper.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTest>

class TestSplash : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void design();
    void shape();
    void showsPictureAtStart();
    void rightClickOpensMenu();
    void lukHides();
    void destroyedWhenAnotherWindowIsActivated();
    void destroyedOnlyAfterItsOwnHandler();

private:
    // The QPointer turns null when the widget is deleted anywhere, which both the deletion tests
    // and cleanup rely on.
    QPointer<TMorvane> m_splash;
};

void TestSplash::cleanup()
{
    // Deleting a null QPointer does nothing, so tests in which the splash has already removed
    // itself are covered.
    delete m_splash;
}

void TestSplash::design()
{
    m_splash = new TMorvane;
    QCOMPARE(m_splash->objectName(), QStringLiteral("Morvane"));
    QCOMPARE(m_splash->windowTitle(), QStringLiteral("Morvane"));
    QVERIFY(m_splash->windowFlags() & Qt::FramelessWindowHint);
    // With WA_QuitOnClose cleared, closing the splash does not count towards ending the
    // application.
    QVERIFY(!m_splash->testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(m_splash->size(), QSize(580, 80));
    // The window is centred on the whole geometry of the primary screen, not on its available
    // area.
    QCOMPARE(m_splash->geometry().center(), QGuiApplication::primaryScreen()->geometry().center());

    QCOMPARE(m_splash->Image1->objectName(), QStringLiteral("Image1"));
    // The image is 85 pixels high, five more than the 80-pixel window.
    QCOMPARE(m_splash->Image1->geometry(), QRect(0, 0, 578, 85));
    QCOMPARE(m_splash->Image1->pixmap().size(), QSize(578, 85));
    QCOMPARE(m_splash->Image1->toolTip(), QStringLiteral("Højreklik for at lukke"));

    QCOMPARE(m_splash->PopupMenu1->objectName(), QStringLiteral("PopupMenu1"));
    QCOMPARE(m_splash->PopupMenu1->actions().size(), 1);
    QCOMPARE(m_splash->PopupMenu1->actions().first(), m_splash->Luk1);
    QCOMPARE(m_splash->Luk1->objectName(), QStringLiteral("Luk1"));
    QCOMPARE(m_splash->Luk1->text(), QStringLiteral("Luk"));
    QCOMPARE(m_splash->FormShaper1->objectName(), QStringLiteral("FormShaper1"));
}

void TestSplash::shape()
{
    m_splash = new TMorvane;
    QVERIFY(m_splash->FormShaper1->isActive());
    const QRegion mask = m_splash->mask();
    QVERIFY(!mask.isEmpty());
    // The shape lies within the image's 85-pixel height.
    QVERIFY(QRect(0, 0, 580, 85).contains(mask.boundingRect()));
    // Subtracting the mask from the bar's rectangle leaves nothing only if the whole bar lies
    // inside the shape.
    QVERIFY(QRegion(QRect(12, 70, 551, 5)).subtracted(mask).isEmpty()); // the bar
    // Both corners are cut away by the shape.
    QVERIFY(!mask.contains(QPoint(0, 0)));
    QVERIFY(!mask.contains(QPoint(579, 79)));

    // Created again, the shaper does not apply the shape twice.
    m_splash->setMask(QRegion(0, 0, 5, 5));
    // Running FormCreate again must find the shaper already active and leave the 5 by 5 mask as it
    // is.
    m_splash->FormCreate();
    QCOMPARE(m_splash->mask(), QRegion(0, 0, 5, 5));
}

void TestSplash::showsPictureAtStart()
{
    m_splash = new TMorvane;
    m_splash->showAtStart();
    // showAtStart must not delete the window.
    QVERIFY(m_splash);
    QVERIFY(m_splash->isVisible());
    // isExposed shows that the window is really on screen, not merely marked visible.
    QVERIFY(m_splash->windowHandle()->isExposed());

    const QImage picture(QStringLiteral(":/splash/splash.png"));
    // Both images are converted to RGB32 so that a difference of format or alpha channel does not
    // fail the comparison.
    QCOMPARE(m_splash->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32),
             picture.convertToFormat(QImage::Format_RGB32));
}

void TestSplash::rightClickOpensMenu()
{
    m_splash = new TMorvane;
    m_splash->showAtStart();
    QVERIFY(QTest::qWaitForWindowExposed(m_splash));
    const QPoint pos(300, 40);
    // A synthetic mouse context-menu event at (300, 40) in the image, with its global position
    // taken from mapToGlobal.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, m_splash->Image1->mapToGlobal(pos));
    QCoreApplication::sendEvent(m_splash->Image1, &event);
    QTRY_VERIFY(m_splash->PopupMenu1->isVisible());
    // The menu must open at the point of the click.
    QVERIFY(m_splash->PopupMenu1->geometry().contains(m_splash->Image1->mapToGlobal(pos)));

    // Choosing "Luk" hides the splash.
    QMenu *menu = m_splash->PopupMenu1;
    // Clicks the centre of the Luk item's rectangle within the menu.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(m_splash->Luk1).center());
    // Both outcomes are accepted, because hiding may deactivate the splash and so lead to its
    // deletion.
    QTRY_VERIFY(m_splash.isNull() || m_splash->isHidden());
}

void TestSplash::lukHides()
{
    m_splash = new TMorvane;
    m_splash->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_splash));
    // A direct call hides the window without deleting it.
    m_splash->Luk1Click();
    QVERIFY(m_splash);
    QVERIFY(m_splash->isHidden());
}

void TestSplash::destroyedWhenAnotherWindowIsActivated()
{
    m_splash = new TMorvane;
    m_splash->showAtStart();
    QVERIFY(QTest::qWaitForWindowActive(m_splash));

    QWidget mainWindow;
    mainWindow.resize(300, 200);
    mainWindow.show();
    mainWindow.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
    // Once another window is active, the splash must delete itself.
    QTRY_VERIFY(m_splash.isNull());
}

void TestSplash::destroyedOnlyAfterItsOwnHandler()
{
    m_splash = new TMorvane;
    QVERIFY(!m_splash->isActiveWindow());
    // Sending ActivationChange to the inactive splash has the same effect as losing activation.
    QEvent change(QEvent::ActivationChange);
    QCoreApplication::sendEvent(m_splash, &change);
    // Still there right after its deactivation handling, gone afterwards.
    QVERIFY(m_splash);
    // The deletion happens only once the event loop runs, which QTRY_VERIFY provides.
    QTRY_VERIFY(m_splash.isNull());
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
