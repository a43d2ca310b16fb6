/*
 * Builds and shows the program's about window. TAboutBox holds the texts and picture the window is
 * filled from; ShowAboutWindow makes a TAboutWnd, fills it, emits aboutWindowReady and runs it
 * modally. TAboutWnd puts every control at a fixed design position through place, which records
 * its design top-left and anchor. When a picture makes the window larger, realign moves the
 * right-anchored text column and the bottom-anchored notice and buttons by that growth. The
 * address label shortens its text at the start to fit the column, and a click on it opens the full
 * address, which is kept as its tooltip.
 */
#include "app/about.h"

#include "app/messagedlg.h"
#include "platform/controls/basicwidgets.h"
#include "platform/system/programfile.h"
#include "platform/system/shellexecute.h"
#include "platform/system/shellopen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include <memory>

namespace {

// The window's font: "MS Sans Serif", 11 pixels high.
QFont windowFont()
{
    // Set in pixels, not points, so the text keeps its size against the pixel positions the layout
    // is built from.
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    return f;
}

// A bevel that is only a line along its top edge, sunk into the window.
class TopLineBevel final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Dark over light, one pixel each, gives a groove that looks cut into the window.
        QPainter p(this);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, 0, width() - 1, 0);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(0, 1, width() - 1, 1);
    }
};

// A bevelled box sunk into the window, around the picture.
class BoxBevel final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The rect is shrunk by one so the right and bottom lines fall inside the widget; dark top
        // and left with light bottom and right make the box look sunk.
        QPainter p(this);
        const QRect r = rect().adjusted(0, 0, -1, -1);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
};

// A label that shows its whole text when there is room and shortens it at
// the start when there is not: the end of a long path, which names the page
// ("…/Help/Engelsk/index.html"), stays in sight. The text stays whole.
class PathLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    // Only painting uses this shortened form; text() keeps the whole address, and shownUrl reads
    // this form.
    QString shownText() const { return fontMetrics().elidedText(text(), Qt::ElideLeft, width()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Painted by hand because the label's own painting would cut the text off at its right
        // end, not at its start.
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(rect(), int(Qt::AlignLeft | Qt::AlignVCenter), shownText());
    }
};

// The address label is never wider than the text column.
constexpr int kTextColumnWidth = 225;

// The design size of the picture.
constexpr int kPictureWidth = 48;
constexpr int kPictureHeight = 200;

} // namespace

// ---------------------------------------------------------------------------
// TAboutBox

TAboutBox::TAboutBox(QObject *parent)
    : QObject(parent)
    , Warning(defaultWarning())
{
}

QString TAboutBox::defaultWarning()
{
    return QStringLiteral(
        "Advarsel: Dette program er beskyttet af lov om ophavsret. Det må ikke kopieres, ændres eller gives videre, "
        "helt eller delvis, uden tilladelse fra Morvane Software. Programmet leveres, som det er, og Morvane Software "
        "påtager sig intet ansvar for tab af data eller anden skade, som brugen af programmet måtte medføre.");
}

void TAboutBox::ShowAboutWindow()
{
    // Owned here for the showing, and freed when it closes or showing fails.
    auto *owner = qobject_cast<QWidget *>(parent());
    // The unique_ptr deletes the window when exec returns, and also if filling or showing throws.
    // owner is null when the parent is not a widget, and the window then has no parent.
    auto window = std::make_unique<TAboutWnd>(owner);
    window->fill(*this);
    // Emitted before exec, so a receiver sees the window filled but not yet running its modal
    // loop.
    emit aboutWindowReady(window.get());
    window->exec();
}

// ---------------------------------------------------------------------------
// TAboutWnd

template<class T>
T *TAboutWnd::place(T *control, const char *name, const QRect &bounds, Anchor anchor)
{
    // realign shifts each control from the design top-left kept here; entries anchored top-left
    // are kept but never moved.
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(bounds);
    m_anchored.append({control, bounds.topLeft(), anchor});
    return control;
}

