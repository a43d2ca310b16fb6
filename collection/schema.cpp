/*
 * Builds the five table definitions once and answers lookups on them by table name or file name.
 * It turns a definition into CREATE TABLE and CREATE INDEX statements and counts text lengths the
 * way the width checks do. It creates new table files from these definitions and brings older
 * files up to kSchemaVersion in place. The static list behind tableDefinitions() is shared by the
 * free functions and by Schema, and TableRole indexes into it by position. Pointers and references
 * handed out into it stay valid for the whole run.
 */
#include "collection/schema.h"

#include "platform/base/error.h"
#include "platform/db/sqlite.h"
#include "platform/db/tally.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace orv::collection {

// Text widths (makeDefinitions below) are in characters. The edit boxes and
// the grid columns take them from the files (through the column
// definitions), and the table refuses more. Wide enough for real catalogue
// data: "Saint Vincent and the Grenadines" (32), alloys such as "Outer
// copper-nickel/inner three layered" (39), subjects of 60 and more.
//
// Version 1 (the first files, user_version 0) had: Land 30, Enhed1 20,
// Enhed2 20, Regent 40, Legering 30, Paalydende1 10, Paalydende2 10,
// Version 40, Motiv 60.

namespace {

// No range is given, so the field keeps FieldDefinition's default range, every qint64.
FieldDefinition integer(const char *name)
{
    return {QString::fromLatin1(name), FieldType::Integer, 0};
}

FieldDefinition integer(const char *name, qint64 minimum, qint64 maximum)
{
    return {QString::fromLatin1(name), FieldType::Integer, 0, minimum, maximum};
}

FieldDefinition text(const char *name, int width)
{
    return {QString::fromLatin1(name), FieldType::Text, width};
}

FieldDefinition memo(const char *name)
{
    return {QString::fromLatin1(name), FieldType::Memo, 0};
}

FieldDefinition picture(const char *name)
{
    return {QString::fromLatin1(name), FieldType::Picture, 0};
}

// Splits on single spaces and drops empty parts, so "Land Regent" gives {"Land", "Regent"}.
QStringList names(const char *list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The order is a rule here: TableRole values are used as positions in this list (Settings 0 …
// Coins 4), and Schema::table and createCollection find their tables that way.
QList<TableDefinition> makeDefinitions()
{
    QList<TableDefinition> tables;
    // The settings table has no key, no indexes and no tallied fields, so createTableSql writes no
    // PRIMARY KEY for it and makeTallies is never called on it.
    tables.append({QStringLiteral("Config"), {integer("H_Main"), integer("W_Main"), integer("Sprog")}, {}, {}, {}});
    tables.append({QStringLiteral("MontLand"),
                   {text("Land", 60), text("Enhed1", 30), text("Enhed2", 30), memo("Notater")},
                   names("Land"),
                   {{QStringLiteral("PrimaryOrder"), QStringLiteral("Land COLLATE DANISH"), false}},
                   {}});
    tables.append(
        {QStringLiteral("MontRege"),
         {text("Land", 60), text("Regent", 60)},
         names("Land Regent"),
         {{QStringLiteral("PrimaryOrder"), QStringLiteral("Land COLLATE DANISH, Regent COLLATE DANISH"), false}},
         {}});
    tables.append({QStringLiteral("MontLege"),
                   {text("Legering", 60)},
                   names("Legering"),
                   {{QStringLiteral("PrimaryOrder"), QStringLiteral("Legering COLLATE DANISH"), false}},
                   {}});
    // The four orders of the overview. Regnr makes each order total; the
    // jubilee flag rides along so that the one selection that keeps most
    // coins is answered from the index alone.
    tables.append(
        {QStringLiteral("MontReg"),
         {integer("Regnr", 1, qint64(1) << 53), text("Land", 60), integer("Aarstal", -3000, 3000), text("Regent", 60),
          text("Legering", 60), text("Jubilaeum", 3), integer("Antal", 0, 1000000000), text("Paalydende1", 20),
          text("Paalydende2", 20), text("Vaerdi1", 2), text("Version", 60), text("Motiv", 120), memo("Notater1"),
          picture("Billede"), picture("Billede2")},
         names("Regnr"),
         {
             {QStringLiteral("IndexLand"), QStringLiteral("Land COLLATE DANISH, Regnr, Jubilaeum"), true},
             {QStringLiteral("IndexRegent"), QStringLiteral("Regent COLLATE DANISH, Regnr, Jubilaeum"), true},
             {QStringLiteral("IndexAar"), QStringLiteral("Aarstal, Regnr, Jubilaeum"), true},
             {QStringLiteral("IndexLeger"), QStringLiteral("Legering COLLATE DANISH, Regnr, Jubilaeum"), true},
             {QStringLiteral("MontRegLand"), QStringLiteral("Land"), false},
             {QStringLiteral("MontRegRegent"), QStringLiteral("Regent"), false},
             {QStringLiteral("MontRegLegering"), QStringLiteral("Legering"), false},
         },
         names("Land Aarstal Regent Legering Jubilaeum")});
    // In the coin table, the qint64 cast before << 53 keeps the shift in 64 bits; the bound is
    // 9007199254740992.
    return tables;
}

} // namespace

// Names come out in table order, the order fields holds them.
QStringList TableDefinition::fieldNames() const
{
    QStringList result;
    for (const FieldDefinition &f : fields)
        result << f.name;
    return result;
}

// Linear search that returns the first exact, case-sensitive match.
int TableDefinition::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name == name)
            return i;
    }
    return -1;
}

