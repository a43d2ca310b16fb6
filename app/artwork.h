#pragma once

#include <QIcon>

class QString;

namespace orv::app {

// A picture of resources/icons: NAME-16.png and NAME-32.png, and their greyed
// twins for the disabled state when there are any.
QIcon artwork(const QString &name);
// The program icon, a stack of gold coins, at 16, 32, 48 and 256 pixels.
QIcon programIcon();

} // namespace orv::app
