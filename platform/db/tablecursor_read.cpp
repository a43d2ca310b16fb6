// The table cursor's reading of the rows it shows without moving: a field of
// any row, a walk in order, the incremental search's scan, and locating a
// row by its values.

#include "platform/db/sqlite.h"
#include "platform/db/sqltext.h"
#include "platform/db/tablecursor.h"

#include <algorithm>

namespace orv::db {

using sqltext::quoteIdent;
using sqltext::variantText;

// ---------------------------------------------------------------- reading in order

TableCursor::RowReader::RowReader(const TableCursor &cursor, const QStringList &fields)
    : m_cursor(cursor)
    , m_total(cursor.rowCount())
    , m_newRow(cursor.m_insertPos)
{
    // Each requested field must exist: fieldDef throws for an unknown name, so no reader is built.
    // The names are quoted for the scan query.
    QStringList columns;
    for (const QString &field : fields)
        columns << quoteIdent(cursor.fieldDef(field).name);
    // One text slot and one value slot per requested field, in the order asked. next() refills
    // them for each row.
    m_texts = QStringList(fields.size(), QString());
    m_values = QVariantList(fields.size());
    // The query that chose the rows, so the rows come in the same order.
    m_scan = cursor.reading([&] {
        // With no fields asked, the scan still selects rowid so that it steps once per row. next()
        // reads field i from column i + 1.
        return cursor.m_rows.orderedScan(columns.isEmpty() ? QStringLiteral("rowid")
                                                           : columns.join(QStringLiteral(", ")));
    });
}

TableCursor::RowReader::~RowReader() = default;

bool TableCursor::RowReader::next()
{
    // With m_total of 3, the calls give rows 0, 1 and 2, and the fourth call returns false.
    if (m_row + 1 >= m_total)
        return false;
    ++m_row;
    // The scan is not stepped here, so the stored rows after the new one stay in line with the
    // scan.
    if (m_row == m_newRow) {
        // A row being inserted has nothing stored yet.
        for (QString &text : m_texts)
            text.clear();
        for (QVariant &value : m_values)
            value.clear();
        return true;
    }
    return m_cursor.reading([&] {
        // The scan ran out before m_total was reached. Lowering m_total makes later calls return
        // false at once.
        if (!m_scan->step()) {
            // Rows were deleted under the walk: it ends where the table does.
            m_total = m_row;
            return false;
        }
        for (int i = 0; i < m_texts.size(); ++i) {
            // Both the value and its text are taken from the same scan row.
            m_values[i] = m_scan->columnValue(i + 1);
            m_texts[i] = m_scan->columnText(i + 1);
        }
        return true;
    });
}

std::unique_ptr<TableCursor::RowReader> TableCursor::readRows(const QStringList &fields) const
{
    // The cursor must be open before a reader is made. The caller owns the returned reader.
    requireOpen();
    return std::unique_ptr<RowReader>(new RowReader(*this, fields));
}

// ---------------------------------------------------------------- any row

QByteArray TableCursor::readBlob(qint64 rowId, int fieldIndex) const
{
    // A row id of 0 gives an empty array without a query.
    if (rowId == 0)
        return {};
    return reading([&]() -> QByteArray {
        // Blob fields are left out of the cursor's selected columns (see readSchema), so each one
        // is fetched on its own by row id.
        Statement stmt(*m_conn, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                    .arg(quoteIdent(m_fields.at(fieldIndex).name), quoteIdent(m_table)));
        stmt.bindInt(1, rowId);
        // No row with that id gives an empty array.
        if (!stmt.step())
            return {};
        QByteArray data = stmt.columnBlob(0);
        stmt.reset();
        return data;
    });
}

QVariant TableCursor::valueAt(int row, int index) const
{
    // An index outside the fields gives an invalid QVariant.
    if (index < 0 || index >= m_fields.size())
        return {};
    // The current row is read from m_buffer, so edits not yet written show here. A blob on that
    // row comes from fieldValue.
    if (row == m_pos)
        return m_fields.at(index).type == FieldType::Blob ? fieldValue(m_fields.at(index).name) : m_buffer.value(index);
    if (m_fields.at(index).type == FieldType::Blob)
        return (row >= 0 && row < rowCount()) ? QVariant(readBlob(idAt(row), index)) : QVariant();
    const RowSource::Row *data = rowAt(row);
    // rowAt can return null, which gives an invalid QVariant.
    return data ? data->values.value(index) : QVariant();
}

QString TableCursor::textAt(int row, int index) const
{
    return variantText(valueAt(row, index));
}

qint64 TableCursor::tableMaximum(const QString &field) const
{
    requireOpen();
    const QString col = quoteIdent(fieldDef(field).name);
    return reading([&]() -> qint64 {
        // The maximum is taken over the whole stored table, not only the rows this cursor shows.
        Statement stmt(*m_conn, QStringLiteral("SELECT max(%1) FROM %2").arg(col, quoteIdent(m_table)));
        if (!stmt.step())
            return 0;
        const qint64 v = stmt.columnInt(0);
        stmt.reset();
        return v;
    });
}

// ---------------------------------------------------------------- searching

int TableCursor::findRow(int index, const std::function<bool(QStringView)> &match, int fromRow) const
{
    // Blob fields are not among the scanned texts, so they can't be searched and give -1, as do a
    // closed cursor and a bad index.
    if (!isOpen() || index < 0 || index >= m_fields.size() || m_fields.at(index).type == FieldType::Blob)
        return -1;
    // The row being edited is judged by what it holds now, not what is stored.
    const bool editing = m_state == State::Edit;
    const QString held = variantText(m_buffer.value(index));
    // Only in Edit state, and only for the current row id, is the buffer's text tested instead of
    // the stored text.
    auto test = [&](qint64 id, QStringView text) { return (editing && id == m_currentId) ? match(held) : match(text); };
    // A negative start is taken as row 0.
    int from = std::max(fromRow, 0);
    if (m_insertPos < 0)
        return reading([&] { return m_rows.scan(from, -1, index, test, !editing); });
    // Inserting: the stored rows before the new one, the new one, the rest.
    if (from < m_insertPos) {
        // Scans the stored rows that are shown above the inserting row.
        const int found = reading([&] { return m_rows.scan(from, m_insertPos, index, test, !editing); });
        if (found >= 0)
            return found;
        from = m_insertPos;
    }
    if (from == m_insertPos) {
        // The inserting row has nothing stored, so only its buffer text can match.
        if (match(held))
            return m_insertPos;
        ++from;
    }
    // Past the new row, shown row r is stored row r - 1. Example: with insertion at 2 and from =
    // 3, the scan starts at stored row 2, and a match at stored row 4 is returned as shown row 5.
    const int found = reading([&] { return m_rows.scan(from - 1, -1, index, test, !editing); });
    return found < 0 ? -1 : found + 1;
}

RowSource::Stamp TableCursor::shownStamp() const
{
    // No stamp is given while the cursor is closed or a row is being inserted. The default Stamp
    // is returned instead.
    if (!isOpen() || m_insertPos >= 0)
        return {};
    return reading([&] { return m_rows.stamp(); });
}

bool TableCursor::locate(const QString &fieldList, const QStringList &values)
{
    requireOpen();
    // Empty pieces are skipped, so "a;;b" names two fields.
    const QStringList names = fieldList.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() != values.size())
        fail(QStringLiteral("Locate needs one value for each field"));
    // Every name is checked before any SQL is built, so an unknown field throws here.
    for (const QString &f : names)
        fieldDef(f.trimmed());
    checkBrowseMode();

