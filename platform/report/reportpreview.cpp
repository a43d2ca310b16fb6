/*
 * Shows a laid-out Report in a window of its own: a toolbar to page, zoom and print, above a
 * scroll area holding a PageView that paints the current page from an image made at the chosen
 * zoom. PreviewWindow keeps the current page, the zoom and a fit mode. Each change goes through
 * PageView::invalidate, which drops the cached image and resizes the desk, then through
 * updateControls, which brings the label, actions and zoom box in line. Moving to a page reads its
 * records first with Report::readPage. Report::preview lays the report out before making the
 * window, then waits in a local event loop until the window signals closed or is destroyed.
 */
#include "platform/report/reportpreview.h"

#include "platform/base/error.h"
#include "platform/report/printing.h"
#include "platform/report/report.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orv::report {

namespace {

// Turns millimetres into pixels everywhere here: pixels = mm * dpi / 25.4.
constexpr double kMmPerInch = 25.4;
constexpr int kDeskMargin = 16; // pixels of desk around the page
// Ascending, which zoomIn and zoomOut rely on. The zoom box lists these from index 2, after the
// two fit entries, so entry i + 2 is kZooms[i] in chooseZoom and updateControls.
const double kZooms[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

} // namespace

// The page on its desk: painted from an image of the page at the zoom,
// made when the page or the zoom changes. It has the keyboard while the
// preview is open: the page keys page, + and - zoom, and the arrow keys
// scroll (they go on to the scroll area).
class PageView : public QWidget
{
public:
    explicit PageView(PreviewWindow &window)
        : m_window(window)
    {
        setObjectName(QStringLiteral("PageView"));
        setAutoFillBackground(false);
        // paintEvent fills its whole rectangle with the desk colour, so Qt need not erase it
        // first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Lets the view take the keyboard, so keyPressEvent can hand page keys to the window.
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Side"));
    }

    // The next paintEvent makes a new image at the current page and zoom. Example at 96 dpi and
    // zoom 1 on A4 portrait: 210 * 96 / 25.4 = 793.7, ceil 794, plus 32 gives 826 wide; 297 mm
    // gives 1123 + 32 = 1155 high.
    void invalidate()
    {
        m_image = QImage();
        // No page, no sheet: the desk is left empty, with nothing to scroll.
        const bool sheet = m_window.currentPage() > 0;
        const QSizeF paper = paperPixels();
        setFixedSize(sheet ? QSize(int(std::ceil(paper.width())) + 2 * kDeskMargin,
                                   int(std::ceil(paper.height())) + 2 * kDeskMargin)
                           : QSize(0, 0));
        setVisible(sheet);
        update();
    }

    // The paper's size in screen pixels at the window's zoom.
    QSizeF paperPixels() const
    {
        const PageSetup &page = m_window.report().laidOutPage();
        const double dpi = screenDpi() * m_window.zoom();
        return {page.pageWidth() * dpi / kMmPerInch, page.pageHeight() * dpi / kMmPerInch};
    }

    // Falls back to 96 dpi when the widget reports no positive logical resolution.
    double screenDpi() const { return logicalDpiX() > 0 ? logicalDpiX() : 96.0; }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys pageKey declines, such as the arrows, go to QWidget, which ignores them, so they
        // travel up to the scroll area.
        if (!m_window.pageKey(event))
            QWidget::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark)); // the desk around the sheet
        const int page = m_window.currentPage();
        if (page < 1)
            return;
        const QSizeF paper = paperPixels();
        const QRectF sheet(kDeskMargin, kDeskMargin, paper.width(), paper.height());
        // A shadow offset 3 pixels right and down, drawn first so the sheet covers all of it but
        // its edge.
        p.fillRect(sheet.translated(3, 3), QColor(64, 64, 64));
        // Zoom changes pass through invalidate, which clears the image, so a kept image always
        // matches the current zoom.
        if (m_image.isNull() || m_imagePage != page) {
            m_image = m_window.pageImage(page, m_window.zoom());
            m_imagePage = page;
        }
        p.drawImage(sheet.topLeft(), m_image);
    }

