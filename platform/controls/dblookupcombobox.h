#pragma once

#include "platform/controls/databound.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>

namespace orv::ctl {

class DataSource;
class LookupListModel;

// A data drop-down list: writes its key field of the edited cursor; its rows
// come from a list source, each shown by its list field and keyed by its key
// field. It shows the list row whose key equals the field, or nothing when
// there is none. Choosing a row starts editing and writes the row's key.
// Typing letters chooses the first row whose shown text begins with the
// letters typed so far, letter case ignored. Its data source and field are
// the edited cursor and the field the key is written to.
class DBLookupComboBox : public QComboBox, public DataEditControl
{
    Q_OBJECT

public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    // Where the rows come from.
    void setListSource(DataSource *source);
    DataSource *listSource() const;
    void setKeyField(const QString &field);
    QString keyField() const;
    void setListField(const QString &field);
    QString listField() const;

    // Rows visible when the list is open.
    void setDropDownRows(int rows) { setMaxVisibleItems(rows); }
    int dropDownRows() const { return maxVisibleItems(); }
    // The open list's width (0: the box's width) and its alignment.
    void setDropDownWidth(int width) { m_dropDownWidth = width; }
    int dropDownWidth() const { return m_dropDownWidth; }
    void setDropDownAlignRight(bool on) { m_alignRight = on; }
    bool dropDownAlignRight() const { return m_alignRight; }

    // Letters typed within this many milliseconds of each other build one
    // search text; 0 keeps it until Backspace, Esc or leaving the box.
    void setSearchInterval(int ms) { m_searchInterval = ms; }
    QString searchText() const { return m_search; }

    // The key of the row shown, empty for none.
    QString keyValue() const;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void showField();
    void choose(int row);
    void typeAhead(const QString &text);

    LookupListModel *m_model;
    int m_dropDownWidth = 0;
    bool m_alignRight = false;
    bool m_showing = false;
    QString m_search;
    QElapsedTimer m_lastKey;
    int m_searchInterval = 2000;
};

} // namespace orv::ctl
