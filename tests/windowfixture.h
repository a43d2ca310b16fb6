#pragma once

#include "app/Data.h"
#include "app/Unit1.h"

#include <QString>

namespace orv::test {

// The main window and its data module on a collection, made and shown as
// start-up makes them: the window, then the data module, then the show
// handler, which opens the cursors.
inline void openWindow(TForm1 *&form, TDM *&dm, const QString &folder)
{
    form = new TForm1;
    dm = new TDM(nullptr, folder);
    form->setDataModule(dm);
    form->FormShow();
    form->show();
}

inline void closeWindow(TForm1 *&form, TDM *&dm)
{
    delete form;
    delete dm;
    form = nullptr;
    dm = nullptr;
}

} // namespace orv::test
