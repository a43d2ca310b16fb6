#pragma once

#include "collection/transfer/snapshot.h"

#include <memory>

namespace orv::transfer {

// The four tables of a collection on one connection of its own: the coin file
// MontReg.DB as the main database, the country, regent and alloy files
// attached. A write transaction on it covers all four files, so an import
// either lands whole or not at all. The settings file is not part of it.
//
// The fields and their widths are read from the files themselves, so a
// collection made with other widths is filled by its own.
class CollectionStore
{
public:
    // Throws orv::Error when the folder or a table file is missing, or a
    // file is not a table of an Orvinta collection.
    CollectionStore(const QString &dataFolder, bool write);
    ~CollectionStore();

    db::Connection &db() { return *m_db; }
    const QString &folder() const { return m_folder; }

    // "MontLand", "MontRege", "MontLege", "MontReg".
    static QStringList tables();
    // The table as SQL names it on this connection, e.g. land."MontLand".
    static QString qualified(const QString &table);
    static QString fileOf(const QString &table); // "MontLand.DB"

    const QList<TableColumn> &columns(const QString &table) const;
    // The fields without pictures, in table order: what CSV carries.
    QStringList textFields(const QString &table) const;
    // Characters a text field holds; 0 for a field without a width (integer,
    // memo, picture) and for a field the table lacks.
    int width(const QString &table, const QString &field) const;
    bool isInteger(const QString &table, const QString &field) const;
    bool hasField(const QString &table, const QString &field) const;

private:
    QString m_folder;
    std::unique_ptr<db::Connection> m_db;
    QHash<QString, QList<TableColumn>> m_columns;
};

// The required fields of each table: a file lacking one is no table of ours.
QStringList requiredFields(const QString &table);

} // namespace orv::transfer
