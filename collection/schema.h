#pragma once

#include <QString>
#include <QStringList>

namespace orv::collection {

// The five table files of a collection, in the order the data module opens
// them after the settings: one table each, named as the file without ".DB".
QStringList tableFiles(); // "Config.DB", "MontLand.DB", "MontRege.DB", "MontLege.DB", "MontReg.DB"

// SQL that creates the table (and its indexes) of one table file.
QString tableSql(const QString &fileName);

// The lists and the overview are ordered by the collation "DANISH" that every
// connection of ours registers (platform/db/danishcollation.h). The files
// stay readable from the sqlite3 shell; writing and checking the indexes
// there need that collation.

// Creates the five table files in `folder` (made if missing) with the settings
// row (height 768, width 1024, language -1). Refuses, touching nothing, when
// any of the table files already exists. Throws orv::Error.
void createCollection(const QString &folder);

} // namespace orv::collection
