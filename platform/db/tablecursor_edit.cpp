// The table cursor's editing: the edit buffer of the current row, its
// states (browse, edit, insert), saving, abandoning and deleting, and the
// reading of the current row's fields.

#include "platform/db/sqlite.h"
#include "platform/db/sqltext.h"
#include "platform/db/tablecursor.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace orv::db {

using sqltext::isBlank;
using sqltext::quoteIdent;
using sqltext::variantText;

// ---------------------------------------------------------------- editing

int TableCursor::addRecordUpdater(std::function<void()> updater)
{
    const int id = m_nextUpdater++;
    m_updaters.insert(id, std::move(updater));
    return id;
}

void TableCursor::removeRecordUpdater(int id)
{
    m_updaters.remove(id);
}

void TableCursor::updateRecord()
{
    if (m_updating)
        return;
    m_updating = true;
    try {
        const auto updaters = m_updaters; // an updater may unregister
        for (const auto &updater : updaters)
            updater();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void TableCursor::checkBrowseMode()
{
    if (!isEditing())
        return;
    updateRecord();
    if (isModified())
        post();
    else
        cancel();
}

void TableCursor::beginInsert(int pos)
{
    m_insertReturn = m_pos;
    const int count = recordCount();
    pos = std::clamp(pos, 0, count);
    // The new row stands among the shown rows until it is saved or abandoned.
    m_insertPos = pos;
    ++m_reloads;
    m_pos = pos;
    m_currentId = 0;
    m_buffer = QVector<QVariant>(m_fields.size());
    m_blobLoaded = QVector<bool>(m_fields.size(), true);
    m_original = m_buffer;
    m_assigned.clear();
    m_state = State::Insert;
    m_defaultAssignments = m_assignments;
    announceRows(true, false);
    if (m_afterInsert)
        m_afterInsert(*this);
    m_defaultAssignments = m_assignments;
}

void TableCursor::insert()
{
    requireOpen();
    checkBrowseMode();
    if (!canModify())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    detailsCheckBrowse();
    beginInsert(m_pos < 0 ? 0 : m_pos);
}

void TableCursor::append()
{
    requireOpen();
    checkBrowseMode();
    if (!canModify())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    detailsCheckBrowse();
    beginInsert(recordCount());
}

void TableCursor::edit()
{
    requireOpen();
    if (isEditing())
        return;
    if (!canModify())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    if (currentRowId() == 0) {
        // A cursor without a row starts a new one instead.
        detailsCheckBrowse();
        beginInsert(0);
        return;
    }
    m_original = m_buffer;
    // A save compares the row again only when another program wrote the file
    // after this: then, or when the file changed at all between reading the
    // row and now, it compares.
    const qint64 outside = outsideVersion();
    m_readVersion = (m_loadStamp >= 0 && fileVersion() == m_loadStamp) ? outside : -1;
    m_assigned.clear();
    m_state = State::Edit;
    emit stateChanged();
}

bool TableCursor::isAssigned(const QString &field) const
{
    const int i = fieldIndex(field);
    return i >= 0 && m_assigned.contains(i);
}

QVariant TableCursor::convertText(const FieldDef &def, const QString &text) const
{
    switch (def.type) {
    case FieldType::Integer: {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return {};
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            fail(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(text, def.name));
        return v;
    }
    case FieldType::String:
        if (def.width > 0 && text.size() > def.width)
            fail(QStringLiteral("The text is too long for field '%1', which holds at most %2 characters")
                     .arg(def.name)
                     .arg(def.width));
        return text;
    case FieldType::Memo:
        return text;
    case FieldType::Blob:
        return text.toUtf8();
    }
    return text;
}

void TableCursor::assign(int index, const QVariant &value)
{
    const QString field = m_fields.at(index).name;
    // A change of the link value moves the details: their edits end first.
    const bool linkField = std::any_of(m_details.cbegin(), m_details.cend(), [&](const TableCursor *d) {
        return d->m_masterField.compare(field, Qt::CaseInsensitive) == 0;
    });
    if (linkField)
        detailsCheckBrowse();
    m_buffer[index] = value;
    m_blobLoaded[index] = true;
    m_assigned.insert(index);
    ++m_assignments;
    emit recordChanged(field);
    if (linkField)
        notifyDetails(false);
}

void TableCursor::setFieldText(const QString &field, const QString &text)
{
    requireEditing();
    const FieldDef &def = fieldDef(field);
    assign(fieldIndex(field), convertText(def, text));
}

void TableCursor::setFieldInt(const QString &field, qint64 value)
{
    requireEditing();
    const FieldDef &def = fieldDef(field);
    if (def.type == FieldType::Integer)
        assign(fieldIndex(field), value);
    else
        assign(fieldIndex(field), convertText(def, QString::number(value)));
}

void TableCursor::setFieldBlob(const QString &field, const QByteArray &data)
{
    requireEditing();
    fieldDef(field);
    assign(fieldIndex(field), data.isEmpty() ? QVariant() : QVariant(data));
}

void TableCursor::clearField(const QString &field)
{
    requireEditing();
    fieldDef(field);
    assign(fieldIndex(field), QVariant());
}

void TableCursor::post()
{
    requireOpen();
    requireEditing();
    updateRecord();

    // Values to write: every assigned field; for a new row the blank fields stay NULL.
    QStringList cols;
    QVariantList values;
    // A new row stores every text field, blank ones as the empty text, so that
    // a blank key is a key like any other.
    QList<int> written(m_assigned.cbegin(), m_assigned.cend());
    if (m_state == State::Insert) {
        for (int i = 0; i < m_fields.size(); ++i) {
            const FieldType type = m_fields.at(i).type;
            if ((type == FieldType::String || type == FieldType::Memo) && !m_assigned.contains(i))
                written << i;
        }
    }
    std::sort(written.begin(), written.end());
    for (int i : std::as_const(written)) {
        cols << quoteIdent(m_fields.at(i).name);
        values << storedValue(i);
    }

    qint64 rowId = currentRowId();
    bool tookTheirs = false; // the other program's version instead of the edit
    try {
        if (m_beforeWrite)
            m_beforeWrite();
        m_conn->checkWritable();
        if (m_state == State::Insert) {
            const QString sql
                = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(m_table))
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(quoteIdent(m_table), cols.join(QStringLiteral(", ")),
                                            QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
            Statement stmt(*m_conn, sql);
            for (int i = 0; i < values.size(); ++i)
                stmt.bind(i + 1, values.at(i));
            stmt.step();
            rowId = sqlite3_last_insert_rowid(m_conn->handle());
        } else if (!writeEdit(cols, values)) {
            tookTheirs = true;
        } else if (m_assigned.contains(m_rowIdField) && !isBlank(m_buffer.at(m_rowIdField))) {
            // The integer key is the row id: a changed key moves the row.
            rowId = m_buffer.at(m_rowIdField).toLongLong();
        }
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        failSql(e, "write");
    }

    // Saved (or the stored version taken): the row takes its place in the
    // order and stays current.
    const int pos = m_pos;
    m_state = State::Browse;
    m_assigned.clear();
    m_original.clear();
    reload(rowId, pos);
    announceRows(true, false);
    if (m_afterPost && !tookTheirs)
        m_afterPost(*this);
}

QVariant TableCursor::storedValue(int index) const
{
    // Blank text is stored as the empty text, a blank number or picture as NULL.
    const QVariant &v = m_buffer.at(index);
    const FieldType type = m_fields.at(index).type;
    if (type == FieldType::String || type == FieldType::Memo)
        return QVariant(variantText(v));
    return isBlank(v) ? QVariant() : v;
}

qint64 TableCursor::fileVersion() const
{
    // The pager's count of the file's changes, by any connection, as of its
    // last read: no statement, so it costs nothing on a move.
    unsigned int version = 0;
    if (!m_conn || sqlite3_file_control(m_conn->handle(), "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
        return -1;
    return qint64(version);
}

qint64 TableCursor::outsideVersion() const
{
    if (!m_conn)
        return -1;
    try {
        Statement stmt(*m_conn, QStringLiteral("PRAGMA data_version"));
        const qint64 version = stmt.step() ? stmt.columnInt(0) : -1;
        stmt.reset();
        return version;
    } catch (const std::exception &) {
        return -1; // unknown: the row is compared before a save
    }
}

std::optional<QVector<QVariant>> TableCursor::storedRow(qint64 rowId) const
{
    Statement stmt(*m_conn, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                .arg(m_selectColumns.join(QStringLiteral(", ")), quoteIdent(m_table)));
    stmt.bindInt(1, rowId);
    if (!stmt.step())
        return std::nullopt;
    QVector<QVariant> row(m_fields.size());
    for (int c = 0; c < m_selectedFields.size(); ++c)
        row[m_selectedFields.at(c)] = stmt.columnValue(c);
    stmt.reset();
    return row;
}

bool TableCursor::sameStoredFields(const QVector<QVariant> &a, const QVector<QVariant> &b) const
{
    for (int i : m_selectedFields) {
        const QVariant &x = a.value(i);
        const QVariant &y = b.value(i);
        if (x.isNull() != y.isNull() || (!x.isNull() && (x.typeId() != y.typeId() || x != y)))
            return false;
    }
    return true;
}

bool TableCursor::writeEdit(const QStringList &cols, const QVariantList &values)
{
    const qint64 rowId = currentRowId();
    // What the row is expected to hold when it is written: as it was read,
    // or, once the user chose to keep theirs, as the other program left it.
    std::optional<QVector<QVariant>> expected = m_original;
    bool whole = false;
    for (;;) {
        std::optional<QVector<QVariant>> stored;
        {
            // The comparison and the write in one transaction, so no other
            // program's save comes in between.
            const bool own = sqlite3_get_autocommit(m_conn->handle()) != 0;
            std::optional<Transaction> transaction;
            if (own)
                transaction.emplace(*m_conn);
            const bool changedElsewhere = whole || m_readVersion < 0 || outsideVersion() != m_readVersion;
            stored = changedElsewhere ? storedRow(rowId) : expected;
            const bool same
                = stored.has_value() == expected.has_value() && (!stored || sameStoredFields(*stored, *expected));
            if (same) {
                QStringList writeCols = cols;
                QVariantList writeValues = values;
                if (whole) {
                    // The row as the edit left it, every field (a picture
                    // only where it was read or set).
                    writeCols.clear();
                    writeValues.clear();
                    for (int i = 0; i < m_fields.size(); ++i) {
                        // A picture the edit did not set stays the other
                        // program's, unless the row is gone and it was read.
                        if (m_fields.at(i).type == FieldType::Blob
                            && !(m_assigned.contains(i) || (!stored && m_blobLoaded.value(i))))
                            continue;
                        writeCols << quoteIdent(m_fields.at(i).name);
                        writeValues << storedValue(i);
                    }
                }
                if (!stored) {
                    // Removed by the other program: stored again as it was.
                    Statement stmt(*m_conn, QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (?%3)")
                                                .arg(quoteIdent(m_table), writeCols.join(QStringLiteral(", ")),
                                                     QStringLiteral(", ?").repeated(writeCols.size())));
                    stmt.bindInt(1, rowId);
                    for (int i = 0; i < writeValues.size(); ++i)
                        stmt.bind(i + 2, writeValues.at(i));
                    stmt.step();
                } else if (!writeCols.isEmpty()) {
                    QStringList sets;
                    for (const QString &c : std::as_const(writeCols))
                        sets << c + QStringLiteral(" = ?");
                    Statement stmt(*m_conn, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                                .arg(quoteIdent(m_table), sets.join(QStringLiteral(", "))));
                    int b = 1;
                    for (const QVariant &v : std::as_const(writeValues))
                        stmt.bind(b++, v);
                    stmt.bindInt(b, rowId);
                    stmt.step();
                }
                if (transaction)
                    transaction->commit();
                return true;
            }
        }
        if (!m_resolveConflict)
            fail(stored ? QStringLiteral("The record was changed by another program after it was read; it was not "
                                         "saved")
                        : QStringLiteral("The record was deleted by another program after it was read; it was not "
                                         "saved"));
        RowConflict conflict;
        conflict.rowId = rowId;
        conflict.read = m_original;
        conflict.mine = m_buffer;
        conflict.theirs = stored;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_fields.at(i).type == FieldType::Blob)
                conflict.mine[i] = QVariant();
        }
        const ConflictAnswer answer = m_resolveConflict(*this, conflict);
        if (answer == ConflictAnswer::TakeTheirs)
            return false;
        if (answer == ConflictAnswer::Stop)
            throw Abort();
        expected = stored;
        whole = true;
    }
}

void TableCursor::cancel()
{
    if (!isEditing())
        return;
    if (m_state == State::Insert) {
        m_state = State::Browse;
        m_insertPos = -1;
        ++m_reloads;
        // Back on the row that was current when the new row was started.
        const int count = recordCount();
        int back = std::min(m_insertReturn, count - 1);
        if (back < 0 && count > 0)
            back = 0;
        m_pos = back;
        m_assigned.clear();
        loadCurrent();
        announceRows(true, false);
        return;
    }
    m_state = State::Browse;
    m_assigned.clear();
    m_buffer = m_original;
    m_original.clear();
    loadCurrent();
    emit stateChanged();
    emit recordChanged(QString());
    notifyDetails(false);
}

void TableCursor::remove()
{
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (currentRowId() == 0)
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!canModify())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    detailsCheckBrowse();
    const qint64 id = currentRowId();
    try {
        if (m_beforeWrite)
            m_beforeWrite();
        m_conn->checkWritable();
        Statement stmt(*m_conn, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdent(m_table)));
        stmt.bindInt(1, id);
        stmt.step();
    } catch (const std::exception &e) {
        failSql(e, "write");
    }
    m_state = State::Browse;
    m_assigned.clear();
    // The rows after it move up one place; the one that took its place is current.
    m_rows.invalidate();
    ++m_reloads;
    const int count = recordCount();
    if (m_pos >= count)
        m_pos = count - 1;
    loadCurrent();
    announceRows(true, false);
}

