#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <limits>

namespace orv::collection {

// The definition of the collection's tables: the one place their fields,
// types, widths, keys and indexes are given. The SQL that makes the files,
// the structure the program's cursors require of a file, the order of the
// export and the columns of an import are all taken from here, so adding a
// field is a change of this table and nothing else.
enum class FieldType { Integer, Text, Memo, Picture };

struct FieldDefinition
{
    QString name;
    FieldType type = FieldType::Text;
    int width = 0; // characters of a Text field; 0 for every other type
    // The values an Integer field takes.
    qint64 minimum = std::numeric_limits<qint64>::min();
    qint64 maximum = std::numeric_limits<qint64>::max();
};

struct IndexDefinition
{
    QString name;
    QString columns; // as CREATE INDEX lists them, collations included
    bool required = false; // the program's cursors need it (the overview's orders)
};

struct TableDefinition
{
    QString name; // "MontReg"; its file is the name with ".DB"
    // In table order. Pictures and remarks come last in the coin table, so
    // reading the short fields of a row never walks through a large picture.
    QList<FieldDefinition> fields;
    QStringList key; // the primary key, in order; also the export's row order
    QList<IndexDefinition> indexes;
    // Fields whose rows are counted per value in the file itself (with the
    // rows of the table), so that the overview's selections and places are
    // counted without reading the rows.
    QStringList tallied;

    QString fileName() const { return name + QStringLiteral(".DB"); }
    QStringList fieldNames() const;
    int fieldIndex(const QString &field) const; // -1 when the table lacks it
    const FieldDefinition *field(const QString &field) const;
    QStringList requiredIndexes() const;
};

// The five tables, in the order the data module opens them: the settings
// first, then the lists, the coin table last.
const QList<TableDefinition> &tableDefinitions();
// The definition of a table by name ("MontReg") or file name ("MontReg.DB");
// nullptr for any other.
const TableDefinition *tableDefinition(const QString &tableOrFile);

// The five table files of a collection, in the order the data module opens
// them after the settings: one table each, named as the file without ".DB".
QStringList tableFiles(); // "Config.DB", "MontLand.DB", "MontRege.DB", "MontLege.DB", "MontReg.DB"

// SQL that creates the table (and its indexes) of one table file.
QString tableSql(const QString &fileName);

// The version of the table definitions above, kept in every table file as
// SQLite's user_version. Files of version 0 or 1 (made before the versions
// were counted) hold the narrower text widths of the first definitions.
inline constexpr int kSchemaVersion = 2;

// The width of a text field, in characters; 0 for a field that is not text
// of a fixed width.
int textWidth(const QString &table, const QString &field);

// The most characters a remarks field (a memo) takes from an import: 64 Ki,
// as much as the memo box shows at once.
inline constexpr int kMemoWidth = 65536;

// The length of a text as the table counts it: in characters (Unicode code
// points, as SQLite's length() counts), so "🪙" is one character, not two.
// Every width check of the program counts with this.
qsizetype textLength(QStringView text);
// The longest beginning of `text` of at most `width` characters (never cut
// through a character); the whole text when width <= 0.
QString leftCharacters(const QString &text, int width);
// The position of the first control character other than tab, CR and LF in
// `text` (NUL among them), or -1. No text field takes one.
qsizetype controlCharacter(QStringView text);

// The range of values of an integer field: a running number 1 … 2^53, a
// year −3000 … 3000, a count 0 … 10^9. Fields without a range of their own
// take any 64-bit number.
struct IntegerRange
{
    qint64 minimum;
    qint64 maximum;
};
IntegerRange integerRange(const QString &table, const QString &field);

// Brings every table file in `folder` made by an earlier version up to
// kSchemaVersion, each file in one transaction (a crash in the middle leaves
// the old file whole), keeping every row and every byte of it. Files that are
// missing, not table files of ours, or read-only are left for the cursors to
// report or to show as they are. Throws orv::Error when an upgrade fails.
void upgradeCollection(const QString &folder);

// Makes the counts that the table files in `folder` keep of their rows again
// from the rows, in each file whose counts are missing, changed or differ
// from the rows anywhere (every count compared, which reads every row), in
// one transaction per file. Returns the files whose counts were made again.
// Throws orv::Error when a file cannot be read or written.
QStringList remakeTallies(const QString &folder);

// The lists and the overview are ordered by the collation "DANISH" that every
// connection of ours registers (platform/db/danishcollation.h). The files
// stay readable from the sqlite3 shell; writing and checking the indexes
// there need that collation.

// Creates the five table files in `folder` (made if missing) with the settings
// row (height 768, width 1024, language -1). Refuses, touching nothing, when
// any of the table files already exists. Throws orv::Error.
void createCollection(const QString &folder);

// ---------------------------------------------------------------------------
// The definition as a value

// The tables by what they hold.
enum class TableRole { Settings, Countries, Regents, Alloys, Coins };

// A collection's tables as one value: the program's own (collectionSchema())
// or a copy of it with a field more, as a test makes. What creates, fills,
// exports or imports a collection takes one (the program's by default) and
// finds every table, file, field and order there.
struct Schema
{
    QList<TableDefinition> tables; // in the order the data module opens them