TAboutWnd::TAboutWnd(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutWnd"));
    setFont(windowFont());
    // Fixed at the design size; only placePicture changes it, and realign measures every shift
    // from this size.
    setFixedSize(DesignWidth, DesignHeight);

    bvlOuter = place(new BoxBevel(this), "bvlOuter", QRect(8, 8, 50, 201), AnchorTopLeft);
    imgApp = place(new QLabel(this), "imgApp", QRect(9, 9, kPictureWidth, kPictureHeight), AnchorTopLeft);
    imgApp->setAlignment(Qt::AlignCenter);

    auto label = [this](const char *name, const QString &text, const QPoint &at) {
        // Each label starts at the size of its initial text, at the given top-left; the empty ones
        // are filled later by fill and FormCreate.
        auto *l = new orv::ctl::AutoSizeLabel(text, this);
        return place(l, name, QRect(at, l->sizeHint()), AnchorRight);
    };
    lblAppName = label("lblAppName", QString(), QPoint(64, 8));
    lblVersionInfo = label("lblVersionInfo", QStringLiteral("Version:"), QPoint(64, 24));
    lblVersion = label("lblVersion", QString(), QPoint(104, 24));
    QFont bold = font();
    bold.setBold(true);
    lblVersion->setFont(bold);

    lblCopyright = place(new QLabel(this), "lblCopyright", QRect(64, 48, 225, 25), AnchorRight);
    lblCopyright->setWordWrap(true);
    lblCopyright->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Width 0 until setUrl sizes it to the address; the event filter is what lets eventFilter
    // treat a click on it as a link.
    lblUrl = place(new PathLabel(this), "lblUrl", QRect(64, 80, 0, fontMetrics().height()), AnchorRight);
    QPalette blue = lblUrl->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lblUrl->setPalette(blue);
    lblUrl->setCursor(Qt::PointingHandCursor);
    lblUrl->installEventFilter(this);

    bvlSep = place(new TopLineBevel(this), "bvlSep", QRect(8, 216, 281, 9), AnchorBottom);

    lblWarning = place(new QLabel(this), "lblWarning", QRect(8, 224, 281, 61), AnchorBottom);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(9);
    lblWarning->setFont(arial);
    lblWarning->setWordWrap(true);
    lblWarning->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    btnSysInfo = place(new QPushButton(QStringLiteral("System Info..."), this), "btnSysInfo", QRect(136, 288, 73, 23),
                       AnchorBottom);
    // Not auto-default, so Enter still presses OK even while this button has focus.
    btnSysInfo->setAutoDefault(false);
    connect(btnSysInfo, &QPushButton::clicked, this, &TAboutWnd::btnSysInfoClick);

    // The default button for Enter; Escape closes the window as it does.
    btnOk = place(new QPushButton(QStringLiteral("OK"), this), "btnOk", QRect(216, 288, 73, 23), AnchorBottom);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutWnd::fill(const TAboutBox &box)
{
    const QByteArray name = box.AppName.toUtf8();
    // The name goes through UTF-8 because asprintf reads %s as UTF-8, so names outside ASCII come
    // out whole.
    setWindowTitle(QString::asprintf("About %s ®", name.constData()));
    lblAppName->setText(QString::asprintf("%s ®", name.constData()));
    lblCopyright->setText(box.Copyright);
    lblWarning->setText(box.Warning);
    setUrl(box.Url);
    placePicture(box.Picture);
    FormCreate();

    // Centred on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TAboutWnd::setUrl(const QString &url)
{
    lblUrl->setText(url);
    lblUrl->setToolTip(url);
    // The width is capped at the text column: an address 300 pixels wide gets a 225-pixel label,
    // and PathLabel then shows its end with the start elided.
    const int wanted = lblUrl->fontMetrics().horizontalAdvance(url) + 1;
    lblUrl->resize(std::min(wanted, kTextColumnWidth), lblUrl->height());
}

QString TAboutWnd::shownUrl() const
{
    // lblUrl is always the PathLabel made in the constructor, so this downcast holds.
    return static_cast<const PathLabel *>(lblUrl)->shownText();
}

void TAboutWnd::placePicture(const QImage &picture)
{
    const QSize designed(kPictureWidth, kPictureHeight);
    // Without a picture the image and its frame take no room, and the window keeps its design
    // size.
    if (picture.isNull()) {
        imgApp->setPixmap(QPixmap());
        imgApp->resize(0, 0);
        bvlOuter->hide();
        return;
    }
    imgApp->setPixmap(QPixmap::fromImage(picture));
    // The width follows the picture; the height is at least the design's 200. A 64 x 150 picture
    // gives 64 x 200.
    QSize placed(picture.width(), imgApp->height());
    if (picture.height() > imgApp->height())
        placed.setHeight(picture.height());
    imgApp->resize(placed);
    // The window grows by the difference from the design size: for 64 x 200 that is (16, 0), so
    // 297 x 321 becomes 313 x 321, and the frame becomes 66 wide, the picture plus its two edge
    // pixels.
    setFixedSize(size() + (placed - designed));
    bvlOuter->resize(imgApp->width() + 2, bvlOuter->height());
    bvlOuter->show();
    // Called directly because a window not yet shown may get its resize event only when it is
    // shown.
    realign();
}

void TAboutWnd::FormCreate()
{
    const QString version = GetFileVersionText();
    lblVersion->setText(version);
    // With no version text the "Version:" caption is hidden too, so no bare caption remains.
    lblVersionInfo->setVisible(!version.isEmpty());
}

QString TAboutWnd::GetFileVersionText()
{
    const std::optional<orv::sys::FileVersion> v = orv::sys::programFileVersion();
    if (!v)
        return {};
    // Major 2, minor 5, release 0, build 12 gives "2.5 (Build: 0.12)".
    return QString::asprintf("%d.%d (%s: %d.%d)", v->major, v->minor, "Build", v->release, v->build);
}

void TAboutWnd::lblUrlClick()
{
    // The wait cursor while the desktop is asked, taken away in every case.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor however shellOpen ends, including by an exception.
    struct Restore
    {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The tooltip holds the whole address; fromUserInput turns text without a scheme into a web
    // address and a local path into a file address.
    orv::sys::shellOpen(QUrl::fromUserInput(lblUrl->toolTip()));
}

void TAboutWnd::btnSysInfoClick()
{
    // An error box appears only when the program cannot be started.
    if (!orv::sys::shellExecute(QStringLiteral("MSInfo32.EXE")))
        MessageDlg(QStringLiteral("Could not execute system information!"), mtError, {mbOK}, 0);
}

bool TAboutWnd::eventFilter(QObject *watched, QEvent *event)
{
    // A click is a left-button release inside the label, so pressing and then dragging off it
    // opens nothing.
    if (watched == lblUrl && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && lblUrl->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        orv::ctl::guarded([this] { lblUrlClick(); });
        // The release is consumed, so the label itself never sees it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutWnd::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    realign();
}

void TAboutWnd::realign()
{
    // The text column keeps its distance to the right edge; the separator,
    // the notice and the buttons keep theirs to the bottom edge.
    const int dx = width() - DesignWidth;
    const int dy = height() - DesignHeight;
    for (const Anchored &a : std::as_const(m_anchored)) {
        // With the window at 313 x 321, dx is 16 and dy is 0: lblVersion moves from (104, 24) to
        // (120, 24) and the bottom group stays.
        if (a.anchor == AnchorRight)
            a.widget->move(a.designPos + QPoint(dx, 0));
        else if (a.anchor == AnchorBottom)
            a.widget->move(a.designPos + QPoint(0, dy));
    }
}
