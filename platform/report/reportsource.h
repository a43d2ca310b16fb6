#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "platform/db/tablecursor.h"

namespace orv::report {

// The records a report prints: walked once from the first to the last while
// the report is laid out. Every call may throw orv::Error.
class ReportSource
{
public:
    virtual ~ReportSource() = default;

    // The fields the walk will ask for, before it begins.
    virtual void setFields(const QStringList &fields) { Q_UNUSED(fields); }
    // Around one walk: begin is always followed by end, with `completed`
    // false when an error ended the walk (end must not throw then).
    virtual void beginWalk() { }
    virtual void endWalk(bool completed) { Q_UNUSED(completed); }
    // To the first record; false when there is none.
    virtual bool first() = 0;
    // To the next record; false when the current one was the last.
    virtual bool next() = 0;
    // A field of the current record as text, by its place among the fields
    // given to setFields; valid until the source moves.
    virtual QStringView fieldText(int field) const = 0;

    // How many records there are, for a source that can tell it at the start
    // of a walk and go to any record by its place (seek); -1 for a source
    // that can only be walked.
    virtual int count() { return -1; }
    // To the record at a place (0-based), for a source with a count: within a
    // walk, as first() and next(); outside one, to read a record again
    // without changing what the source stands on.
    virtual void seek(int record) { Q_UNUSED(record); }
};

// The rows of a table cursor, walked in place: in its order, under its
// filter, ending any edit in progress first. Afterwards the cursor stands on
// its last row. During the walk the cursor's views are held, so a grid on it
// is told once, at the end, instead of once per row; the rows are read in
// order with one query (the cursor's row reader) rather than row by row.
class CursorSource final : public ReportSource
{
public:
    explicit CursorSource(db::TableCursor &cursor)
        : m_cursor(cursor)
    {
    }

    db::TableCursor &cursor() const { return m_cursor; }

    void setFields(const QStringList &fields) override { m_fields = fields; }
    void beginWalk() override;
    void endWalk(bool completed) override;
    bool first() override;
    bool next() override;
    QStringView fieldText(int field) const override;
    int count() override;
    void seek(int record) override;

private:
    db::TableCursor &m_cursor;
    QStringList m_fields;
    std::unique_ptr<db::TableCursor::RowReader> m_reader;
    bool m_holding = false;
    int m_at = -1; // the row sought, -1 for none
    QStringList m_texts; // its fields
};

} // namespace orv::report
