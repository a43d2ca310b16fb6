#pragma once

#include "platform/controls/databound.h"

#include <QCheckBox>

namespace orv::ctl {

// A data check box: checked when its field reads the checked value, unchecked
// when it reads the unchecked value (letter case ignored), greyed for a blank
// or any other value. A click starts editing and writes the checked or the
// unchecked value; a greyed box becomes checked.
class DBCheckBox : public QCheckBox, public DataEditControl
{
    Q_OBJECT

public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    explicit DBCheckBox(const QString &text, QWidget *parent = nullptr);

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

protected:
    void nextCheckState() override;

private:
    void showField();

    QString m_checkedValue = QStringLiteral("Ja");
    QString m_uncheckedValue = QStringLiteral("Nej");
};

} // namespace orv::ctl
