#include "platform/db/tally.h"

#include "platform/db/sqlite.h"
#include "platform/db/sqltext.h"

#include <QMap>

namespace orv::db {

using sqltext::quoteIdent;

namespace {

QString totalName(const QString &table)
{
    return table + QStringLiteral("Tally");
}

QString fieldName(const QString &table, const QString &field)
{
    return table + QStringLiteral("Tally_") + field;
}

// The declared type of every column of a table, by column name.
QMap<QString, QString> declaredTypes(const Connection &conn, const QString &table)
{
    QMap<QString, QString> types;
    Statement info(conn, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(table)));
    while (info.step())
        types.insert(info.columnText(1), info.columnText(2));
    return types;
}

// The collation of each field that leads an index of the table with one
// other than BINARY: its tally is kept in that order too.
QMap<QString, QString> leadingCollations(const Connection &conn, const QString &table)
{
    QMap<QString, QString> collations;
    QStringList indexes;
    {
        Statement list(conn, QStringLiteral("SELECT name FROM pragma_index_list(?)"));
        list.bindText(1, table);
        while (list.step())
            indexes << list.columnText(0);
    }
    for (const QString &index : std::as_const(indexes)) {
        Statement info(conn, QStringLiteral("SELECT name, coll FROM pragma_index_xinfo(?) WHERE seqno = 0"));
        info.bindText(1, index);
        if (info.step() && !info.columnIsNull(0)
            && info.columnText(1).compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
            collations.insert(info.columnText(0), info.columnText(1));
    }
    return collations;
}

// A row's value counted in (+1) or out (-1) of a field's tally.
QString countIn(const QString &table, const QString &field)
{
    const QString f = quoteIdent(field);
    return QStringLiteral("INSERT INTO %1 (value, n) SELECT NEW.%2, 1 WHERE NEW.%2 IS NOT NULL "
                          "ON CONFLICT (value) DO UPDATE SET n = n + 1; ")
        .arg(quoteIdent(fieldName(table, field)), f);
}

QString countOut(const QString &table, const QString &field)
{
    const QString t = quoteIdent(fieldName(table, field));
    const QString f = quoteIdent(field);
    return QStringLiteral(
               "UPDATE %1 SET n = n - 1 WHERE value = OLD.%2; DELETE FROM %1 WHERE value = OLD.%2 AND n <= 0; ")
        .arg(t, f);
}

// Every object of the tallies, by name, with the statement that makes it.
// The field tallies' value columns take the declared types in `types`.
QMap<QString, QString> tallyObjects(const QString &table, QStringList fields, const QMap<QString, QString> &types,
                                    const QMap<QString, QString> &collations)
{
    fields.sort(); // the triggers count the fields in one order, whatever order they were named in
    QMap<QString, QString> objects;
    const QString t = quoteIdent(table);
    const QString total = totalName(table);
    objects.insert(total, QStringLiteral("CREATE TABLE %1 (n INTEGER NOT NULL)").arg(quoteIdent(total)));
    QString insert = QStringLiteral("UPDATE %1 SET n = n + 1; ").arg(quoteIdent(total));
    QString remove = QStringLiteral("UPDATE %1 SET n = n - 1; ").arg(quoteIdent(total));
    for (const QString &field : fields) {
        const QString name = fieldName(table, field);
        objects.insert(name, QStringLiteral("CREATE TABLE %1 (value %2 PRIMARY KEY, n INTEGER NOT NULL) WITHOUT ROWID")
                                 .arg(quoteIdent(name), types.value(field)));
        if (collations.contains(field)) {
            const QString order = name + QStringLiteral("_order");
            objects.insert(order, QStringLiteral("CREATE INDEX %1 ON %2 (value COLLATE %3)")
                                      .arg(quoteIdent(order), quoteIdent(name), collations.value(field)));
        }
        insert += countIn(table, field);
        remove += countOut(table, field);
        const QString update = table + QStringLiteral("Tally_update_") + field;
        objects.insert(
            update, QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN OLD.%2 IS NOT NEW.%2 "
                                   "BEGIN %4%5END")
                        .arg(quoteIdent(update), quoteIdent(field), t, countOut(table, field), countIn(table, field)));
    }
    const QString onInsert = table + QStringLiteral("Tally_insert");
    const QString onDelete = table + QStringLiteral("Tally_delete");
    objects.insert(
        onInsert,
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3END").arg(quoteIdent(onInsert), t, insert));
    objects.insert(
        onDelete,
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3END").arg(quoteIdent(onDelete), t, remove));
    return objects;
}

// The objects in the file whose names begin as the tallies' of `table` do.
QMap<QString, QString> objectsInFile(const Connection &conn, const QString &table)
{
    QMap<QString, QString> found;
    Statement list(conn,
                   QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type IN ('table', 'trigger', 'index') "
                                  "AND sql IS NOT NULL AND substr(name, 1, ?) = ?"));
    const QString prefix = totalName(table);
    list.bindInt(1, prefix.size());
    list.bindText(2, prefix);
    while (list.step())
        found.insert(list.columnText(0), list.columnText(1));
    return found;
}

// The fields whose tallies are in the file, if every object is there as
// makeTallies makes it and nothing else is.
std::optional<QStringList> fieldsInFile(const Connection &conn, const QString &table)
{
    const QMap<QString, QString> found = objectsInFile(conn, table);
    if (found.isEmpty())
        return std::nullopt;
    const QString prefix = table + QStringLiteral("Tally_");
    const QMap<QString, QString> types = declaredTypes(conn, table);
    QStringList fields;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const QString field = it.key().mid(prefix.size());
        if (it.key().startsWith(prefix) && types.contains(field))
            fields << field;
    }
    if (found != tallyObjects(table, fields, types, leadingCollations(conn, table)))
        return std::nullopt;
    return fields;
}

} // namespace

