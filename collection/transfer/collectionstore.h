#pragma once

#include "collection/schema.h"
#include "collection/transfer/snapshot.h"

#include <memory>

namespace orv::transfer {

// The four tables of a collection on one connection of its own: the coin file
// MontReg.DB as the main database, the country, regent and alloy files
// attached. A write transaction on it covers all four files, so an import
// either lands whole or not at all. The settings file is not part of it.
//
// The tables, their files and the fields each must have are those of the
// definition it is given (the program's unless a test gives another); the
// widths are read from the files themselves, so a collection made with other
// widths is filled by its own.
class CollectionStore
{
public:
    // Throws orv::Error when the folder or a table file is missing, or a
    // file is not a table of an Orvinta collection.
    CollectionStore(const QString &dataFolder, bool write,
                    const collection::Schema &schema = collection::collectionSchema());
    ~CollectionStore();

    db::Connection &db() { return *m_db; }
    const QString &folder() const { return m_folder; }
    const collection::Schema &schema() const { return m_schema; }
    // The tables on this connection, in the definition's order.
    const QList<const collection::TableDefinition *> &definitions() const { return m_tables; }
    // Where each table sits on the connection ("main", ...), in that order.
    QStringList databases() const;

    // The tables of the program's definition: "MontLand", "MontRege",
    // "MontLege", "MontReg".
    static QStringList tables();
    // The table as SQL names it on this connection, e.g. land."MontLand".
    static QString qualified(const QString &table);
    static QString fileOf(const QString &table); // "MontLand.DB"

    const QList<TableColumn> &columns(const QString &table) const;
    // The fields of the definition without pictures, in its order: what CSV
    // carries.
    QStringList textFields(const QString &table) const;
    // Characters a text field holds; 0 for a field without a width (integer,
    // memo, picture) and for a field the table lacks.
    int width(const QString &table, const QString &field) const;
    bool isInteger(const QString &table, const QString &field) const;
    bool hasField(const QString &table, const QString &field) const;

private:
    QString m_folder;
    collection::Schema m_schema;
    QList<const collection::TableDefinition *> m_tables;
    std::unique_ptr<db::Connection> m_db;
    QHash<QString, QList<TableColumn>> m_columns;
};

// The required fields of each table of the program's definition: a file
// lacking one is no table of ours.
QStringList requiredFields(const QString &table);

} // namespace orv::transfer
