/*
 * Adapts a table cursor to a Qt table model: a CursorWatcher's signals drive full reloads and
 * row-level notifications, while data() reads each asked-for cell through the cursor. Columns are
 * the given list or, when that is empty, one per non-blob field, each with its field index looked
 * up on the open cursor. Edits go through setCellText, which starts editing through the data
 * source and keeps refused text in m_pending until handOverPending, dropPending, a scroll or a
 * reload clears it. The vertical header shows an icon on the cursor's current row only, picked by
 * the cursor's state.
 */
#include "platform/controls/dbgridmodel.h"

#include "platform/base/error.h"
#include "platform/controls/datasource.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/glyphs.h"
#include "platform/db/tablecursor.h"

namespace orv::ctl {

DBGridModel::DBGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // Rebinding, a new data set and a destroyed cursor all lead to the same full re-read of row
    // count and columns.
    connect(&m_watcher, &CursorWatcher::rebound, this, &DBGridModel::reload);
    connect(&m_watcher, &CursorWatcher::dataSetChanged, this, &DBGridModel::reload);
    connect(&m_watcher, &CursorWatcher::scrolled, this, &DBGridModel::onScrolled);
    connect(&m_watcher, &CursorWatcher::stateChanged, this, &DBGridModel::onStateChanged);
    connect(&m_watcher, &CursorWatcher::recordChanged, this, &DBGridModel::onRecordChanged);
    connect(&m_watcher, &CursorWatcher::cursorDestroyed, this, &DBGridModel::reload);
}

void DBGridModel::setColumns(const QList<DBGridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    rebuildColumns();
    endResetModel();
}

void DBGridModel::rebuildColumns()
{
    // Field indexes are looked up only while the cursor is open; otherwise each column gets -1,
    // which data, flags and fieldWidth treat as a column with no field.
    m_effective.clear();
    m_fieldIndexes.clear();
    const db::TableCursor *c = cursor();
    const bool open = c && c->isOpen();
    if (m_columns.isEmpty()) {
        if (open) {
            for (const db::FieldDef &def : c->fields()) {
                if (def.type != db::FieldType::Blob)
                    m_effective << DBGridColumn{def.name, def.name, -1};
            }
        }
    } else {
        m_effective = m_columns;
    }
    for (DBGridColumn &column : m_effective) {
        if (column.title.isEmpty())
            column.title = column.field;
        // A field name the cursor does not have also gives -1, so such a column shows blank and is
        // never editable.
        m_fieldIndexes << (open ? c->fieldIndex(column.field) : -1);
    }
}

QString DBGridModel::fieldOf(int column) const
{
    return m_effective.value(column).field;
}

int DBGridModel::fieldWidth(int column) const
{
    // value() with -1 as default makes an out-of-range column read as unmapped, so its width is 0.
    const int index = m_fieldIndexes.value(column, -1);
    const db::TableCursor *c = cursor();
    if (!c || index < 0)
        return 0;
    const db::FieldDef &def = c->fields().at(index);
    switch (def.type) {
    case db::FieldType::Integer:
        return 6; // a year, a count
    case db::FieldType::String:
        return def.width;
    default:
        return 40; // remarks and pictures: as wide as a column gets
    }
}

void DBGridModel::setEditable(bool on)
{
    // An unchanged setting skips the reset, so views keep their current cell and scroll position.
    if (m_editable == on)
        return;
    beginResetModel();
    m_editable = on;
    endResetModel();
}

int DBGridModel::currentRow() const
{
    const db::TableCursor *c = cursor();
    return (c && c->isOpen()) ? c->recNo() : -1;
}

void DBGridModel::reportReadError(const std::exception &error) const
{
    // The flag is cleared only by reload, so a paint that fails on many cells shows a single error
    // box.
    if (m_readErrorReported)
        return;
    m_readErrorReported = true;
    const db::TableCursor *c = cursor();
    const auto *ours = dynamic_cast<const Error *>(&error);
    // An orv::Error is shown as it is; any other exception is wrapped with the table name and its
    // what() text.
    const Error shown = ours ? *ours
                             : Error(QStringLiteral("Cannot read the table file %1: %2")
                                         .arg(c ? c->tableName() : QString(), QString::fromUtf8(error.what())),
                                     c ? c->name() : QString());
    // Not from inside a paint: the error box waits for the event loop.
    QMetaObject::invokeMethod(
        const_cast<DBGridModel *>(this), [shown] { showError(shown); }, Qt::QueuedConnection);
}

void DBGridModel::reload()
{
    m_readErrorReported = false;
    beginResetModel();
    const db::TableCursor *c = cursor();
    // The row count is taken once here; m_rows stays fixed until the next reload, and validRow
    // checks against this count.
    m_rows = (c && c->isOpen()) ? c->rowCount() : 0;
    m_pending.clear();
    rebuildColumns();
    endResetModel();
    // m_shownCurrent remembers which row carries the marker, so onScrolled can repaint the header
    // of the row it leaves.
    m_shownCurrent = currentRow();
    emit currentRowChanged(m_shownCurrent);
}

