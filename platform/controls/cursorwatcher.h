#pragma once

#include "platform/controls/datasource.h"
#include "platform/db/tablecursor.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace orv::ctl {

// Follows the cursor of a data source for a control: it stays connected to
// the cursor the source names now - through another source, a source pointed
// at another cursor, a source that goes away (no cursor then) and a cursor
// that goes away - and passes that cursor's signals on. A control connects to
// the watcher once and never to a cursor itself.
//
// A record updater given to the watcher is kept on whichever cursor it
// follows: added when it starts following a cursor, removed when it stops
// (or the watcher goes).
class CursorWatcher : public QObject
{
    Q_OBJECT

public:
    explicit CursorWatcher(QObject *parent = nullptr);
    ~CursorWatcher() override;

    // Follows the cursor of `source` (none for no source). Emits rebound()
    // every time, even for the source followed already; the connections to
    // a cursor followed before and after stay as they are.
    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    db::TableCursor *cursor() const { return m_cursor; }

    // Runs before the followed cursor saves its row or leaves it (see
    // TableCursor::addRecordUpdater); an empty function removes it.
    void setRecordUpdater(std::function<void()> updater);

signals:
    // The source was set, pointed at a cursor (perhaps the same one) or went
    // away: cursor() is the one now followed.
    void rebound();
    // The followed cursor's signals.
    void dataSetChanged();
    void scrolled();
    void stateChanged();
    void recordChanged(const QString &field);
    // The followed cursor was destroyed: cursor() is null from now on (its
    // signals already stopped).
    void cursorDestroyed();

private:
    void rebind();
    void addUpdater();
    void removeUpdater();

    QPointer<DataSource> m_source;
    QPointer<db::TableCursor> m_cursor;
    QList<QMetaObject::Connection> m_connections;
    std::function<void()> m_updater;
    int m_updaterId = 0;
};

} // namespace orv::ctl
