#include "platform/picture/storedpicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace orv::picture {

namespace {

// ---------------------------------------------------------------- PNG chunks

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
// Ancillary, private, unsafe to copy: an editor that changes the image drops it.
const QByteArray kPreviewChunk("thMB");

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
    return size.width() > kPreviewSide || size.height() > kPreviewSide;
}

QImage makePreview(const QImage &picture)
{
    return reduced(picture, QSize(kPreviewSide, kPreviewSide));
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

QThreadPool *pool(QPointer<QThreadPool> &holder)
{
    if (!holder) {
        holder = new QThreadPool(QCoreApplication::instance());
        holder->setMaxThreadCount(2);
    }
    return holder;
}

} // namespace

QImage reduced(const QImage &picture, const QSize &bound)
{
    const QSize size = picture.size().boundedTo(bound);
    if (size == picture.size())
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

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

QImage decodeWithin(const QByteArray &data, const QSize &bound)
{
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (full.isValid() && full.boundedTo(bound) != full)
        reader.setScaledSize(full.boundedTo(bound));
    return reader.read();
}

LoadedFile readFile(const QString &path)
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
        loaded.stored = fromPng(bytes, loaded.picture);
    else if (qint64(loaded.picture.width()) * loaded.picture.height() <= kDecodeAtOncePixels)
        loaded.stored = fromImage(loaded.picture);
    return loaded;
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

namespace detail {

void run(QThreadPool *threads, std::function<void()> task)
{
    threads->start(std::move(task));
}

} // namespace detail

} // namespace orv::picture
