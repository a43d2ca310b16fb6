// A stand-in for a copy of the program, for tst_singleinstance:
//
//   orv_singleinstance_helper KEY HAND_OVERS
//
// Claims the guard for KEY and prints "first" or "second". A first copy then
// waits for HAND_OVERS later copies to ask for it, printing "activated" for
// each, and ends when all have; a second copy ends at once.

#include "platform/system/singleinstanceguard.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    const int handOvers = args.at(2).toInt();

    orv::sys::SingleInstanceGuard guard(args.at(1));
    if (!guard.claim()) {
        std::printf("second\n");
        return 0;
    }
    std::printf("first\n");
    std::fflush(stdout);

    int received = 0;
    QObject::connect(&guard, &orv::sys::SingleInstanceGuard::activationRequested, &app, [&] {
        std::printf("activated\n");
        std::fflush(stdout);
        if (++received >= handOvers)
            QCoreApplication::quit();
    });
    return handOvers > 0 ? app.exec() : 0;
}
