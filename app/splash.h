#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QMenu;

namespace orv::sys {
class WindowShaper;
}

// The splash window: the program's lettering, clipped to its shape, shown
// while the program starts. It destroys itself once it stops being the
// active window; "Luk" on its right-click menu hides it before that.
class TMorvane : public QWidget
{
    Q_OBJECT

public:
    explicit TMorvane(QWidget *parent = nullptr);

    // Shows the window and has it painted at once: at start-up no event loop
    // runs yet to do it.
    void showAtStart();

    QLabel *Image1;
    QMenu *PopupMenu1;
    QAction *Luk1;
    orv::sys::WindowShaper *FormShaper1;

    void FormCreate();
    void Luk1Click();
    void FormDeactivate();

protected:
    void changeEvent(QEvent *event) override;

private:
    void Image1ContextMenu(const QPoint &pos);

    bool m_destroying = false;
};
