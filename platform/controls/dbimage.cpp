/*
 * Shows a picture field stretched into its frame and takes new pictures from a file, the clipboard
 * or code as edits of that field, decoding only what the box needs. showField and showData choose
 * between a stored preview, a decode done at once and a decode in the background through
 * decodeAside. takePicture and loadFromFile put a change in place and mark the link modified.
 * m_generation is raised whenever the shown picture changes, so a background result for an older
 * picture is dropped. Work running off the window's thread is awaited through waitFor, and
 * heldData, the link's hand-over, waits there for a pending encoding.
 */
#include "platform/controls/dbimage.h"

#include "platform/base/error.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/fieldlink.h"
#include "platform/db/tablecursor.h"
#include "platform/picture/storedpicture.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionFocusRect>

#include <atomic>
#include <memory>
#include <optional>

namespace orv::ctl {

namespace {

using picture::kDecodeAtOncePixels;
using picture::kPreviewSide;
using picture::reduced;
using picture::showingPool;
using picture::startAside;
using picture::workPool;

// Pushes the application's override cursor on construction and pops it on destruction, so each
// instance undoes exactly one push; copying is deleted so no second destructor pops it again.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// While work runs away from the window's thread, the window keeps painting
// and answers its user: Esc or a request to close a window ends the wait,
// every other key and click waits. A window asked to close is closed once the
// handler that waited has returned.
class WaitingInput : public QObject
{
public:
    explicit WaitingInput(QEventLoop *loop)
        : m_loop(loop)
    {
        // The filter is application-wide, so input to every window is held during the wait, not
        // only input to this box's window.
        qApp->installEventFilter(this);
    }
    ~WaitingInput() override
    {
        qApp->removeEventFilter(this);
        // The closes are queued rather than made here, so they run only after the waiting handler
        // has returned to the event loop; QPointer skips windows destroyed meanwhile.
        for (const QPointer<QWidget> &window : std::as_const(m_toClose)) {
            if (window)
                QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
        }
    }
    WaitingInput(const WaitingInput &) = delete;
    WaitingInput &operator=(const WaitingInput &) = delete;

    bool cancelled() const { return m_cancelled; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Every key press is swallowed, Esc included; only Esc also ends the wait.
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                cancel();
            return true;
        }
        case QEvent::Close: {
            auto *widget = qobject_cast<QWidget *>(watched);
            // Only a top-level window's close is held back: it is ignored now, remembered and
            // replayed by the destructor, while a child widget's close passes through.
            if (widget && widget->isWindow()) {
                m_toClose.append(widget);
                event->ignore();
                cancel();
                return true;
            }
            return false;
        }
        // Other user input is swallowed; paint, timer and all other events pass, which keeps every
        // window drawn while the work runs.
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

private:
    void cancel()
    {
        // The flag lets waitFor tell a quit caused by the user from a quit caused by the watcher's
        // finished signal.
        m_cancelled = true;
        m_loop->quit();
    }

    QEventLoop *m_loop;
    bool m_cancelled = false;
    QList<QPointer<QWidget>> m_toClose;
};

// Waits for work running away from the window's thread, under the wait
// cursor, with the window painting and answering (see WaitingInput). Empty
// when the user cancelled the wait, or the work gave no result.
template<typename T>
std::optional<T> waitFor(QFuture<T> future)
{
    // A future that is already finished skips the cursor, the loop and the filter altogether.
    if (!future.isFinished()) {
        WaitCursor wait;
        QFutureWatcher<T> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        WaitingInput input(&loop);
        // Checked again because the work may have finished before the watcher was set; a loop
        // started then would have nothing left to end it.
        if (!future.isFinished())
            loop.exec();
        // A cancel counts only while the work is still running, so work that finished at the same
        // moment still gives its result; the running work is not waited for.
        if (input.cancelled() && !future.isFinished()) {
            future.cancel();
            return std::nullopt;
        }
        // The loop can also end because of the watcher's signal, so this makes sure the result is
        // in place before it is read.
        future.waitForFinished();
    }
    // A future without a result, for example one cancelled before it started, gives empty instead
    // of reading a result that is not there.
    if (future.resultCount() == 0)
        return std::nullopt;
    return future.result();
}

} // namespace

// ---------------------------------------------------------------- DBImage

DBImage::DBImage(QWidget *parent)
    : QFrame(parent)
    , DataEditControl(this)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    // The hand-over writes heldData, so pushing the change into the field waits for a pending
    // encoding and can throw from there.
    m_link->setHandOver([this] { m_link->cursor()->setFieldBlob(m_link->fieldName(), heldData()); });
    connect(m_link, &FieldLink::dataChanged, this, &DBImage::showField);
}