private:
    PreviewWindow &m_window;
    QImage m_image;
    int m_imagePage = 0;
};

PreviewWindow::PreviewWindow(Report &report, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_report(report)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(report.title());
    // Closing only hides the window; Report::preview deletes it once its wait ends.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus); // the page keys work wherever the window has the focus

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setMovable(false);
    // SP_CustomBase marks an action without an icon. Every action is kept in m_actions under its
    // object name, which action() and updateControls look it up by.
    auto add = [&](const char *name, const QString &text, QStyle::StandardPixmap icon, auto slot) {
        QAction *a = bar->addAction(icon == QStyle::SP_CustomBase ? QIcon() : style()->standardIcon(icon), text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        m_actions.append(a);
        return a;
    };
    add("FirstPage", QStringLiteral("Første side"), QStyle::SP_MediaSkipBackward, &PreviewWindow::firstPage);
    add("PriorPage", QStringLiteral("Forrige side"), QStyle::SP_MediaSeekBackward, &PreviewWindow::priorPage);
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
    m_pageLabel->setMinimumWidth(110);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_pageLabel);
    add("NextPage", QStringLiteral("Næste side"), QStyle::SP_MediaSeekForward, &PreviewWindow::nextPage);
    add("LastPage", QStringLiteral("Sidste side"), QStyle::SP_MediaSkipForward, &PreviewWindow::lastPage);
    bar->addSeparator();
    add("ZoomOut", QStringLiteral("Formindsk"), QStyle::SP_CustomBase, &PreviewWindow::zoomOut);
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("ZoomBox"));
    m_zoomBox->addItem(QStringLiteral("Hel side"));
    m_zoomBox->addItem(QStringLiteral("Sidebredde"));
    for (double z : kZooms)
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(qRound(z * 100)));
    bar->addWidget(m_zoomBox);
    add("ZoomIn", QStringLiteral("Forstør"), QStyle::SP_CustomBase, &PreviewWindow::zoomIn);
    bar->addSeparator();
    add("Print", QStringLiteral("Udskriv..."), QStyle::SP_CustomBase, &PreviewWindow::print);
    bar->addSeparator();
    add("Close", QStringLiteral("Luk"), QStyle::SP_DialogCloseButton, &QWidget::close);
    // activated fires only on the user's choice, so updateControls setting the index does not call
    // chooseZoom again.
    connect(m_zoomBox, &QComboBox::activated, this, &PreviewWindow::chooseZoom);
    // The keys go back to the page once a zoom is chosen.
    connect(m_zoomBox, &QComboBox::activated, this, [this] { m_view->setFocus(Qt::OtherFocusReason); });

    m_view = new PageView(*this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PreviewArea"));
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Keeps the keyboard on the view; the arrow keys still reach the scroll area by propagation.
    m_scroll->setFocusPolicy(Qt::NoFocus);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);

    // 0 means no page and no sheet. This is set before invalidate, which reads it, and page 1 is
    // not read here: painting reads it when it needs it.
    m_page = m_report.pageCount() > 0 ? 1 : 0;
    m_view->invalidate();
    updateControls();
    // The keyboard starts on the page, not in the zoom box.
    m_view->setFocus(Qt::OtherFocusReason);
    // Focus given to the window goes on to the view.
    setFocusProxy(m_view);
}

PreviewWindow::~PreviewWindow() = default;

