#pragma once

#include "platform/db/sqlite.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orv::transfer {

using db::quoteIdentifier;

// What the transfers do on their own connections (db::Connection opened with
// an Access): attach the other files of a collection and read them all at
// one moment. Every failure throws orv::Error with a one-line English message.

// Attaches another file under `schema` (read-write unless the connection was
// opened read-only).
void attachFile(db::Connection &db, const QString &path, const QString &schema);

// Begins a read transaction that holds all the given schemas at one moment.
// It never waits for a lock while holding another, so it cannot deadlock with
// a program that writes several of the files in one transaction: when a file
// is busy it lets go of all and tries again, for up to `patienceMs`. Throws
// orv::Error when the files stay busy.
void beginSnapshot(db::Connection &db, const QStringList &schemas, int patienceMs = 30000);

// The columns of a table: name and declared type, in table order.
struct TableColumn
{
    QString name;
    QString type;
    int width = 0; // characters of a VARCHAR(n) column, 0 for any other
};
QList<TableColumn> tableColumns(const db::Connection &db, const QString &schema, const QString &table);
bool hasTable(const db::Connection &db, const QString &schema, const QString &table);

} // namespace orv::transfer
