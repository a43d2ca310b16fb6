#include "platform/picture/storedpicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>
#include <QThreadPool>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <new>

namespace orv::picture {

namespace {

// ---------------------------------------------------------------- PNG chunks

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
// Ancillary, private, unsafe to copy: an editor that changes the image drops it.
const QByteArray kPreviewChunk("thMB");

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

bool largerThanPreview(const QSize &size)
{
    return size.width() > kPreviewSide || size.height() > kPreviewSide;
}

QImage makePreview(const QImage &picture)
{
    return reduced(picture, QSize(kPreviewSide, kPreviewSide));
}

// ---------------------------------------------------------------- PNG writing

void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    char length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    png.append(length, 4);
    const qsizetype start = png.size();
    png.append(type, 4);
    png.append(data);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(png.constData() + start), uInt(data.size() + 4));
    char crcBytes[4];
    qToBigEndian<quint32>(quint32(crc), crcBytes);
    png.append(crcBytes, 4);
}

// Pictures with more than 8 bits a channel: they are written with 16.
bool deepChannels(QImage::Format format)
{
    switch (format) {
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return true;
    default:
        return false;
    }
}

class Deflater
{
public:
    Deflater() { m_ready = deflateInit2(&m_z, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_z);
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    bool ready() const { return m_ready; }
    void expect(qsizetype bytes)
    {
        // Room for the whole when that is little; a large picture grows its
        // output as it goes.
        constexpr qsizetype kFirst = 64 * 1024 * 1024;
        m_out.resize(std::min<qsizetype>(qsizetype(deflateBound(&m_z, uLong(bytes))), kFirst));
        m_z.next_out = reinterpret_cast<Bytef *>(m_out.data());
        m_z.avail_out = uInt(m_out.size());
    }
    // Compresses `data`; `last` ends the stream.
    bool add(const QByteArray &data, bool last)
    {
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        m_z.avail_in = uInt(data.size());
        for (;;) {
            if (m_z.avail_out == 0)
                grow();
            const int rc = deflate(&m_z, last ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR)
                return false;
            if (last ? rc == Z_STREAM_END : m_z.avail_in == 0)
                return true;
        }
    }
    QByteArray take()
    {
        m_out.resize(m_out.size() - qsizetype(m_z.avail_out));
        m_z.avail_out = 0;
        return std::move(m_out);
    }

private:
    void grow()
    {
        const qsizetype used = m_out.size();
        const qsizetype more = std::max<qsizetype>(used / 2, 1024 * 1024);
        m_out.resize(used + more);
        m_z.next_out = reinterpret_cast<Bytef *>(m_out.data() + used);
        m_z.avail_out = uInt(more);
    }

    z_stream m_z{};
    bool m_ready = false;
    QByteArray m_out;
};

// The picture as PNG, every pixel as it is, made for speed: every row with
// the filter "Sub" (each byte less the byte of the pixel before it; it suits
// scanned pictures and costs one subtraction a byte) and zlib's fastest
// level. Empty for a null picture.
QByteArray losslessPng(const QImage &picture)
{
    if (picture.isNull())
        return {};
    const bool alpha = picture.hasAlphaChannel();
    const bool deep = deepChannels(picture.format());
    const QImage image = deep ? picture.convertToFormat(alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64)
                              : picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        return {};
    const int width = image.width();
    const int height = image.height();
    const int channels = alpha ? 4 : 3;
    const int bpp = channels * (deep ? 2 : 1);
    const qsizetype stride = qsizetype(width) * bpp;

    Deflater z;
    if (!z.ready())
        return {};
    z.expect((stride + 1) * height);
    QByteArray row(stride + 1, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(row.data()) + 1;
    row[0] = 1; // Sub
    for (int y = 0; y < height; ++y) {
        if (deep) { // big-endian samples, without the filler channel
            const auto *line = reinterpret_cast<const quint16 *>(image.constScanLine(y));
            uchar *to = out;
            for (int x = 0; x < width; ++x, line += 4) {
                for (int c = 0; c < channels; ++c, to += 2)
                    qToBigEndian<quint16>(line[c], to);
            }
        } else {
            std::copy_n(image.constScanLine(y), stride, out);
        }
        for (qsizetype i = stride - 1; i >= bpp; --i)
            out[i] = uchar(out[i] - out[i - bpp]);
        if (!z.add(row, y + 1 == height))
            return {};
    }

    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = deep ? 16 : 8; // bits a sample
    header[9] = alpha ? 6 : 2; // RGBA or RGB
    QByteArray png = kPngSignature;
    appendChunk(png, "IHDR", header);
    // A chunk holds less than 2 GiB: a very large picture's data takes several.
    const QByteArray data = z.take();
    constexpr qsizetype kMostInChunk = qsizetype(1) << 30;
    for (qsizetype at = 0; at < data.size(); at += kMostInChunk)
        appendChunk(png, "IDAT",
                    QByteArray::fromRawData(data.constData() + at, std::min(kMostInChunk, data.size() - at)));
    appendChunk(png, "IEND", {});
    return png;
}

QByteArray jpeg(const QImage &picture, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(quality);
    if (!writer.write(picture))
        return {};
    return data;
}

// The preview's own bytes: 8 bits a channel, and JPEG unless it shows
// transparency.
QByteArray previewBytes(const QImage &preview)
{
    const QImage argb = preview.convertToFormat(QImage::Format_ARGB32);
    bool opaque = true;
    for (int y = 0; opaque && y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        opaque = std::all_of(line, line + argb.width(), [](QRgb p) { return qAlpha(p) == 255; });
    }
    return opaque ? jpeg(argb.convertToFormat(QImage::Format_RGB32), 85) : losslessPng(argb);
}

const QByteArrayView kTrailer(kPreviewTrailer, 8);

constexpr qsizetype kTrailerSize = 12 + 8; // width, height, preview size; the mark

struct Trailer
{
    qsizetype previewAt = 0;
    qsizetype previewSize = 0; // 0: no preview appended
    QSize size; // the picture's, as shown
};

// The preview appended to a picture, where there is one.
Trailer trailerOf(const QByteArray &data)
{
    if (data.size() < kTrailerSize || !QByteArrayView(data).endsWith(kTrailer))
        return {};
    const char *end = data.constData() + data.size() - kTrailerSize;
    const qint64 width = qFromBigEndian<quint32>(end);
    const qint64 height = qFromBigEndian<quint32>(end + 4);
    const qint64 length = qFromBigEndian<quint32>(end + 8);
    if (length <= 0 || length > data.size() - kTrailerSize || width <= 0 || height <= 0 || width > INT_MAX
        || height > INT_MAX)
        return {};
    Trailer trailer;
    trailer.previewAt = data.size() - kTrailerSize - length;
    trailer.previewSize = length;
    trailer.size = QSize(int(width), int(height));
    return trailer;
}

// The picture's own bytes, without a copy while `data` lives.
QByteArray pictureView(const QByteArray &data)
{
    const Trailer trailer = trailerOf(data);
    return trailer.previewSize > 0 ? QByteArray::fromRawData(data.constData(), trailer.previewAt) : data;
}

// Readers of every picture type are asked for at most kDecodeLimitMb, and
// their warnings while a picture file is read are heard (see WarningCapture).
thread_local QStringList *t_heardWarnings = nullptr;
QtMessageHandler g_nextHandler = nullptr;

void hearWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (t_heardWarnings && (type == QtWarningMsg || type == QtCriticalMsg)) {
        t_heardWarnings->append(message);
        return;
    }
    if (g_nextHandler)
        g_nextHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void prepareReaders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QImageReader::setAllocationLimit(kDecodeLimitMb);
        g_nextHandler = qInstallMessageHandler(hearWarnings);
    });
}

