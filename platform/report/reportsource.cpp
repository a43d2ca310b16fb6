#include "platform/report/reportsource.h"

#include "platform/db/tablecursor.h"

namespace orv::report {

void CursorSource::beginWalk()
{
    if (m_holding)
        return;
    // An edit in progress ends before the walk, while the views still follow.
    m_cursor.checkBrowseMode();
    m_cursor.disableControls();
    m_holding = true;
}

void CursorSource::endWalk()
{
    if (!m_holding)
        return;
    m_holding = false;
    m_cursor.enableControls();
}

bool CursorSource::first()
{
    m_cursor.first();
    return m_cursor.recordCount() > 0;
}

bool CursorSource::next()
{
    if (m_cursor.isLast())
        return false;
    m_cursor.next();
    return true;
}

QString CursorSource::fieldText(const QString &field) const
{
    return m_cursor.fieldText(field);
}

} // namespace orv::report
