#pragma once

#include <QString>

class QObject;

namespace orv::ctl {

class DataSource;
class FieldLink;

// What every data-bound control offers about its binding, all of it kept by
// the control's field link: the data source and field it shows, and the link
// itself. A control derives from its widget class first and from this second.
class DataBoundControl
{
public:
    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    void setDataField(const QString &field);
    QString dataField() const;

    FieldLink *link() const { return m_link; }

protected:
    // Makes the control's field link, a child of `control`.
    explicit DataBoundControl(QObject *control);
    ~DataBoundControl() = default;

    DataBoundControl(const DataBoundControl &) = delete;
    DataBoundControl &operator=(const DataBoundControl &) = delete;

    FieldLink *const m_link;
};

// ...and of a control the user changes the field with: whether it is
// read-only (it only shows its field), and whether it holds a change not yet
// handed to the field.
class DataEditControl : public DataBoundControl
{
public:
    void setReadOnly(bool on);
    bool isReadOnly() const;
    bool isModified() const;

protected:
    using DataBoundControl::DataBoundControl;
};

} // namespace orv::ctl
