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

// The row a REPLACE is about to throw out, between the triggers before and
// after the write (see tallyObjects).
QString stashName(const QString &table)
{
    return table + QStringLiteral("TallyStash");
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

// The fields that lead an index of the table: the rows where one is blank
// are counted from that index without reading the others.
QStringList leadingFields(const Connection &conn, const QString &table)
{
    QStringList fields;
    Statement info(conn, QStringLiteral("SELECT DISTINCT i.name FROM pragma_index_list(?) AS l, "
                                        "pragma_index_xinfo(l.name) AS i WHERE i.seqno = 0 AND i.name IS NOT NULL "
                                        "AND l.partial = 0"));
    info.bindText(1, table);
    while (info.step())
        fields << info.columnText(0);
    return fields;
}

// The reads of a check from one state of the file, whether or not the caller
// is inside a transaction: another program's commit in the middle would
// otherwise look like counts that disagree.
class OneReading
{
public:
    explicit OneReading(const Connection &conn)
        : m_conn(conn)
    {
        Statement(m_conn, QStringLiteral("SAVEPOINT tally_check")).step();
    }
    ~OneReading()
    {
        try {
            Statement(m_conn, QStringLiteral("RELEASE tally_check")).step();
        } catch (const std::exception &) {
            // nothing was written; the connection ends the reading when it closes
        }
    }
    OneReading(const OneReading &) = delete;
    OneReading &operator=(const OneReading &) = delete;

private:
    const Connection &m_conn;
};

qint64 single(const Connection &conn, const QString &sql)
{
    Statement stmt(conn, sql);
    const qint64 n = stmt.step() ? stmt.columnInt(0) : -1;
    stmt.reset();
    return n;
}

// A row's new value counted in (+1) to a field's tally.
QString countIn(const QString &table, const QString &field)
{
    const QString f = quoteIdent(field);
    return QStringLiteral("INSERT INTO %1 (value, n) SELECT NEW.%2, 1 WHERE NEW.%2 IS NOT NULL "
                          "ON CONFLICT (value) DO UPDATE SET n = n + 1; ")
        .arg(quoteIdent(fieldName(table, field)), f);
}

// A value counted out (-1) of a field's tally: the old value of a row, or
// one in the stash.
QString countOut(const QString &table, const QString &field, const QString &value)
{
    const QString t = quoteIdent(fieldName(table, field));
    return QStringLiteral("UPDATE %1 SET n = n - 1 WHERE value = %2; DELETE FROM %1 WHERE value = %2 AND n <= 0; ")
        .arg(t, value);
}

// The rows in the stash whose number (row id) a new or moved row takes.
QString stashedAt(const QString &table, const QString &column)
{
    return QStringLiteral("(SELECT %1 FROM %2 WHERE id = NEW.rowid)").arg(column, quoteIdent(stashName(table)));
}

// Every object of the tallies, by name, with the statement that makes it.
// The field tallies' value columns take the declared types in `types`.
//
// REPLACE (INSERT OR REPLACE, UPDATE OR REPLACE) removes the row whose number
// the new one takes without a delete trigger, unless the writer has switched
// recursive triggers on. So before a row is added or renumbered, the row that
// has its number now is copied into the stash (emptied first: a statement that
// failed or was skipped leaves its copy behind); after it, a row still in the
// stash under the new number was thrown out, and its counts go. Where the
// delete trigger did fire, it took the row out of the stash, so nothing is
// counted out twice. The table's only unique key is its row id.
QMap<QString, QString> tallyObjects(const QString &table, QStringList fields, const QMap<QString, QString> &types,
                                    const QMap<QString, QString> &collations)
{
    fields.sort(); // the triggers count the fields in one order, whatever order they were named in
    QMap<QString, QString> objects;
    const QString t = quoteIdent(table);
    const QString total = totalName(table);
    const QString stash = quoteIdent(stashName(table));
    objects.insert(total, QStringLiteral("CREATE TABLE %1 (n INTEGER NOT NULL)").arg(quoteIdent(total)));
    QString insert = QStringLiteral("UPDATE %1 SET n = n + 1; ").arg(quoteIdent(total));
    QString remove = QStringLiteral("UPDATE %1 SET n = n - 1; ").arg(quoteIdent(total));
    QString replaced = remove;
    QStringList stashColumns = {QStringLiteral("id INTEGER PRIMARY KEY")};
    QStringList stashed = {QStringLiteral("id")};
    QStringList copied = {QStringLiteral("rowid")};
    for (const QString &field : fields) {
        const QString name = fieldName(table, field);
        const QString f = quoteIdent(field);
        objects.insert(name, QStringLiteral("CREATE TABLE %1 (value %2 PRIMARY KEY, n INTEGER NOT NULL) WITHOUT ROWID")
                                 .arg(quoteIdent(name), types.value(field)));
        if (collations.contains(field)) {
            const QString order = name + QStringLiteral("_order");
            objects.insert(order, QStringLiteral("CREATE INDEX %1 ON %2 (value COLLATE %3)")
                                      .arg(quoteIdent(order), quoteIdent(name), collations.value(field)));
        }
        insert += countIn(table, field);
        remove += countOut(table, field, QStringLiteral("OLD.") + f);
        replaced += countOut(table, field, stashedAt(table, f));
        stashColumns << f + QLatin1Char(' ') + types.value(field);
        stashed << f;
        copied << f;
        const QString update = table + QStringLiteral("Tally_update_") + field;
        objects.insert(update, QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN OLD.%2 IS NOT NEW.%2 "
                                              "BEGIN %4%5END")
                                   .arg(quoteIdent(update), f, t, countOut(table, field, QStringLiteral("OLD.") + f),
                                        countIn(table, field)));
    }
    objects.insert(stashName(table),
                   QStringLiteral("CREATE TABLE %1 (%2)").arg(stash, stashColumns.join(QStringLiteral(", "))));
    // Emptied with a condition: a DELETE without one clears the table's page
    // even when it is empty, a page written at every row.
    const QString toStash = QStringLiteral("DELETE FROM %1 WHERE id IS NOT NULL; "
                                           "INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE rowid = NEW.rowid; ")
                                .arg(stash, stashed.join(QStringLiteral(", ")), copied.join(QStringLiteral(", ")), t);
    replaced += QStringLiteral("DELETE FROM %1 WHERE id IS NOT NULL; ").arg(stash);
    remove += QStringLiteral("DELETE FROM %1 WHERE id = OLD.rowid; ").arg(stash);
    const QString thrownOut = QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE id = NEW.rowid)").arg(stash);

    const QString onInsert = table + QStringLiteral("Tally_insert");
    const QString onDelete = table + QStringLiteral("Tally_delete");
    const QString beforeInsert = table + QStringLiteral("Tally_stash_insert");
    const QString beforeMove = table + QStringLiteral("Tally_stash_move");
    const QString afterInsert = table + QStringLiteral("Tally_replaced_insert");
    const QString afterMove = table + QStringLiteral("Tally_replaced_move");
    objects.insert(
        onInsert,
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3END").arg(quoteIdent(onInsert), t, insert));
    objects.insert(
        onDelete,
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3END").arg(quoteIdent(onDelete), t, remove));
    objects.insert(
        beforeInsert,
        QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 BEGIN %3END").arg(quoteIdent(beforeInsert), t, toStash));
    objects.insert(afterInsert, QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN %3 BEGIN %4END")
                                    .arg(quoteIdent(afterInsert), t, thrownOut, replaced));
    // Any update, not UPDATE OF the key: a write of "rowid" names no column.
    objects.insert(beforeMove,
                   QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON %2 WHEN NEW.rowid IS NOT OLD.rowid BEGIN %3END")
                       .arg(quoteIdent(beforeMove), t, toStash));
    objects.insert(afterMove, QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2 WHEN NEW.rowid IS NOT OLD.rowid "
                                             "AND %3 BEGIN %4END")
                                  .arg(quoteIdent(afterMove), t, thrownOut, replaced));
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
    const OneReading reading(conn);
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

QString quickTallyMismatch(const Connection &conn, const QString &table)
{
    const OneReading reading(conn);
    const std::optional<QStringList> fields = fieldsInFile(conn, table);
    if (!fields)
        return {};
    const QString t = quoteIdent(table);
    const QString totalTable = quoteIdent(totalName(table));
    // SQLite counts the rows through its smallest index, not the table.
    const qint64 rows = single(conn, QStringLiteral("SELECT count(*) FROM %1").arg(t));
    const qint64 kept
        = single(conn, QStringLiteral("SELECT CASE WHEN count(*) = 1 THEN max(n) ELSE -1 END FROM %1").arg(totalTable));
    if (kept != rows)
        return QStringLiteral("%1 counts %2 rows, the table has %3").arg(totalName(table)).arg(kept).arg(rows);
    const QStringList leading = leadingFields(conn, table);
    for (const QString &field : *fields) {
        const QString tally = quoteIdent(fieldName(table, field));
        if (single(conn, QStringLiteral("SELECT count(*) FROM %1 WHERE n <= 0").arg(tally)) != 0)
            return QStringLiteral("%1 counts no rows of a value").arg(fieldName(table, field));
        if (!leading.contains(field))
            continue;
        const qint64 counted = single(conn, QStringLiteral("SELECT total(n) FROM %1").arg(tally));
        const qint64 blanks
            = single(conn, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS NULL").arg(t, quoteIdent(field)));
        if (counted + blanks != rows)
            return QStringLiteral("%1 counts %2 rows with a value, the table has %3")
                .arg(fieldName(table, field))
                .arg(counted)
                .arg(rows - blanks);
    }
    return {};
}

TallyPause::TallyPause(Connection &conn, const QString &table)
    : m_conn(conn)
    , m_table(table)
    , m_fields(fieldsInFile(conn, table))
{
    if (!m_fields)
        return;
    m_mark = single(conn, QStringLiteral("SELECT ifnull(max(rowid), 0) FROM %1").arg(quoteIdent(table)));
    const QMap<QString, QString> objects = objectsInFile(conn, table);
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (it.value().startsWith(QLatin1String("CREATE TRIGGER"))) {
            m_triggers << it.value();
            conn.exec(QStringLiteral("DROP TRIGGER %1").arg(quoteIdent(it.key())));
        }
    }
}

void TallyPause::finish()
{
    if (!m_fields || m_finished)
        return;
    m_finished = true;
    const QString t = quoteIdent(m_table);
    const QString added = QStringLiteral("FROM %1 WHERE rowid > %2").arg(t).arg(m_mark);
    m_conn.exec(
        QStringLiteral("UPDATE %1 SET n = n + (SELECT count(*) %2)").arg(quoteIdent(totalName(m_table)), added));
    for (const QString &field : std::as_const(*m_fields)) {
        const QString f = quoteIdent(field);
        m_conn.exec(QStringLiteral("INSERT INTO %1 (value, n) SELECT %2, count(*) %3 AND %2 IS NOT NULL GROUP BY %2 "
                                   "ON CONFLICT (value) DO UPDATE SET n = n + excluded.n")
                        .arg(quoteIdent(fieldName(m_table, field)), f, added));
    }
    for (const QString &trigger : std::as_const(m_triggers))
        m_conn.exec(trigger);
    const qint64 kept = single(m_conn, QStringLiteral("SELECT n FROM %1").arg(quoteIdent(totalName(m_table))));
    if (kept != single(m_conn, QStringLiteral("SELECT count(*) FROM %1").arg(t)))
        makeTallies(m_conn, m_table, *m_fields);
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
        m_leading.clear();
        if (m_available) {
            for (const QString &field : leadingFields(*m_conn, m_table)) {
                if (m_fields.contains(field))
                    m_leading << field;
            }
        }
    }
    return m_available;
}

bool TallyReader::agrees(const QString &field)
{
    if (!available())
        return false;
    const qint64 all = total();
    auto counted = [this](const QString &f) {
        return single(QStringLiteral("SELECT total(n) FROM %1").arg(quoteIdent(fieldName(m_table, f))));
    };
    auto holds = [&](const QString &f, qint64 withValue) {
        return withValue
                   + single(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS NULL")
                                .arg(quoteIdent(m_table), quoteIdent(f)))
               == all;
    };
    if (all < 0)
        return false;
    // The blanks of the field with the fewest are counted quickest.
    QString fewest;
    qint64 most = -1;
    for (const QString &f : std::as_const(m_leading)) {
        if (const qint64 n = counted(f); n > most) {
            most = n;
            fewest = f;
        }
    }
    if (!fewest.isEmpty() && !holds(fewest, most))
        return false;
    if (field.isEmpty() || field == fewest || !m_leading.contains(field))
        return true;
    return holds(field, counted(field));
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
