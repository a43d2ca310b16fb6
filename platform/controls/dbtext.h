#pragma once

#include <QLabel>

namespace orv::ctl {

class DataSource;
class FieldLink;

// A data text: shows its field and nothing more. With autoSize the label
// takes the size of its text.
class DBText : public QLabel
{
    Q_OBJECT

public:
    explicit DBText(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    void setDataField(const QString &field);
    QString dataField() const;

    void setAutoSize(bool on);
    bool autoSize() const { return m_autoSize; }

    FieldLink *link() const { return m_link; }

private:
    void showField();

    FieldLink *m_link;
    bool m_autoSize = false;
};

} // namespace orv::ctl