    // By name ("MontReg") or file name ("MontReg.DB"); nullptr for any other.
    const TableDefinition *find(const QString &tableOrFile) const;
    // By what it holds. Throws orv::Error when the definition has no such table.
    const TableDefinition &table(TableRole role) const;
    // Every table but the settings, in order: what an import fills and an
    // export writes.
    QList<const TableDefinition *> collectionTables() const;
};

// The program's definition: tableDefinitions() as one value.
const Schema &collectionSchema();

// SQL that creates the table (and its indexes) of a definition.
QString tableSql(const TableDefinition &table);

// The width of a text field of `table`, and the range of an integer field,
// as textWidth() and integerRange() give them for the program's tables.
int textWidth(const TableDefinition &table, const QString &field);
IntegerRange integerRange(const TableDefinition &table, const QString &field);

// As createCollection(folder), with the tables of `schema`.
void createCollection(const QString &folder, const Schema &schema);

// One row of a table as a writer fills it: a value for every field of the
// table's definition, in that order, blank (null) until set. A writer sets
// the fields it knows by name; a field it does not know (one the definition
// added) is written blank, and one the table lacks is passed over.
class TableRow
{
public:
    explicit TableRow(const TableDefinition &table)
        : m_table(&table)
        , m_values(table.fields.size())
    {
    }

    const TableDefinition &table() const { return *m_table; }
    const QVariantList &values() const { return m_values; }

    void set(const QString &field, const QVariant &value)
    {
        if (const qsizetype i = place(field); i >= 0)
            m_values[i] = value;
    }
    // Text, blank as null.
    void setText(const QString &field, const QString &text) { set(field, text.isEmpty() ? QVariant() : text); }
    QVariant value(const QString &field) const { return m_values.value(place(field)); }
    QString text(const QString &field) const { return value(field).toString(); }
    void clear() { m_values.fill(QVariant()); }

private:
    // The place of a field, -1 when the table lacks it. Writers name the
    // fields mostly in the table's order, so the search begins after the
    // field named last.
    qsizetype place(const QString &field) const
    {
        const qsizetype count = m_table->fields.size();
        for (qsizetype k = 0, i = m_next; k < count; ++k, i = i + 1 < count ? i + 1 : 0) {
            if (m_table->fields.at(i).name == field) {
                m_next = i + 1 < count ? i + 1 : 0;
                return i;
            }
        }
        return -1;
    }

    const TableDefinition *m_table;
    QVariantList m_values;
    mutable qsizetype m_next = 0;
};

} // namespace orv::collection
