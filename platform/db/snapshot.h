#pragma once

#include "platform/db/sqlite.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace orv::db {

// Several files read at one moment on one unshared connection, and copied
// page by page while other programs go on writing them. Every failure throws
// orv::Error with a one-line English message.

// Attaches another file under `schema` (read-write unless the connection was
// opened read-only). Never waits for a lock while holding another: a busy
// file is tried again for up to 30 s.
void attachFile(Connection &db, const QString &path, const QString &schema);

// Begins a read transaction that holds all the given schemas at one moment.
// It never waits for a lock while holding another, so it cannot deadlock with
// a program that writes several of the files in one transaction: when a file
// is busy it lets go of all and tries again, for up to `patienceMs`. Throws
// orv::Error when the files stay busy.
void beginSnapshot(Connection &db, const QStringList &schemas, int patienceMs = 30000);

// Copies `schema` of `source` into the main file of `dest` with SQLite's
// online backup, a step of pages at a time; `copied` hears the pages done so
// far after each step (and may throw to stop the copy). Throws orv::Error
// naming the reason ("the disk is full").
void copyDatabase(Connection &source, const QString &schema, Connection &dest,
                  const std::function<void(int copied, int total)> &copied);

} // namespace orv::db
