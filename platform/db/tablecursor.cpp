// The table cursor: opening and closing, what it shows (its master link, its
// filter, its order) through its row source, moving, and the views' holds.
// Editing is in tablecursor_edit.cpp, reading and searching the shown rows in
// tablecursor_read.cpp, the table's structure in tablecursor_schema.cpp.

#include "platform/db/tablecursor.h"

#include "platform/db/sqlite.h"
#include "platform/db/sqltext.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace orv::db {

using sqltext::quoteIdent;

TableCursor::TableCursor(const QString &name, QObject *parent)
    : QObject(parent)
{
    setObjectName(name);
}

// Unlinks the cursor both ways: the master forgets it, and each detail's master pointer is cleared
// so none of them keeps a dangling pointer; such a detail then sees an empty masterValue().
TableCursor::~TableCursor()
{
    if (m_master)
        m_master->m_details.removeAll(this);
    for (TableCursor *detail : std::as_const(m_details))
        detail->m_master = nullptr;
}

void TableCursor::setDatabaseFolder(const QString &folder)
{
    m_folder = folder;
}

void TableCursor::setTableName(const QString &fileName)
{
    m_fileName = fileName;
    // The table name is the file name without its last suffix: "coins.db" gives "coins", and
    // "a.b.db" gives "a.b".
    m_table = QFileInfo(fileName).completeBaseName();
}

