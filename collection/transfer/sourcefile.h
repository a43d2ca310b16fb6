#pragma once

// Files to import are read as pictures are: only ordinary files, opened
// without waiting (a named pipe or a device is refused at once, never waited
// on), up to a size, each opened once; a file that changes while it is read
// is refused. The digest the import log keeps is of the bytes read.
//
// A file to import is never written. An SQLite file (an OpenNumismat
// collection) is read together with its rollback journal or write-ahead log
// beside it, and SQLite reads a private copy of the three: a journal left by
// a program that stopped in the middle of a save is rolled back in the copy,
// and the coins still in a log are read, while the file and its journal or
// log keep every byte.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace orv::transfer {

// The most a CSV file may hold: it is read into memory whole.
inline constexpr qint64 kMaxCsvFileBytes = qint64(256) * 1024 * 1024;
// The most an OpenNumismat collection file may hold (its photos included),
// together with its journal or log.
inline constexpr qint64 kMaxCollectionFileBytes = qint64(4) * 1024 * 1024 * 1024;

// Where a file was, as far as a change shows: another file, another size or
// another time of its last change.
struct FileStamp
{
    qint64 size = 0;
    qint64 device = 0;
    qint64 inode = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp &) const = default;
};

// The files SQLite keeps beside a database file while it is written: the
// write-ahead log and the rollback journal ("-wal", "-journal").
const QStringList &companionSuffixes();

struct SourceFile
{
    QString path;
    bool collection = false; // an SQLite file (an OpenNumismat collection)
    QByteArray head; // the first 4 KB
    QByteArray bytes; // everything, unless it is a collection (SQLite reads it)
    // SHA-256 of the bytes read, in hex; of a collection, its own bytes and
    // those of a journal or log beside it that holds any.
    QByteArray digest;
    qint64 size = 0;
    qint64 device = 0;
    qint64 inode = 0;
    qint64 modifiedNs = 0;
    // A collection's journal or log as it was read, by suffix; one that was
    // not there is not listed.
    QList<std::pair<QString, FileStamp>> companions;
};

// Reads the file at `path` once, from one opening (and a collection's
// journal or log beside it). Throws orv::Error with the reason when it is no
// ordinary file, too large (kMaxCsvFileBytes, or kMaxCollectionFileBytes for
// an SQLite file with its journal or log), or changed while it was read.
SourceFile readSourceFile(const QString &path);

// Throws orv::Error when the file at the path is no longer the one read:
// another file, or its size or time changed, or a journal or log beside it
// came, went or changed (for a file SQLite reads on its own after the digest
// was taken).
void checkSourceUnchanged(const SourceFile &file);

// A private copy of a collection file with its journal or log, in a folder
// of its own that is removed with the object. The copy is what SQLite opens:
// whatever it writes to recover the file goes to the copy.
//
// The folder is locked while the object lives. Copies that a stopped import
// (a killed program) left behind have no lock any more; the next copy
// removes them.
class CollectionCopy
{
public:
    // Copies the file at `path` (at most kMaxCollectionFileBytes with its
    // journal or log) into a new folder in the system's temporary folder.
    // Throws orv::Error with the reason: no ordinary file, too large,
    // changed while it was copied, or no room for the copy.
    explicit CollectionCopy(const QString &path);
    ~CollectionCopy();
    CollectionCopy(const CollectionCopy &) = delete;
    CollectionCopy &operator=(const CollectionCopy &) = delete;

    // The copy of the collection file; its journal or log is beside it.
    const QString &path() const { return m_path; }

    // The beginning of the name of every copy's folder.
    static QString folderPrefix();

private:
    struct Lock
    {
        int fd = -1;
        ~Lock();
    };
    Lock m_lock; // let go after the folder is gone
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

// For tests: called after a file was read, before it is checked for changes.
void setAfterSourceRead(std::function<void(const QString &path)> seam);
// For tests: called after a collection file and its journal or log were
// copied, before they are checked for changes.
void setAfterCollectionCopied(std::function<void(const QString &path)> seam);

} // namespace orv::transfer