// The warnings the picture readers give on this thread while it lives. A
// decoder that runs out of data says so only as a warning (libjpeg's
// "Premature end of JPEG file") and hands back a picture filled with grey.
class WarningCapture
{
public:
    WarningCapture() { t_heardWarnings = &m_heard; }
    ~WarningCapture() { t_heardWarnings = nullptr; }
    WarningCapture(const WarningCapture &) = delete;
    WarningCapture &operator=(const WarningCapture &) = delete;

    bool dataMissing() const { return heard("premature end") || heard("ran out of data"); }
    bool overLimit() const { return heard("allocation limit"); }

private:
    bool heard(const char *words) const
    {
        const QString text = QString::fromLatin1(words);
        return std::any_of(m_heard.cbegin(), m_heard.cend(),
                           [&](const QString &w) { return w.contains(text, Qt::CaseInsensitive); });
    }
    QStringList m_heard;
};

quint32 le32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 le16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Whether a bitmap file holds all the pixel data its header announces. Qt's
// bitmap reader stops at the end of the data and hands back the rows it did
// not read as they were in memory. True for data that is not a bitmap.
bool bitmapComplete(const QByteArray &b)
{
    if (b.size() < 2 || b.at(0) != 'B' || b.at(1) != 'M')
        return true;
    if (b.size() < 26)
        return false;
    const qint64 offset = le32(b, 10);
    const quint32 header = le32(b, 14);
    qint64 width = 0, height = 0, bits = 0;
    quint32 compression = 0;
    if (header == 12) {
        width = le16(b, 18);
        height = le16(b, 20);
        bits = le16(b, 24);
    } else {
        if (b.size() < 34)
            return false;
        width = qint32(le32(b, 18));
        height = qint32(le32(b, 22));
        bits = le16(b, 28);
        compression = le32(b, 30);
    }
    width = qAbs(width);
    height = qAbs(height);
    if (compression == 0 || compression == 3 || compression == 6) { // plain rows
        const qint64 stride = (width * bits + 31) / 32 * 4;
        return offset + stride * height <= b.size();
    }
    if (compression == 1 || compression == 2) { // run-length: to its end mark
        qint64 p = offset;
        while (p + 1 < b.size()) {
            const quint8 count = quint8(b.at(p));
            const quint8 code = quint8(b.at(p + 1));
            p += 2;
            if (count != 0 || code == 0)
                continue;
            if (code == 1)
                return true;
            if (code == 2) {
                p += 2;
                continue;
            }
            const qint64 bytes = compression == 1 ? code : (code + 1) / 2;
            p += bytes + (bytes & 1);
        }
        return false;
    }
    return true;
}