const FieldDefinition *TableDefinition::field(const QString &name) const
{
    const int i = fieldIndex(name);
    // Points into fields, so it is valid as long as the definition lives. For tableDefinitions()
    // that is the whole run.
    return i < 0 ? nullptr : &fields.at(i);
}

// Of the program's tables, only the four ordering indexes of MontReg are required. MontRegLand,
// MontRegRegent and MontRegLegering are not.
QStringList TableDefinition::requiredIndexes() const
{
    QStringList result;
    for (const IndexDefinition &index : indexes) {
        if (index.required)
            result << index.name;
    }
    return result;
}

const QList<TableDefinition> &tableDefinitions()
{
    // A function-local static is built once, on first call, and C++ makes that first call
    // thread-safe.
    static const QList<TableDefinition> tables = makeDefinitions();
    return tables;
}

const TableDefinition *tableDefinition(const QString &tableOrFile)
{
    // The suffix is matched case-sensitively: "MontReg.DB" finds MontReg, while "montreg.db" finds
    // nothing.
    const QString name = tableOrFile.endsWith(QLatin1String(".DB")) ? tableOrFile.chopped(3) : tableOrFile;
    for (const TableDefinition &table : tableDefinitions()) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

QStringList tableFiles()
{
    QStringList files;
    for (const TableDefinition &table : tableDefinitions())
        files << table.fileName();
    return files;
}

int textWidth(const QString &table, const QString &field)
{
    const TableDefinition *definition = tableDefinition(table);
    // An unknown table gives 0, the same as a field that is not fixed-width text.
    return definition ? textWidth(*definition, field) : 0;
}

qsizetype textLength(QStringView text)
{
    qsizetype length = text.size();
    // Starts from the UTF-16 unit count and subtracts one for each well-formed surrogate pair. For
    // example, "a🪙b" is 4 units and counts as 3; a lone surrogate still counts as one.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate()) {
            --length;
            ++i;
        }
    }
    return length;
}

QString leftCharacters(const QString &text, int width)
{
    // Every character is at least one UTF-16 unit, so a text of at most `width` units cannot have
    // more than `width` characters and is returned whole.
    if (width <= 0 || text.size() <= width)
        return text;
    qsizetype units = 0;
    // Steps over whole characters, so a pair is never split. For "🪙🪙a" with width 2, units goes 0
    // → 2 → 4, and the result is left(4), the two coins.
    for (int characters = 0; characters < width && units < text.size(); ++characters) {
        const bool pair
            = units + 1 < text.size() && text.at(units).isHighSurrogate() && text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return text.left(units);
}

qsizetype controlCharacter(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == u'\t' || u == u'\r' || u == u'\n')
            continue;
        // Rejects C0 controls below 0x20, DEL (0x7F) and the C1 range up to 0x9F. The position
        // returned is a UTF-16 index, not a character count.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return i;
    }
    return -1;
}

