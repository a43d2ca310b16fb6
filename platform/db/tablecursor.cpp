#include "platform/db/tablecursor.h"

#include "platform/db/error.h"
#include "platform/db/sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace orv::db {

namespace {

constexpr int kRowCacheLimit = 2048;

QString quoteIdent(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool isBlank(const QVariant &v)
{
    return v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())
           || (v.typeId() == QMetaType::QByteArray && v.toByteArray().isEmpty());
}

QString variantText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// The COLLATE clause of an index column, so that a query orders as the index.
QString collation(const QString &name)
{
    if (name.isEmpty() || name.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0)
        return {};
    return QStringLiteral(" COLLATE ") + name;
}

} // namespace

TableCursor::TableCursor(const QString &name, QObject *parent)
    : QObject(parent)
{
    setObjectName(name);
}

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
    m_table = QFileInfo(fileName).completeBaseName();
}

void TableCursor::fail(const QString &message) const
{
    throw Error(message, name());
}

void TableCursor::failSql(const std::exception &error, const char *action) const
{
    int code = SQLITE_ERROR;
    QString native = QString::fromUtf8(error.what());
    if (const auto *sqlError = dynamic_cast<const SqliteError *>(&error))
        code = sqlError->code();
    const QString file = QDir::toNativeSeparators(QDir(m_folder).filePath(m_fileName));
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
        if (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE)
            fail(QStringLiteral("Key violation"));
        fail(QStringLiteral("Field value out of range"));
    case SQLITE_READONLY:
        fail(QStringLiteral("Cannot write to the table file %1: the file or its folder is read-only").arg(file));
    case SQLITE_CANTOPEN:
        fail(QStringLiteral("Cannot %1 the table file %2: the file or its folder cannot be opened for writing")
                 .arg(QString::fromLatin1(action), file));
    case SQLITE_FULL:
        fail(QStringLiteral("Cannot %1 the table file %2: the disk is full").arg(QString::fromLatin1(action), file));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        fail(QStringLiteral("The table file %1 is in use by another program").arg(file));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        fail(QStringLiteral("Corrupt table or not a table file. File: %1").arg(file));
    case SQLITE_IOERR:
        fail(QStringLiteral("Cannot %1 the table file %2: a disk error occurred")
                 .arg(QString::fromLatin1(action), file));
    default:
        fail(QStringLiteral("Cannot %1 the table file %2: %3").arg(QString::fromLatin1(action), file, native));
    }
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
    return m_conn && !m_conn->isReadOnly();
}

int TableCursor::fieldIndex(const QString &field) const
{
    const auto it = m_fieldIndex.constFind(field.toLower());
    return it == m_fieldIndex.constEnd() ? -1 : it.value();
}

const FieldDef &TableCursor::fieldDef(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        fail(QStringLiteral("Field '%1' not found").arg(field));
    return m_fields.at(i);
}

// ---------------------------------------------------------------- open/close

void TableCursor::readSchema()
{
    m_fields.clear();
    m_fieldIndex.clear();
    m_selectedFields.clear();
    m_primaryOrder.clear();
    m_rowIdField = -1;
    m_orderByIndex.clear();

    const QString file = QDir::toNativeSeparators(QDir(m_folder).filePath(m_fileName));
    Statement info(*m_conn, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(m_table)));
    static const QRegularExpression widthRe(QStringLiteral("^\\s*(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    int keyColumns = 0;
    int integerKey = -1;
    while (info.step()) {
        FieldDef def;
        def.name = info.columnText(1);
        const QString type = info.columnText(2).trimmed().toUpper();
        if (info.columnInt(5) > 0) {
            ++keyColumns;
            if (type == QLatin1String("INTEGER"))
                integerKey = int(m_fields.size());
        }
        if (type.startsWith(QLatin1String("INT"))) {
            def.type = FieldType::Integer;
        } else if (type == QLatin1String("BLOB")) {
            def.type = FieldType::Blob;
        } else if (const auto m = widthRe.match(type); m.hasMatch()) {
            def.type = FieldType::String;
            def.width = m.captured(1).toInt();
        } else {
            def.type = FieldType::Memo;
        }
        m_fieldIndex.insert(def.name.toLower(), int(m_fields.size()));
        m_fields.append(def);
    }
    if (m_fields.isEmpty())
        throw Error(QStringLiteral("Table does not exist. The file %1 holds no table %2").arg(file, m_table), name());
    checkRequiredStructure(file);
    // A sole INTEGER key is the table's row id itself.
    if (keyColumns == 1)
        m_rowIdField = integerKey;

    QStringList columns;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).type != FieldType::Blob) {
            columns << quoteIdent(m_fields.at(i).name);
            m_selectedFields << i;
        }
    }
    m_selectColumns = columns.isEmpty() ? QStringLiteral("rowid") : columns.join(QStringLiteral(", "));

    // The table's own order: the index named PrimaryOrder where there is one,
    // otherwise the row ids (the integer key where the table has one).
    Statement order(*m_conn, QStringLiteral("PRAGMA index_xinfo(PrimaryOrder)"));
    QStringList keys;
    while (order.step()) {
        if (order.columnInt(5) == 1 && !order.columnIsNull(2))
            keys << quoteIdent(order.columnText(2)) + collation(order.columnText(4));
    }
    m_primaryOrder = keys.join(QStringLiteral(", "));
}

