#pragma once

// Files to import are read as pictures are: only ordinary files, opened
// without waiting (a named pipe or a device is refused at once, never waited
// on), up to a size, each opened once; a file that changes while it is read
// is refused. The digest the import log keeps is of the bytes read.

#include <QByteArray>
#include <QString>

#include <functional>

namespace orv::transfer {

// The most a CSV file may hold: it is read into memory whole.
inline constexpr qint64 kMaxCsvFileBytes = qint64(256) * 1024 * 1024;
// The most an OpenNumismat collection file may hold (its photos included).
inline constexpr qint64 kMaxCollectionFileBytes = qint64(4) * 1024 * 1024 * 1024;

struct SourceFile
{
    QString path;
    bool collection = false; // an SQLite file (an OpenNumismat collection)
    QByteArray head; // the first 4 KB
    QByteArray bytes; // everything, unless it is a collection (SQLite reads it)
    QByteArray digest; // SHA-256 of the bytes read, in hex
    qint64 size = 0;
    qint64 device = 0;
    qint64 inode = 0;
    qint64 modifiedNs = 0;
};

// Reads the file at `path` once, from one opening. Throws orv::Error with
// the reason when it is no ordinary file, too large (kMaxCsvFileBytes, or
// kMaxCollectionFileBytes for an SQLite file), or changed while it was read.
SourceFile readSourceFile(const QString &path);

// Throws orv::Error when the file at the path is no longer the one read:
// another file, or its size or time changed (for a file SQLite reads on its
// own after the digest was taken).
void checkSourceUnchanged(const SourceFile &file);

// For tests: called after a file was read, before it is checked for changes.
void setAfterSourceRead(std::function<void(const QString &path)> seam);

} // namespace orv::transfer
