#pragma once

#include "platform/db/snapshot.h"
#include "platform/db/sqlite.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orv::transfer {

using db::quoteIdentifier;

// Reading a collection's files at one moment: the database layer's.
using db::attachFile;
using db::beginSnapshot;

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
