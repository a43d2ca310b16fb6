#pragma once

#include "platform/system/datahome.h"

#include <QString>

#include <optional>

namespace orv::app {

// Maps the faces the window design names onto the installed metric twins.
void setUpFonts();

// What start-up does before any window: the application title "Orvinta"
// (also the caption of the error box) and the fonts.
void setUpApplication();

// The program's version as the project gives it ("1.0.0"; a fourth number
// only when it is not 0), empty when the program file carries none.
QString versionText();

// The only arguments the program answers, before any window or table: the
// text to print for --version or --help (the first of them given); nothing
// for any other command line, which is ignored as ever.
std::optional<QString> commandLineAnswer(int argc, const char *const *argv);

// Makes the chosen home of the collection ready and gives the data folder the
// data module opens:
//  - the program folder: its Data/, with the program folder as the working
//    folder (where the language files are read);
//  - the working folder: "Data", as it always was, nothing changed;
//  - the user's data folder: made when missing, with an empty collection in
//    its Data/ when there is no Data/ yet (made whole in a scratch folder and
//    then renamed, so a stopped start leaves no half collection); the program
//    folder becomes the working folder. An existing Data/ is never touched.
// "Dataplacering" names the home chosen (sys::setCollectionFolder), except for
// the working folder. When the folder or the collection cannot be made,
// *problem says why (in English, as the database layer's errors) and the data
// folder is given all the same: opening it then reports what is missing.
QString prepareDataHome(const sys::DataHome &home, const QString &programFolder, QString *problem = nullptr);

} // namespace orv::app
