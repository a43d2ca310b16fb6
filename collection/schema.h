#pragma once

#include <QString>
#include <QStringList>

namespace orv::collection {

// The five table files of a collection, in the order the data module opens
// them after the settings: one table each, named as the file without ".DB".
QStringList tableFiles(); // "Config.DB", "MontLand.DB", "MontRege.DB", "MontLege.DB", "MontReg.DB"

// SQL that creates the table (and its indexes) of one table file.
QString tableSql(const QString &fileName);

// The version of the table definitions above, kept in every table file as
// SQLite's user_version. Files of version 0 or 1 (made before the versions
// were counted) hold the narrower text widths of the first definitions.
inline constexpr int kSchemaVersion = 2;

// The width of a text field, in characters; 0 for a field that is not text
// of a fixed width.
int textWidth(const QString &table, const QString &field);

// Brings every table file in `folder` made by an earlier version up to
// kSchemaVersion, each file in one transaction (a crash in the middle leaves
// the old file whole), keeping every row and every byte of it. Files that are
// missing, not table files of ours, or read-only are left for the cursors to
// report or to show as they are. Throws orv::Error when an upgrade fails.
void upgradeCollection(const QString &folder);

// The lists and the overview are ordered by the collation "DANISH" that every
// connection of ours registers (platform/db/danishcollation.h). The files
// stay readable from the sqlite3 shell; writing and checking the indexes
// there need that collation.

// Creates the five table files in `folder` (made if missing) with the settings
// row (height 768, width 1024, language -1). Refuses, touching nothing, when
// any of the table files already exists. Throws orv::Error.
void createCollection(const QString &folder);

} // namespace orv::collection
