#pragma once

#include <QString>
#include <QStringList>

namespace orv::app {

// Start-up, before the cursors open: a data folder that still holds the
// collection in Paradox tables (recognised by the files' headers) is offered
// for conversion. One question, in the language the old settings table names,
// with "Konvertér" and "Annuller"; converting shows the rows and pictures as
// they are done, then says what was converted and what could not be. A
// conversion that was interrupted earlier is finished or cleared away first.
//
// False when the program is to end: the collector chose "Annuller" (nothing
// is touched), or the conversion failed (the data folder is as it was).
bool offerParadoxConversion(const QString &dataFolder = QStringLiteral("Data"));

// The texts of the conversion, in the language file's section "Paradox": its
// keys, and a text by key for a language index (-1 Danish, from the program;
// the others from the language file in the working folder, Danish where the
// file lacks the key).
QStringList paradoxTextKeys();
QString paradoxText(const QString &key, int language);

} // namespace orv::app
