#pragma once

namespace orv::app {

// Maps the faces the window design names onto the installed metric twins.
void setUpFonts();

} // namespace orv::app