IntegerRange integerRange(const QString &table, const QString &field)
{
    const TableDefinition *definition = tableDefinition(table);
    // An unknown table puts no limit on the value.
    if (!definition)
        return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    return integerRange(*definition, field);
}

namespace {

QString columnSql(const FieldDefinition &field)
{
    switch (field.type) {
    case FieldType::Integer:
        return field.name + QStringLiteral(" INTEGER");
    case FieldType::Memo:
        return field.name + QStringLiteral(" TEXT");
    case FieldType::Picture:
        return field.name + QStringLiteral(" BLOB");
    case FieldType::Text:
        break;
    }
    // SQLite does not enforce a VARCHAR length, so the CHECK is what refuses wider text. For
    // example: "Land VARCHAR(60) CHECK (length(Land) <= 60)".
    return QStringLiteral("%1 VARCHAR(%2) CHECK (length(%1) <= %2)").arg(field.name).arg(field.width);
}

// The CREATE TABLE statement of a table, under the given name. A key of one
// field is said at the field, a longer one after the fields.
QString createTableSql(const TableDefinition &table, const QString &name)
{
    QStringList columns;
    for (const FieldDefinition &field : table.fields) {
        QString column = columnSql(field);
        // For MontReg this yields "Regnr INTEGER PRIMARY KEY", which in SQLite makes Regnr the
        // rowid.
        if (table.key.size() == 1 && table.key.first() == field.name)
            column += QStringLiteral(" PRIMARY KEY");
        columns << column;
    }
    if (table.key.size() > 1)
        columns << QStringLiteral("PRIMARY KEY (%1)").arg(table.key.join(QStringLiteral(", ")));
    return QStringLiteral("CREATE TABLE %1 (%2);").arg(name, columns.join(QStringLiteral(", ")));
}

QString createIndexSql(const TableDefinition &table)
{
    QStringList statements;
    for (const IndexDefinition &index : table.indexes)
        statements << QStringLiteral("CREATE INDEX %1 ON %2 (%3);").arg(index.name, table.name, index.columns);
    return statements.join(QLatin1Char('\n'));
}

// The CREATE TABLE statement of a table file, for a table of the given name.
QString tableDefinitionSql(const QString &fileName, const QString &name)
{
    const TableDefinition *table = tableDefinition(fileName);
    // An unknown file gives an empty string.
    return table ? createTableSql(*table, name) : QString();
}

QString indexSql(const QString &fileName)
{
    const TableDefinition *table = tableDefinition(fileName);
    return table ? createIndexSql(*table) : QString();
}

QString tableName(const QString &fileName)
{
    // Drops only the last suffix: "MontReg.DB" becomes "MontReg".
    return QFileInfo(fileName).completeBaseName();
}

qint64 queryInt(const db::Connection &conn, const QString &sql)
{
    db::Statement stmt(conn, sql);
    return stmt.step() ? stmt.columnInt(0) : 0;
}

} // namespace

QString tableSql(const QString &fileName)
{
    // The table takes the file's base name, which matches the definition's own name for the
    // program's files.
    const QString definition = tableDefinitionSql(fileName, tableName(fileName));
    const QString indexes = indexSql(fileName);
    return indexes.isEmpty() ? definition : definition + QLatin1Char('\n') + indexes;
}

