#pragma once

#include <QUrl>

namespace orv::sys {

// Asking the desktop to open a file or an address with the program that is
// associated with it: a help page with the browser, a text file with the text
// editor. Whether the desktop managed is not examined.

// The seam through which tests (and only tests) see what was asked without
// anything being opened. While a recorder is installed nothing reaches the
// desktop.
class ShellOpener
{
public:
    virtual ~ShellOpener() = default;
    virtual void open(const QUrl &url) = 0;
};

// Installs an opener (not owned); nullptr hands requests to the desktop again.
void setShellOpener(ShellOpener *opener);

// Asks the desktop (or the installed opener) to open the address.
void shellOpen(const QUrl &url);
// The same for a local file by its path.
void shellOpenFile(const QString &path);

} // namespace orv::sys
