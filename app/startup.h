#pragma once

namespace orv::app {

// Maps the faces the window design names onto the installed metric twins.
void setUpFonts();

// What start-up does before any window: the application title "Orvinta"
// (also the caption of the error box) and the fonts.
void setUpApplication();

} // namespace orv::app
