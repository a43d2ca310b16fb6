#include "platform/controls/dbimage.h"

#include "platform/controls/dialogs.h"
#include "platform/controls/fieldlink.h"
#include "platform/db/error.h"
#include "platform/db/tablecursor.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QFocusEvent>
#include <QFutureWatcher>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QStyleOptionFocusRect>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <memory>

namespace orv::ctl {

namespace {

// ---------------------------------------------------------------- PNG chunks

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
// Ancillary, private, unsafe to copy: an editor that changes the image drops it.
const QByteArray kPreviewChunk("thMB");

// A picture up to this many pixels is decoded at once; a larger one without a
// preview in the background.
constexpr qint64 kDecodeAtOncePixels = 640 * 640;

quint32 crc32(const char *data, qsizetype size, quint32 crc)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

struct Chunk
{
    qsizetype offset = 0; // of its length field
    qsizetype dataSize = 0;
    QByteArrayView type;
    qsizetype end() const { return offset + 12 + dataSize; }
};

// Walks the chunks of PNG data. `visit` returns false to stop. False when the
// data is not PNG or a chunk runs past the end.
template<typename Visit>
bool walkChunks(const QByteArray &png, Visit visit)
{
    if (!png.startsWith(kPngSignature))
        return false;
    qsizetype pos = kPngSignature.size();
    while (pos + 12 <= png.size()) {
        Chunk chunk;
        chunk.offset = pos;
        chunk.dataSize = qFromBigEndian<quint32>(png.constData() + pos);
        chunk.type = QByteArrayView(png.constData() + pos + 4, 4);
        if (chunk.end() > png.size())
            return false;
        if (!visit(chunk))
            return true;
        if (chunk.type == "IEND")
            return true;
        pos = chunk.end();
    }
    return false;
}

QByteArray chunkBytes(const QByteArray &type, const QByteArray &data)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    out += type;
    out += data;
    const quint32 crc = crc32(out.constData() + 4, out.size() - 4, 0);
    QByteArray tail(4, Qt::Uninitialized);
    qToBigEndian<quint32>(crc, tail.data());
    return out + tail;
}

bool largerThanPreview(const QSize &size)
{
    return size.width() > pictures::kPreviewSide || size.height() > pictures::kPreviewSide;
}

// The picture is drawn stretched to its box, so a reduced copy need not keep
// its proportions: each side is reduced to the bound on its own.
QImage reduced(const QImage &picture, const QSize &bound)
{
    const QSize size = picture.size().boundedTo(bound);
    if (size == picture.size())
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage makePreview(const QImage &picture)
{
    return reduced(picture, QSize(pictures::kPreviewSide, pictures::kPreviewSide));
}

QByteArray encoded(const QImage &picture, const char *format, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(picture))
        return {};
    return data;
}

// The PNG with its preview chunks replaced by one holding `preview`, right
// after the header. Unchanged when its chunks cannot be walked.
QByteArray withPreview(const QByteArray &png, const QImage &preview)
{
    QByteArray previewData;
    if (!preview.isNull()) {
        // The preview only serves the eye: 8 bits a channel, and JPEG unless
        // it shows transparency.
        const QImage argb = preview.convertToFormat(QImage::Format_ARGB32);
        bool opaque = true;
        for (int y = 0; opaque && y < argb.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            opaque = std::all_of(line, line + argb.width(), [](QRgb p) { return qAlpha(p) == 255; });
        }
        previewData
            = opaque ? encoded(argb.convertToFormat(QImage::Format_RGB32), "JPEG", 85) : encoded(argb, "PNG", 50);
    }
    QByteArray out;
    out.reserve(png.size() + previewData.size() + 12);
    out += kPngSignature;
    qsizetype copied = kPngSignature.size();
    const bool walked = walkChunks(png, [&](const Chunk &chunk) {
        if (chunk.type != kPreviewChunk)
            out.append(png.constData() + chunk.offset, chunk.end() - chunk.offset);
        if (chunk.type == "IHDR" && !previewData.isEmpty())
            out += chunkBytes(kPreviewChunk, previewData);
        copied = chunk.end();
        return true;
    });
    if (!walked)
        return png;
    out.append(png.constData() + copied, png.size() - copied); // anything after the end, as it was
    return out;
}

// Decodes a picture with each side reduced to the bound, as reduced() does.
QImage decodeWithin(QByteArray data, const QSize &bound)
{
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (full.isValid() && full.boundedTo(bound) != full)
        reader.setScaledSize(full.boundedTo(bound));
    return reader.read();
}

// The pools the pictures' work runs on: showing, and reading and encoding, so
// that waiting for the one never waits behind the other.
QThreadPool *pool(QPointer<QThreadPool> &holder)
{
    if (!holder) {
        holder = new QThreadPool(QCoreApplication::instance());
        holder->setMaxThreadCount(2);
    }
    return holder;
}

QThreadPool *showingPool()
{
    static QPointer<QThreadPool> holder;
    return pool(holder);
}

QThreadPool *workPool()
{
    static QPointer<QThreadPool> holder;
    return pool(holder);
}

template<typename T>
QFuture<T> startAside(QThreadPool *threads, std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    threads->start([promise, work = std::move(work)] {
        if (!promise->isCanceled())
            promise->addResult(work());
        promise->finish();
    });
    return future;
}

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Waits for work running away from the window's thread, under the wait
// cursor; meanwhile the window keeps painting, and the user's input waits.
template<typename T>
T waitFor(QFuture<T> future)
{
    if (!future.isFinished()) {
        WaitCursor wait;
        QFutureWatcher<T> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return future.result();
}

struct LoadedFile
{
    QImage picture;
    QByteArray stored; // the field's bytes; empty when still to be encoded
};

LoadedFile readPictureFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format(); // known before reading only
    LoadedFile loaded;
    loaded.picture = reader.read();
    if (loaded.picture.isNull())
        return {};
    // A PNG file is kept as it is, unless it asks to be shown turned.
    if (format == "png" && reader.transformation() == QImageIOHandler::TransformationNone)
        loaded.stored = pictures::fromPng(bytes, loaded.picture);
    else if (qint64(loaded.picture.width()) * loaded.picture.height() <= kDecodeAtOncePixels)
        loaded.stored = pictures::fromImage(loaded.picture);
    return loaded;
}

} // namespace

