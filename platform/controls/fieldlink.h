#pragma once

#include "platform/controls/cursorwatcher.h"
#include "platform/controls/datasource.h"
#include "platform/db/tablecursor.h"

#include <QObject>
#include <QString>

#include <functional>

namespace orv::ctl {

// What every data-bound control needs: its data source and field, the
// cursor's signals turned into "show the field again", and the hand-over of a
// change the user made in the control.
//
// The control marks itself modified when the user changes it (after edit()
// succeeded). While bound, the link has a record updater on the cursor: before
// the row is saved or the cursor moves, a modified control hands its value to
// the field through the handOver function; an unmodified control hands over
// nothing, so no field counts as assigned through it.
class FieldLink : public QObject
{
    Q_OBJECT

public:
    explicit FieldLink(QObject *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_watcher.dataSource(); }
    void setFieldName(const QString &field);
    QString fieldName() const { return m_field; }
    db::TableCursor *cursor() const { return m_watcher.cursor(); }

    // Writes the control's pending value into the field (throws orv::Error).
    void setHandOver(std::function<void()> handOver) { m_handOver = std::move(handOver); }

    // A read-only control never starts editing and hands nothing over.
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }

    bool isActive() const; // bound to an open cursor that has the field
    bool isEditing() const; // ...and the cursor is editing or inserting
    bool canModify() const; // active, not read-only, the cursor can be changed

    // Starts editing by automatic editing: typing into a bound box puts the
    // cursor into edit mode first. True when the cursor is now editing. Throws orv::Error.
    bool edit();

    void setModified();
    bool isModified() const { return m_modified; }
    // Drops the control's change: the control shows the stored value again.
    void reset();
    // Hands a pending change to the field now; nothing when unmodified.
    void updateRecord();

    // The field as stored in the current row; empty or null when not active.
    QString fieldText() const;
    QByteArray fieldBlob() const;
    int fieldWidth() const; // characters a text field holds; 0 when unlimited

signals:
    // Show the field's value again (another row, the field changed, opened,
    // closed). A pending change is dropped before this is emitted.
    void dataChanged();
    // The cursor opened, closed or was replaced; or editing began or ended.
    void stateChanged();

private:
    void rebound();
    void onRecordChanged(const QString &field);
    void refresh();

    CursorWatcher m_watcher;
    QString m_field;
    bool m_readOnly = false;
    bool m_modified = false;
    std::function<void()> m_handOver;
};

} // namespace orv::ctl
