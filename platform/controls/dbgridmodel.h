#pragma once

#include "platform/controls/cursorwatcher.h"
#include "platform/controls/datasource.h"
#include "platform/db/tablecursor.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

#include <functional>

namespace orv::ctl {

struct DBGridColumn
{
    QString field;
    QString title; // empty: the field's name
    int width = -1; // pixels; -1: a width that suits the field
};

// The rows of a cursor as a table, one column per grid column. It reads only
// the rows it is asked for (the cursor reads and caches them on demand), so a
// view reads no more rows than it shows. The vertical header marks the
// cursor's current row: browsing, editing or inserting.
//
// Text set into a cell of the current row goes into its field at once; when
// the field refuses it (a non-number in an integer field), the text is kept
// as a pending change of the cell, shown in the cell, and handed over again
// when the row is saved.
class DBGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DBGridModel(QObject *parent = nullptr);

    void setDataSource(DataSource *source) { m_watcher.setDataSource(source); }
    DataSource *dataSource() const { return m_watcher.dataSource(); }
    db::TableCursor *cursor() const { return m_watcher.cursor(); }
    // Runs before the cursor saves its row or leaves it, on whichever cursor
    // the model shows (the view's hand-over of an open cell editor).
    void setRecordUpdater(std::function<void()> updater) { m_watcher.setRecordUpdater(std::move(updater)); }

    // No columns: one per field of the cursor, pictures left out.
    void setColumns(const QList<DBGridColumn> &columns);
    QList<DBGridColumn> columns() const { return m_effective; }
    QString fieldOf(int column) const;
    // The characters a column shows by default: a text field its width, a
    // number six, a memo forty; 0 while the cursor is not open.
    int fieldWidth(int column) const;

    void setEditable(bool on);
    bool isEditable() const { return m_editable; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Shows an error box and returns false when the field refuses the text.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The cursor's current row, -1 for none.
    int currentRow() const;
    // Puts the text into the field of the current row, starting editing first
    // (automatic editing). Throws orv::Error; a refused text stays pending.
    void setCellText(int column, const QString &text);
    // Hands the pending texts to their fields. Throws orv::Error.
    void handOverPending();
    bool hasPending() const { return !m_pending.isEmpty(); }
    void setPendingText(int column, const QString &text) { m_pending.insert(column, text); }
    void dropPending();

signals:
    // The cursor's current row changed (or the rows were read again).
    void currentRowChanged(int row);
    // The current row shows its stored values afresh (another row, a
    // cancelled edit, a save): what was typed in it and not handed over is gone.
    void currentRowReset();

private:
    // A row that cannot be read while painting shows blank; the first such
    // error since the rows were last read is shown once, after the paint.
    void reportReadError(const std::exception &error) const;

    void reload();
    void onScrolled();
    void onStateChanged();
    void onRecordChanged(const QString &field);
    void rebuildColumns();
    bool validRow(int row) const { return row >= 0 && row < m_rows; }

    CursorWatcher m_watcher;
    QList<DBGridColumn> m_columns;
    QList<DBGridColumn> m_effective;
    QList<int> m_fieldIndexes;
    bool m_editable = false;
    mutable bool m_readErrorReported = false;
    int m_rows = 0;
    int m_shownCurrent = -1;
    QHash<int, QString> m_pending; // column -> refused text of the current row
};

} // namespace orv::ctl