void upgradeCollection(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &file : tableFiles()) {
        const QString path = dir.filePath(file);
        const QFileInfo info(path);
        // The file must exist and be writable, and so must its folder. Anything else is passed
        // over untouched.
        if (!info.isFile() || !info.isWritable() || !QFileInfo(folder).isWritable())
            continue;
        std::shared_ptr<db::Connection> conn;
        QStringList columns;
        // Never null here, because every name in tableFiles() has a definition.
        const TableDefinition *definition = tableDefinition(file);
        bool current = false;
        bool counted = true;
        try {
            conn = db::Connection::open(path);
            // Version 0 and version 1 files read as not current.
            current = queryInt(*conn, QStringLiteral("PRAGMA user_version")) >= kSchemaVersion;
            // Files made before the tallies, or before their present form,
            // or whose tallies were changed by hand (their triggers, or
            // their counts as far as the indexes tell), have them made
            // (again) from their rows.
            counted = definition->tallied.isEmpty()
                      || (db::hasTallies(*conn, definition->name, definition->tallied)
                          && db::quickTallyMismatch(*conn, definition->name).isEmpty());
            // Nothing to do: the version is current and the tallies are present and agree as far
            // as the quick check tells.
            if (current && counted)
                continue;
            // The columns the file actually has. They feed the copy below and the check for
            // tallied fields.
            db::Statement info(*conn, QStringLiteral("PRAGMA table_info(%1)").arg(tableName(file)));
            while (info.step())
                columns << info.columnText(1);
        } catch (const std::exception &) {
            continue; // not a table file of ours: the cursor says so when it opens
        }
        // The file has no table by that name, so there is nothing to rebuild.
        if (columns.isEmpty())
            continue;
        const QString table = tableName(file);
        const QString earlier = table + QStringLiteral("_earlier");
        try {
            db::Transaction tx(*conn);
            // Only widths changed between versions, and Config has no text fields, so it just gets
            // the new version number.
            if (!current && file != QLatin1String("Config.DB")) {
                // The old table steps aside, its indexes go, and the table is
                // made again as a new collection has it, with every row.
                conn->exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2;").arg(table, earlier));
                QStringList indexes;
                {
                    // Indexes keep their names when their table is renamed, so they must be
                    // dropped before indexSql recreates them under the same names. Rows with a
                    // NULL sql are SQLite's own key indexes; they cannot be dropped and go with
                    // the table.
                    db::Statement list(*conn, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                             "AND tbl_name = '%1' AND sql IS NOT NULL")
                                                  .arg(earlier));
                    while (list.step())
                        indexes << list.columnText(0);
                }
                for (const QString &index : std::as_const(indexes))
                    conn->exec(QStringLiteral("DROP INDEX \"%1\";").arg(index));
                const QString list = columns.join(QStringLiteral(", "));
                conn->exec(tableDefinitionSql(file, table));
                // The copy goes by the old file's column names, so a field the definition added is
                // left null. Each copied row passes the new CHECK widths, which only grew from
                // version 1 (for example, Land 30 → 60).
                conn->exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3;").arg(table, list, earlier));
                conn->exec(QStringLiteral("DROP TABLE %1;").arg(earlier));
                // The indexes are made after the rows are in.
                conn->exec(indexSql(file));
            }
            // A table without the fields is left for the cursor to report.
            const bool fields = std::all_of(definition->tallied.cbegin(), definition->tallied.cend(),
                                            [&](const QString &field) { return columns.contains(field); });
            if (!definition->tallied.isEmpty() && fields)
                db::makeTallies(*conn, table, definition->tallied);
            // Stamped on every file reaching this point, including Config and files whose tallies
            // alone were remade.
            conn->exec(QStringLiteral("PRAGMA user_version = %1;").arg(kSchemaVersion));
            tx.commit();
        } catch (const db::SqliteError &e) {
            throw Error(QStringLiteral("Cannot upgrade the table in %1: %2").arg(file, e.message()));
        }
    }
}

QStringList remakeTallies(const QString &folder)
{
    QStringList remade;
    const QDir dir(folder);
    for (const TableDefinition &table : tableDefinitions()) {
        // Of the program's tables, only MontReg has tallied fields.
        if (table.tallied.isEmpty())
            continue;
        const QString file = table.fileName();
        try {
            db::Connection conn(dir.filePath(file), db::Connection::Access::ReadWrite);
            db::Transaction tx(conn);
            // Unlike the quick check in upgradeCollection, tallyMismatch compares every count,
            // which reads every row.
            if (db::hasTallies(conn, table.name, table.tallied) && db::tallyMismatch(conn, table.name).isEmpty())
                continue;
            db::makeTallies(conn, table.name, table.tallied);
            tx.commit();
            // Only files whose counts were actually remade are listed.
            remade << file;
        } catch (const db::SqliteError &e) {
            throw Error(QStringLiteral("Cannot make the counts in %1 again: %2").arg(file, e.message()));
        } catch (const Error &e) {
            throw Error(QStringLiteral("Cannot make the counts in %1 again: %2").arg(file, e.message()));
        }
    }
    return remade;
}