void TableCursor::setRequiredStructure(const QStringList &fields, const QStringList &indexes)
{
    m_requiredFields = fields;
    m_requiredIndexes = indexes;
}

void TableCursor::checkRequiredStructure(const QString &file) const
{
    QStringList missing;
    for (const QString &field : m_requiredFields) {
        if (fieldIndex(field) < 0)
            missing << QStringLiteral("the field %1").arg(field);
    }
    if (!m_requiredIndexes.isEmpty()) {
        QStringList present;
        Statement list(*m_conn, QStringLiteral("PRAGMA index_list(%1)").arg(quoteIdent(m_table)));
        while (list.step())
            present << list.columnText(1);
        for (const QString &index : m_requiredIndexes) {
            if (!present.contains(index, Qt::CaseInsensitive))
                missing << QStringLiteral("the index %1").arg(index);
        }
    }
    if (!missing.isEmpty())
        throw Error(
            QStringLiteral("The table %1 in %2 lacks %3").arg(m_table, file, missing.join(QStringLiteral(", "))),
            name());
}

void TableCursor::open()
{
    if (isOpen())
        return;
    try {
        m_conn = Connection::open(QDir(m_folder).filePath(m_fileName));
    } catch (const Error &e) {
        throw Error(e.message(), name());
    }
    try {
        readSchema();
        m_rowStmt = std::make_unique<Statement>(
            *m_conn, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(m_selectColumns, quoteIdent(m_table)));
        if (m_filterExpr && !m_filterExpr->field.isEmpty() && fieldIndex(m_filterExpr->field) < 0)
            fail(QStringLiteral("Field '%1' not found").arg(m_filterExpr->field));
        m_state = State::Browse;
        m_rowCache.clear();
        m_builtForMasterValue = masterValue();
        reload(0, 0);
    } catch (const Error &) {
        m_state = State::Inactive;
        m_rowStmt.reset();
        m_conn.reset();
        throw;
    } catch (const std::exception &e) {
        m_state = State::Inactive;
        m_rowStmt.reset();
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
    m_ids.clear();
    ++m_reloads;
    m_pos = -1;
    m_buffer.clear();
    m_original.clear();
    m_assigned.clear();
    m_rowCache.clear();
    m_rowStmt.reset();
    m_conn.reset();
    emit stateChanged();
    emit dataSetChanged();
    emit scrolled();
    notifyDetails(true);
}

// ---------------------------------------------------------------- query

QString TableCursor::masterValue() const
{
    if (!m_master)
        return {};
    return m_master->fieldText(m_masterField);
}

QString TableCursor::whereClause(QVariantList &binds) const
{
    QStringList parts;
    auto equals = [&](const QString &field, const QString &value) {
        const QString col = quoteIdent(fieldDef(field).name);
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

QString TableCursor::orderClause() const
{
    QStringList keys;
    if (!m_indexName.isEmpty()) {
        // An index's columns are read once per opening, not at every reload.
        auto cached = m_orderByIndex.constFind(m_indexName);
        if (cached == m_orderByIndex.constEnd()) {
            QStringList columns;
            Statement info(*m_conn, QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoteIdent(m_indexName)));
            while (info.step()) {
                if (info.columnInt(5) == 1 && !info.columnIsNull(2))
                    columns << quoteIdent(info.columnText(2)) + collation(info.columnText(4))
                                   + (info.columnInt(3) ? QStringLiteral(" DESC") : QString());
            }
            if (columns.isEmpty())
                fail(QStringLiteral("Index does not exist. Index: %1").arg(m_indexName));
            cached = m_orderByIndex.insert(m_indexName, columns.join(QStringLiteral(", ")));
        }
        keys << cached.value();
    } else if (!m_indexFieldNames.isEmpty()) {
        for (const QString &f : m_indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            keys << quoteIdent(fieldDef(f.trimmed()).name);
    } else if (!m_primaryOrder.isEmpty()) {
        keys << m_primaryOrder;
    }
    keys << QStringLiteral("rowid");
    return QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
}

void TableCursor::reload(qint64 keepRowId, int fallbackPos)
{
    QVariantList binds;
    const QString sql
        = QStringLiteral("SELECT rowid FROM %1%2%3").arg(quoteIdent(m_table), whereClause(binds), orderClause());
    std::vector<qint64> ids;
    try {
        Statement stmt(*m_conn, sql);
        for (int i = 0; i < binds.size(); ++i)
            stmt.bind(i + 1, binds.at(i));
        while (stmt.step())
            ids.push_back(stmt.columnInt(0));
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        failSql(e, "read");
    }
    m_ids = std::move(ids);
    ++m_reloads;
    m_rowCache.clear();
    m_columnCacheField = -1;
    m_columnText.clear();
    m_columnStart.clear();
    int pos = -1;
    if (keepRowId != 0) {
        const auto it = std::find(m_ids.begin(), m_ids.end(), keepRowId);
        if (it != m_ids.end())
            pos = int(it - m_ids.begin());
    }
    if (pos < 0 && !m_ids.empty())
        pos = std::clamp(fallbackPos, 0, int(m_ids.size()) - 1);
    m_pos = pos;
    loadCurrent();
}

const TableCursor::RowData *TableCursor::rowAt(int row) const
{
    if (row < 0 || row >= int(m_ids.size()) || m_ids[row] == 0 || !m_rowStmt)
        return nullptr;
    const qint64 id = m_ids[row];
    auto it = m_rowCache.find(id);
    if (it != m_rowCache.end())
        return &it.value();
    if (m_rowCache.size() >= kRowCacheLimit)
        m_rowCache.clear();
    RowData data;
    data.values.resize(m_fields.size());
    m_rowStmt->reset();
    m_rowStmt->bindInt(1, id);
    try {
        if (m_rowStmt->step()) {
            for (int c = 0; c < m_selectedFields.size(); ++c)
                data.values[m_selectedFields.at(c)] = m_rowStmt->columnValue(c);
            m_rowStmt->reset();
        }
    } catch (const std::exception &e) {
        failSql(e, "read");
    }
    return &m_rowCache.insert(id, std::move(data)).value();
}

QByteArray TableCursor::readBlob(qint64 rowId, int fieldIndex) const
{
    if (rowId == 0)
        return {};
    try {
        Statement stmt(*m_conn, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                    .arg(quoteIdent(m_fields.at(fieldIndex).name), quoteIdent(m_table)));
        stmt.bindInt(1, rowId);
        if (stmt.step()) {
            QByteArray data = stmt.columnBlob(0);
            stmt.reset();
            return data;
        }
    } catch (const std::exception &e) {
        failSql(e, "read");
    }
    return {};
}

void TableCursor::loadCurrent()
{
    m_buffer = QVector<QVariant>(m_fields.size());
    m_blobLoaded = QVector<bool>(m_fields.size(), false);
    if (const RowData *row = rowAt(m_pos))
        m_buffer = row->values;
}

void TableCursor::setCurrent(int pos)
{
    const qint64 before = currentRowId();
    const int beforePos = m_pos;
    m_pos = pos;
    loadCurrent();
    if (before != currentRowId() || beforePos != m_pos) {
        emit scrolled();
        emit recordChanged(QString());
        notifyDetails(false);
    }
}

int TableCursor::rowCount() const
{
    return int(m_ids.size());
}

int TableCursor::recordCount() const
{
    return int(m_ids.size()) - (m_state == State::Insert ? 1 : 0);
}

qint64 TableCursor::currentRowId() const
{
    return (m_pos >= 0 && m_pos < int(m_ids.size())) ? m_ids[m_pos] : 0;
}

// ---------------------------------------------------------------- moving

void TableCursor::first()
{
    requireOpen();
    checkBrowseMode();
    detailsCheckBrowse();
    setCurrent(m_ids.empty() ? -1 : 0);
}

void TableCursor::last()
{
    requireOpen();
    checkBrowseMode();
    detailsCheckBrowse();
    setCurrent(int(m_ids.size()) - 1);
}

void TableCursor::prior()
{
    requireOpen();
    checkBrowseMode();
    if (m_pos > 0) {
        detailsCheckBrowse();
        setCurrent(m_pos - 1);
    }
}

void TableCursor::next()
{
    requireOpen();
    checkBrowseMode();
    if (m_pos + 1 < int(m_ids.size())) {
        detailsCheckBrowse();
        setCurrent(m_pos + 1);
    }
}

void TableCursor::moveTo(int row)
{
    requireOpen();
    if (row == m_pos)
        return;
    checkBrowseMode();
    if (m_ids.empty())
        return;
    row = std::clamp(row, 0, int(m_ids.size()) - 1);
    if (row != m_pos) {
        detailsCheckBrowse();
        setCurrent(row);
    }
}

void TableCursor::disableControls()
{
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

// ---------------------------------------------------------------- reading in order

TableCursor::RowReader::RowReader(const TableCursor &cursor, const QStringList &fields)
    : m_cursor(cursor)
    , m_ids(cursor.m_ids)
{
    QStringList columns;
    for (const QString &field : fields)
        columns << quoteIdent(cursor.fieldDef(field).name);
    m_columns = columns.isEmpty() ? QStringLiteral("rowid") : columns.join(QStringLiteral(", "));
    m_texts = QStringList(fields.size(), QString());
    QVariantList binds;
    // The query that chose the rows, so the rows come in the same order.
    const QString sql
        = QStringLiteral("SELECT rowid, %1 FROM %2%3%4")
              .arg(m_columns, quoteIdent(cursor.m_table), cursor.whereClause(binds), cursor.orderClause());
    try {
        m_scan = std::make_unique<Statement>(*cursor.m_conn, sql);
        for (int i = 0; i < binds.size(); ++i)
            m_scan->bind(i + 1, binds.at(i));
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        cursor.failSql(e, "read");
    }
}

TableCursor::RowReader::~RowReader() = default;

bool TableCursor::RowReader::next()
{
    if (m_row + 1 >= int(m_ids.size()))
        return false;
    ++m_row;
    const qint64 id = m_ids[size_t(m_row)];
    try {
        if (m_inStep) {
            if (m_scan->step() && m_scan->columnInt(0) == id) {
                for (int i = 0; i < m_texts.size(); ++i)
                    m_texts[i] = m_scan->columnText(i + 1);
                return true;
            }
            // The table changed since the rows were chosen: every row from
            // here on is read by itself.
            m_inStep = false;
            m_scan.reset();
        }
        readAlone(id);
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        m_cursor.failSql(e, "read");
    }
    return true;
}

void TableCursor::RowReader::readAlone(qint64 id)
{
    for (QString &text : m_texts)
        text.clear();
    if (id == 0)
        return;
    if (!m_single) {
        m_single = std::make_unique<Statement>(
            *m_cursor.m_conn,
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(m_columns, quoteIdent(m_cursor.m_table)));
    }
    m_single->reset();
    m_single->bindInt(1, id);
    if (m_single->step()) {
        for (int i = 0; i < m_texts.size(); ++i)
            m_texts[i] = m_single->columnText(i);
        m_single->reset();
    }
}

std::unique_ptr<TableCursor::RowReader> TableCursor::readRows(const QStringList &fields) const
{
    requireOpen();
    return std::unique_ptr<RowReader>(new RowReader(*this, fields));
}

bool TableCursor::isFirst() const
{
    return m_pos <= 0;
}

bool TableCursor::isLast() const
{
    return m_pos < 0 || m_pos >= int(m_ids.size()) - 1;
}

bool TableCursor::locate(const QString &fieldList, const QStringList &values)
{
    requireOpen();
    const QStringList names = fieldList.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() != values.size())
        fail(QStringLiteral("Locate needs one value for each field"));
    for (const QString &f : names)
        fieldDef(f.trimmed());
    checkBrowseMode();

    QVariantList binds;
    QString where = whereClause(binds);
    QStringList parts;
    for (int i = 0; i < names.size(); ++i) {
        const QString col = quoteIdent(fieldDef(names.at(i).trimmed()).name);
        if (values.at(i).isEmpty()) {
            parts << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col);
        } else {
            parts << QStringLiteral("%1 = ?").arg(col);
            binds << values.at(i);
        }
    }
    where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND "))
             + parts.join(QStringLiteral(" AND "));

    // The first row that matches, in this cursor's order.
    qint64 match = 0;
    try {
        Statement stmt(
            *m_conn, QStringLiteral("SELECT rowid FROM %1%2%3 LIMIT 1").arg(quoteIdent(m_table), where, orderClause()));
        for (int i = 0; i < binds.size(); ++i)
            stmt.bind(i + 1, binds.at(i));
        if (stmt.step()) {
            match = stmt.columnInt(0);
            stmt.reset();
        }
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        failSql(e, "read");
    }
    if (match == 0)
        return false;
    const auto it = std::find(m_ids.begin(), m_ids.end(), match);
    if (it == m_ids.end())
        return false;
    const int found = int(it - m_ids.begin());
    if (found != m_pos) {
        detailsCheckBrowse();
        setCurrent(found);
    }
    return true;
}

int TableCursor::findRow(int index, const std::function<bool(QStringView)> &match, int fromRow) const
{
    if (!isOpen() || index < 0 || index >= m_fields.size() || m_fields.at(index).type == FieldType::Blob)
        return -1;
    if (m_columnCacheField != index || m_columnStart.size() != m_ids.size() + 1) {
        // One pass in this cursor's order reads the field of every shown row
        // into one buffer; no text of its own per row.
        QVariantList binds;
        const QString sql
            = QStringLiteral("SELECT rowid, %1 FROM %2%3%4")
                  .arg(quoteIdent(m_fields.at(index).name), quoteIdent(m_table), whereClause(binds), orderClause());
        std::vector<qint64> ids;
        QString text;
        std::vector<qsizetype> start;
        ids.reserve(m_ids.size());
        start.reserve(m_ids.size() + 1);
        text.reserve(qsizetype(m_ids.size()) * 12);
        try {
            Statement stmt(*m_conn, sql);
            for (int i = 0; i < binds.size(); ++i)
                stmt.bind(i + 1, binds.at(i));
            while (stmt.step()) {
                ids.push_back(stmt.columnInt(0));
                start.push_back(text.size());
                const auto *bytes = reinterpret_cast<const unsigned char *>(sqlite3_column_text(stmt.handle(), 1));
                const int length = sqlite3_column_bytes(stmt.handle(), 1);
                bool ascii = true;
                for (int i = 0; i < length && ascii; ++i)
                    ascii = bytes[i] < 0x80;
                if (ascii) {
                    const qsizetype at = text.size();
                    text.resize(at + length);
                    QChar *out = text.data() + at;
                    for (int i = 0; i < length; ++i)
                        out[i] = QChar(char16_t(bytes[i]));
                } else {
                    text += QString::fromUtf8(reinterpret_cast<const char *>(bytes), length);
                }
            }
            start.push_back(text.size());
        } catch (const std::exception &e) {
            failSql(e, "read");
        }
        // Normally the same rows in the same order as shown. A new row has no
        // stored text, and a table changed behind the shown rows is looked up
        // by id.
        std::vector<qsizetype> shownStart;
        shownStart.reserve(m_ids.size() + 1);
        QString shownText;
        size_t next = 0;
        bool aligned = true;
        for (size_t row = 0; row < m_ids.size() && aligned; ++row)
            aligned = m_ids[row] == 0 || (next < ids.size() && ids[next++] == m_ids[row]);
        if (aligned && ids.size() == m_ids.size()) {
            m_columnText = std::move(text);
            m_columnStart = std::move(start);
        } else {
            QHash<qint64, size_t> at;
            for (size_t i = 0; i < ids.size(); ++i)
                at.insert(ids[i], i);
            for (qint64 id : m_ids) {
                shownStart.push_back(shownText.size());
                const auto it = at.constFind(id);
                if (it != at.constEnd())
                    shownText += QStringView(text).mid(start[it.value()], start[it.value() + 1] - start[it.value()]);
            }
            shownStart.push_back(shownText.size());
            m_columnText = std::move(shownText);
            m_columnStart = std::move(shownStart);
        }
        m_columnCacheField = index;
    }
    const QStringView all(m_columnText);
    for (int row = std::max(fromRow, 0); row < int(m_ids.size()); ++row) {
        if (row == m_pos && isEditing()) {
            if (match(variantText(m_buffer.value(index))))
                return row;
            continue;
        }
        if (match(all.mid(m_columnStart[row], m_columnStart[row + 1] - m_columnStart[row])))
            return row;
    }
    return -1;
}

// ---------------------------------------------------------------- filter and order

void TableCursor::setFilter(const QString &text)
{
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
    if (!force && value == m_builtForMasterValue)
        return;
    // An edit of this cursor ends before it follows its master.
    checkBrowseMode();
    m_builtForMasterValue = value;
    reload(0, 0);
    announceRows(false, true);
}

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
    if (m_ids.empty())
        pos = 0;
    pos = std::clamp(pos, 0, int(m_ids.size()));
    m_ids.insert(m_ids.begin() + pos, 0);
    ++m_reloads;
    m_pos = pos;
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
    beginInsert(int(m_ids.size()));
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
        // Blank text is stored as the empty text, a blank number or picture as NULL.
        const QVariant &v = m_buffer.at(i);
        const FieldType type = m_fields.at(i).type;
        if (type == FieldType::String || type == FieldType::Memo)
            values << QVariant(variantText(v));
        else
            values << (isBlank(v) ? QVariant() : v);
    }

    qint64 rowId = currentRowId();
    try {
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
        } else if (!cols.isEmpty()) {
            QStringList sets;
            for (const QString &c : std::as_const(cols))
                sets << c + QStringLiteral(" = ?");
            Statement stmt(*m_conn, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                        .arg(quoteIdent(m_table), sets.join(QStringLiteral(", "))));
            int b = 1;
            for (const QVariant &v : std::as_const(values))
                stmt.bind(b++, v);
            stmt.bindInt(b, rowId);
            stmt.step();
            // The integer key is the row id: a changed key moves the row.
            if (m_assigned.contains(m_rowIdField) && !isBlank(m_buffer.at(m_rowIdField)))
                rowId = m_buffer.at(m_rowIdField).toLongLong();
        }
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        failSql(e, "write");
    }

    // Saved: the row takes its place in the order and stays current.
    const int pos = m_pos;
    m_state = State::Browse;
    m_assigned.clear();
    m_original.clear();
    reload(rowId, pos);
    announceRows(true, false);
    if (m_afterPost)
        m_afterPost(*this);
}