// Linear search by object name; an unknown name gives nullptr.
QAction *PreviewWindow::action(const QString &name) const
{
    for (QAction *a : m_actions) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

void PreviewWindow::setCurrentPage(int page)
{
    const int count = m_report.pageCount();
    // With 5 pages, 9 becomes 5 and 0 becomes 1; with none, any request becomes 0. The same page
    // returns early, without resetting the scroll.
    page = count == 0 ? 0 : std::clamp(page, 1, count);
    if (page == m_page)
        return;
    try {
        // A failure is reported, but the page is still shown, without its records.
        m_report.readPage(page); // its records are read when it is first shown
    } catch (const Error &e) {
        reportError(e);
    }
    m_page = page;
    m_view->invalidate();
    m_scroll->verticalScrollBar()->setValue(0);
    updateControls();
}

void PreviewWindow::lastPage()
{
    setCurrentPage(m_report.pageCount());
}

void PreviewWindow::setZoom(double zoom)
{
    // The fit mode is cleared before the equality check, so a direct zoom always leaves it;
    // applyFit sets it back after calling here.
    zoom = std::clamp(zoom, 0.1, 8.0);
    m_fit = Fit::None;
    if (std::abs(zoom - m_zoom) < 1e-9)
        return;
    m_zoom = zoom;
    m_view->invalidate();
    updateControls();
}

void PreviewWindow::zoomIn()
{
    // Takes the first step above the current zoom, so 0.8 goes to 1.0; at 4.0 or above nothing
    // happens.
    for (double z : kZooms) {
        if (z > m_zoom + 1e-9) {
            setZoom(z);
            return;
        }
    }
}

void PreviewWindow::zoomOut()
{
    // Takes the first step below, from the top, so 0.8 goes to 0.75; at 0.25 or below nothing
    // happens.
    for (auto it = std::rbegin(kZooms); it != std::rend(kZooms); ++it) {
        if (*it < m_zoom - 1e-9) {
            setZoom(*it);
            return;
        }
    }
}

void PreviewWindow::fitWidth()
{
    m_fit = Fit::Width;
    applyFit();
}

void PreviewWindow::fitPage()
{
    m_fit = Fit::Page;
    applyFit();
}

void PreviewWindow::applyFit()
{
    if (m_fit == Fit::None)
        return;
    const Fit fit = m_fit;
    // Example: a 900 x 700 viewport at 96 dpi gives an 868 x 668 area; A4 portrait is 793.7 x
    // 1122.5 pixels at zoom 1, so zx = 1.094 and zy = 0.595. Page fit takes 0.595, width fit
    // 1.074.
    const QSize area = m_scroll->viewport()->size() - QSize(2 * kDeskMargin, 2 * kDeskMargin);
    const double dpi = m_view->screenDpi();
    const PageSetup &page = m_report.laidOutPage();
    const double zx = area.width() / (page.pageWidth() * dpi / kMmPerInch);
    const double zy = area.height() / (page.pageHeight() * dpi / kMmPerInch);
    const double z = fit == Fit::Width ? zx - 0.02 : std::min(zx, zy);
    // z is 0 or less when the viewport is no larger than the desk margins; the zoom is then left
    // as it was.
    if (z > 0)
        setZoom(z);
    // setZoom cleared the mode; restoring it lets later resizes fit again and shows the fit entry
    // in the box.
    m_fit = fit;
    updateControls();
}

void PreviewWindow::chooseZoom(int index)
{
    if (index == 0)
        fitPage();
    else if (index == 1)
        fitWidth();
    else
        setZoom(kZooms[index - 2]);
}

void PreviewWindow::print()
{
    try {
        // The dialog is given the current page. The view is refreshed afterwards, failed or not,
        // so the page is clamped to the report's page count and repainted.
        printWithDialog(m_report, this, m_page);
    } catch (const Error &e) {
        reportError(e);
    }
    refresh();
}

void PreviewWindow::refresh()
{
    const int count = m_report.pageCount();
    m_page = count == 0 ? 0 : std::clamp(m_page, 1, count);
    m_view->invalidate();
    updateControls();
}

QImage PreviewWindow::pageImage(int page, double zoom) const
{
    const double dpi = m_view->screenDpi() * zoom;
    const PageSetup &setup = m_report.laidOutPage();
    const qreal ratio = devicePixelRatioF();
    // In device pixels: at a device pixel ratio of 2, 96 dpi and zoom 1, A4 is 1588 x 2245, and
    // dots per metre is 192 / 0.0254 = 7559.
    QImage image(QSize(int(std::ceil(setup.pageWidth() * dpi / kMmPerInch * ratio)),
                       int(std::ceil(setup.pageHeight() * dpi / kMmPerInch * ratio))),
                 QImage::Format_RGB32);
    const int dotsPerMetre = qRound(dpi * ratio / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // At the zoom's exact resolution: the image's own is rounded to whole dots.
    m_report.paintPage(p, page, dpi * ratio);
    p.end();
    // Set after painting, so the painter drew in device pixels at dpi * ratio; drawn by PageView,
    // the image then covers the paper's logical size.
    image.setDevicePixelRatio(ratio);
    return image;
}

void PreviewWindow::updateControls()
{
    const int count = m_report.pageCount();
    m_pageLabel->setText(count == 0 ? QStringLiteral("Ingen sider")
                                    : QStringLiteral("Side %1 af %2").arg(m_page).arg(count));
    action(QStringLiteral("FirstPage"))->setEnabled(m_page > 1);
    action(QStringLiteral("PriorPage"))->setEnabled(m_page > 1);
    // With no pages m_page is 0, so these stay off.
    action(QStringLiteral("NextPage"))->setEnabled(m_page < count);
    action(QStringLiteral("LastPage"))->setEnabled(m_page < count);
    action(QStringLiteral("Print"))->setEnabled(count > 0);
    int index = -1;
    if (m_fit == Fit::Page) {
        index = 0;
    } else if (m_fit == Fit::Width) {
        index = 1;
    } else {
        for (int i = 0; i < int(std::size(kZooms)); ++i) {
            if (std::abs(kZooms[i] - m_zoom) < 1e-9)
                index = i + 2;
        }
    }
    if (index >= 0) {
        m_zoomBox->setCurrentIndex(index);
    } else {
        m_zoomBox->setEditable(false);
        m_zoomBox->setCurrentIndex(-1);
        m_zoomBox->setPlaceholderText(QStringLiteral("%1 %").arg(qRound(m_zoom * 100)));
    }
}

void PreviewWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Only an accepted close emits closed, which ends the wait in Report::preview.
    if (event->isAccepted())
        emit closed();
}

bool PreviewWindow::pageKey(QKeyEvent *event)
{
    // Keypad, Shift and Control are ignored, so Ctrl+End acts as End; any other modifier, such as
    // Alt, declines the key. Returns whether the key was used.
    const Qt::KeyboardModifiers modifiers
        = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier | Qt::ControlModifier);
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_PageDown:
        nextPage();
        return true;
    case Qt::Key_PageUp:
        priorPage();
        return true;
    case Qt::Key_Home: // with Ctrl as without
        firstPage();
        return true;
    case Qt::Key_End:
        lastPage();
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal: // + without Shift on many keyboards
        zoomIn();
        return true;
    case Qt::Key_Minus:
        zoomOut();
        return true;
    default:
        return false;
    }
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes whatever the modifiers.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (!pageKey(event))
        QWidget::keyPressEvent(event);
}

void PreviewWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Fits again on every resize while a fit mode is on; with none, applyFit returns at once.
    applyFit();
}

// ---------------------------------------------------------------- Report

PreviewWindow *Report::previewWindow() const
{
    // Null once the window has been destroyed, since m_previewWindow is a QPointer.
    return m_previewWindow.data();
}

void Report::preview(QWidget *owner)
{
    // Throws before any window exists if the layout fails.
    layOut();
    // On the heap: an owner that goes away while the preview is open takes
    // the window with it, and the wait below ends.
    QPointer<PreviewWindow> window = new PreviewWindow(*this, owner);
    m_previewWindow = window;
    QEventLoop loop;
    connect(window, &PreviewWindow::closed, &loop, &QEventLoop::quit);
    connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->showMaximized();
    // Waits only when the window is shown, so the user can end the wait by closing it.
    if (window->isVisible())
        loop.exec();
    m_previewWindow = nullptr;
    // Cleared first so previewWindow() no longer returns it; if an owner already took the window
    // with it, data() is null and the delete does nothing.
    delete window.data();
}

bool Report::print(QWidget *parent)
{
    return printToDefaultPrinter(*this, parent);
}

} // namespace orv::report
