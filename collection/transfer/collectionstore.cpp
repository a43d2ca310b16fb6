/*
 * Opens a collection's table files as one database connection and describes their tables. The coin
 * table's file is opened as the main database, and the files of the other tables in the schema are
 * attached under the fixed names from databaseOf. The constructor reads each table's columns from
 * the files and throws when a table or a required field is missing. The column lists are cached
 * and answer the lookups for widths, types and fields. The static helpers work from the program's
 * schema alone and need no connection.
 */
#include "collection/transfer/collectionstore.h"

#include "collection/schema.h"

#include "platform/base/error.h"

#include <QDir>
#include <QFileInfo>

namespace orv::transfer {

namespace {

// Where a table sits on a store's connection: the coin file is the main
// database, the lists are attached under short names of their own.
QString databaseOf(const QString &table)
{
    using collection::TableRole;
    // Only these three roles are attached under their own names; any other table name, including
    // an unknown one, maps to main.
    const std::pair<TableRole, const char *> attached[]
        = {{TableRole::Countries, "land"}, {TableRole::Regents, "rege"}, {TableRole::Alloys, "lege"}};
    for (const auto &[role, database] : attached) {
        // Compares against the program's schema, not a store's own, so the names hold for static
        // callers as well.
        if (collection::collectionSchema().table(role).name == table)
            return QString::fromLatin1(database);
    }
    return QStringLiteral("main");
}

} // namespace

QStringList requiredFields(const QString &table)
{
    const collection::TableDefinition *definition = collection::tableDefinition(table);
    // A table not in the definition gets an empty list, so nothing is required of it.
    return definition ? definition->fieldNames() : QStringList();
}

QStringList CollectionStore::tables()
{
    QStringList tables;
    for (const collection::TableDefinition *table : collection::collectionSchema().collectionTables())
        tables << table->name;
    return tables;
}

// The table as SQL names it on a store's connection. For the country table this gives
// land."MontLand".
QString CollectionStore::qualified(const QString &table)
{
    return databaseOf(table) + QLatin1Char('.') + quoteIdentifier(table);
}

QString CollectionStore::fileOf(const QString &table)
{
    const collection::TableDefinition *definition = collection::tableDefinition(table);
    // Empty for a table the definition does not know.
    return definition ? definition->fileName() : QString();
}

CollectionStore::CollectionStore(const QString &dataFolder, bool write, const collection::Schema &schema)
    : m_folder(dataFolder)
    , m_schema(schema)
    , m_tables(m_schema.collectionTables())
{
    const QDir dir(dataFolder);
    if (!dir.exists())
        throw Error(
            QStringLiteral("The data folder %1 does not exist").arg(QDir::toNativeSeparators(dir.absolutePath())));
    const auto mode = write ? db::Connection::Access::ReadWrite : db::Connection::Access::ReadOnly;
    const collection::TableDefinition &coins = m_schema.table(collection::TableRole::Coins);
    // The coin file becomes main; the loop below attaches the other files and skips attaching this
    // one again.
    m_db = std::make_unique<db::Connection>(dir.filePath(coins.fileName()), mode);
    for (const collection::TableDefinition *table : std::as_const(m_tables)) {
        const QString database = databaseOf(table->name);
        if (table != &coins)
            m_db->attach(dir.filePath(table->fileName()), database);
        // The column list comes from the file itself, so widths reflect how that collection was
        // made.
        const QList<TableColumn> cols = tableColumns(*m_db, database, table->name);
        const QString file = QDir::toNativeSeparators(dir.filePath(table->fileName()));
        // No columns means the file holds no table of that name, and the file is rejected as not
        // being a collection table.
        if (cols.isEmpty())
            throw Error(QStringLiteral("%1 holds no table %2; it is no table file of an Orvinta collection")
                            .arg(file, table->name));
        for (const QString &field : table->fieldNames()) {
            const bool found
                = std::any_of(cols.begin(), cols.end(), [&](const TableColumn &c) { return c.name == field; });
            if (!found)
                throw Error(QStringLiteral("The table %1 in %2 has no field %3").arg(table->name, file, field));
        }
        // Only tables that passed every check are cached; a throw discards the whole store.
        m_columns.insert(table->name, cols);
    }
}

CollectionStore::~CollectionStore() = default;

const QList<TableColumn> &CollectionStore::columns(const QString &table) const
{
    // An unknown table gets this static empty list, so the returned reference stays valid.
    static const QList<TableColumn> none;
    const auto it = m_columns.constFind(table);
    return it == m_columns.constEnd() ? none : it.value();
}

QStringList CollectionStore::databases() const
{
    QStringList result;
    // Follows m_tables' order, so the names line up index by index with definitions().
    for (const collection::TableDefinition *table : m_tables)
        result << databaseOf(table->name);
    return result;
}

QStringList CollectionStore::textFields(const QString &table) const
{
    QStringList result;
    // The fields come from the schema, not the file; a table unknown to the schema gives an empty
    // list.
    if (const collection::TableDefinition *definition = m_schema.find(table)) {
        for (const collection::FieldDefinition &field : definition->fields) {
            if (field.type != collection::FieldType::Picture)
                result << field.name;
        }
    }
    return result;
}

int CollectionStore::width(const QString &table, const QString &field) const
{
    for (const TableColumn &c : columns(table)) {
        if (c.name == field)
            return c.width;
    }
    // A missing field gives 0, the same as a field with no width.
    return 0;
}

bool CollectionStore::isInteger(const QString &table, const QString &field) const
{
    for (const TableColumn &c : columns(table)) {
        if (c.name == field)
            return c.type.startsWith(QLatin1String("INT"));
    }
    return false;
}

bool CollectionStore::hasField(const QString &table, const QString &field) const
{
    const QList<TableColumn> &cols = columns(table);
    return std::any_of(cols.begin(), cols.end(), [&](const TableColumn &c) { return c.name == field; });
}

} // namespace orv::transfer
