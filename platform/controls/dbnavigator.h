#pragma once

#include "platform/controls/cursorwatcher.h"
#include "platform/controls/datasource.h"
#include "platform/db/tablecursor.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QToolButton;

namespace orv::ctl {

// The record navigator: a row of picture buttons that move, add, delete,
// edit, save and abandon rows of the bound cursor. The buttons keep a fixed
// order; a form chooses which are visible and gives their hints in the same
// order. Buttons are enabled by the cursor's state; a click leaves the
// keyboard focus where it was. Delete asks "Slet denne post?" first.
class DBNavigator : public QWidget
{
    Q_OBJECT
    // Its child widgets are its own parts, not components of a window:
    // a form localizer leaves them alone.
    Q_CLASSINFO("ownsParts", "true")

public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static constexpr int ButtonCount = 10;

    explicit DBNavigator(QWidget *parent = nullptr);

    void setDataSource(DataSource *source) { m_watcher.setDataSource(source); }
    DataSource *dataSource() const { return m_watcher.dataSource(); }

    // The visible buttons; they keep the fixed order whatever the list's order.
    void setVisibleButtons(const QList<Button> &buttons);
    QList<Button> visibleButtons() const;
    // Hints of the ten buttons in their fixed order; missing ones are empty.
    void setHints(const QStringList &hints);
    QStringList hints() const { return m_hints; }
    // Delete asks before deleting (the default).
    void setConfirmDelete(bool on) { m_confirmDelete = on; }
    bool confirmDelete() const { return m_confirmDelete; }

    QToolButton *button(Button which) const { return m_buttons.at(which); }

    QSize sizeHint() const override;

    // Does what a click on the button does (whether it is enabled or not).
    // Throws orv::Error.
    void doAction(Button which);

signals:
    // After a click's action ran to its end.
    void clicked(orv::ctl::DBNavigator::Button which);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateButtons();
    void layoutButtons();
    void onClicked(Button which);

    CursorWatcher m_watcher;
    QList<QToolButton *> m_buttons;
    QStringList m_hints;
    bool m_confirmDelete = true;
};

} // namespace orv::ctl
