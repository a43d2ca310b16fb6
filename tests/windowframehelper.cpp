// The main window under a real window manager, for tst_windowframe:
//
//   orv_windowframe_helper DATA_FOLDER
//
// Opens the main window on the collection in DATA_FOLDER as start-up does,
// waits until the window manager has framed it and the stored outer size is
// given, prints one line
//
//   outer W H frame X Y W H inner W H available X Y W H
//
// and closes the window, which writes the settings back.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/startup.h"
#include "tests/recordinganswerer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QScreen>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    orv::app::setUpApplication();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2)
        return 2;
    orv::ctl::RecordingAnswerer answers; // the first-run hint, unseen
    auto *form = new TForm1;
    auto *dm = new TDM(nullptr, args.at(1));
    form->setDataModule(dm);
    form->showCentred();
    // The frame comes with the window manager's reparenting, a moment later.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()
           && (form->pendingOuterSize().isValid() || form->frameGeometry().size() == form->size())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    // Settle: what the window manager does with the size given.
    const QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QRect frame = form->frameGeometry();
    const QRect available = form->screen()->availableGeometry();
    std::printf("outer %d %d frame %d %d %d %d inner %d %d available %d %d %d %d\n", frame.width(), frame.height(),
                frame.x(), frame.y(), frame.width(), frame.height(), form->width(), form->height(), available.x(),
                available.y(), available.width(), available.height());
    std::fflush(stdout);
    form->close();
    delete form;
    delete dm;
    return 0;
}
