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
    m_at = -1;
}

void CursorSource::endWalk(bool completed)
{
    if (!m_holding)
        return;
    const int last = m_reader ? m_reader->row() : m_at;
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
    m_at = -1;
    m_cursor.first();
    m_reader = m_cursor.readRows(m_fields);
    return m_cursor.recordCount() > 0 && m_reader->next();
}

bool CursorSource::next()
{
    return m_reader && m_reader->next();
}

int CursorSource::count()
{
    return m_cursor.recordCount();
}

void CursorSource::seek(int record)
{
    // Read where it stands, without moving the cursor: the walk moves it to
    // the last row it read when it ends.
    m_reader.reset();
    m_texts.clear();
    for (const QString &field : std::as_const(m_fields)) {
        const int index = m_cursor.fieldIndex(field);
        m_texts.append(index < 0 ? QString() : m_cursor.textAt(record, index));
    }
    if (m_holding)
        m_at = record;
}

QStringView CursorSource::fieldText(int field) const
{
    if (!m_reader && field >= 0 && field < m_texts.size())
        return m_texts.at(field);
    if (m_reader && m_reader->row() >= 0 && field >= 0 && field < m_fields.size())
        return m_reader->text(field);
    return {};
}

} // namespace orv::report
