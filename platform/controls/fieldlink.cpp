#include "platform/controls/fieldlink.h"

#include "platform/controls/datasource.h"
#include "platform/db/tablecursor.h"

namespace orv::ctl {

FieldLink::FieldLink(QObject *parent)
    : QObject(parent)
{
}

FieldLink::~FieldLink()
{
    if (m_cursor && m_updaterId)
        m_cursor->removeRecordUpdater(m_updaterId);
}

void FieldLink::setDataSource(DataSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &DataSource::cursorChanged, this, &FieldLink::rebind);
        connect(m_source, &QObject::destroyed, this, &FieldLink::rebind);
    }
    rebind();
}

void FieldLink::setFieldName(const QString &field)
{
    m_field = field;
    m_modified = false;
    emit stateChanged();
    emit dataChanged();
}

db::TableCursor *FieldLink::cursor() const
{
    return m_cursor;
}

void FieldLink::rebind()
{
    db::TableCursor *cursor = m_source ? m_source->cursor() : nullptr;
    if (cursor != m_cursor) {
        for (const auto &c : std::as_const(m_connections))
            disconnect(c);
        m_connections.clear();
        if (m_cursor && m_updaterId)
            m_cursor->removeRecordUpdater(m_updaterId);
        m_updaterId = 0;
        m_cursor = cursor;
        if (m_cursor) {
            m_updaterId = m_cursor->addRecordUpdater([this] { updateRecord(); });
            m_connections << connect(m_cursor, &db::TableCursor::dataSetChanged, this, &FieldLink::refresh)
                          << connect(m_cursor, &db::TableCursor::scrolled, this, &FieldLink::refresh)
                          << connect(m_cursor, &db::TableCursor::recordChanged, this, &FieldLink::onRecordChanged)
                          << connect(m_cursor, &db::TableCursor::stateChanged, this, &FieldLink::stateChanged)
                          << connect(m_cursor, &QObject::destroyed, this, [this] {
                                 m_updaterId = 0;
                                 m_modified = false;
                                 emit stateChanged();
                                 emit dataChanged();
                             });
        }
    }
    m_modified = false;
    emit stateChanged();
    emit dataChanged();
}

void FieldLink::onRecordChanged(const QString &field)
{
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
    return m_cursor && m_cursor->isOpen() && !m_field.isEmpty() && m_cursor->fieldIndex(m_field) >= 0;
}

bool FieldLink::isEditing() const
{
    return isActive() && m_cursor->isEditing();
}

bool FieldLink::canModify() const
{
    return isActive() && !m_readOnly && m_cursor->canModify();
}

bool FieldLink::edit()
{
    if (!canModify())
        return false;
    if (m_cursor->isEditing())
        return true;
    return m_source && m_source->edit();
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
    if (!m_modified || !m_handOver || !isEditing() || m_readOnly)
        return;
    m_handOver();
    m_modified = false;
}

QString FieldLink::fieldText() const
{
    return isActive() ? m_cursor->fieldText(m_field) : QString();
}

QByteArray FieldLink::fieldBlob() const
{
    return isActive() ? m_cursor->fieldBlob(m_field) : QByteArray();
}

int FieldLink::fieldWidth() const
{
    return isActive() ? m_cursor->fieldDef(m_field).width : 0;
}

} // namespace orv::ctl