// ---------------------------------------------------------------- reading

QVariant TableCursor::fieldValue(const QString &field) const
{
    // A cursor that shows no row reads every field as blank; a closed one
    // (which never learnt its fields, as after a failed start) too.
    if (!isOpen())
        return {};
    const int i = fieldIndex(field);
    if (i < 0)
        fail(QStringLiteral("Field '%1' not found").arg(field));
    if (m_pos < 0 || i >= m_buffer.size())
        return {};
    if (m_fields.at(i).type == FieldType::Blob && !m_blobLoaded.at(i)) {
        auto *self = const_cast<TableCursor *>(this);
        self->m_buffer[i] = readBlob(currentRowId(), i);
        self->m_blobLoaded[i] = true;
    }
    return m_buffer.at(i);
}

QString TableCursor::fieldText(const QString &field) const
{
    return variantText(fieldValue(field));
}

qint64 TableCursor::fieldInt(const QString &field) const
{
    const QVariant v = fieldValue(field);
    if (isBlank(v))
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        fail(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(variantText(v), field));
    return n;
}

QByteArray TableCursor::fieldBlob(const QString &field) const
{
    const QVariant v = fieldValue(field);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : variantText(v).toUtf8();
}

bool TableCursor::fieldIsNull(const QString &field) const
{
    return isBlank(fieldValue(field));
}

} // namespace orv::db
