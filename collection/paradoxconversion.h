#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QImage;

namespace orv::collection {

// Converting a collection kept in Paradox tables - the five table files with
// their ".MB" companions and index files - into our table files.
//
// Every field is read by its name. Texts come over in the code page of each
// table; pictures (BMP or any other picture Qt reads) are stored as PNG,
// without loss; numbers and running numbers as they were; the settings row
// as it was. What cannot be read is listed, never passed over in silence:
// a row, a field or a whole block of a damaged table, a field of ours the old
// table lacks, a field of the old table we have no place for, and a text
// longer than our field. Such a text is stored cut to the field's width and
// kept whole in the row's notes (countries and coin records) and in the
// report; regents and alloys have no notes, so there the report keeps it.

struct ConversionProgress
{
    qint64 rows = 0; // rows read so far, of all tables
    qint64 totalRows = 0; // rows the tables declare
    qint64 pictures = 0; // pictures converted so far
};

struct ConversionOptions
{
    // Called now and then while the rows are read.
    std::function<void(const ConversionProgress &)> progress;
    // The day that names the backup folder "Paradox-<date>".
    QDate today = QDate::currentDate();
};

struct ConversionResult
{
    qint64 rows = 0; // rows written, of all tables
    qint64 pictures = 0; // pictures written
    QStringList problems; // what could not be read or stored, one line each
    QStringList notes; // what was changed on the way (texts cut and kept whole)
    QString reportFile; // the report (absolute path)
    QString backupFolder; // where the Paradox files went (in-place conversion only)

    bool complete() const { return problems.isEmpty(); }
};

// The table files of `folder` that are Paradox tables by their header (the
// five table names, looked up without regard to case).
QStringList paradoxTables(const QString &folder);
// Whether `folder` holds a collection in Paradox tables.
bool holdsParadoxTables(const QString &folder);

// The language index (-1 to 3) the Paradox settings table of `folder` holds;
// -1 when there is none or it cannot be read (a blank index reads as 0, as
// at any start).
int paradoxLanguage(const QString &folder);

// Converts the Paradox tables in `oldFolder` into a new collection in
// `newFolder`, which must not exist yet; `oldFolder` is only read. The new
// folder appears whole or not at all: it is made beside itself under another
// name and renamed when complete. The report "Paradox-<date>-rapport.txt" lies
// in the new folder. Throws orv::Error when no collection could be made.
ConversionResult convertParadoxCollection(const QString &oldFolder, const QString &newFolder,
                                          const ConversionOptions &options = {});

// Converts the data folder `dataFolder` in place: the new collection is made
// beside it, holding the old folder's files (unchanged: linked, or copied
// where the file system cannot link) in "Paradox-<date>/" and the report
// "Paradox-<date>-rapport.txt"; then the two folders change places in one
// step and the old one is removed. Whenever the process ends, the data folder
// is either the old collection or the new one, whole. Throws orv::Error when
// nothing was converted; the data folder is then unchanged.
ConversionResult convertParadoxDataFolder(const QString &dataFolder, const ConversionOptions &options = {});

// Tidies up after a conversion of `dataFolder` that was interrupted: a new
// collection that was complete but not yet in place is put in place, and
// whatever else the conversion left beside the data folder is removed. Call
// before anything reads the data folder.
void finishInterruptedConversion(const QString &dataFolder);

} // namespace orv::collection
