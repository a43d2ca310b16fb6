#include "platform/report/reportsource.h"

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

void CursorSource::endWalk(bool completed)
{
    if (!m_holding)
        return;
    const int last = m_reader ? m_reader->row() : -1;
    m_reader.reset();
    m_holding = false;
    try {
        // The walk ends on the last row it read.
        if (completed && last >= 0)
            m_cursor.moveTo(last);
    } catch (...) {
        m_cursor.enableControls();
        throw;
    }
    m_cursor.enableControls();
}

bool CursorSource::first()
{
    m_cursor.first();
    m_reader = m_cursor.readRows(m_fields);
    return m_cursor.recordCount() > 0 && m_reader->next();
}

bool CursorSource::next()
{
    return m_reader && m_reader->next();
}

QStringView CursorSource::fieldText(int field) const
{
    if (m_reader && m_reader->row() >= 0 && field >= 0 && field < m_fields.size())
        return m_reader->text(field);
    return {};
}

} // namespace orv::report
