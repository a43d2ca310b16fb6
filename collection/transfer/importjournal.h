#pragma once

// How an import stays all-or-nothing across the four table files.
//
// SQLite commits a transaction over attached files atomically only when all
// of them use a rollback journal. While the program runs, its files are in
// write-ahead-log mode, and then each file is committed on its own: a process
// killed in the middle of the commit leaves some files with the import and
// others without. So the import leaves a note beside the files before it
// commits: a mark that each file it changes carries once its commit landed
// (in the file's header, as its application id), for each table the row id
// of every row it adds with a fingerprint of the row's values, the units of
// countries it changed (before and after), and the lines it adds to the
// import log. After the commit and the log it removes the note. Whoever finds
// a note next (the next import, the program's start, a save in the window, a
// backup) settles it before writing: when every file it changes carries its
// mark the import is completed (units set, log lines added if missing);
// otherwise, in the files that carry the mark, the rows that are still the
// import's own (same row id, same fingerprint) are removed and the units put
// back where they are still the import's. A file the commit did not reach is
// left as it is, so a row another program saved there in between, even
// under a row id the import had used and with the same values, stays; so
// does a row of the import that another program changed since. Settling is
// safe to repeat, so a kill during it is settled by the next one. An
// exclusive lock on the data folder keeps two imports, or an import and a
// settling, from overlapping.

#include "collection/transfer/collectionstore.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace orv::transfer {

// Holds the import lock of a collection. Throws orv::Error when another
// import holds it, or when the lock file cannot be made.
class ImportLock
{
public:
    explicit ImportLock(const QString &dataFolder);
    ~ImportLock();
    ImportLock(const ImportLock &) = delete;
    ImportLock &operator=(const ImportLock &) = delete;

private:
    int m_fd = -1;
};

// The note of an import that is about to commit.
struct ImportNote
{
    struct Row
    {
        qint64 id = 0;
        quint64 fingerprint = 0; // rowFingerprint of the row as the import wrote it
    };
    struct Rows
    {
        QString table;
        QList<Row> rows;
    };
    // A note written by an earlier version: the new rows have ids in
    // (after, upTo]. Settled as that version settled it.
    struct Range
    {
        QString table;
        qint64 after = 0;
        qint64 upTo = 0;
        qint64 count = 0;
    };
    struct UnitChange
    {
        QString land;
        QString before1, before2, after1, after2;
    };
    QList<Rows> rows;
    QList<Range> ranges;
    QList<UnitChange> units;
    // The import's mark: every file it changes carries it as its application
    // id once the file's commit landed, so a settle knows for each file
    // whether the import reached it. 0 in a note without one.
    qint32 mark = 0;
    QList<std::pair<QByteArray, QString>> logLines; // digest, file
};

// Where each table stands before an import writes (inside its transaction).
struct TableMarks
{
    QHash<QString, std::pair<qint64, qint64>> rows; // table: highest row id, rows
    QHash<QString, std::pair<QString, QString>> units; // country: its units
};
TableMarks tableMarks(CollectionStore &store);
// The note for what was written since `before` (inside the same transaction),
// with a new mark set in each file that changed. Throws orv::Error when the
// new rows do not lie above the old ones.
ImportNote importNote(CollectionStore &store, const TableMarks &before);
// A digest of every value of row `id` of `table` as the store reads it now
// (a picture by its length); nullopt when there is no such row.
std::optional<quint64> rowFingerprint(CollectionStore &store, const QString &table, qint64 id);

QString importNoteFile(const QString &dataFolder);
// Written and flushed to the disk before the commit; removed after it.
void writeImportNote(const QString &dataFolder, const ImportNote &note);
void removeImportNote(const QString &dataFolder);

// What settling found.
enum class Settled {
    Nothing, // no note
    Completed, // the import had reached every file; what was missing was added
    Undone // its rows were removed from the files it had reached
};

// Settles the note of an import that was cut off, if there is one; the caller
// holds the lock. Throws orv::Error.
Settled settleImportNote(const QString &dataFolder);

// For the program's start and before a write: settles a note left by an
// import that was cut off, unless an import is running now (which settles it
// first). Nothing when there is no note.
Settled finishInterruptedImport(const QString &dataFolder);

// For tests: called on the import's connection right before the commit.
void setBeforeImportCommit(std::function<void(CollectionStore &)> seam);
const std::function<void(CollectionStore &)> &beforeImportCommit();

} // namespace orv::transfer
