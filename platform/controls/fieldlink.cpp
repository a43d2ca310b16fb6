/*
 * Ties one control to one field of the cursor behind a data source, through a CursorWatcher.
 * Rebinding, scrolling or a data-set change clears the modified flag and emits dataChanged, so the
 * control reads the field again. A record change does the same only when it names this field or no
 * field. When the cursor asks for the record to be updated, updateRecord calls the control's
 * hand-over function, but only if the control marked itself modified and the cursor is editing.
 */
#include "platform/controls/fieldlink.h"

#include "platform/controls/datasource.h"
#include "platform/db/tablecursor.h"

namespace orv::ctl {

FieldLink::FieldLink(QObject *parent)
    : QObject(parent)
{
    m_watcher.setRecordUpdater([this] { updateRecord(); });
    connect(&m_watcher, &CursorWatcher::rebound, this, &FieldLink::rebound);
    connect(&m_watcher, &CursorWatcher::cursorDestroyed, this, &FieldLink::rebound);
    connect(&m_watcher, &CursorWatcher::dataSetChanged, this, &FieldLink::refresh);
    connect(&m_watcher, &CursorWatcher::scrolled, this, &FieldLink::refresh);
    connect(&m_watcher, &CursorWatcher::recordChanged, this, &FieldLink::onRecordChanged);
    connect(&m_watcher, &CursorWatcher::stateChanged, this, &FieldLink::stateChanged);
}

void FieldLink::setDataSource(DataSource *source)
{
    if (m_watcher.dataSource() == source)
        return;
    m_watcher.setDataSource(source);
}

void FieldLink::setFieldName(const QString &field)
{
    m_field = field;
    m_modified = false;
    emit stateChanged();
    emit dataChanged();
}

void FieldLink::rebound()
{
    m_modified = false;
    emit stateChanged();
    emit dataChanged();
}

void FieldLink::onRecordChanged(const QString &field)
{
    // The names are compared case-insensitively, and an empty name stands for the whole record.
    if (field.isEmpty() || field.compare(m_field, Qt::CaseInsensitive) == 0)
        refresh();
}

void FieldLink::refresh()
{
    m_modified = false;
    emit dataChanged();
}

void FieldLink::setReadOnly(bool on)
{
    m_readOnly = on;
    emit stateChanged();
}

bool FieldLink::isActive() const
{
    const db::TableCursor *c = cursor();
    // When the link is inactive, the field accessors below return empty text, an empty blob or
    // width 0.
    return c && c->isOpen() && !m_field.isEmpty() && c->fieldIndex(m_field) >= 0;
}

bool FieldLink::isEditing() const
{
    return isActive() && cursor()->isEditing();
}

bool FieldLink::canModify() const
{
    return isActive() && !m_readOnly && cursor()->canModify();
}

bool FieldLink::edit()
{
    if (!canModify())
        return false;
    // When the cursor is already editing, the data source is not asked to edit again.
    if (cursor()->isEditing())
        return true;
    return dataSource() && dataSource()->edit();
}

void FieldLink::setModified()
{
    m_modified = true;
}

void FieldLink::reset()
{
    refresh();
}

void FieldLink::updateRecord()
{
    // The modified flag is cleared only after the hand-over returns, so it stays set if the
    // hand-over throws.
    if (!m_modified || !m_handOver || !isEditing() || m_readOnly)
        return;
    m_handOver();
    m_modified = false;
}

QString FieldLink::fieldText() const
{
    return isActive() ? cursor()->fieldText(m_field) : QString();
}

QByteArray FieldLink::fieldBlob() const
{
    return isActive() ? cursor()->fieldBlob(m_field) : QByteArray();
}

int FieldLink::fieldWidth() const
{
    return isActive() ? cursor()->fieldDef(m_field).width : 0;
}

} // namespace orv::ctl
