#pragma once

#include <QString>
#include <QStringList>

namespace orv::sys {

// The desktop's help browser, asked to show the contents of a help file (its
// contents page when no file is named). Whether it manages is not examined,
// and nothing is said when the desktop has no help browser.

// The application's help file name: empty unless set.
void setApplicationHelpFile(const QString &file);
QString applicationHelpFile();

// The seam through which tests (and only tests) see the request without a
// help browser being started. While a viewer is installed nothing reaches the
// desktop.
class HelpViewer
{
public:
    virtual ~HelpViewer() = default;
    virtual void showContents(const QString &helpFile) = 0;
};

// Installs a viewer (not owned); nullptr hands requests to the desktop again.
void setHelpViewer(HelpViewer *viewer);

// Asks the help browser (or the installed viewer) for the contents of the
// help file.
void requestHelpContents(const QString &helpFile);

// The help browsers the desktop may have, in the order they are tried.
QStringList helpBrowsers();

// The desktop's side of requestHelpContents: starts the first installed help
// browser, detached, with the help file as its argument when one is named.
// The program started, or the empty text when none is installed.
QString startHelpBrowser(const QString &helpFile);

} // namespace orv::sys