void makeTallies(Connection &conn, const QString &table, const QStringList &fields)
{
    const QMap<QString, QString> old = objectsInFile(conn, table);
    for (auto it = old.cbegin(); it != old.cend(); ++it) {
        if (it.value().startsWith(QLatin1String("CREATE TRIGGER")))
            conn.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(quoteIdent(it.key())));
    }
    for (auto it = old.cbegin(); it != old.cend(); ++it) {
        if (it.value().startsWith(QLatin1String("CREATE TABLE")))
            conn.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdent(it.key())));
    }
    const QMap<QString, QString> objects
        = tallyObjects(table, fields, declaredTypes(conn, table), leadingCollations(conn, table));
    // Tables first, then their counts from the rows, then their orders and
    // the triggers that keep them from here on.
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (it.value().startsWith(QLatin1String("CREATE TABLE")))
            conn.exec(it.value());
    }
    const QString t = quoteIdent(table);
    conn.exec(QStringLiteral("INSERT INTO %1 (n) SELECT count(*) FROM %2").arg(quoteIdent(totalName(table)), t));
    for (const QString &field : fields) {
        const QString f = quoteIdent(field);
        conn.exec(
            QStringLiteral("INSERT INTO %1 (value, n) SELECT %2, count(*) FROM %3 WHERE %2 IS NOT NULL GROUP BY %2")
                .arg(quoteIdent(fieldName(table, field)), f, t));
    }
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (!it.value().startsWith(QLatin1String("CREATE TABLE")))
            conn.exec(it.value());
    }
}

bool hasTallies(const Connection &conn, const QString &table, const QStringList &fields)
{
    const std::optional<QStringList> found = fieldsInFile(conn, table);
    if (!found)
        return false;
    QStringList a = *found;
    QStringList b = fields;
    a.sort();
    b.sort();
    return a == b;
}

