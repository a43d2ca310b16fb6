#include "platform/db/rowsource.h"

#include "platform/db/sqlite.h"
#include "platform/db/sqltext.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <limits>

namespace orv::db {

using sqltext::quoteIdent;

namespace {

// Rows read at a time around the one asked for; a grid page is well inside.
constexpr int kWindow = 48;
// The most rows the window keeps while it is walked in one direction.
constexpr int kWindowLimit = 4 * kWindow;

bool isNull(const QVariant &value)
{
    return value.isNull() || !value.isValid();
}

// The text of a column as the search reads it, into a buffer that is used
// again for every row (a plain ASCII text is widened without decoding).
void columnText(sqlite3_stmt *stmt, int col, QString &out)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(sqlite3_column_text(stmt, col));
    const int length = sqlite3_column_bytes(stmt, col);
    bool ascii = true;
    for (int i = 0; i < length && ascii; ++i)
        ascii = bytes[i] < 0x80;
    if (!ascii) {
        out = QString::fromUtf8(reinterpret_cast<const char *>(bytes), length);
        return;
    }
    out.resize(length);
    QChar *to = out.data();
    for (int i = 0; i < length; ++i)
        to[i] = QChar(char16_t(bytes[i]));
}

} // namespace

RowSource::RowSource() = default;
RowSource::~RowSource() = default;

void RowSource::attach(std::shared_ptr<Connection> conn, const QString &table, const QStringList &columns,
                       const QList<int> &selectedFields, const QStringList &fieldNames)
{
    m_conn = std::move(conn);
    m_table = quoteIdent(table);
    m_tallies.attach(m_conn, table);
    m_fieldNames = fieldNames;
    m_columns = columns;
    m_selectColumns = columns.isEmpty() ? QStringLiteral("rowid") : columns.join(QStringLiteral(", "));
    m_selectedFields = selectedFields;
    m_fieldCount = int(fieldNames.size());
    invalidate();
}

void RowSource::detach()
{
    invalidate();
    m_dataVersion.reset();
    m_schemaVersion.reset();
    m_tallies.detach();
    m_conn.reset();
}

