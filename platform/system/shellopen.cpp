/*
 * Sends an address or local file to an installed ShellOpener, or to the desktop through
 * QDesktopServices, ignoring the outcome.
 */
#include "platform/system/shellopen.h"

#include <QDesktopServices>

namespace orv::sys {

namespace {
ShellOpener *g_opener = nullptr;
}

void setShellOpener(ShellOpener *opener)
{
    g_opener = opener;
}

void shellOpen(const QUrl &url)
{
    if (g_opener) {
        g_opener->open(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

void shellOpenFile(const QString &path)
{
    shellOpen(QUrl::fromLocalFile(path));
}

} // namespace orv::sys