QString tallyMismatch(const Connection &conn, const QString &table)
{
    const std::optional<QStringList> fields = fieldsInFile(conn, table);
    if (!fields)
        return {};
    const QString t = quoteIdent(table);
    {
        Statement rows(conn, QStringLiteral("SELECT count(*) FROM %1").arg(t));
        Statement kept(conn,
                       QStringLiteral("SELECT n, (SELECT count(*) FROM %1) FROM %1").arg(quoteIdent(totalName(table))));
        const qint64 counted = rows.step() ? rows.columnInt(0) : 0;
        const bool one = kept.step() && kept.columnInt(1) == 1;
        const qint64 n = one ? kept.columnInt(0) : -1;
        if (!one || n != counted)
            return QStringLiteral("%1 counts %2 rows, the table has %3").arg(totalName(table)).arg(n).arg(counted);
    }
    for (const QString &field : *fields) {
        const QString f = quoteIdent(field);
        const QString tally = quoteIdent(fieldName(table, field));
        // Every value either side, with its two counts, where they differ.
        Statement differ(conn, QStringLiteral("SELECT value, sum(kept), sum(counted) FROM ("
                                              "SELECT value, n AS kept, 0 AS counted FROM %1 UNION ALL "
                                              "SELECT %3, 0, count(*) FROM %2 WHERE %3 IS NOT NULL GROUP BY %3) "
                                              "GROUP BY value HAVING sum(kept) <> sum(counted) LIMIT 1")
                                   .arg(tally, t, f));
        if (differ.step())
            return QStringLiteral("%1 counts %2 rows of \"%3\", the table has %4")
                .arg(fieldName(table, field))
                .arg(differ.columnInt(1))
                .arg(differ.columnText(0))
                .arg(differ.columnInt(2));
    }
    return {};
}

// ------------------------------------------------------------------- reader

void TallyReader::attach(std::shared_ptr<Connection> conn, const QString &table)
{
    m_conn = std::move(conn);
    m_table = table;
    m_schema = -1;
    m_fields.clear();
}

void TallyReader::detach()
{
    m_conn.reset();
    m_schema = -1;
    m_fields.clear();
}

bool TallyReader::available()
{
    if (!m_conn)
        return false;
    const qint64 schema = single(QStringLiteral("PRAGMA schema_version"));
    if (schema != m_schema) {
        m_schema = schema;
        const std::optional<QStringList> fields = fieldsInFile(*m_conn, m_table);
        m_available = fields.has_value();
        m_fields = fields.value_or(QStringList());
    }
    return m_available;
}

bool TallyReader::counts(const QString &field)
{
    return available() && m_fields.contains(field);
}

qint64 TallyReader::single(const QString &sql, const QVariant &value, bool bind)
{
    Statement stmt(*m_conn, sql);
    if (bind)
        stmt.bind(1, value);
    const qint64 result = stmt.step() ? stmt.columnInt(0) : 0;
    stmt.reset();
    return result;
}

qint64 TallyReader::total()
{
    return single(QStringLiteral("SELECT n FROM %1").arg(quoteIdent(totalName(m_table))));
}

qint64 TallyReader::equal(const QString &field, const QVariant &value)
{
    return single(QStringLiteral("SELECT n FROM %1 WHERE value = ?").arg(quoteIdent(fieldName(m_table, field))), value,
                  true);
}

qint64 TallyReader::blanks(const QString &field)
{
    return total() - single(QStringLiteral("SELECT total(n) FROM %1").arg(quoteIdent(fieldName(m_table, field))));
}

qint64 TallyReader::before(const QString &field, const QString &collation, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    return blanks(field)
           + single(QStringLiteral("SELECT total(n) FROM %1 WHERE value%2 < ?")
                        .arg(quoteIdent(fieldName(m_table, field)), collation),
                    value, true);
}

std::optional<std::pair<QVariant, qint64>> TallyReader::runAt(const QString &field, const QString &collation,
                                                              qint64 pos)
{
    if (pos < 0)
        return std::nullopt;
    qint64 start = blanks(field);
    if (pos < start)
        return std::make_pair(QVariant(), qint64(0));
    Statement runs(*m_conn, QStringLiteral("SELECT value, n FROM %1 ORDER BY value%2")
                                .arg(quoteIdent(fieldName(m_table, field)), collation));
    while (runs.step()) {
        const qint64 n = runs.columnInt(1);
        if (pos < start + n) {
            const QVariant value = runs.columnValue(0);
            runs.reset();
            return std::make_pair(value, start);
        }
        start += n;
    }
    return std::nullopt;
}

} // namespace orv::db