void TableCursor::cancel()
{
    if (!isEditing())
        return;
    if (m_state == State::Insert) {
        m_ids.erase(m_ids.begin() + m_pos);
        ++m_reloads;
        // Back on the row that was current when the new row was started.
        int back = std::min(m_insertReturn, int(m_ids.size()) - 1);
        if (back < 0 && !m_ids.empty())
            back = 0;
        m_pos = back;
        m_state = State::Browse;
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
        m_conn->checkWritable();
        Statement stmt(*m_conn, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdent(m_table)));
        stmt.bindInt(1, id);
        stmt.step();
    } catch (const std::exception &e) {
        failSql(e, "write");
    }
    m_state = State::Browse;
    m_assigned.clear();
    m_rowCache.remove(id);
    m_ids.erase(m_ids.begin() + m_pos);
    ++m_reloads;
    if (m_pos >= int(m_ids.size()))
        m_pos = int(m_ids.size()) - 1;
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

QVariant TableCursor::valueAt(int row, int index) const
{
    if (index < 0 || index >= m_fields.size())
        return {};
    if (row == m_pos)
        return m_fields.at(index).type == FieldType::Blob ? fieldValue(m_fields.at(index).name) : m_buffer.value(index);
    if (m_fields.at(index).type == FieldType::Blob)
        return (row >= 0 && row < int(m_ids.size())) ? QVariant(readBlob(m_ids[row], index)) : QVariant();
    const RowData *data = rowAt(row);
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
    try {
        Statement stmt(*m_conn, QStringLiteral("SELECT max(%1) FROM %2").arg(col, quoteIdent(m_table)));
        if (stmt.step()) {
            const qint64 v = stmt.columnInt(0);
            stmt.reset();
            return v;
        }
    } catch (const std::exception &e) {
        failSql(e, "read");
    }
    return 0;
}

} // namespace orv::db
