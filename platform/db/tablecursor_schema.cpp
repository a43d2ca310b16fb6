// The table cursor's knowledge of its table: the fields and their types, the
// structure the program requires, the keys of its orders, and the messages
// its failures give.

#include "platform/db/sqlite.h"
#include "platform/db/sqltext.h"
#include "platform/db/tablecursor.h"

#include <QDir>
#include <QRegularExpression>

#include <sqlite3.h>

namespace orv::db {

using sqltext::collation;
using sqltext::quoteIdent;

void TableCursor::fail(const QString &message) const
{
    // Throws, so it never returns. Callers use it as an exit, and the switch in failSql needs no
    // breaks.
    throw Error(message, name());
}

void TableCursor::failSql(const std::exception &error, const char *action) const
{
    // An exception that is not a SqliteError keeps SQLITE_ERROR and ends in the default case,
    // which quotes its what() text.
    int code = SQLITE_ERROR;
    QString native = QString::fromUtf8(error.what());
    if (const auto *sqlError = dynamic_cast<const SqliteError *>(&error))
        code = sqlError->code();
    // The file path is shown with the platform's own separators in every message.
    const QString file = QDir::toNativeSeparators(QDir(m_folder).filePath(m_fileName));
    // Masking keeps the primary code: SQLITE_CONSTRAINT_UNIQUE (2067) & 0xff is 19, which is
    // SQLITE_CONSTRAINT.
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
        // The full extended code is compared here, so only primary-key and unique violations read
        // as a key violation. NOT NULL, CHECK and the other constraints fall to the next line.
        if (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE)
            fail(QStringLiteral("Key violation"));
        fail(QStringLiteral("Field value out of range"));
    case SQLITE_READONLY:
        fail(QStringLiteral("Cannot write to the table file %1: the file or its folder is read-only").arg(file));
    case SQLITE_CANTOPEN:
        fail(QStringLiteral("Cannot %1 the table file %2: the file or its folder cannot be opened for writing")
                 .arg(QString::fromLatin1(action), file));
    case SQLITE_FULL:
        fail(QStringLiteral("Cannot %1 the table file %2: the disk is full").arg(QString::fromLatin1(action), file));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        fail(QStringLiteral("The table file %1 is in use by another program").arg(file));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        fail(QStringLiteral("Corrupt table or not a table file. File: %1").arg(file));
    case SQLITE_IOERR:
        fail(QStringLiteral("Cannot %1 the table file %2: a disk error occurred")
                 .arg(QString::fromLatin1(action), file));
    default:
        fail(QStringLiteral("Cannot %1 the table file %2: %3").arg(QString::fromLatin1(action), file, native));
    }
}

int TableCursor::fieldIndex(const QString &field) const
{
    // The lookup ignores case because readSchema stores every key lowercased. A missing name gives
    // -1.
    const auto it = m_fieldIndex.constFind(field.toLower());
    return it == m_fieldIndex.constEnd() ? -1 : it.value();
}

const FieldDef &TableCursor::fieldDef(const QString &field) const
{
    const int i = fieldIndex(field);
    // Throws, so the returned reference always names an existing field.
    if (i < 0)
        fail(QStringLiteral("Field '%1' not found").arg(field));
    return m_fields.at(i);
}