// Types whose files are kept as they are: compressed already, without loss
// or by the camera's own choice.
bool keptAsIs(const QByteArray &format)
{
    return format == "png" || format == "jpeg" || format == "webp" || format == "gif";
}

QSize shownSize(const QSize &stored, QImageIOHandler::Transformations transformation)
{
    return transformation.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

LoadedFile refused(const QString &why)
{
    LoadedFile out;
    out.error = why;
    return out;
}

LoadedFile notValid()
{
    return refused(QStringLiteral("Bitmap image is not valid"));
}

LoadedFile tooLarge(const QSize &size)
{
    if (!size.isValid())
        return refused(QStringLiteral("The picture is too large"));
    return refused(
        QStringLiteral("The picture is too large: %1 \u00d7 %2 pixels").arg(size.width()).arg(size.height()));
}

// Whether a picture of this size fits in memory at 4 bytes a pixel.
bool fitsInMemory(const QSize &size)
{
    if (qint64(size.width()) * size.height() * 4 > qint64(kDecodeLimitMb) * 1024 * 1024)
        return false;
    try {
        const QImage probe(size, QImage::Format_ARGB32);
        return !probe.isNull();
    } catch (const std::bad_alloc &) {
        return false;
    }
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
    const QByteArray png = losslessPng(image);
    if (png.isEmpty())
        return {};
    return withPreview(png, image, image.size());
}

QByteArray withPreview(const QByteArray &file, const QImage &decoded, const QSize &fullSize)
{
    QByteArray out = pictureBytes(file);
    if (!largerThanPreview(fullSize) || decoded.isNull())
        return out;
    const QByteArray preview = previewBytes(makePreview(decoded));
    if (preview.isEmpty())
        return out;
    QByteArray numbers(12, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(fullSize.width()), numbers.data());
    qToBigEndian<quint32>(quint32(fullSize.height()), numbers.data() + 4);
    qToBigEndian<quint32>(quint32(preview.size()), numbers.data() + 8);
    out.reserve(out.size() + preview.size() + kTrailerSize);
    out += preview;
    out += numbers;
    out += kTrailer;
    return out;
}

QByteArray pictureBytes(const QByteArray &data)
{
    const Trailer trailer = trailerOf(data);
    return trailer.previewSize > 0 ? data.left(trailer.previewAt) : data;
}

QImage preview(const QByteArray &data)
{
    const Trailer trailer = trailerOf(data);
    if (trailer.previewSize > 0)
        return QImage::fromData(QByteArrayView(data.constData() + trailer.previewAt, trailer.previewSize));
    QImage found;
    walkChunks(data, [&](const Chunk &chunk) {
        if (chunk.type == kPreviewChunk) {
            found = QImage::fromData(QByteArrayView(data.constData() + chunk.offset + 8, chunk.dataSize));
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
    const Trailer trailer = trailerOf(data);
    if (trailer.previewSize > 0)
        return trailer.size;
    if (data.startsWith(kPngSignature) && data.size() >= 24)
        return QSize(int(qFromBigEndian<quint32>(data.constData() + 16)),
                     int(qFromBigEndian<quint32>(data.constData() + 20)));
    prepareReaders();
    QByteArray bytes = pictureView(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return shownSize(reader.size(), reader.transformation());
}

QImage decodeWithin(const QByteArray &data, const QSize &bound)
{
    prepareReaders();
    QByteArray bytes = pictureView(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // The reader's scaled size is that of the picture as stored, before
    // turning; a JPEG reader decodes it reduced (1/2, 1/4, 1/8) on its own.
    const QSize limit = shownSize(bound, reader.transformation());
    if (full.isValid() && full.boundedTo(limit) != full)
        reader.setScaledSize(full.boundedTo(limit));
    try {
        return reader.read();
    } catch (const std::bad_alloc &) {
        return {};
    }
}

QImage decode(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    prepareReaders();
    QByteArray bytes = pictureView(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    try {
        return reader.read();
    } catch (const std::bad_alloc &) {
        return {};
    }
}

QString checkFile(const QString &path)
{
    struct stat info
    { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("This is not an ordinary file and cannot be read as a picture");
    if (info.st_size > kMaxFileBytes)
        return QStringLiteral("The file is too large to be a picture");
    return {};
}

LoadedFile readFile(const QString &path, const QSize &bound, const std::function<bool()> &cancelled)
{
    const QString refusal = checkFile(path);
    if (!refusal.isEmpty())
        return refused(refusal);
    // Opened without waiting: a named pipe put in the file's place since the
    // check must not keep this thread forever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return notValid();
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info
    { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return refused(QStringLiteral("This is not an ordinary file and cannot be read as a picture"));
    if (info.st_size > kMaxFileBytes)
        return refused(QStringLiteral("The file is too large to be a picture"));
    QByteArray bytes;
    try {
        bytes.reserve(qsizetype(info.st_size));
        constexpr qsizetype kStep = 4 * 1024 * 1024;
        for (;;) {
            if (cancelled && cancelled())
                return {};
            const qsizetype at = bytes.size();
            if (at > kMaxFileBytes) // it grew while being read
                return refused(QStringLiteral("The file is too large to be a picture"));
            bytes.resize(at + kStep);
            const ssize_t got = ::read(fd, bytes.data() + at, size_t(kStep));
            if (got < 0 && errno == EINTR) {
                bytes.resize(at);
                continue;
            }
            if (got < 0)
                return notValid();
            bytes.resize(at + got);
            if (got == 0)
                break;
        }
    } catch (const std::bad_alloc &) {
        return refused(QStringLiteral("The file is too large to be a picture"));
    }
    return readBytes(std::move(bytes), bound, cancelled);
}

LoadedFile readBytes(QByteArray bytes, const QSize &bound, const std::function<bool()> &cancelled)
{
    prepareReaders();
    QSize full;
    try {
        if (bytes.isEmpty() || !bitmapComplete(bytes))
            return notValid();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QByteArray format = reader.format(); // known before reading only
        if (format.isEmpty())
            return notValid();
        const QSize stored = reader.size();
        full = shownSize(stored, reader.transformation());
        if (full.isValid() && !fitsInMemory(full))
            return tooLarge(full);
        const bool asIs = keptAsIs(format);
        // A JPEG kept as it is is decoded reduced: every byte of it is still
        // decoded, so damage shows, but far quicker and in less memory.
        if (asIs && format == "jpeg" && stored.isValid()) {
            const QSize limit = shownSize(bound.expandedTo(QSize(kPreviewSide, kPreviewSide)), reader.transformation());
            if (stored.boundedTo(limit) != stored)
                reader.setScaledSize(stored.boundedTo(limit));
        }
        QImage image;
        bool missing = false, overLimit = false;
        {
            WarningCapture capture;
            image = reader.read();
            missing = capture.dataMissing();
            overLimit = capture.overLimit();
        }
        if (cancelled && cancelled())
            return {};
        if (image.isNull() || missing) {
            if (!missing && full.isValid() && (overLimit || !fitsInMemory(full)))
                return tooLarge(full);
            return notValid();
        }
        if (!full.isValid() || !reader.scaledSize().isValid())
            full = image.size();
        LoadedFile out;
        out.size = full;
        if (!bound.isEmpty())
            out.shown = reduced(image, bound);
        out.stored = asIs ? withPreview(bytes, image, full) : fromImage(image);
        if (out.stored.isEmpty())
            return notValid();
        return out;
    } catch (const std::bad_alloc &) {
        return full.isValid() ? tooLarge(full) : notValid();
    } catch (...) {
        return notValid();
    }
}

QString readablePatterns()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    patterns.removeDuplicates();
    return patterns.join(QLatin1Char(' '));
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
