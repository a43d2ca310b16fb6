#pragma once

#include "platform/db/tablecursor.h"

#include <QObject>
#include <QPointer>

namespace orv::ctl {

// The link between a cursor and the controls that show it. Controls bind to a
// data source and a field; the data source may be pointed at another cursor,
// and the controls follow.
//
// With autoEdit (the default) typing into or choosing in a bound control puts
// the cursor into editing of its current row; without it the controls refuse
// changes until the cursor is put into editing by other means.
class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(QObject *parent = nullptr);
    DataSource(const QString &name, db::TableCursor *cursor, QObject *parent = nullptr);

    QString name() const { return objectName(); }

    void setCursor(db::TableCursor *cursor);
    db::TableCursor *cursor() const { return m_cursor; }

    void setAutoEdit(bool on) { m_autoEdit = on; }
    bool autoEdit() const { return m_autoEdit; }

    // Puts the cursor into editing when autoEdit allows it (a cursor without
    // a row starts a new one). True when the cursor is now editing or
    // inserting. Throws orv::Error as the cursor does.
    bool edit();

signals:
    void cursorChanged();

private:
    QPointer<db::TableCursor> m_cursor;
    bool m_autoEdit = true;
};

} // namespace orv::ctl
