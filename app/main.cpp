#include "app/Data.h"
#include "app/Unit1.h"
#include "app/paradoxstart.h"
#include "app/splash.h"
#include "app/startup.h"
#include "platform/system/singleinstanceguard.h"
#include "platform/system/windowactivation.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv); // the program takes no arguments
    orv::app::setUpApplication();

    // Only one copy runs per user: a later copy hands over to the first and
    // ends before it shows anything, opens any table or writes anything.
    orv::sys::SingleInstanceGuard guard;
    if (!guard.claim())
        return 0;

    QPointer<TMorvane> splash = new TMorvane;
    splash->showAtStart();

    // A collection still kept in Paradox tables is converted before any
    // cursor opens, or the program ends touching nothing.
    if (!orv::app::offerParadoxConversion(QStringLiteral("Data"))) {
        delete splash.data();
        return 0;
    }

    Form1 = new TForm1;
    DM = new TDM;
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
