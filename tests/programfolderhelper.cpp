// Prints the program folder as the program sees it, in UTF-8: copied into
// folders with awkward names and started from elsewhere by tst_desktopseams.

#include "platform/system/programfile.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray folder = orv::sys::programFolder().toUtf8();
    std::fwrite(folder.constData(), 1, size_t(folder.size()), stdout);
    return 0;
}
