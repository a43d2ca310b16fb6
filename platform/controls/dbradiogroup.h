#pragma once

#include "platform/controls/databound.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace orv::ctl {

// A data radio group: one button per item, each with the value it stores,
// laid out in columns. The button whose value equals the field exactly is
// selected; for a blank or any other value none is. Choosing a button starts
// editing and writes its value.
class DBRadioGroup : public QGroupBox, public DataEditControl
{
    Q_OBJECT
    // Its child widgets are its own parts, not components of a window:
    // a form localizer leaves them alone.
    Q_CLASSINFO("ownsParts", "true")

public:
    explicit DBRadioGroup(QWidget *parent = nullptr);
    explicit DBRadioGroup(const QString &title, QWidget *parent = nullptr);

    // The buttons' captions; an item without a value of its own stores its caption.
    void setItems(const QStringList &captions);
    QStringList items() const { return m_items; }
    void setValues(const QStringList &values);
    QStringList values() const { return m_values; }
    void setColumns(int columns);
    int columns() const { return m_columns; }

    // The selected button, -1 for none.
    int itemIndex() const { return m_selected; }
    QRadioButton *button(int index) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString valueOf(int index) const;
    void rebuild();
    void showField();
    void select(int index);
    void choose(int index);

    QButtonGroup *m_group;
    QGridLayout *m_layout;
    QList<QRadioButton *> m_buttons;
    QStringList m_items;
    QStringList m_values;
    int m_columns = 1;
    int m_selected = -1;
};

} // namespace orv::ctl