void DBGridModel::onScrolled()
{
    const int before = m_shownCurrent;
    m_shownCurrent = currentRow();
    // Pending texts belong to the row they were typed on, so a move drops them. E.g. moving from
    // row 3 to row 4 repaints both headers, 3 to clear its icon and 4 to show it.
    m_pending.clear();
    if (validRow(before))
        emit headerDataChanged(Qt::Vertical, before, before);
    if (validRow(m_shownCurrent))
        emit headerDataChanged(Qt::Vertical, m_shownCurrent, m_shownCurrent);
    emit currentRowReset();
    emit currentRowChanged(m_shownCurrent);
}

void DBGridModel::onStateChanged()
{
    const int row = currentRow();
    if (validRow(row))
        emit headerDataChanged(Qt::Vertical, row, row);
}

void DBGridModel::onRecordChanged(const QString &field)
{
    // An empty field name clears every pending text and announces a reset below; a named field
    // keeps pending texts and only repaints the row.
    if (field.isEmpty())
        m_pending.clear();
    const int row = currentRow();
    if (validRow(row) && !m_effective.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_effective.size()) - 1));
    if (field.isEmpty())
        emit currentRowReset();
}

int DBGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_effective.size());
}

QVariant DBGridModel::data(const QModelIndex &index, int role) const
{
    const db::TableCursor *c = cursor();
    if (!index.isValid() || !validRow(index.row()) || !c)
        return {};
    const int field = m_fieldIndexes.value(index.column(), -1);
    if (field < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Pending text overrides the stored value only on the cursor's current row, since
        // m_pending is keyed by column alone.
        if (index.row() == c->recNo()) {
            const auto it = m_pending.constFind(index.column());
            if (it != m_pending.constEnd())
                return it.value();
        }
        try {
            // textAt can throw for a row that cannot be read; the error is reported once and the
            // cell shows blank.
            return c->textAt(index.row(), field);
        } catch (const std::exception &e) {
            reportReadError(e);
            return {}; // a row that cannot be read (while painting) shows blank
        }
    case Qt::TextAlignmentRole:
        if (c->fields().at(field).type == db::FieldType::Integer)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_effective.size())
            return m_effective.at(section).title;
        return {};
    }
    // Only the current row gets a decoration; every other row header stays empty.
    if (role != Qt::DecorationRole || section != currentRow() || !validRow(section))
        return {};
    // The icons are built on the first call and shared by every model afterwards.
    static const QIcon current = glyphIcon(Glyph::RowCurrent);
    static const QIcon editing = glyphIcon(Glyph::RowEditing);
    static const QIcon inserting = glyphIcon(Glyph::RowInserting);
    switch (cursor()->state()) {
    case db::TableCursor::State::Edit:
        return editing;
    case db::TableCursor::State::Insert:
        return inserting;
    default:
        return current;
    }
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const db::TableCursor *c = cursor();
    // A cell is editable only when the model is editable, the cursor can be modified and the
    // column maps to a field.
    if (m_editable && c && c->canModify() && m_fieldIndexes.value(index.column(), -1) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DBGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    db::TableCursor *c = cursor();
    if (role != Qt::EditRole || !index.isValid() || !validRow(index.row()) || !c)
        return false;
    // The cursor moves to the edited row first because setCellText always works on the current
    // row; a thrown error makes the result false.
    return guarded([&] {
        if (index.row() != c->recNo())
            c->moveTo(index.row());
        setCellText(index.column(), value.toString());
    });
}

void DBGridModel::setCellText(int column, const QString &text)
{
    db::TableCursor *c = cursor();
    if (!c || !c->isOpen())
        return;
    const QString field = fieldOf(column);
    if (field.isEmpty() || c->fieldIndex(field) < 0)
        return;
    // Automatic editing: a cursor not yet editing is put into edit through the data source; with
    // no source or a refused edit, the text is dropped without a message.
    if (!c->isEditing() && !(dataSource() && dataSource()->edit()))
        return;
    const int row = currentRow();
    // The text goes into m_pending before the hand-over and is removed only after it succeeds, so
    // when setFieldText throws, the refused text stays pending and keeps showing in the cell.
    m_pending.insert(column, text);
    c->setFieldText(field, text);
    m_pending.remove(column);
    if (validRow(row))
        emit dataChanged(index(row, column), index(row, column));
}

void DBGridModel::handOverPending()
{
    db::TableCursor *c = cursor();
    if (!c || !c->isEditing())
        return;
    // Columns are handed over in ascending order; each is removed only after its field accepts it,
    // so a throw leaves the failing column and all later ones pending.
    QList<int> columns = m_pending.keys();
    std::sort(columns.begin(), columns.end());
    for (int column : std::as_const(columns)) {
        const QString text = m_pending.value(column);
        c->setFieldText(fieldOf(column), text);
        m_pending.remove(column);
    }
}

void DBGridModel::dropPending()
{
    // Nothing pending means nothing to repaint, so no dataChanged is sent.
    if (m_pending.isEmpty())
        return;
    m_pending.clear();
    const int row = currentRow();
    if (validRow(row) && !m_effective.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_effective.size()) - 1));
}

} // namespace orv::ctl