void TableCursor::requireOpen() const
{
    if (m_state == State::Inactive)
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TableCursor::requireEditing() const
{
    if (!isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
}

bool TableCursor::canModify() const
{
    // False while closed (no connection) as well as when SQLite reports the main file read-only.
    return m_conn && !m_conn->isReadOnly();
}

// ---------------------------------------------------------------- open/close

void TableCursor::open()
{
    if (isOpen())
        return;
    try {
        // Connection::open hands back the connection another cursor already holds on the same
        // absolute path. Its Error is thrown again with this cursor's name added.
        m_conn = Connection::open(QDir(m_folder).filePath(m_fileName));
    } catch (const Error &e) {
        throw Error(e.message(), name());
    }
    // Any failure from here on puts the state, the row source and the connection back as closed
    // before the error leaves, so a failed open leaves a closed cursor and no half-attached row
    // source.
    try {
        readSchema();
        QStringList names;
        for (const FieldDef &field : std::as_const(m_fields))
            names << field.name;
        m_rows.attach(m_conn, m_table, m_selectColumns, m_selectedFields, names);
        // A filter set while closed could not be checked against the fields, so it is checked
        // here, once the schema is read.
        if (m_filterExpr && !m_filterExpr->field.isEmpty() && fieldIndex(m_filterExpr->field) < 0)
            fail(QStringLiteral("Field '%1' not found").arg(m_filterExpr->field));
        m_state = State::Browse;
        m_insertPos = -1;
        // The master value is taken before reload because whereClause selects by this stored
        // value, not by the master's current row.
        m_builtForMasterValue = masterValue();
        reload(0, 0);
    } catch (const Error &) {
        m_state = State::Inactive;
        m_rows.detach();
        m_conn.reset();
        throw;
    } catch (const std::exception &e) {
        m_state = State::Inactive;
        m_rows.detach();
        m_conn.reset();
        failSql(e, "read");
    }
    emit stateChanged();
    emit dataSetChanged();
    emit scrolled();
    notifyDetails(true);
}

void TableCursor::close()
{
    if (!isOpen())
        return;
    m_state = State::Inactive;
    m_rows.detach();
    // Counting a reload lets enableControls see that the rows changed when close happens during a
    // hold.
    ++m_reloads;
    m_pos = -1;
    m_currentId = 0;
    m_insertPos = -1;
    m_buffer.clear();
    m_original.clear();
    m_assigned.clear();
    m_conn.reset();
    emit stateChanged();
    emit dataSetChanged();
    emit scrolled();
    notifyDetails(true);
}

// ---------------------------------------------------------------- what is shown

QString TableCursor::masterValue() const
{
    if (!m_master)
        return {};
    return m_master->fieldText(m_masterField);
}

// Builds the WHERE text and its binds from the master link and the filter. Example: master field
// Year at "1990" and filter Country = "" give ` WHERE "Year" = ? AND ("Country" IS NULL OR
// "Country" = '')` with binds ["1990"]. An empty value matches NULL and empty text alike. With
// neither condition the result is empty.
QString TableCursor::whereClause(QVariantList &binds, QList<Equality> *equalities) const
{
    QStringList parts;
    auto equals = [&](const QString &field, const QString &value) {
        const QString col = quoteIdent(fieldDef(field).name);
        if (equalities)
            equalities->append(Equality{fieldIndex(field), value});
        if (value.isEmpty()) {
            parts << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col);
        } else {
            // The constant takes the type of the field: a quoted year also
            // selects an integer column, through the column's affinity.
            parts << QStringLiteral("%1 = ?").arg(col);
            binds << value;
        }
    };
    if (m_master)
        equals(m_masterField, m_builtForMasterValue);
    if (m_filtered && m_filterExpr && !m_filterExpr->field.isEmpty())
        equals(m_filterExpr->field, m_filterExpr->value);
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

// Keeps the row keepRowId if it is still shown; otherwise fallbackPos is clamped into range.
// Example: 5 rows and fallback 9 give position 4; 0 rows give -1. Any insert row is dropped.
void TableCursor::reload(qint64 keepRowId, int fallbackPos)
{
    QVariantList binds;
    QList<Equality> equalities;
    const QString where = whereClause(binds, &equalities);
    const QList<OrderKey> keys = orderKeys();
    const int pos = reading([&] {
        m_rows.setQuery(where, binds, keys, equalities);
        const int count = m_rows.count();
        int at = keepRowId != 0 ? m_rows.positionOf(keepRowId) : -1;
        if (at < 0 && count > 0)
            at = std::clamp(fallbackPos, 0, count - 1);
        return at;
    });
    ++m_reloads;
    m_insertPos = -1;
    m_pos = pos;
    loadCurrent();
}

const RowSource::Row *TableCursor::rowAt(int row) const
{
    // While inserting, m_insertPos is a shown row with no stored row, and rows after it shift down
    // one. Example: insert at 2 gives nullptr for row 2, and row 3 reads stored row 2.
    if (row < 0 || (m_insertPos >= 0 && row == m_insertPos) || !isOpen())
        return nullptr;
    const int stored = (m_insertPos >= 0 && row > m_insertPos) ? row - 1 : row;
    return reading([&] { return m_rows.rowAt(stored); });
}

qint64 TableCursor::idAt(int row) const
{
    const RowSource::Row *data = rowAt(row);
    return data ? data->id : 0;
}

void TableCursor::loadCurrent()
{
    // The buffer is reset to nulls, one per field, so with no current row (position -1 or the
    // insert row) the buffer is empty and the id is 0.
    m_buffer = QVector<QVariant>(m_fields.size());
    m_blobLoaded = QVector<bool>(m_fields.size(), false);
    m_currentId = 0;
    m_loadStamp = fileVersion();
    if (const RowSource::Row *row = rowAt(m_pos)) {
        m_buffer = row->values;
        m_currentId = row->id;
    }
}

void TableCursor::setCurrent(int pos)
{
    const qint64 before = currentRowId();
    const int beforePos = m_pos;
    m_pos = pos;
    loadCurrent();
    // Nothing is emitted when neither the position nor the row id moved.
    if (before != currentRowId() || beforePos != m_pos) {
        emit scrolled();
        emit recordChanged(QString());
        notifyDetails(false);
    }
}

int TableCursor::rowCount() const
{
    // The row being inserted counts as a row of its own.
    return recordCount() + (m_state == State::Insert ? 1 : 0);
}

int TableCursor::recordCount() const
{
    if (!isOpen())
        return 0;
    return reading([&] { return m_rows.count(); });
}

qint64 TableCursor::currentRowId() const
{
    return m_currentId;
}

// ---------------------------------------------------------------- moving

void TableCursor::first()
{
    requireOpen();
    checkBrowseMode();
    // Details are asked to leave edit mode before the master moves, because moving re-selects
    // their rows.
    detailsCheckBrowse();
    setCurrent(rowCount() == 0 ? -1 : 0);
}

void TableCursor::last()
{
    requireOpen();
    checkBrowseMode();
    detailsCheckBrowse();
    setCurrent(rowCount() - 1);
}

void TableCursor::prior()
{
    requireOpen();
    checkBrowseMode();
    // At the first row prior does nothing, and the details are left as they are.
    if (m_pos > 0) {
        detailsCheckBrowse();
        setCurrent(m_pos - 1);
    }
}

void TableCursor::next()
{
    requireOpen();
    checkBrowseMode();
    if (m_pos + 1 < rowCount()) {
        detailsCheckBrowse();
        setCurrent(m_pos + 1);
    }
}

void TableCursor::moveTo(int row)
{
    requireOpen();
    // Returns before checkBrowseMode, so asking for the current row never ends an edit. Example
    // clamp: with 10 rows, 15 goes to 9 and -3 goes to 0.
    if (row == m_pos)
        return;
    checkBrowseMode();
    const int count = rowCount();
    if (count == 0)
        return;
    row = std::clamp(row, 0, count - 1);
    if (row != m_pos) {
        detailsCheckBrowse();
        setCurrent(row);
    }
}

bool TableCursor::isFirst() const
{
    return m_pos <= 0;
}

bool TableCursor::isLast() const
{
    // With no current row (position -1) the cursor counts as both first and last.
    return m_pos < 0 || m_pos >= rowCount() - 1;
}

void TableCursor::disableControls()
{
    // Holds nest: only the first call blocks signals and takes the snapshot. The earlier blocking
    // state is kept so that enableControls restores it and does not simply unblock.
    if (m_viewHolds++ > 0)
        return;
    m_heldSignalsBlocked = blockSignals(true);
    m_heldRowId = currentRowId();
    m_heldPos = m_pos;
    m_heldState = m_state;
    m_heldReloads = m_reloads;
    m_heldDetails = false;
    m_heldDetailsForce = false;
}

void TableCursor::enableControls()
{
    // An unmatched call does nothing. Only the last release compares the snapshot with the present
    // and emits the signals for what changed. A held details notice is then replayed, forced if
    // any held one was forced.
    if (m_viewHolds == 0 || --m_viewHolds > 0)
        return;
    blockSignals(m_heldSignalsBlocked);
    const bool rowsChanged = m_reloads != m_heldReloads;
    const bool stateChangedMeanwhile = m_state != m_heldState;
    if (stateChangedMeanwhile)
        emit stateChanged();
    if (rowsChanged)
        emit dataSetChanged();
    if (rowsChanged || stateChangedMeanwhile || m_pos != m_heldPos || currentRowId() != m_heldRowId) {
        emit scrolled();
        emit recordChanged(QString());
    }
    if (m_heldDetails)
        notifyDetails(m_heldDetailsForce);
}

// ---------------------------------------------------------------- filter and order

void TableCursor::setFilter(const QString &text)
{
    // The text is parsed and its field checked before anything changes, so a rejected filter
    // leaves the old one in force.
    const auto parsed = parseFilter(text);
    if (!parsed)
        fail(QStringLiteral("Filter expression incorrect: %1").arg(text));
    if (isOpen() && !parsed->field.isEmpty() && fieldIndex(parsed->field) < 0)
        fail(QStringLiteral("Field '%1' not found").arg(parsed->field));
    if (isOpen()) {
        checkBrowseMode();
        if (m_filtered)
            detailsCheckBrowse();
    }
    m_filterText = text;
    m_filterExpr = parsed;
    // While unfiltered, a new filter is only stored; it takes effect at setFiltered(true).
    if (isOpen() && m_filtered) {
        reload(0, 0);
        announceRows(false, true);
    }
}

void TableCursor::setFiltered(bool on)
{
    if (isOpen()) {
        checkBrowseMode();
        detailsCheckBrowse();
    }
    m_filtered = on;
    if (isOpen()) {
        // Reloads even when the flag did not change.
        reload(0, 0);
        announceRows(false, true);
    }
}

void TableCursor::setIndexName(const QString &indexName)
{
    if (isOpen()) {
        checkBrowseMode();
        const QString previous = m_indexName;
        m_indexName = indexName;
        // If the new order cannot be read, the previous index name is put back so the cursor keeps
        // an order that works.
        try {
            reload(currentRowId(), m_pos);
        } catch (...) {
            m_indexName = previous;
            throw;
        }
        emit dataSetChanged();
        emit scrolled();
        return;
    }
    m_indexName = indexName;
}

void TableCursor::setIndexFieldNames(const QString &fields)
{
    m_indexFieldNames = fields;
    if (isOpen()) {
        checkBrowseMode();
        reload(currentRowId(), m_pos);
        emit dataSetChanged();
        emit scrolled();
    }
}

// ---------------------------------------------------------------- master and detail

void TableCursor::setMasterSource(TableCursor *master, const QString &field)
{
    // Keeps the master's details list in step with m_master. A null master only unlinks the
    // cursor; no reload happens here.
    if (m_master)
        m_master->m_details.removeAll(this);
    m_master = master;
    m_masterField = field;
    if (m_master)
        m_master->m_details.append(this);
}

void TableCursor::detailsCheckBrowse()
{
    for (TableCursor *detail : std::as_const(m_details)) {
        if (detail->isOpen())
            detail->checkBrowseMode();
    }
}

void TableCursor::notifyDetails(bool force)
{
    // During a hold the notice is deferred, and force accumulates across the deferred calls.
    if (m_viewHolds > 0) {
        m_heldDetails = true;
        m_heldDetailsForce = m_heldDetailsForce || force;
        return;
    }
    for (TableCursor *detail : std::as_const(m_details))
        detail->masterChanged(force);
}

void TableCursor::announceRows(bool stateToo, bool forceDetails)
{
    if (stateToo)
        emit stateChanged();
    emit dataSetChanged();
    emit scrolled();
    emit recordChanged(QString());
    notifyDetails(forceDetails);
}

void TableCursor::masterChanged(bool force)
{
    if (!isOpen())
        return;
    const QString value = masterValue();
    // Example: the master moves between two rows with the same key value; without force the detail
    // keeps its rows and position.
    if (!force && value == m_builtForMasterValue)
        return;
    // An edit of this cursor ends before it follows its master.
    checkBrowseMode();
    m_builtForMasterValue = value;
    reload(0, 0);
    announceRows(false, true);
}

} // namespace orv::db
