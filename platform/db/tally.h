#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace orv::db {

class Connection;

// Counts kept in a table's own file: how many rows it has, and for chosen
// fields how many rows hold each value. Triggers in the file keep them as
// rows are added, removed and changed, by whichever program does it, so a
// count reads a row or a few instead of every row it counts.
//
// For a table T and a field F they are the table "TTally" (one row: the
// rows of T), the table "TTally_F" (a row per value of F that some row holds;
// blanks (NULL) are not listed), and the triggers "TTally_insert",
// "TTally_delete" and "TTally_update_F". The value column of "TTally_F" is
// declared as F is, so a value compares with it as it does with F.

// Makes the tallies of `table` for `fields` in the file of `conn`, counted
// from its rows, with their triggers, replacing any there were. Run it
// inside the caller's transaction. Throws orv::Error.
void makeTallies(Connection &conn, const QString &table, const QStringList &fields);
// Whether the tallies of `table` for `fields` are in the file, made as
// makeTallies makes them.
bool hasTallies(const Connection &conn, const QString &table, const QStringList &fields);
// Where the tallies disagree with the rows, in one line; empty when they
// agree (or when there are none).
QString tallyMismatch(const Connection &conn, const QString &table);
// The same as far as a few reads of the indexes tell, cheap enough for every
// start of the program: the total against the rows (counted through the
// smallest index), no value counted zero times, and for each counted field
// that leads an index, its counts against the rows that hold a value.
QString quickTallyMismatch(const Connection &conn, const QString &table);

// The tallies of a table set aside while one transaction adds many rows:
// every row added through the triggers runs their statements and, inside a
// transaction, keeps a journal of every page it changes in case it fails
// alone (SQLite does so for every statement that fires a trigger). Made
// inside the caller's transaction, it drops the triggers; finish() counts
// the rows added since into the tallies and makes the triggers again, as they
// were, in the same transaction, so a kill or a rollback at any point leaves
// the file as it was. The rows added must have row ids above the highest
// there was when it was made, and no other row may change meanwhile; the
// total is checked against the rows at the end, and counted again from all
// of them where it disagrees. Without tallies in the file it does nothing.
// Commit only after finish(). Throws like the connection.
class TallyPause
{
public:
    TallyPause(Connection &conn, const QString &table);
    void finish();

private:
    Connection &m_conn;
    QString m_table;
    std::optional<QStringList> m_fields; // nullopt: no tallies to keep
    QStringList m_triggers; // their statements, to make them again
    qint64 m_mark = 0; // the highest row id before
    bool m_finished = false;
};

// The tallies of one table as a reader sees them. What is there is found
// again whenever the file's schema changes; without tallies (a file from
// before them, or one whose tallies were changed by hand) it answers
// nothing, and the reader counts the rows itself.
class TallyReader
{
public:
    void attach(std::shared_ptr<Connection> conn, const QString &table);
    void detach();

    // Whether the file has tallies of this table now.
    bool available();
    // Whether it has one of `field`.
    bool counts(const QString &field);
    // The counts proved wrong (a row read where they said there was none, or
    // a count below zero): they are not used again until the tallies change.
    void distrust()
    {
        m_available = false;
        m_fields.clear();
    }

    // Whether the total, and the counts of `field` when one is named, agree
    // with the rows as far as the indexes tell at a glance: the total and
    // the counts of the field with the fewest blank rows, and the named
    // field's counts with the rows that hold a value. A field that leads no
    // index is not looked at.
    bool agrees(const QString &field = {});

    qint64 total();
    // Rows whose field equals `value` (bound as the cursor binds it).
    qint64 equal(const QString &field, const QVariant &value);
    // Rows whose field is blank (NULL).
    qint64 blanks(const QString &field);
    // Rows that sort before `value` in an ascending order of the field whose
    // comparison is `collation` (empty, or " COLLATE X"): the blanks first,
    // then the smaller values.
    qint64 before(const QString &field, const QString &collation, const QVariant &value);
    // The run of equal values that holds place `pos` of that order: its value
    // (null for the blanks) and the place where it begins. nullopt beyond the
    // rows.
    std::optional<std::pair<QVariant, qint64>> runAt(const QString &field, const QString &collation, qint64 pos);

private:
    qint64 single(const QString &sql, const QVariant &value = {}, bool bind = false);

    std::shared_ptr<Connection> m_conn;
    QString m_table;
    qint64 m_schema = -1; // schema version the fields were found at
    bool m_available = false;
    QStringList m_fields;
    QStringList m_leading; // the fields among them that lead an index
};

} // namespace orv::db