void TableCursor::readSchema()
{
    // All derived state is cleared, including the index-key cache, so a reread keeps nothing from
    // the table's old shape.
    m_fields.clear();
    m_fieldIndex.clear();
    m_selectedFields.clear();
    m_selectColumns.clear();
    m_primaryKeys.clear();
    m_rowIdField = -1;
    m_orderByIndex.clear();

    const QString file = QDir::toNativeSeparators(QDir(m_folder).filePath(m_fileName));
    // In each table_info row, column 1 is the name, 2 the declared type, and 5 the position in the
    // primary key (0 when not a key).
    Statement info(*m_conn, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(m_table)));
    // Matches "VARCHAR(40)" or "char ( 10 )", giving a String field of width 40 or 10.
    static const QRegularExpression widthRe(QStringLiteral("^\\s*(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    int keyColumns = 0;
    int integerKey = -1;
    while (info.step()) {
        FieldDef def;
        def.name = info.columnText(1);
        const QString type = info.columnText(2).trimmed().toUpper();
        // Counts key columns and remembers where an INTEGER-typed key sits; with a composite key
        // integerKey is not used.
        if (info.columnInt(5) > 0) {
            ++keyColumns;
            if (type == QLatin1String("INTEGER"))
                integerKey = int(m_fields.size());
        }
        // Types are trimmed and uppercased first. "INT" and "INTEGER" become Integer, but "BIGINT"
        // does not start with INT. "TEXT", an empty type and every other unmatched type become
        // Memo.
        if (type.startsWith(QLatin1String("INT"))) {
            def.type = FieldType::Integer;
        } else if (type == QLatin1String("BLOB")) {
            def.type = FieldType::Blob;
        } else if (const auto m = widthRe.match(type); m.hasMatch()) {
            def.type = FieldType::String;
            def.width = m.captured(1).toInt();
        } else {
            def.type = FieldType::Memo;
        }
        // The index is taken before the append, so it equals the field's position in m_fields.
        m_fieldIndex.insert(def.name.toLower(), int(m_fields.size()));
        m_fields.append(def);
    }
    if (m_fields.isEmpty())
        throw Error(QStringLiteral("Table does not exist. The file %1 holds no table %2").arg(file, m_table), name());
    // The check uses fieldIndex, so it can only run once the fields are read.
    checkRequiredStructure(file);
    // A sole INTEGER key is the table's row id itself.
    if (keyColumns == 1)
        m_rowIdField = integerKey;

    for (int i = 0; i < m_fields.size(); ++i) {
        // Blob fields are left out of the select list. m_selectedFields maps each select column
        // back to its field index.
        if (m_fields.at(i).type != FieldType::Blob) {
            m_selectColumns << quoteIdent(m_fields.at(i).name);
            m_selectedFields << i;
        }
    }

    // The table's own order: the index named PrimaryOrder where there is one,
    // otherwise the row ids (the integer key where the table has one).
    m_primaryKeys = indexKeys(QStringLiteral("PrimaryOrder"));
}

// The keys of an index in its order, each with its collation and direction.
// The integer key of the table is the row id.
QList<OrderKey> TableCursor::indexKeys(const QString &indexName) const
{
    QList<OrderKey> keys;
    // In index_xinfo, column 2 is the column name, 3 the descending flag, 4 the collation and 5
    // the key flag. An unknown index gives no rows and an empty list.
    Statement info(*m_conn, QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoteIdent(indexName)));
    while (info.step()) {
        // Skips auxiliary columns (key flag 0) and expression columns, which have no name.
        if (info.columnInt(5) != 1 || info.columnIsNull(2))
            continue;
        const int field = fieldIndex(info.columnText(2));
        OrderKey key;
        // A key on the row-id field is marked -1, so it is read as the row id.
        key.field = field == m_rowIdField ? -1 : field;
        key.expression = quoteIdent(info.columnText(2)) + collation(info.columnText(4));
        key.descending = info.columnInt(3) != 0;
        keys << key;
    }
    return keys;
}

void TableCursor::setRequiredStructure(const QStringList &fields, const QStringList &indexes)
{
    // Only stored here; the check runs at the next readSchema.
    m_requiredFields = fields;
    m_requiredIndexes = indexes;
}

void TableCursor::checkRequiredStructure(const QString &file) const
{
    // Every missing field and index is gathered, so one error lists them all.
    QStringList missing;
    for (const QString &field : m_requiredFields) {
        if (fieldIndex(field) < 0)
            missing << QStringLiteral("the field %1").arg(field);
    }
    if (!m_requiredIndexes.isEmpty()) {
        QStringList present;
        Statement list(*m_conn, QStringLiteral("PRAGMA index_list(%1)").arg(quoteIdent(m_table)));
        while (list.step())
            present << list.columnText(1);
        for (const QString &index : m_requiredIndexes) {
            // Index names are compared without regard to case.
            if (!present.contains(index, Qt::CaseInsensitive))
                missing << QStringLiteral("the index %1").arg(index);
        }
    }
    if (!missing.isEmpty())
        throw Error(
            QStringLiteral("The table %1 in %2 lacks %3").arg(m_table, file, missing.join(QStringLiteral(", "))),
            name());
}

// The keys of the order in use: a chosen index, chosen fields, or the table's
// own order; the row id ends every order.
QList<OrderKey> TableCursor::orderKeys() const
{
    QList<OrderKey> keys;
    // A named index comes first, then a field list, then the table's own order.
    if (!m_indexName.isEmpty()) {
        // An index's keys are read once per opening, not at every reload.
        auto cached = m_orderByIndex.constFind(m_indexName);
        if (cached == m_orderByIndex.constEnd()) {
            const QList<OrderKey> found = indexKeys(m_indexName);
            // An empty list means no such index, or an index with no named key columns; both
            // throw.
            if (found.isEmpty())
                fail(QStringLiteral("Index does not exist. Index: %1").arg(m_indexName));
            cached = m_orderByIndex.insert(m_indexName, found);
        }
        keys = cached.value();
    } else if (!m_indexFieldNames.isEmpty()) {
        // Listed fields sort ascending with no collation, split on ';' with empty pieces skipped.
        for (const QString &f : m_indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const int field = fieldIndex(f.trimmed());
            // Throws for an unknown name before field, which is then -1, is used with m_fields.at
            // below.
            fieldDef(f.trimmed());
            keys << OrderKey{field == m_rowIdField ? -1 : field, quoteIdent(m_fields.at(field).name), false};
        }
    } else {
        // When no PrimaryOrder index exists this list is empty.
        keys = m_primaryKeys;
    }
    return keys;
}

} // namespace orv::db
