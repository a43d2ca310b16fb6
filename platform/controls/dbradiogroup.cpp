/*
 * Shows a field as radio buttons, one per item, and writes the chosen item's value back to the
 * cursor. The buttons are rebuilt whenever the items or the column count change. showField runs on
 * the link's dataChanged and after each rebuild or value change; it looks up the field text among
 * the item values and checks the match through select. A click or an arrow key goes to choose,
 * which starts editing, writes the value and then re-reads the field, so the checked button always
 * follows the stored value rather than the click.
 */
#include "platform/controls/dbradiogroup.h"

#include "platform/controls/dialogs.h"
#include "platform/controls/fieldlink.h"
#include "platform/db/tablecursor.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRadioButton>

namespace orv::ctl {

DBRadioGroup::DBRadioGroup(QWidget *parent)
    : DBRadioGroup(QString(), parent)
{
}

DBRadioGroup::DBRadioGroup(const QString &title, QWidget *parent)
    : QGroupBox(title, parent)
    , DataEditControl(this)
    , m_group(new QButtonGroup(this))
    , m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(8, 2, 8, 2);
    m_layout->setVerticalSpacing(0);
    // Exclusive by hand: the group may also show no button selected.
    m_group->setExclusive(false);
    connect(m_group, &QButtonGroup::idClicked, this, &DBRadioGroup::choose);
    connect(m_link, &FieldLink::dataChanged, this, &DBRadioGroup::showField);
}

void DBRadioGroup::setItems(const QStringList &captions)
{
    m_items = captions;
    rebuild();
}

void DBRadioGroup::setValues(const QStringList &values)
{
    m_values = values;
    showField();
}

void DBRadioGroup::setColumns(int columns)
{
    // A count below 1 becomes 1, so rebuild never divides by zero.
    m_columns = std::max(1, columns);
    rebuild();
}

QRadioButton *DBRadioGroup::button(int index) const
{
    return m_buttons.value(index);
}

QString DBRadioGroup::valueOf(int index) const
{
    // For example, with items A, B, C and values x, index 0 gives x and index 1 gives B.
    if (index >= 0 && index < m_values.size())
        return m_values.at(index);
    return m_items.value(index);
}

void DBRadioGroup::rebuild()
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    // Filled column by column, as many rows as the items need.
    const int rows = (int(m_items.size()) + m_columns - 1) / m_columns;
    for (int i = 0; i < m_items.size(); ++i) {
        auto *button = new QRadioButton(m_items.at(i), this);
        button->setAutoExclusive(false);
        button->installEventFilter(this);
        m_group->addButton(button, i);
        m_layout->addWidget(button, i % std::max(rows, 1), i / std::max(rows, 1));
        m_buttons << button;
    }
    showField();
}

void DBRadioGroup::select(int index)
{
    m_selected = index;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setChecked(i == index);
}

void DBRadioGroup::showField()
{
    const QString value = m_link->fieldText();
    int found = -1;
    // A blank field selects no button, even when an item's value is blank.
    if (!value.isEmpty()) {
        // With duplicate values, the first matching item is selected.
        for (int i = 0; i < m_items.size() && found < 0; ++i) {
            if (valueOf(i) == value)
                found = i;
        }
    }
    select(found);
}

void DBRadioGroup::choose(int index)
{
    // Needed because the non-exclusive group has just toggled the clicked button off.
    if (index == m_selected) {
        select(index); // a click on the selected button changes nothing
        return;
    }
    const QString value = valueOf(index);
    guarded([&] {
        // When editing cannot start, nothing is written, and showField puts back the selection of
        // the stored value.
        if (m_link->edit())
            m_link->cursor()->setFieldText(m_link->fieldName(), value);
    });
    showField();
}

} // namespace orv::ctl

namespace orv::ctl {

// The arrow keys choose the button before or after the focused one.
bool DBRadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QGroupBox::eventFilter(watched, event);
    // -1 when the watched object is not one of the buttons.
    const int from = int(m_buttons.indexOf(qobject_cast<QRadioButton *>(watched)));
    if (from < 0)
        return false;
    int to = from;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        to = from - 1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        to = from + 1;
        break;
    default:
        return false;
    }
    // At either end the key is still consumed, so the arrows never move the focus out of the
    // group.
    if (to >= 0 && to < m_buttons.size()) {
        m_buttons.at(to)->setFocus(Qt::TabFocusReason);
        choose(to);
    }
    return true;
}

} // namespace orv::ctl