    QVariantList binds;
    // whereClause fills binds with the cursor's own filter parameters first. The located values
    // are appended after them, matching the order of the ? marks.
    QString where = whereClause(binds);
    QStringList parts;
    for (int i = 0; i < names.size(); ++i) {
        const QString col = quoteIdent(fieldDef(names.at(i).trimmed()).name);
        // An empty value matches NULL or an empty string and binds nothing.
        if (values.at(i).isEmpty()) {
            parts << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col);
        } else {
            parts << QStringLiteral("%1 = ?").arg(col);
            binds << values.at(i);
        }
    }
    where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND "))
             + parts.join(QStringLiteral(" AND "));

    // The first row that matches, in this cursor's order, and its place.
    const int found = reading([&] {
        Statement stmt(
            *m_conn,
            QStringLiteral("SELECT rowid FROM %1%2%3 LIMIT 1").arg(quoteIdent(m_table), where, m_rows.orderBy()));
        for (int i = 0; i < binds.size(); ++i)
            stmt.bind(i + 1, binds.at(i));
        if (!stmt.step())
            return -1;
        const qint64 match = stmt.columnInt(0);
        stmt.reset();
        // Turns the matching row id into its shown position; a negative result counts as not
        // found.
        return m_rows.positionOf(match);
    });
    // With no match the cursor stays where it is.
    if (found < 0)
        return false;
    // If the match is already the current row, the cursor is not moved.
    if (found != m_pos) {
        detailsCheckBrowse();
        setCurrent(found);
    }
    return true;
}

} // namespace orv::db
