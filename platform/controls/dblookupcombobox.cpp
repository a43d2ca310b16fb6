/*
 * A drop-down that writes a key into the edited cursor's field, choosing among the rows of a
 * separate list cursor. LookupListModel exposes the list cursor's rows, reading each row's text
 * only when asked, and calls its reloaded callback after each reload or record change so that the
 * box shows the field again. showField maps the field's text to the row with that key, and choose
 * writes a chosen row's key once editing has started. typeAhead grows a search text from typed
 * letters and chooses the first row that matches, while m_showing keeps showField and choose from
 * running inside showField.
 */
#include "platform/controls/dblookupcombobox.h"

#include "platform/controls/cursorwatcher.h"
#include "platform/controls/datasource.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/fieldlink.h"
#include "platform/db/tablecursor.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QWheelEvent>

namespace orv::ctl {

// The rows of the list cursor, read when they are shown.
class LookupListModel : public QAbstractListModel
{
public:
    explicit LookupListModel(QObject *parent)
        : QAbstractListModel(parent)
    {
        connect(&m_watcher, &CursorWatcher::rebound, this, &LookupListModel::reload);
        connect(&m_watcher, &CursorWatcher::dataSetChanged, this, &LookupListModel::reload);
        connect(&m_watcher, &CursorWatcher::cursorDestroyed, this, &LookupListModel::reload);
        // A record change repaints only the list cursor's current row, when it is in range, then
        // lets the box show its field again in case that row's key or text changed.
        connect(&m_watcher, &CursorWatcher::recordChanged, this, [this] {
            const int row = m_watcher.cursor()->recNo();
            if (row >= 0 && row < m_rows)
                emit dataChanged(index(row), index(row));
            if (reloaded)
                reloaded();
        });
    }

    void setSource(DataSource *source) { m_watcher.setDataSource(source); }
    DataSource *source() const { return m_watcher.dataSource(); }

    void setFields(const QString &key, const QString &shown)
    {
        m_keyField = key;
        m_listField = shown;
        reload();
    }
    QString keyField() const { return m_keyField; }
    QString listField() const { return m_listField; }

    // A flat list: only the root has rows.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows past the count read at the last reload, or a lost cursor, give no data.
        if (!index.isValid() || index.row() >= m_rows || !m_watcher.cursor())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return shownAt(index.row());
        // UserRole carries the row's key, apart from the text shown.
        if (role == Qt::UserRole)
            return keyAt(index.row());
        return {};
    }

    // Without a list field the key itself is shown.
    QString shownAt(int row) const { return textAt(row, m_listField.isEmpty() ? m_keyField : m_listField); }
    QString keyAt(int row) const { return textAt(row, m_keyField); }
    // A linear scan that reads every row's key; -1 when no row matches, which includes an empty
    // list.
    int rowOfKey(const QString &key) const
    {
        for (int row = 0; row < m_rows; ++row) {
            if (keyAt(row) == key)
                return row;
        }
        return -1;
    }
    int firstStartingWith(const QString &text) const
    {
        // Case-insensitive prefix match in cursor order: "ca" finds whichever of "Carl" and
        // "Camilla" comes first.
        for (int row = 0; row < m_rows; ++row) {
            if (shownAt(row).startsWith(text, Qt::CaseInsensitive))
                return row;
        }
        return -1;
    }

    std::function<void()> reloaded;

private:
    QString textAt(int row, const QString &fieldName) const
    {
        const db::TableCursor *cursor = m_watcher.cursor();
        // A missing cursor or an unknown field name gives an empty text.
        const int field = cursor ? cursor->fieldIndex(fieldName) : -1;
        if (field < 0)
            return {};
        try {
            return cursor->textAt(row, field);
        } catch (const std::exception &) {
            return {}; // a row that cannot be read shows blank
        }
    }

    void reload()
    {
        const db::TableCursor *cursor = m_watcher.cursor();
        beginResetModel();
        // A full reset: the row count is read once, 0 for a missing or closed cursor.
        m_rows = (cursor && cursor->isOpen()) ? cursor->rowCount() : 0;
        endResetModel();
        if (reloaded)
            reloaded();
    }

    CursorWatcher m_watcher;
    QString m_keyField;
    QString m_listField;
    int m_rows = 0;
};

