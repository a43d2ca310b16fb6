#pragma once

class QWidget;

namespace orv::sys {

// Brings the program to the front when a second copy hands over to it: the
// main window is restored if it is minimised and raised; then the modal dialog
// the program has open, or else the main window, is raised and activated.
void bringToFront(QWidget *mainWindow);

} // namespace orv::sys
