// Handlers of the main window whose behaviour belongs to units not yet
// written: the incremental search, the languages, the list report, the help
// pages and the about window. Each is connected to its controls already and
// reports that it ran; the unit that fills it in moves it out of this file.

#include "app/Unit1.h"

void TForm1::Orvintaen1Click()
{
    handle("Orvintaen1Click", [] {});
}

void TForm1::Dataplacering1Click()
{
    handle("Dataplacering1Click", [] {});
}

void TForm1::SpeedButton4Click()
{
    handle("SpeedButton4Click", [] {});
}

void TForm1::SpeedButton5Click()
{
    handle("SpeedButton5Click", [] {});
}

void TForm1::Omskrmstrrelser1Click()
{
    handle("Omskrmstrrelser1Click", [] {});
}

void TForm1::Vejledning1Click()
{
    handle("Vejledning1Click", [] {});
}