namespace {

// Opens the list below the box with the rows asked for visible, in every
// style (some styles open a list over the box that shows every row).
class ListBelowStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // 0 turns off the popup placed over the box, so the list opens below it.
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle *listBelowStyle()
{
    // One style shared by every box, parented to the application; the QPointer makes a new one
    // should it have been destroyed.
    static QPointer<QStyle> style;
    if (!style) {
        style = new ListBelowStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

DBLookupComboBox::DBLookupComboBox(QWidget *parent)
    : QComboBox(parent)
    , DataEditControl(this)
    , m_model(new LookupListModel(this))
{
    setStyle(listBelowStyle());
    setEditable(false);
    setModel(m_model);
    setInsertPolicy(QComboBox::NoInsert);
    setFocusPolicy(Qt::StrongFocus);
    // Each reload or record change of the list shows the field again, so the shown row follows the
    // list.
    m_model->reloaded = [this] { showField(); };
    connect(m_link, &FieldLink::dataChanged, this, &DBLookupComboBox::showField);
    // activated comes only from the user's choice, never from setCurrentIndex.
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::choose);
}

void DBLookupComboBox::setListSource(DataSource *source)
{
    m_model->setSource(source);
}

DataSource *DBLookupComboBox::listSource() const
{
    return m_model->source();
}

void DBLookupComboBox::setKeyField(const QString &field)
{
    m_model->setFields(field, m_model->listField());
}

QString DBLookupComboBox::keyField() const
{
    return m_model->keyField();
}

void DBLookupComboBox::setListField(const QString &field)
{
    m_model->setFields(m_model->keyField(), field);
}

QString DBLookupComboBox::listField() const
{
    return m_model->listField();
}

QString DBLookupComboBox::keyValue() const
{
    const int row = currentIndex();
    return row < 0 ? QString() : m_model->keyAt(row);
}

void DBLookupComboBox::showField()
{
    if (m_showing)
        return;
    m_showing = true;
    const QString key = m_link->fieldText();
    // An inactive link or an empty key shows no row (index -1).
    const int row = (m_link->isActive() && !key.isEmpty()) ? m_model->rowOfKey(key) : -1;
    setCurrentIndex(row);
    m_showing = false;
}

void DBLookupComboBox::choose(int row)
{
    if (m_showing)
        return;
    if (row >= 0) {
        const QString key = m_model->keyAt(row);
        guarded([&] {
            // Writes only when the key differs, so choosing the row already shown changes nothing.
            if (m_link->edit() && m_link->fieldText() != key)
                m_link->cursor()->setFieldText(m_link->fieldName(), key);
        });
    }
    // Showing the field again puts the box back on the field's row when the write failed or was
    // refused.
    showField();
}

void DBLookupComboBox::typeAhead(const QString &text)
{
    // After a pause longer than the interval the search starts over; an interval of 0 never
    // restarts it.
    if (m_searchInterval > 0 && m_lastKey.isValid() && m_lastKey.elapsed() > m_searchInterval)
        m_search.clear();
    m_lastKey.start();
    const QString wanted = m_search + text;
    const int row = m_model->firstStartingWith(wanted);
    if (row < 0)
        return; // no row begins so: the letter is ignored
    // The search grows only when a row matches: after "b", an "x" with no row beginning "bx"
    // leaves it at "b".
    m_search = wanted;
    choose(row);
}

void DBLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // Backspace and Esc clear the search and keep their usual combo-box meaning.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Escape) {
        m_search.clear();
        QComboBox::keyPressEvent(event);
        return;
    }
    // Printable text without Ctrl or Alt is always consumed, so QComboBox's own search never sees
    // it, even when the field cannot be changed.
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (m_link->canModify())
            typeAhead(text);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DBLookupComboBox::focusInEvent(QFocusEvent *event)
{
    m_search.clear();
    QComboBox::focusInEvent(event);
}

void DBLookupComboBox::focusOutEvent(QFocusEvent *event)
{
    m_search.clear();
    QComboBox::focusOutEvent(event);
}

void DBLookupComboBox::wheelEvent(QWheelEvent *event)
{
    // The wheel scrolls what lies under the box; it chooses nothing.
    event->ignore();
}

void DBLookupComboBox::showPopup()
{
    QComboBox::showPopup();
    QWidget *popup = view()->window();
    // With no popup window of its own there is nothing to move.
    if (!popup || popup == window())
        return;
    const int width = m_dropDownWidth > 0 ? m_dropDownWidth : this->width();
    QRect geometry = popup->geometry();
    geometry.setWidth(width);
    const QPoint boxLeft = mapToGlobal(QPoint(0, 0));
    // Right alignment lines up the right edges: a 200-pixel box at x=100 with a 300-pixel list
    // puts the list at x=0.
    geometry.moveLeft(m_alignRight ? boxLeft.x() + this->width() - width : boxLeft.x());
    popup->setGeometry(geometry);
}

} // namespace orv::ctl