DBImage::~DBImage()
{
    // Detaches and cancels a pending decode so its finished handler never runs against a destroyed
    // box.
    stopDecoding();
}

QImage DBImage::picture() const
{
    // A change's full image is returned as it is held; otherwise the stored bytes are decoded on
    // every call, which can be slow for a large picture. With no data at all the null m_full is
    // returned.
    if (!m_full.isNull() || m_data.isEmpty())
        return m_full;
    return picture::decode(m_data);
}

QSize DBImage::displayBound() const
{
    const QSize box = contentsRect().size();
    // Neither side goes below kPreviewSide: were it 256, a 100×400 box would give a 256×400 bound.
    return QSize(qMax(box.width(), kPreviewSide), qMax(box.height(), kPreviewSide));
}

void DBImage::showField()
{
    const QByteArray data = m_link->fieldBlob();
    // Compares the buffer address and size only, a cheap test that the field gave back the very
    // bytes this box handed over, without comparing their contents.
    const bool held = data.constData() == m_data.constData() && data.size() == m_data.size();
    // The full byte comparison is made only while the field is already shown. A pending encoding
    // always forces the reload, because m_data is then not what the field holds.
    if (!m_encoding.isValid() && (held || (m_showsField && data == m_data))) {
        // The picture shown already: the field took the change, or the row
        // was shown again.
        m_showsField = true;
        return;
    }
    m_showsField = true;
    // The field's bytes replace any taken picture, its pending encoding and its full image.
    m_encoding = QFuture<QByteArray>();
    m_full = QImage();
    showData(data);
}

void DBImage::showData(const QByteArray &data)
{
    // The new generation makes any decode still running for earlier data stale.
    ++m_generation;
    stopDecoding();
    m_data = data;
    m_shown = QImage();
    m_scaled = QPixmap();
    // The full size is read from the data without decoding the picture.
    m_size = picture::size(data);
    if (!data.isEmpty()) {
        const QImage preview = picture::preview(data);
        if (!preview.isNull()) {
            m_shown = preview;
            const QSize box = contentsRect().size();
            // The full picture is decoded only when the box is larger than the preview on some
            // side and the picture is larger too. For example, a 200×150 preview of a 4000×3000
            // picture starts a decode in a 600×400 box but not in a 150×100 one.
            if ((box.width() > preview.width() || box.height() > preview.height())
                && (m_size.width() > preview.width() || m_size.height() > preview.height()))
                decodeAside(data); // a box larger than the preview: the picture itself, when ready
        } else if (m_size.isValid() && qint64(m_size.width()) * m_size.height() <= kDecodeAtOncePixels) {
            // Without a preview, a picture of at most kDecodeAtOncePixels is decoded here, with
            // the product taken in 64 bits so large sides cannot overflow. A larger or sizeless
            // picture goes to the background, and the box stays blank until it arrives.
            m_shown = picture::decodeWithin(data, displayBound());
        } else {
            decodeAside(data);
        }
    }
    update();
}

void DBImage::decodeAside(const QByteArray &data)
{
    stopDecoding();
    const QSize bound = displayBound();
    // The bound and the generation are taken now; a result that arrives after a newer picture has
    // been shown is dropped.
    const quint64 generation = m_generation;
    // Parented to the box, so at the latest it is deleted together with it.
    auto *watcher = new QFutureWatcher<QImage>(this);
    m_decoding = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (watcher != m_decoding)
            return; // a picture no longer shown
        m_decoding = nullptr;
        // An empty result, from a cancelled or failed decode, leaves the current image on screen.
        if (generation == m_generation && watcher->future().resultCount() > 0) {
            m_shown = watcher->result();
            // Clearing the cached pixmap makes paintEvent scale the new image.
            m_scaled = QPixmap();
            update();
        }
    });
    // The task captures copies of the data and the bound and never touches the widget.
    watcher->setFuture(startAside<QImage>(showingPool(), [data, bound] { return picture::decodeWithin(data, bound); }));
}

