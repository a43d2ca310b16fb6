/*
 * Maps a field's text onto the three states of a check box and writes one of two configured texts
 * back on a click. showField runs at construction and on each dataChanged; nextCheckState, which
 * QCheckBox calls on a click, replaces the usual cycle.
 */
#include "platform/controls/dbcheckbox.h"

#include "platform/controls/dialogs.h"
#include "platform/controls/fieldlink.h"
#include "platform/db/tablecursor.h"

namespace orv::ctl {

DBCheckBox::DBCheckBox(QWidget *parent)
    : DBCheckBox(QString(), parent)
{
}

DBCheckBox::DBCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
    , DataEditControl(this)
{
    setTristate(true);
    connect(m_link, &FieldLink::dataChanged, this, &DBCheckBox::showField);
    showField();
}

void DBCheckBox::showField()
{
    const QString value = m_link->fieldText();
    // Text matching neither value, blank included, leaves the box greyed; if both values are
    // equal, Checked wins because it is tested first.
    Qt::CheckState state = Qt::PartiallyChecked;
    if (value.compare(m_checkedValue, Qt::CaseInsensitive) == 0)
        state = Qt::Checked;
    else if (value.compare(m_uncheckedValue, Qt::CaseInsensitive) == 0)
        state = Qt::Unchecked;
    setCheckState(state);
}

void DBCheckBox::nextCheckState()
{
    // Checked becomes unchecked; unchecked and greyed become checked.
    const bool check = checkState() != Qt::Checked;
    guarded([&] {
        if (!m_link->edit())
            return;
        m_link->cursor()->setFieldText(m_link->fieldName(), check ? m_checkedValue : m_uncheckedValue);
    });
    // The box shows the field, whether the value was written or not.
    showField();
}

} // namespace orv::ctl
