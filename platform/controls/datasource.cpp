/*
 * Holds a guarded pointer to a cursor, signals each switch to another cursor, and decides when a
 * bound control may put that cursor into editing.
 */
#include "platform/controls/datasource.h"

#include "platform/db/tablecursor.h"

namespace orv::ctl {

DataSource::DataSource(QObject *parent)
    : QObject(parent)
{
}

DataSource::DataSource(const QString &name, db::TableCursor *cursor, QObject *parent)
    : QObject(parent)
    , m_cursor(cursor)
{
    setObjectName(name);
}

void DataSource::setCursor(db::TableCursor *cursor)
{
    if (m_cursor == cursor)
        return;
    m_cursor = cursor;
    emit cursorChanged();
}

bool DataSource::edit()
{
    if (!m_cursor || !m_cursor->isOpen())
        return false;
    // An edit already under way counts as success, whether or not autoEdit is on.
    if (m_cursor->isEditing())
        return true;
    if (!m_autoEdit || !m_cursor->canModify())
        return false;
    m_cursor->edit();
    return m_cursor->isEditing();
}

} // namespace orv::ctl
