/*
 * Forwards each binding property to the control's field link, which is created in the constructor
 * as a child of the control and so is deleted with it; the wrappers keep no state of their own.
 */
#include "platform/controls/databound.h"

#include "platform/controls/fieldlink.h"

namespace orv::ctl {

DataBoundControl::DataBoundControl(QObject *control)
    : m_link(new FieldLink(control))
{
}

void DataBoundControl::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

DataSource *DataBoundControl::dataSource() const
{
    return m_link->dataSource();
}

void DataBoundControl::setDataField(const QString &field)
{
    m_link->setFieldName(field);
}

QString DataBoundControl::dataField() const
{
    return m_link->fieldName();
}

void DataEditControl::setReadOnly(bool on)
{
    m_link->setReadOnly(on);
}

bool DataEditControl::isReadOnly() const
{
    return m_link->isReadOnly();
}

bool DataEditControl::isModified() const
{
    return m_link->isModified();
}

} // namespace orv::ctl
