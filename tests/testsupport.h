/*
 * Helpers for tests that create an empty collection in a temporary folder and then change or read
 * its table files with SQL. Each SQL helper opens its own connection to the one file named inside
 * the collection folder, so the calls share no state and may come in any order.
 */
#pragma once

#include "collection/schema.h"
#include "platform/db/sqlite.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace orv::test {

// A fresh, empty collection in a temporary folder.
inline QString makeCollection(const QTemporaryDir &dir, const QString &sub = QStringLiteral("Data"))
{
    const QString folder = QDir(dir.path()).filePath(sub);
    collection::createCollection(folder);
    return folder;
}

// Runs SQL directly on one table file of a collection.
inline void sql(const QString &folder, const QString &file, const QString &statements)
{
    auto conn = db::Connection::open(QDir(folder).filePath(file));
    conn->exec(statements);
}

// Gives the first column of the first row as an integer, or -1 when the query yields no row.
inline qint64 sqlInt(const QString &folder, const QString &file, const QString &query)
{
    auto conn = db::Connection::open(QDir(folder).filePath(file));
    db::Statement stmt(*conn, query);
    const qint64 v = stmt.step() ? stmt.columnInt(0) : -1;
    stmt.reset();
    return v;
}

// Gives the first column of the first row as text, or "<no row>" when the query yields none.
inline QString sqlText(const QString &folder, const QString &file, const QString &query)
{
    auto conn = db::Connection::open(QDir(folder).filePath(file));
    db::Statement stmt(*conn, query);
    const QString v = stmt.step() ? stmt.columnText(0) : QStringLiteral("<no row>");
    stmt.reset();
    return v;
}

} // namespace orv::test
