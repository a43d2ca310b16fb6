/*
 * Routes requests for a help file's contents either to an installed HelpViewer or to the first
 * help browser found on the search path. The application's help file name and the viewer are
 * process-wide globals that nothing here owns or frees.
 */
#include "platform/system/helpviewer.h"

#include <QProcess>
#include <QStandardPaths>

namespace orv::sys {

namespace {
QString g_helpFile;
HelpViewer *g_viewer = nullptr;
} // namespace

void setApplicationHelpFile(const QString &file)
{
    g_helpFile = file;
}

QString applicationHelpFile()
{
    return g_helpFile;
}

void setHelpViewer(HelpViewer *viewer)
{
    g_viewer = viewer;
}

// An installed viewer takes the request instead of the desktop, so no browser process is started.
void requestHelpContents(const QString &helpFile)
{
    if (g_viewer) {
        g_viewer->showContents(helpFile);
        return;
    }
    startHelpBrowser(helpFile);
}

QStringList helpBrowsers()
{
    // GNOME's and KDE's help browsers; both open their contents page when
    // started without an argument.
    return {QStringLiteral("yelp"), QStringLiteral("khelpcenter")};
}

QString startHelpBrowser(const QString &helpFile)
{
    for (const QString &name : helpBrowsers()) {
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty())
            continue;
        QStringList arguments;
        if (!helpFile.isEmpty())
            arguments << helpFile;
        // Only the first browser found is tried: if it fails to start, the result is empty and the
        // next name is not tried.
        return QProcess::startDetached(program, arguments) ? program : QString();
    }
    return {};
}

} // namespace orv::sys