void DBImage::stopDecoding()
{
    if (!m_decoding)
        return;
    QFutureWatcher<QImage> *watcher = m_decoding;
    m_decoding = nullptr;
    // Disconnecting first keeps the finished handler from running for this watcher.
    watcher->disconnect(this);
    watcher->future().cancel(); // not started yet: it never runs
    // deleteLater rather than delete, because its future may still be running or its signal may
    // still be queued.
    watcher->deleteLater();
}

void DBImage::takePicture(const QImage &picture, const QByteArray &stored)
{
    // Editing starts first: a cursor without a row starts a new, blank one.
    if (!m_link->edit())
        return;
    ++m_generation;
    stopDecoding();
    m_showsField = false;
    m_full = picture;
    m_size = picture.size();
    m_data = stored;
    m_encoding = QFuture<QByteArray>();
    // A picture given without stored bytes is encoded: at once when small, otherwise on the work
    // pool, with m_data left empty until heldData waits for the result.
    if (!picture.isNull() && stored.isEmpty()) {
        if (qint64(picture.width()) * picture.height() <= kDecodeAtOncePixels)
            m_data = picture::fromImage(picture);
        else
            m_encoding = startAside<QByteArray>(workPool(), [picture] { return picture::fromImage(picture); });
    }
    // The change is shown at once from the image in memory, reduced to the display bound, whatever
    // state the encoding is in.
    m_shown = reduced(picture, displayBound());
    m_scaled = QPixmap();
    // Marks the field as changed, so the hand-over runs when the box is left or the row is saved.
    m_link->setModified();
    update();
}

QByteArray DBImage::heldData()
{
    if (m_encoding.isValid()) {
        // The wait keeps the event loop running, so a new picture may be taken meanwhile; the
        // generation keeps this result from overwriting it.
        const quint64 generation = m_generation;
        const std::optional<QByteArray> data = waitFor(m_encoding);
        // A cancelled wait throws, and the record is not saved without its picture.
        if (!data)
            throw Error(QStringLiteral("The picture is still being prepared; the record was not saved"));
        // The encoder's empty result is reported as running out of memory.
        if (data->isEmpty())
            throw Error(QStringLiteral("The picture could not be stored: there is not enough memory"));
        if (generation == m_generation) { // not replaced while the window painted
            m_data = *data;
            m_encoding = QFuture<QByteArray>();
        }
        // The bytes go to the save that asked for them even when the box has moved on to another
        // picture.
        return *data;
    }
    return m_data;
}

void DBImage::setPicture(const QImage &picture)
{
    // Passing no stored bytes makes takePicture encode the image itself.
    takePicture(picture, QByteArray());
}

void DBImage::loadFromFile(const QString &path)
{
    // A folder, a pipe, a device or a huge file is refused before reading.
    const QString refusal = picture::checkFile(path);
    // A non-empty text from checkFile is itself the message thrown.
    if (!refusal.isEmpty())
        throw Error(refusal);
    // Shared so that the reader still sees the flag after a cancelled call has returned; readFile
    // polls it through the lambda.
    auto stop = std::make_shared<std::atomic_bool>(false);
    const QSize bound = displayBound();
    QFuture<picture::LoadedFile> reading = startAside<picture::LoadedFile>(
        workPool(), [path, bound, stop] { return picture::readFile(path, bound, [stop] { return stop->load(); }); },
        [] {
            picture::LoadedFile failed;
            failed.error = QStringLiteral("Bitmap image is not valid");
            return failed;
        });
    // The window keeps painting during the read, and Esc or closing a window cancels it.
    const std::optional<picture::LoadedFile> loaded = waitFor(reading);
    if (!loaded) {
        // Tells the reader, which may still be running, to stop; its result is never used.
        stop->store(true); // cancelled: nothing changes
        return;
    }
    // Stored bytes that come back empty count as an invalid picture even when the reader gave no
    // error text.
    if (!loaded->error.isEmpty() || loaded->stored.isEmpty())
        throw Error(loaded->error.isEmpty() ? QStringLiteral("Bitmap image is not valid") : loaded->error);
    // Editing starts first: a cursor without a row starts a new, blank one.
    if (!m_link->edit())
        return;
    // Editing starts only after a good read, so a failed or cancelled file leaves the row
    // untouched. m_full stays null, so picture() decodes the stored bytes.
    ++m_generation;
    stopDecoding();
    m_showsField = false;
    m_full = QImage();
    m_size = loaded->size;
    m_data = loaded->stored;
    m_encoding = QFuture<QByteArray>();
    m_shown = loaded->shown;
    m_scaled = QPixmap();
    m_link->setModified();
    update();
}

