/*
 * Keeps a watcher attached to whatever cursor its data source names now. setDataSource swaps the
 * source connections and always calls rebind. rebind compares the source's cursor with the one
 * followed, and only on a change drops the old signal connections and record updater and sets them
 * up again on the new cursor. m_updaterId is zero whenever no updater is registered.
 */
#include "platform/controls/cursorwatcher.h"

namespace orv::ctl {

CursorWatcher::CursorWatcher(QObject *parent)
    : QObject(parent)
{
}

CursorWatcher::~CursorWatcher()
{
    // Unregisters the updater from a cursor that is still alive, so it keeps no updater for this
    // watcher once the watcher is gone.
    removeUpdater();
}

void CursorWatcher::setDataSource(DataSource *source)
{
    if (m_source != source) {
        if (m_source)
            disconnect(m_source, nullptr, this, nullptr);
        m_source = source;
        if (m_source) {
            connect(m_source, &DataSource::cursorChanged, this, &CursorWatcher::rebind);
            // A destroyed source leaves m_source null through QPointer, so rebind then finds no
            // cursor and lets go of the old one.
            connect(m_source, &QObject::destroyed, this, &CursorWatcher::rebind);
        }
    }
    // Runs even for an unchanged source, so rebound() is emitted every time.
    rebind();
}

void CursorWatcher::setRecordUpdater(std::function<void()> updater)
{
    removeUpdater();
    m_updater = std::move(updater);
    addUpdater();
}

void CursorWatcher::rebind()
{
    db::TableCursor *cursor = m_source ? m_source->cursor() : nullptr;
    // For the same cursor the connections and updater stay; only rebound() below is emitted.
    if (cursor != m_cursor) {
        for (const auto &c : std::as_const(m_connections))
            disconnect(c);
        m_connections.clear();
        removeUpdater();
        m_cursor = cursor;
        if (m_cursor) {
            addUpdater();
            m_connections << connect(m_cursor, &db::TableCursor::dataSetChanged, this, &CursorWatcher::dataSetChanged)
                          << connect(m_cursor, &db::TableCursor::scrolled, this, &CursorWatcher::scrolled)
                          << connect(m_cursor, &db::TableCursor::stateChanged, this, &CursorWatcher::stateChanged)
                          << connect(m_cursor, &db::TableCursor::recordChanged, this, &CursorWatcher::recordChanged)
                          << connect(m_cursor, &QObject::destroyed, this, [this] {
                                 // Its updaters went with it.
                                 m_updaterId = 0;
                                 m_connections.clear();
                                 emit cursorDestroyed();
                             });
        }
    }
    emit rebound();
}

void CursorWatcher::addUpdater()
{
    if (m_cursor && m_updater)
        m_updaterId = m_cursor->addRecordUpdater(m_updater);
}

void CursorWatcher::removeUpdater()
{
    if (m_cursor && m_updaterId)
        m_cursor->removeRecordUpdater(m_updaterId);
    // Reset even without a cursor, so a later addUpdater starts from no registration.
    m_updaterId = 0;
}

} // namespace orv::ctl
