// Handlers of the main window whose behaviour belongs to units not yet
// written: the list report. Each is connected to its controls already and
// reports that it ran; the unit that fills it in moves it out of this file.

#include "app/Unit1.h"

void TForm1::Orvintaen1Click()
{
    handle("Orvintaen1Click", [] {});
}