void DBImage::copyToClipboard() const
{
    // picture() may decode the whole stored picture here.
    const QImage full = picture();
    if (!full.isNull())
        QApplication::clipboard()->setImage(full);
}

void DBImage::cutToClipboard()
{
    if (m_data.isEmpty() && m_full.isNull())
        return;
    // Checked before decoding, so a field that cannot be changed costs no decode.
    if (!m_link->canModify())
        return;
    const QImage full = picture();
    if (!m_link->edit())
        return;
    // The clipboard is set only once editing has started, so a refused edit leaves the clipboard
    // as it was.
    QApplication::clipboard()->setImage(full);
    // A null picture clears the field.
    takePicture(QImage(), QByteArray());
}

void DBImage::pasteFromClipboard()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasImage())
        return;
    const QImage picture = qvariant_cast<QImage>(mime->imageData());
    if (picture.isNull())
        return;
    takePicture(picture, QByteArray());
}

void DBImage::keyPressEvent(QKeyEvent *event)
{
    // Copying changes nothing and runs unguarded; cut and paste can throw and run through guarded.
    if (event->matches(QKeySequence::Copy)) {
        copyToClipboard();
    } else if (event->matches(QKeySequence::Cut)) {
        guarded([this] { cutToClipboard(); });
    } else if (event->matches(QKeySequence::Paste)) {
        guarded([this] { pasteFromClipboard(); });
    } else if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_link->isModified()) {
        // Esc with a pending change restores the field; without one it falls through to the frame,
        // for example for a dialog's Esc.
        m_link->reset();
    } else {
        QFrame::keyPressEvent(event);
        return;
    }
    // Handled keys are accepted so they do not travel on to the parent.
    event->accept();
}

void DBImage::mousePressEvent(QMouseEvent *event)
{
    // A click gives the frame the focus, so the clipboard keys and Esc reach it.
    setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

void DBImage::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    // Repaints to draw or remove the focus rectangle.
    update();
}

void DBImage::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    update();
    // Switching windows or opening a popup keeps the change pending.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // A picture still being encoded is handed over when the row is saved or
    // left, rather than keeping the user waiting here.
    if (m_encoding.isValid() && !m_encoding.isFinished())
        return;
    // A failed update keeps the focus here, with the change still pending.
    if (m_link->isModified() && !guarded([this] { m_link->updateRecord(); }))
        setFocus(Qt::OtherFocusReason);
}

void DBImage::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The cached pixmap was scaled for the old size.
    m_scaled = QPixmap();
    // A box grown past what is shown shows the picture itself, at its new size.
    const QSize box = contentsRect().size();
    const bool larger = m_size.width() > m_shown.width() || m_size.height() > m_shown.height();
    // Acts only when the picture is larger than what is shown and the box now exceeds what is
    // shown on some side. For example, a 200×150 preview of a 4000×3000 picture in a box grown to
    // 300×150.
    if (m_shown.isNull() || !larger || (box.width() <= m_shown.width() && box.height() <= m_shown.height()))
        return;
    // A full image at hand is reduced here. Otherwise the bytes are decoded in the background,
    // unless a decode is already running.
    if (!m_full.isNull())
        m_shown = reduced(m_full, displayBound());
    else if (!m_data.isEmpty() && isPictureReady())
        decodeAside(m_data);
}

void DBImage::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    if (!m_shown.isNull() && !area.isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(area.size()) * ratio).toSize();
        if (m_scaled.size() != pixels) {
            // Scaled in device pixels and cached until the box size or the pixel ratio changes;
            // the aspect ratio is ignored, so the picture fills the box.
            m_scaled = QPixmap::fromImage(m_shown.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_scaled.setDevicePixelRatio(ratio);
        }
        painter.drawPixmap(area.topLeft(), m_scaled);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // Inset by one pixel so the focus rectangle lies inside the frame.
        option.rect = area.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace orv::ctl
