#include "app/Data.h"
#include "app/Unit1.h"
#include "app/paradoxstart.h"
#include "app/splash.h"
#include "app/startup.h"
#include "platform/controls/dialogs.h"
#include "platform/system/datahome.h"
#include "platform/system/programfile.h"
#include "platform/system/singleinstanceguard.h"
#include "platform/system/windowactivation.h"

#include <QApplication>
#include <QPointer>

#include <cstdio>

int main(int argc, char *argv[])
{
    // --version and --help answer without a display; any other argument is
    // ignored.
    if (const std::optional<QString> answer = orv::app::commandLineAnswer(argc, argv)) {
        std::fputs(answer->toLocal8Bit().constData(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    orv::app::setUpApplication();

    // Only one copy runs per user: a later copy hands over to the first and
    // ends before it shows anything, opens any table or writes anything.
    orv::sys::SingleInstanceGuard guard;
    if (!guard.claim())
        return 0;

    QPointer<TMorvane> splash = new TMorvane;
    splash->showAtStart();

    // Where the collection lives; a program installed for all users makes the
    // user's own on the first start.
    QString problem;
    const QString dataFolder = orv::app::prepareDataHome(orv::sys::chooseDataHome(orv::sys::dataHomeFacts()),
                                                         orv::sys::programFolder(), &problem);
    if (!problem.isEmpty()) {
        // Without its collection the window could do nothing: the reason is
        // said once and the program ends, touching nothing.
        orv::ctl::showError(problem);
        delete splash.data();
        return 1;
    }

    // A collection still kept in Paradox tables is converted before any
    // cursor opens, or the program ends touching nothing.
    if (!orv::app::offerParadoxConversion(dataFolder)) {
        delete splash.data();
        return 0;
    }

    Form1 = new TForm1;
    DM = new TDM(nullptr, dataFolder);
    Form1->setDataModule(DM);
    QObject::connect(&guard, &orv::sys::SingleInstanceGuard::activationRequested, Form1,
                     [] { orv::sys::bringToFront(Form1); });

    Form1->showCentred();
    const int result = app.exec();

    delete Form1;
    delete DM;
    delete splash.data();
    return result;
}