std::tuple<qint64, qint64, qint64> RowSource::windowStamp()
{
    // The pager's data version counts every change of the file, by this
    // connection or another, and costs no statement; the pragmas stand in
    // where it is not to be had.
    const qint64 changes = sqlite3_total_changes64(m_conn->handle());
    unsigned int version = 0;
    if (sqlite3_file_control(m_conn->handle(), "main", SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK)
        return {changes, qint64(version), 0};
    auto read = [this](std::unique_ptr<Statement> &stmt, const char *pragma) -> qint64 {
        if (!stmt)
            stmt = std::make_unique<Statement>(*m_conn, QString::fromLatin1(pragma));
        const qint64 value = stmt->step() ? stmt->columnInt(0) : -1;
        stmt->reset();
        return value;
    };
    return {changes, read(m_dataVersion, "PRAGMA data_version"), read(m_schemaVersion, "PRAGMA schema_version")};
}

RowSource::Stamp RowSource::stamp()
{
    if (!m_conn)
        return {};
    const auto [changes, version, schema] = windowStamp();
    return {m_generation, changes, version, schema};
}

void RowSource::setQuery(const QString &where, const QVariantList &binds, const QList<OrderKey> &keys,
                         const QList<Equality> &equalities)
{
    m_where = where;
    m_binds = binds;
    m_equalities = where.isEmpty() ? QList<Equality>() : equalities;
    m_keys = keys;
    // A unique key ends the order: what follows it never decides.
    for (int i = 0; i < m_keys.size(); ++i) {
        if (m_keys.at(i).field == -1) {
            m_keys = m_keys.mid(0, i + 1);
            break;
        }
    }
    if (m_keys.isEmpty() || m_keys.constLast().field != -1)
        m_keys.append(OrderKey{-1, QStringLiteral("rowid"), false});
    // A key that the condition holds to one value orders nothing: without it
    // the rows of a country, say, are read in the order of its coins through
    // the country's own index instead of being sorted by the collation's.
    m_keys.removeIf([this](const OrderKey &key) {
        return key.field >= 0 && std::any_of(m_equalities.cbegin(), m_equalities.cend(), [&](const Equality &e) {
                   return e.field == key.field && !e.value.isEmpty();
               });
    });
    invalidate();
}

void RowSource::invalidate()
{
    // Unique among every source, so a stamp of one never equals another's.
    static std::atomic<quint64> generations{0};
    m_generation = ++generations;
    m_count = -1;
    m_window.clear();
    m_windowStart = 0;
}

QString RowSource::orderBy(bool reversed) const
{
    QStringList parts;
    for (const OrderKey &key : m_keys)
        parts << key.expression + (key.descending != reversed ? QStringLiteral(" DESC") : QString());
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString RowSource::selectSql(const QString &columns, const QString &extraWhere, bool reversed,
                             const QString &tail) const
{
    QString where = m_where;
    if (!extraWhere.isEmpty())
        where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + extraWhere;
    return QStringLiteral("SELECT rowid, %1 FROM %2%3%4%5").arg(columns, m_table, where, orderBy(reversed), tail);
}

void RowSource::bindAll(Statement &stmt, const QVariantList &extra) const
{
    int at = 1;
    for (const QVariant &value : m_binds)
        stmt.bind(at++, value);
    for (const QVariant &value : extra)
        stmt.bind(at++, value);
}

RowSource::Row RowSource::readRow(const Statement &stmt) const
{
    Row row;
    row.id = stmt.columnInt(0);
    row.values.resize(m_fieldCount);
    for (int c = 0; c < m_selectedFields.size(); ++c)
        row.values[m_selectedFields.at(c)] = stmt.columnValue(c + 1);
    return row;
}

QVariantList RowSource::keyValues(const Row &row) const
{
    QVariantList values;
    for (const OrderKey &key : m_keys)
        values << (key.field < 0 ? QVariant(row.id) : row.values.value(key.field));
    return values;
}

// The rows on one side of a row, as index ranges in the order they are met
// walking away from it: first those that share every key but the last and
// follow in that, then those that share one key less, and so on. A blank
// key (NULL) comes before every value, as SQLite orders it.
std::vector<RowSource::Segment> RowSource::segments(const QVariantList &values, Travel travel) const
{
    std::vector<Segment> out;
    for (int i = int(m_keys.size()) - 1; i >= 0; --i) {
        Segment prefix;
        QStringList equal;
        for (int j = 0; j < i; ++j) {
            if (isNull(values.at(j))) {
                equal << m_keys.at(j).expression + QStringLiteral(" IS NULL");
            } else {
                equal << m_keys.at(j).expression + QStringLiteral(" = ?");
                prefix.binds << values.at(j);
            }
        }
        const OrderKey &key = m_keys.at(i);
        const QVariant &value = values.at(i);
        const bool upward = key.descending != (travel == Travel::Forward);
        auto add = [&](const QString &condition, bool bindValue) {
            Segment s = prefix;
            s.key = i;
            QStringList all = equal;
            all << condition;
            if (bindValue)
                s.binds << value;
            s.condition = all.join(QStringLiteral(" AND "));
            out.push_back(std::move(s));
        };
        if (upward) {
            if (isNull(value))
                add(key.expression + QStringLiteral(" IS NOT NULL"), false);
            else
                add(key.expression + QStringLiteral(" > ?"), true);
        } else if (!isNull(value)) {
            add(key.expression + QStringLiteral(" < ?"), true);
            if (key.field >= 0)
                add(key.expression + QStringLiteral(" IS NULL"), false);
        }
    }
    return out;
}

std::vector<RowSource::Row> RowSource::readNext(const Row &edge, Travel travel, int limit) const
{
    std::vector<Row> rows;
    for (const Segment &segment : segments(keyValues(edge), travel)) {
        if (int(rows.size()) >= limit)
            break;
        Statement stmt(*m_conn, selectSql(m_selectColumns, segment.condition, travel == Travel::Backward,
                                          QStringLiteral(" LIMIT %1").arg(limit - int(rows.size()))));
        bindAll(stmt, segment.binds);
        while (stmt.step())
            rows.push_back(readRow(stmt));
    }
    return rows;
}

std::pair<qint64, qint64> RowSource::fileStamp() const
{
    Statement version(*m_conn, QStringLiteral("PRAGMA data_version"));
    const qint64 other = version.step() ? version.columnInt(0) : -1;
    version.reset();
    return {sqlite3_total_changes64(m_conn->handle()), other};
}

int RowSource::count()
{
    if (m_count >= 0)
        return m_count;
    const auto [changes, dataVersion] = fileStamp();
    if (m_memo.conn.lock() == m_conn && m_memo.changes == changes && m_memo.dataVersion == dataVersion
        && m_memo.table == m_table && m_memo.where == m_where && m_memo.binds == m_binds) {
        m_count = m_memo.count;
        m_countTallied = m_memo.tallied;
        m_countStamp = windowStamp();
        return m_count;
    }
    const std::optional<qint64> tallied = talliedCount();
    m_countTallied = tallied && *tallied >= 0 && *tallied <= std::numeric_limits<int>::max();
    if (tallied && !m_countTallied)
        m_tallies.distrust();
    if (m_countTallied) {
        m_count = int(*tallied);
    } else {
        Statement stmt(*m_conn, QStringLiteral("SELECT count(*) FROM %1%2").arg(m_table, m_where));
        bindAll(stmt, {});
        m_count = stmt.step() ? int(stmt.columnInt(0)) : 0;
        stmt.reset();
    }
    m_memo = CountMemo{m_conn, m_table, m_where, m_binds, changes, dataVersion, m_count, m_countTallied};
    m_countStamp = windowStamp();
    return m_count;
}

std::optional<qint64> RowSource::talliedCount()
{
    if (!m_where.isEmpty() && m_equalities.size() != 1)
        return std::nullopt;
    // Counts that someone changed by hand are not shown: a jump to the last
    // row would land on a place without a row.
    if (m_where.isEmpty()) {
        if (!m_tallies.available())
            return std::nullopt;
        if (!m_tallies.agrees()) {
            m_tallies.distrust();
            return std::nullopt;
        }
        return m_tallies.total();
    }
    const Equality &equality = m_equalities.constFirst();
    const QString field = m_fieldNames.value(equality.field);
    if (field.isEmpty() || !m_tallies.counts(field))
        return std::nullopt;
    if (!m_tallies.agrees(field)) {
        m_tallies.distrust();
        return std::nullopt;
    }
    if (equality.value.isEmpty())
        return m_tallies.blanks(field) + m_tallies.equal(field, QString());
    return m_tallies.equal(field, equality.value);
}

QString RowSource::firstKeyCollation() const
{
    const OrderKey &key = m_keys.constFirst();
    const QString column = quoteIdent(m_fieldNames.value(key.field));
    return key.expression.startsWith(column) ? key.expression.mid(column.size()) : QString();
}

bool RowSource::talliedOrder()
{
    if (!m_where.isEmpty() || m_keys.isEmpty())
        return false;
    const OrderKey &key = m_keys.constFirst();
    if (key.field < 0 || key.descending || key.field >= m_fieldNames.size())
        return false;
    const QString column = quoteIdent(m_fieldNames.at(key.field));
    const QString rest = key.expression.mid(column.size());
    // The index's own column, bare or with a collation and nothing else.
    if (!key.expression.startsWith(column)
        || !(rest.isEmpty() || (rest.startsWith(QLatin1String(" COLLATE ")) && !rest.contains(QLatin1Char('(')))))
        return false;
    return m_tallies.counts(m_fieldNames.at(key.field));
}

// Far into an order whose first key is counted: the run of equal keys that
// holds the place is found in the tallies, and only the rows of that run
// before the place are stepped over.
bool RowSource::readFarByTally(int start)
{
    if (!talliedOrder())
        return false;
    const QString field = m_fieldNames.at(m_keys.constFirst().field);
    const auto run = m_tallies.runAt(field, firstKeyCollation(), start);
    if (!run)
        return false;
    const auto &[value, runStart] = *run;
    const OrderKey &key = m_keys.constFirst();
    const bool blank = isNull(value);
    Statement stmt(*m_conn, selectSql(m_selectColumns, blank ? QString() : key.expression + QStringLiteral(" >= ?"),
                                      false, QStringLiteral(" LIMIT %1 OFFSET %2").arg(kWindow).arg(start - runStart)));
    bindAll(stmt, blank ? QVariantList() : QVariantList{value});
    std::vector<Row> rows;
    rows.reserve(kWindow);
    while (stmt.step())
        rows.push_back(readRow(stmt));
    stmt.reset();
    m_window = std::move(rows);
    m_windowStart = start;
    return true;
}

void RowSource::readFar(int pos)
{
    const int total = count();
    int start = std::max(0, pos - kWindow / 2);
    if (start + kWindow > total)
        start = std::max(0, total - kWindow);
    if (start > kWindow && total - start - kWindow > kWindow && readFarByTally(start))
        return;
    // From whichever end is nearer: skipping rows in an index costs a step each.
    const int fromEnd = total - start - kWindow;
    const bool reversed = fromEnd >= 0 && fromEnd < start;
    Statement stmt(*m_conn,
                   selectSql(m_selectColumns, {}, reversed,
                             QStringLiteral(" LIMIT %1 OFFSET %2").arg(kWindow).arg(reversed ? fromEnd : start)));
    bindAll(stmt, {});
    std::vector<Row> rows;
    rows.reserve(kWindow);
    while (stmt.step())
        rows.push_back(readRow(stmt));
    if (reversed)
        std::reverse(rows.begin(), rows.end());
    m_window = std::move(rows);
    m_windowStart = start;
}

const RowSource::Row *RowSource::rowAt(int pos)
{
    if (!m_conn || pos < 0 || pos >= count())
        return nullptr;
    const auto stamp = windowStamp();
    if (stamp != m_windowStamp) {
        m_window.clear();
        m_windowStamp = stamp;
    }
    auto inWindow = [&]() -> const Row * {
        const int at = pos - m_windowStart;
        return (at >= 0 && at < int(m_window.size())) ? &m_window[size_t(at)] : nullptr;
    };
    if (const Row *row = inWindow())
        return row;
    const int end = m_windowStart + int(m_window.size());
    if (!m_window.empty() && pos >= end && pos < end + kWindow) {
        std::vector<Row> rows = readNext(m_window.back(), Travel::Forward, kWindow);
        m_window.insert(m_window.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        if (int(m_window.size()) > kWindowLimit) {
            const int drop = int(m_window.size()) - kWindowLimit;
            m_window.erase(m_window.begin(), m_window.begin() + drop);
            m_windowStart += drop;
        }
    } else if (!m_window.empty() && pos < m_windowStart && pos >= m_windowStart - kWindow) {
        std::vector<Row> rows = readNext(m_window.front(), Travel::Backward, kWindow);
        std::reverse(rows.begin(), rows.end());
        m_windowStart -= int(rows.size());
        m_window.insert(m_window.begin(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        if (int(m_window.size()) > kWindowLimit)
            m_window.resize(size_t(kWindowLimit));
    }
    const Row *row = inWindow();
    if (!row) {
        readFar(pos);
        row = inWindow();
    }
    // No row where the counts kept in the file say there is one, or rows
    // after the last they count: they were changed by hand. The rows are
    // counted from here on.
    if (m_countTallied && (!row || m_windowStart < 0 || m_windowStart + int(m_window.size()) > m_count)) {
        // Unless the file changed since they were read: then they are read
        // again, once.
        if (m_recounting || windowStamp() == m_countStamp)
            m_tallies.distrust();
        invalidate();
        m_memo = CountMemo{};
        m_recounting = true;
        const Row *again = rowAt(pos);
        m_recounting = false;
        return again;
    }
    return row;
}

int RowSource::positionOf(qint64 id)
{
    if (!m_conn || id == 0)
        return -1;
    for (size_t i = 0; i < m_window.size(); ++i) {
        if (m_window[i].id == id)
            return m_windowStart + int(i);
    }
    Statement find(*m_conn, selectSql(m_selectColumns, QStringLiteral("rowid = ?"), false, {}));
    bindAll(find, {id});
    if (!find.step())
        return -1;
    const Row row = readRow(find);
    find.reset();
    // Its place is the number of rows before it, counted in the index; those
    // before its first key are in the tallies, where they count that key.
    const bool tallied = talliedOrder();
    int before = 0;
    if (tallied) {
        const OrderKey &key = m_keys.constFirst();
        before = int(m_tallies.before(m_fieldNames.at(key.field), firstKeyCollation(), row.values.value(key.field)));
    }
    for (const Segment &segment : segments(keyValues(row), Travel::Backward)) {
        if (tallied && segment.key == 0)
            continue;
        Statement stmt(*m_conn,
                       QStringLiteral("SELECT count(*) FROM %1%2%3")
                           .arg(m_table,
                                m_where.isEmpty() ? QStringLiteral(" WHERE ") : m_where + QStringLiteral(" AND "),
                                segment.condition));
        bindAll(stmt, segment.binds);
        if (stmt.step())
            before += int(stmt.columnInt(0));
        stmt.reset();
    }
    // The row just read becomes the window: showing it reads nothing more,
    // and its neighbours are read on from its keys when they are asked for.
    m_window.assign(1, row);
    m_windowStart = before;
    m_windowStamp = windowStamp();
    return before;
}

int RowSource::scan(int fromPos, int endPos, int field, const Match &match, bool byText)
{
    int pos = std::max(fromPos, 0);
    const int stop = endPos < 0 ? count() : std::min(endPos, count());
    if (pos >= stop || field < 0 || field >= m_fieldCount)
        return -1;
    const int column = int(m_selectedFields.indexOf(field));
    if (column < 0)
        return -1;
    // Runs are stepped through the order's own index, which only pays when
    // no condition has to be tested on the rows in between.
    if (byText && m_where.isEmpty() && m_keys.first().field == field && !m_keys.first().descending)
        return scanRuns(pos, stop, column, match);
    const QString &columnName = m_columns.at(column);
    QString text;
    // From the first row: one walk of the order. From another: that row,
    // then the index ranges that follow it.
    std::vector<Segment> parts;
    if (pos == 0) {
        parts.push_back(Segment{});
    } else {
        const Row *first = rowAt(pos);
        if (!first)
            return -1;
        const Row start = *first;
        const QVariant &value = start.values.value(field);
        text = value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
        if (match(start.id, text))
            return pos;
        ++pos;
        parts = segments(keyValues(start), Travel::Forward);
    }
    for (const Segment &segment : parts) {
        Statement stmt(*m_conn, selectSql(columnName, segment.condition, false, {}));
        bindAll(stmt, segment.binds);
        while (pos < stop && stmt.step()) {
            columnText(stmt.handle(), 1, text);
            if (match(stmt.columnInt(0), text)) {
                stmt.reset();
                return pos;
            }
            ++pos;
        }
        stmt.reset();
        if (pos >= stop)
            break;
    }
    return -1;
}

int RowSource::scanRuns(int pos, int stop, int column, const Match &match)
{
    // Equal keys are identical values (the collations tell every two texts
    // apart), so the rows of a run have one text. The first row of the run
    // after a value is read by one indexed step; a blank key sorts first.
    const OrderKey &key = m_keys.first();
    const QString &columnName = m_columns.at(column);
    Statement afterValue(
        *m_conn, selectSql(columnName, key.expression + QStringLiteral(" > ?"), false, QStringLiteral(" LIMIT 1")));
    QVariant value;
    QString text;
    qint64 id = 0;
    auto read = [&](Statement &stmt) {
        const bool found = stmt.step();
        if (found) {
            id = stmt.columnInt(0);
            value = stmt.columnValue(1);
            columnText(stmt.handle(), 1, text);
        }
        stmt.reset();
        return found;
    };
    bool found = false;
    if (pos == 0) {
        Statement first(*m_conn, selectSql(columnName, {}, false, QStringLiteral(" LIMIT 1")));
        found = read(first);
    } else {
        const Row *start = rowAt(pos);
        if (!start)
            return -1;
        Statement again(*m_conn, selectSql(columnName, QStringLiteral("rowid = ?"), false, {}));
        bindAll(again, {start->id});
        found = read(again);
    }
    bool atStart = pos > 0;
    while (found) {
        if (match(id, text)) {
            const int at = atStart ? pos : positionOf(id);
            return (at >= 0 && at < stop) ? at : -1;
        }
        atStart = false;
        if (isNull(value)) {
            Statement notNull(*m_conn, selectSql(columnName, key.expression + QStringLiteral(" IS NOT NULL"), false,
                                                 QStringLiteral(" LIMIT 1")));
            bindAll(notNull, {});
            found = read(notNull);
        } else {
            bindAll(afterValue, {value});
            found = read(afterValue);
        }
    }
    return -1;
}

std::unique_ptr<Statement> RowSource::orderedScan(const QString &columns) const
{
    auto stmt = std::make_unique<Statement>(*m_conn, selectSql(columns, {}, false, {}));
    bindAll(*stmt, {});
    return stmt;
}

} // namespace orv::db
