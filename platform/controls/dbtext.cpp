#include "platform/controls/dbtext.h"

#include "platform/controls/fieldlink.h"

namespace orv::ctl {

DBText::DBText(QWidget *parent)
    : QLabel(parent)
    , m_link(new FieldLink(this))
{
    setTextFormat(Qt::PlainText);
    m_link->setReadOnly(true);
    connect(m_link, &FieldLink::dataChanged, this, &DBText::showField);
}

void DBText::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

DataSource *DBText::dataSource() const
{
    return m_link->dataSource();
}

void DBText::setDataField(const QString &field)
{
    m_link->setFieldName(field);
}

QString DBText::dataField() const
{
    return m_link->fieldName();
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
