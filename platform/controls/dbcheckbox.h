#pragma once

#include <QCheckBox>

namespace orv::ctl {

class DataSource;
class FieldLink;

// A data check box: checked when its field reads the checked value, unchecked
// when it reads the unchecked value (letter case ignored), greyed for a blank
// or any other value. A click starts editing and writes the checked or the
// unchecked value; a greyed box becomes checked.
class DBCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    explicit DBCheckBox(const QString &text, QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    void setDataField(const QString &field);
    QString dataField() const;

    void setValueChecked(const QString &value)
    {
        m_checkedValue = value;
        showField();
    }
    QString valueChecked() const { return m_checkedValue; }
    void setValueUnchecked(const QString &value)
    {
        m_uncheckedValue = value;
        showField();
    }
    QString valueUnchecked() const { return m_uncheckedValue; }

    void setReadOnly(bool on);
    bool isReadOnly() const;

    FieldLink *link() const { return m_link; }

protected:
    void nextCheckState() override;

private:
    void showField();

    FieldLink *m_link;
    QString m_checkedValue = QStringLiteral("Ja");
    QString m_uncheckedValue = QStringLiteral("Nej");
};

} // namespace orv::ctl
