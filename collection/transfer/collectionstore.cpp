#include "collection/transfer/collectionstore.h"

#include "collection/schema.h"

#include "platform/base/error.h"

#include <QDir>
#include <QFileInfo>

namespace orv::transfer {

namespace {

QString schemaOf(const QString &table)
{
    if (table == QLatin1String("MontLand"))
        return QStringLiteral("land");
    if (table == QLatin1String("MontRege"))
        return QStringLiteral("rege");
    if (table == QLatin1String("MontLege"))
        return QStringLiteral("lege");
    return QStringLiteral("main");
}

} // namespace

QStringList requiredFields(const QString &table)
{
    const collection::TableDefinition *definition = collection::tableDefinition(table);
    return definition ? definition->fieldNames() : QStringList();
}

QStringList CollectionStore::tables()
{
    QStringList tables;
    for (const collection::TableDefinition &table : collection::tableDefinitions()) {
        if (table.name != QLatin1String("Config"))
            tables << table.name;
    }
    return tables;
}

QString CollectionStore::qualified(const QString &table)
{
    return schemaOf(table) + QLatin1Char('.') + quoteIdentifier(table);
}

QString CollectionStore::fileOf(const QString &table)
{
    return table + QStringLiteral(".DB");
}

CollectionStore::CollectionStore(const QString &dataFolder, bool write)
    : m_folder(dataFolder)
{
    const QDir dir(dataFolder);
    if (!dir.exists())
        throw Error(
            QStringLiteral("The data folder %1 does not exist").arg(QDir::toNativeSeparators(dir.absolutePath())));
    const auto mode = write ? db::Connection::Access::ReadWrite : db::Connection::Access::ReadOnly;
    m_db = std::make_unique<db::Connection>(dir.filePath(fileOf(QStringLiteral("MontReg"))), mode);
    for (const QString &table : tables()) {
        if (table != QLatin1String("MontReg"))
            m_db->attach(dir.filePath(fileOf(table)), schemaOf(table));
        const QList<TableColumn> cols = tableColumns(*m_db, schemaOf(table), table);
        const QString file = QDir::toNativeSeparators(dir.filePath(fileOf(table)));
        if (cols.isEmpty())
            throw Error(
                QStringLiteral("%1 holds no table %2; it is no table file of an Orvinta collection").arg(file, table));
        for (const QString &field : requiredFields(table)) {
            const bool found
                = std::any_of(cols.begin(), cols.end(), [&](const TableColumn &c) { return c.name == field; });
            if (!found)
                throw Error(QStringLiteral("The table %1 in %2 has no field %3").arg(table, file, field));
        }
        m_columns.insert(table, cols);
    }
}

CollectionStore::~CollectionStore() = default;

const QList<TableColumn> &CollectionStore::columns(const QString &table) const
{
    static const QList<TableColumn> none;
    const auto it = m_columns.constFind(table);
    return it == m_columns.constEnd() ? none : it.value();
}

QStringList CollectionStore::textFields(const QString &table) const
{
    QStringList result;
    for (const TableColumn &c : columns(table)) {
        if (c.type != QLatin1String("BLOB"))
            result << c.name;
    }
    return result;
}

int CollectionStore::width(const QString &table, const QString &field) const
{
    for (const TableColumn &c : columns(table)) {
        if (c.name == field)
            return c.width;
    }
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
