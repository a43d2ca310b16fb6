#pragma once

#include "platform/db/tally.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace orv::db {

class Connection;
class Statement;

// One key of an order: a field of the table (or the row id), with the
// collation and direction of the index it comes from.
struct OrderKey
{
    int field = -1; // index among the table's fields; -1 for the row id
    QString expression; // the column as the index orders it, e.g. "Land" COLLATE DANISH
    bool descending = false;
};

// A condition of what is shown: the field equals the value, or with an
// empty value, the field is blank (NULL or empty).
struct Equality
{
    int field = -1;
    QString value;
};

// The rows a cursor shows: those its condition admits, in the order of its
// keys. It never holds the whole of them: it counts them, keeps a window of
// rows around the last one asked for, and reads the rows next to the window
// through the index of the order (the keys of the window's edge row bound the
// read), a row far away by its place in the order. The place of a row is the
// number of rows before its keys.
//
// Reads may throw SqliteError; the cursor turns it into its own message.
class RowSource
{
public:
    struct Row
    {
        qint64 id = 0;
        QVector<QVariant> values; // per field of the table; blobs stay empty
    };

    RowSource();
    ~RowSource();
    RowSource(const RowSource &) = delete;
    RowSource &operator=(const RowSource &) = delete;

    // The table and the columns a row is read with: `columns` are the
    // non-blob columns (quoted), `selectedFields` their places among the
    // `fieldCount` fields of the table.
    void attach(std::shared_ptr<Connection> conn, const QString &table, const QStringList &columns,
                const QList<int> &selectedFields, const QStringList &fieldNames);
    void detach();

    // What is shown: `where` (empty, or " WHERE ..." with its values) in the
    // order of `keys`. The row id ends every order. Drops what was read.
    // `equalities` say the same as `where` where it is made of nothing else,
    // so that the table's tallies can count it.
    void setQuery(const QString &where, const QVariantList &binds, const QList<OrderKey> &keys,
                  const QList<Equality> &equalities = {});
    // The table changed: the count and the rows are read again when asked.
    void invalidate();

    // The shown rows as they are now: while the stamp stays the same (the
    // same query and order, the file unchanged), so do the rows and their
    // places. Empty when nothing is attached.
    using Stamp = std::tuple<quint64, qint64, qint64, qint64>;
    Stamp stamp();

    QString orderBy(bool reversed = false) const;
    const QString &where() const { return m_where; }
    const QVariantList &binds() const { return m_binds; }

    int count();
    // The shown row at a place (0-based), or nullptr beyond the rows.
    const Row *rowAt(int pos);
    // The place of a row among the shown rows, or -1 when it is not shown.
    int positionOf(qint64 id);

    // The first place from `fromPos` on (up to `endPos`, -1 for the end)
    // whose field text satisfies `match`, reading the field in order with
    // the row ids and stopping at the first match; -1 without one.
    // With `byText` the match depends on the text alone (not on the row):
    // when the field leads the order, each run of equal keys is then judged
    // once by its first row, and the scan steps from run to run through the
    // index instead of reading every row.
    using Match = std::function<bool(qint64 id, QStringView text)>;
    int scan(int fromPos, int endPos, int field, const Match &match, bool byText = false);

    // A statement that reads `columns` (after the row id) of every shown row
    // in order.
    std::unique_ptr<Statement> orderedScan(const QString &columns) const;

private:
    enum class Travel { Forward, Backward };
    struct Segment
    {
        QString condition;
        QVariantList binds;
        int key = 0; // the key it compares; those before it are equal
    };

    QVariantList keyValues(const Row &row) const;
    std::vector<Segment> segments(const QVariantList &values, Travel travel) const;
    void bindAll(Statement &stmt, const QVariantList &extra) const;
    Row readRow(const Statement &stmt) const;
    std::vector<Row> readNext(const Row &edge, Travel travel, int limit) const;
    void readFar(int pos);
    bool readFarByTally(int start);
    std::optional<qint64> talliedCount();
    // The first key, when the tallies count its field and no condition
    // narrows the rows: the rows before a value, and the run that holds a
    // place, are then read from the tallies.
    bool talliedOrder();
    QString firstKeyCollation() const;
    int scanRuns(int pos, int stop, int column, const Match &match);
    QString selectSql(const QString &columns, const QString &extraWhere, bool reversed, const QString &tail) const;

    std::shared_ptr<Connection> m_conn;
    QString m_table;
    QStringList m_columns;
    QString m_selectColumns;
    QList<int> m_selectedFields;
    int m_fieldCount = 0;
    QStringList m_fieldNames;
    TallyReader m_tallies;
    QList<Equality> m_equalities;

    QString m_where;
    QVariantList m_binds;
    QList<OrderKey> m_keys; // always ends with the row id

    quint64 m_generation = 0; // new at every change of what is shown
    int m_count = -1; // -1: not counted since the last change
    bool m_countTallied = false; // m_count came from the tallies
    std::tuple<qint64, qint64, qint64> m_countStamp{-1, -1, -1}; // the file as it was counted
    bool m_recounting = false; // reading again after the counts were contradicted
    // The last count and when it was made: the same condition on an unchanged
    // file (no save through this connection, none by another) has the same
    // count, so reopening or reordering does not count again.
    struct CountMemo
    {
        std::weak_ptr<Connection> conn; // counts of a closed connection are void
        QString table;
        QString where;
        QVariantList binds;
        qint64 changes = -1;
        qint64 dataVersion = -1;
        int count = 0;
        bool tallied = false;
    } m_memo;
    std::pair<qint64, qint64> fileStamp() const;
    int m_windowStart = 0;
    std::vector<Row> m_window; // the rows from m_windowStart on, in order
    // The file as it was when the window was read: a save through this
    // connection, one by another, or a change of the tables makes it read
    // again, so a row is never shown older than the file.
    std::tuple<qint64, qint64, qint64> m_windowStamp{-1, -1, -1};
    std::unique_ptr<Statement> m_dataVersion;
    std::unique_ptr<Statement> m_schemaVersion;
    std::tuple<qint64, qint64, qint64> windowStamp();
};

} // namespace orv::db
