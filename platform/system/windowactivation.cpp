#include "platform/system/windowactivation.h"

#include <QApplication>
#include <QWidget>

namespace orv::sys {

namespace {

void restore(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

} // namespace

void bringToFront(QWidget *mainWindow)
{
    // A main window that is not shown yet is left to start-up.
    if (mainWindow && mainWindow->isVisible()) {
        restore(mainWindow);
        mainWindow->raise();
    }
    QWidget *target = QApplication::activeModalWidget();
    if (!target)
        target = mainWindow;
    if (!target || !target->isVisible())
        return;
    restore(target);
    target->raise();
    target->activateWindow();
}

} // namespace orv::sys
