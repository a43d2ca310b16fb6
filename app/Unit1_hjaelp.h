#pragma once

// The texts of the "Hjælp" menu and of "Dataplacering", and the help page of a
// language, as the handlers of Unit1_hjaelp.cpp show and open them. Each text
// is chosen by the language index (-1 Danish, 0 English, 1 Norwegian,
// 2 Swedish, 3 German). Line breaks are line feed followed by carriage return.

#include <QString>

// The help page of a language below the program folder (which ends in "/"):
// programFolder + "Help/Dansk/index.html" and so on. The empty text for an
// index outside -1 .. 3.
QString helpPagePath(const QString &programFolder, int languageIndex);

// "Vejledning til selektering": Danish also for Norwegian and Swedish.
QString selectionGuidanceText(int languageIndex);

// "Om skærmstørrelser": one Danish text for every language.
QString screenSizesText();

// "Dataplacering": where the data folder is (folder + "Data", the folder that
// holds the collection: the program folder, or the user's data folder for a
// program installed for all users), and the advice to back it up with the
// program closed.
QString dataLocationText(int languageIndex, const QString &folder);