void createCollection(const QString &folder)
{
    createCollection(folder, collectionSchema());
}

void createCollection(const QString &folder, const Schema &schema)
{
    QDir dir(folder);
    for (const TableDefinition &table : schema.tables) {
        // Every file is checked before any is made, so a refusal leaves the folder as it was.
        if (QFileInfo::exists(dir.filePath(table.fileName())))
            throw Error(QStringLiteral("The table file %1 already exists; nothing was changed")
                            .arg(QDir::toNativeSeparators(dir.filePath(table.fileName()))));
    }
    // mkpath makes missing parent folders too.
    if (!dir.exists() && !QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));

    // The settings table is found by name in this schema. If the schema lacks it, the pointer is
    // null and no settings row is written.
    const TableDefinition *settings = schema.find(tableDefinitions().at(int(TableRole::Settings)).name);
    for (const TableDefinition &table : schema.tables) {
        const QString file = table.fileName();
        auto conn = db::Connection::create(dir.filePath(file));
        try {
            db::Transaction tx(*conn);
            conn->exec(tableSql(table));
            if (!table.tallied.isEmpty())
                db::makeTallies(*conn, table.name, table.tallied);
            conn->exec(QStringLiteral("PRAGMA user_version = %1;").arg(kSchemaVersion));
            // Compared by address, so exactly one entry of schema.tables gets the row, written in
            // the same transaction as its table.
            if (&table == settings)
                conn->exec(QStringLiteral("INSERT INTO Config (H_Main, W_Main, Sprog) VALUES (768, 1024, -1);"));
            tx.commit();
        } catch (const db::SqliteError &e) {
            throw Error(QStringLiteral("Cannot create the table in %1: %2").arg(file, e.message()));
        }
    }
}

// ---------------------------------------------------------------------------
// The definition as a value

const TableDefinition *Schema::find(const QString &tableOrFile) const
{
    // Same suffix rule as tableDefinition(), but searches this schema's own tables.
    const QString name = tableOrFile.endsWith(QLatin1String(".DB")) ? tableOrFile.chopped(3) : tableOrFile;
    for (const TableDefinition &table : tables) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

const TableDefinition &Schema::table(TableRole role) const
{
    // The roles are in the order of the program's tables.
    const QString &name = tableDefinitions().at(int(role)).name;
    const TableDefinition *table = find(name);
    if (!table)
        throw Error(QStringLiteral("The definition of the collection has no table %1").arg(name));
    return *table;
}

QList<const TableDefinition *> Schema::collectionTables() const
{
    // Compared by address, so only the settings entry itself is left out.
    const TableDefinition *settings = find(tableDefinitions().at(int(TableRole::Settings)).name);
    QList<const TableDefinition *> result;
    for (const TableDefinition &table : tables) {
        if (&table != settings)
            result << &table;
    }
    return result;
}

const Schema &collectionSchema()
{
    static const Schema schema{tableDefinitions()};
    return schema;
}

QString tableSql(const TableDefinition &table)
{
    // Matches tableSql(fileName) for the program's tables, because each table's name is its file's
    // base name.
    const QString indexes = createIndexSql(table);
    const QString definition = createTableSql(table, table.name);
    return indexes.isEmpty() ? definition : definition + QLatin1Char('\n') + indexes;
}

int textWidth(const TableDefinition &table, const QString &field)
{
    const FieldDefinition *f = table.field(field);
    // A missing field or a non-text field gives 0.
    return f && f->type == FieldType::Text ? f->width : 0;
}

IntegerRange integerRange(const TableDefinition &table, const QString &field)
{
    const FieldDefinition *f = table.field(field);
    if (!f || f->type != FieldType::Integer)
        return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    return {f->minimum, f->maximum};
}

} // namespace orv::collection
