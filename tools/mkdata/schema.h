#pragma once

#include <QString>
#include <QStringList>

namespace orv::collection {

// The five table files of a collection, in the order the data module opens
// them after the settings: one table each, named as the file without ".DB".
QStringList tableFiles(); // "Config.DB", "MontLand.DB", "MontRege.DB", "MontLege.DB", "MontReg.DB"

// SQL that creates the table (and its indexes) of one table file.
QString tableSql(const QString &fileName);

// The SQL expression that turns a text column into its Danish sort key: letter
// case ignored, accents dropped, and Æ, Ø, Å (also Ä, Ö) after Z. It uses only
// SQLite's own functions, so the files stay usable from the sqlite3 shell.
QString danishSortKeySql(const QString &column);

// Creates the five table files in `folder` (made if missing) with the settings
// row (height 768, width 1024, language -1). Refuses, touching nothing, when
// any of the table files already exists. Throws orv::Error.
void createCollection(const QString &folder);

} // namespace orv::collection