// ---------------------------------------------------------------- pictures

namespace pictures {

QByteArray fromImage(const QImage &image)
{
    if (image.isNull())
        return {};
    // Quality 80 is zlib's fastest level: a large picture is encoded in a
    // fraction of the time of the default, for a few per cent more bytes.
    return withPreview(encoded(image, "PNG", 80), largerThanPreview(image.size()) ? makePreview(image) : QImage());
}

QByteArray fromPng(const QByteArray &png, const QImage &decoded)
{
    if (!png.startsWith(kPngSignature))
        return fromImage(decoded);
    return withPreview(png, largerThanPreview(decoded.size()) ? makePreview(decoded) : QImage());
}

QImage preview(const QByteArray &data)
{
    QImage found;
    walkChunks(data, [&](const Chunk &chunk) {
        if (chunk.type == kPreviewChunk) {
            found = QImage::fromData(QByteArrayView(data.constData() + chunk.offset + 8, chunk.dataSize).toByteArray());
            return false;
        }
        return chunk.type != "IDAT"; // it comes before the image data
    });
    return found;
}

QSize size(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    if (data.startsWith(kPngSignature) && data.size() >= 24)
        return QSize(int(qFromBigEndian<quint32>(data.constData() + 16)),
                     int(qFromBigEndian<quint32>(data.constData() + 20)));
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

} // namespace pictures

// ---------------------------------------------------------------- DBImage

DBImage::DBImage(QWidget *parent)
    : QFrame(parent)
    , m_link(new FieldLink(this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    m_link->setHandOver([this] { m_link->cursor()->setFieldBlob(m_link->fieldName(), heldData()); });
    connect(m_link, &FieldLink::dataChanged, this, &DBImage::showField);
}

DBImage::~DBImage()
{
    stopDecoding();
}

void DBImage::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

DataSource *DBImage::dataSource() const
{
    return m_link->dataSource();
}

void DBImage::setDataField(const QString &field)
{
    m_link->setFieldName(field);
}

QString DBImage::dataField() const
{
    return m_link->fieldName();
}

void DBImage::setReadOnly(bool on)
{
    m_link->setReadOnly(on);
}

bool DBImage::isReadOnly() const
{
    return m_link->isReadOnly();
}

bool DBImage::isModified() const
{
    return m_link->isModified();
}

QImage DBImage::picture() const
{
    if (!m_full.isNull() || m_data.isEmpty())
        return m_full;
    return QImage::fromData(m_data);
}

QSize DBImage::displayBound() const
{
    const QSize box = contentsRect().size();
    return QSize(qMax(box.width(), pictures::kPreviewSide), qMax(box.height(), pictures::kPreviewSide));
}

void DBImage::showField()
{
    const QByteArray data = m_link->fieldBlob();
    const bool held = data.constData() == m_data.constData() && data.size() == m_data.size();
    if (!m_encoding.isValid() && (held || (m_showsField && data == m_data))) {
        // The picture shown already: the field took the change, or the row
        // was shown again.
        m_showsField = true;
        return;
    }
    m_showsField = true;
    m_encoding = QFuture<QByteArray>();
    m_full = QImage();
    showData(data);
}

void DBImage::showData(const QByteArray &data)
{
    ++m_generation;
    stopDecoding();
    m_data = data;
    m_shown = QImage();
    m_scaled = QPixmap();
    m_size = pictures::size(data);
    if (!data.isEmpty()) {
        const QImage preview = pictures::preview(data);
        if (!preview.isNull()) {
            m_shown = preview;
            const QSize box = contentsRect().size();
            if ((box.width() > preview.width() || box.height() > preview.height())
                && (m_size.width() > preview.width() || m_size.height() > preview.height()))
                decodeAside(data); // a box larger than the preview: the picture itself, when ready
        } else if (m_size.isValid() && qint64(m_size.width()) * m_size.height() <= kDecodeAtOncePixels) {
            m_shown = decodeWithin(data, displayBound());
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
    const quint64 generation = m_generation;
    auto *watcher = new QFutureWatcher<QImage>(this);
    m_decoding = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (watcher != m_decoding)
            return; // a picture no longer shown
        m_decoding = nullptr;
        if (generation == m_generation && watcher->future().resultCount() > 0) {
            m_shown = watcher->result();
            m_scaled = QPixmap();
            update();
        }
    });
    watcher->setFuture(startAside<QImage>(showingPool(), [data, bound] { return decodeWithin(data, bound); }));
}

void DBImage::stopDecoding()
{
    if (!m_decoding)
        return;
    QFutureWatcher<QImage> *watcher = m_decoding;
    m_decoding = nullptr;
    watcher->disconnect(this);
    watcher->future().cancel(); // not started yet: it never runs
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
    if (!picture.isNull() && stored.isEmpty()) {
        if (qint64(picture.width()) * picture.height() <= kDecodeAtOncePixels)
            m_data = pictures::fromImage(picture);
        else
            m_encoding = startAside<QByteArray>(workPool(), [picture] { return pictures::fromImage(picture); });
    }
    m_shown = reduced(picture, displayBound());
    m_scaled = QPixmap();
    m_link->setModified();
    update();
}

QByteArray DBImage::heldData()
{
    if (m_encoding.isValid()) {
        const quint64 generation = m_generation;
        const QByteArray data = waitFor(m_encoding);
        if (generation == m_generation) { // not replaced while the window painted
            m_data = data;
            m_encoding = QFuture<QByteArray>();
        }
        return data;
    }
    return m_data;
}

void DBImage::setPicture(const QImage &picture)
{
    takePicture(picture, QByteArray());
}

void DBImage::loadFromFile(const QString &path)
{
    const LoadedFile loaded = waitFor(startAside<LoadedFile>(workPool(), [path] { return readPictureFile(path); }));
    if (loaded.picture.isNull())
        throw Error(QStringLiteral("Bitmap image is not valid"));
    takePicture(loaded.picture, loaded.stored);
}

void DBImage::copyToClipboard() const
{
    const QImage full = picture();
    if (!full.isNull())
        QApplication::clipboard()->setImage(full);
}

void DBImage::cutToClipboard()
{
    if (m_data.isEmpty() && m_full.isNull())
        return;
    if (!m_link->canModify())
        return;
    const QImage full = picture();
    if (!m_link->edit())
        return;
    QApplication::clipboard()->setImage(full);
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
    if (event->matches(QKeySequence::Copy)) {
        copyToClipboard();
    } else if (event->matches(QKeySequence::Cut)) {
        guarded([this] { cutToClipboard(); });
    } else if (event->matches(QKeySequence::Paste)) {
        guarded([this] { pasteFromClipboard(); });
    } else if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_link->isModified()) {
        m_link->reset();
    } else {
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DBImage::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

void DBImage::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    update();
}

void DBImage::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    update();
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // A picture still being encoded is handed over when the row is saved or
    // left, rather than keeping the user waiting here.
    if (m_encoding.isValid() && !m_encoding.isFinished())
        return;
    if (m_link->isModified() && !guarded([this] { m_link->updateRecord(); }))
        setFocus(Qt::OtherFocusReason);
}

void DBImage::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_scaled = QPixmap();
    // A box grown past what is shown shows the picture itself, at its new size.
    const QSize box = contentsRect().size();
    const bool larger = m_size.width() > m_shown.width() || m_size.height() > m_shown.height();
    if (m_shown.isNull() || !larger || (box.width() <= m_shown.width() && box.height() <= m_shown.height()))
        return;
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
            m_scaled = QPixmap::fromImage(m_shown.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_scaled.setDevicePixelRatio(ratio);
        }
        painter.drawPixmap(area.topLeft(), m_scaled);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = area.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace orv::ctl
