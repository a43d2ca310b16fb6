#pragma once

#include <QString>

namespace orv::db {
class TableCursor;
}

namespace orv::report {

// The records a report prints: walked once from the first to the last while
// the report is laid out. Every call may throw orv::Error.
class ReportSource
{
public:
    virtual ~ReportSource() = default;

    // Around one walk: begin is always followed by end, an error or not.
    virtual void beginWalk() { }
    virtual void endWalk() { }
    // To the first record; false when there is none.
    virtual bool first() = 0;
    // To the next record; false when the current one was the last.
    virtual bool next() = 0;
    // A field of the current record as text.
    virtual QString fieldText(const QString &field) const = 0;
};

// The rows of a table cursor, walked in place: in its order, under its
// filter, ending any edit in progress first. Afterwards the cursor stands on
// its last row. During the walk the cursor's views are held, so a grid on it
// is told once, at the end, instead of once per row.
class CursorSource final : public ReportSource
{
public:
    explicit CursorSource(db::TableCursor &cursor)
        : m_cursor(cursor)
    {
    }

    db::TableCursor &cursor() const { return m_cursor; }

    void beginWalk() override;
    void endWalk() override;
    bool first() override;
    bool next() override;
    QString fieldText(const QString &field) const override;

private:
    db::TableCursor &m_cursor;
    bool m_holding = false;
};

} // namespace orv::report
