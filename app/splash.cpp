#include "app/splash.h"

#include "platform/system/windowshaper.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWindow>

namespace {

const QString PicturePath = QStringLiteral(":/splash/splash.png");
const QString ShapePath = QStringLiteral(":/splash/splash.rgn");

constexpr int ClientWidth = 580;
constexpr int ClientHeight = 80;

// How long showAtStart waits for the window system to put the window on the
// screen before it paints anyway.
constexpr int ExposeTimeoutMs = 1000;

} // namespace

TMorvane::TMorvane(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("Morvane"));
    setWindowTitle(QStringLiteral("Morvane"));
    // The splash never ends the program, whatever happens to it.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(ClientWidth, ClientHeight);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap picture(PicturePath);
    Image1->setPixmap(picture);
    Image1->setGeometry(0, 0, picture.isNull() ? 578 : picture.width(), picture.isNull() ? 85 : picture.height());
    Image1->setToolTip(QStringLiteral("Højreklik for at lukke"));
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Image1, &QWidget::customContextMenuRequested, this, &TMorvane::Image1ContextMenu);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Luk1 = PopupMenu1->addAction(QStringLiteral("Luk"));
    Luk1->setObjectName(QStringLiteral("Luk1"));
    connect(Luk1, &QAction::triggered, this, &TMorvane::Luk1Click);

    FormShaper1 = new orv::sys::WindowShaper(this);
    FormShaper1->setObjectName(QStringLiteral("FormShaper1"));
    FormShaper1->loadShapeData(ShapePath);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    // Another window of the program taking the focus ends the splash even
    // when the window system never made the splash active.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        if (window && window != windowHandle() && window->type() != Qt::Popup && window->type() != Qt::ToolTip)
            FormDeactivate();
    });

    FormCreate();
}

void TMorvane::showAtStart()
{
    QPointer<TMorvane> self(this);
    show();
    raise();
    activateWindow();
    const QDeadlineTimer deadline(ExposeTimeoutMs);
    while (self && windowHandle() && !windowHandle()->isExposed() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    if (!self)
        return;
    repaint();
    QCoreApplication::processEvents();
}

void TMorvane::FormCreate()
{
    FormShaper1->activate();
}

void TMorvane::Luk1Click()
{
    close();
}

void TMorvane::FormDeactivate()
{
    // The window is still inside its own event handling: free it afterwards.
    if (m_destroying)
        return;
    m_destroying = true;
    deleteLater();
}

void TMorvane::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

void TMorvane::Image1ContextMenu(const QPoint &pos)
{
    PopupMenu1->popup(Image1->mapToGlobal(pos));
}
