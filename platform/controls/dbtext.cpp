/*
 * Shows a field's text read-only as a plain-text label, re-reading it on each dataChanged from the
 * link and, with autoSize, resizing to fit it.
 */
#include "platform/controls/dbtext.h"

#include "platform/controls/fieldlink.h"

namespace orv::ctl {

DBText::DBText(QWidget *parent)
    : QLabel(parent)
    , DataBoundControl(this)
{
    setTextFormat(Qt::PlainText);
    m_link->setReadOnly(true);
    connect(m_link, &FieldLink::dataChanged, this, &DBText::showField);
}

void DBText::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on)
        adjustSize();
}

void DBText::showField()
{
    setText(m_link->fieldText());
    if (m_autoSize)
        adjustSize();
}

} // namespace orv::ctl
