#pragma once

#include "collection/transfer/progress.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace orv::transfer {

// Copies the five table files of the collection in `dataFolder` (and the
// import log, when there is one) into the new folder `destFolder` with
// SQLite's online backup, from one reading of all five: the copy is
// consistent even while the program runs and saves. The copies use a rollback
// journal whatever mode the originals are in, so they open read-only anywhere. Refuses a folder that
// exists; on any failure nothing is left behind. Throws orv::Error.
void backupCollection(const QString &dataFolder, const QString &destFolder, const Progress &progress = {});

struct CheckResult
{
    bool ok = true;
    QStringList lines; // one per table file: "MontReg.DB: ok" or what is wrong
};

// Runs SQLite's integrity check on the five table files (the Danish order
// registered, so the indexes in that order are checked too) and checks that
// each holds its table with our fields. Throws only when the folder is missing.
CheckResult checkCollection(const QString &dataFolder);

// The daily backup the program keeps: `Backup/<yyyy-MM-dd>/` beside the data
// folder, made unless today's exists; afterwards today's folder and the
// `keep` - 1 newest other dated folders by name are kept (today's is never
// removed, even when the clock was set back; other folders in Backup/ are
// left alone). Returns the
// folder made, or the empty text when today's was there already. Throws
// orv::Error.
QString dailyBackup(const QString &dataFolder, const QDate &today, int keep = 14);

} // namespace orv::transfer
