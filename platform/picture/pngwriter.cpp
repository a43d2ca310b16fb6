/*
 * Encodes a QImage as PNG bytes without loss. It converts the image to 8-bit RGB or RGBA, applies
 * the Sub filter to each row and deflates all rows into one buffer sized by deflateBound. It then
 * emits the signature and the IHDR, single IDAT and IEND chunks, each framed by appendChunk.
 * losslessWithPreview hands that result, the picture and its size to withPreview.
 */
#include "platform/picture/pngwriter.h"

#include "platform/picture/storedpicture.h"

#include <QtEndian>

#include <zlib.h>

namespace orv::picture {

namespace {

// Chunk layout is a big-endian data length, the 4-byte type, the data, then a CRC-32 over type and
// data only, which is why the CRC starts at `start`, past the length.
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

} // namespace

QByteArray losslessPng(const QImage &picture)
{
    if (picture.isNull())
        return {};
    const bool alpha = picture.hasAlphaChannel();
    const QImage image = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int width = image.width();
    const int height = image.height();
    const int bpp = alpha ? 4 : 3;
    const qsizetype stride = qsizetype(width) * bpp;

    // Every row with the filter "Sub": each byte less the byte of the pixel
    // before it. It suits scanned pictures and costs one subtraction a byte.
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray compressed;
    // The bound covers every row plus its filter byte, so one Z_FINISH pass fits; 100×50 RGB gives
    // (300+1)×50 = 15050 input bytes.
    compressed.resize(qsizetype(deflateBound(&z, uLong((stride + 1) * height))));
    z.next_out = reinterpret_cast<Bytef *>(compressed.data());
    z.avail_out = uInt(compressed.size());
    QByteArray row(stride + 1, Qt::Uninitialized);
    for (int y = 0; y < height; ++y) {
        const uchar *line = image.constScanLine(y);
        auto *out = reinterpret_cast<uchar *>(row.data());
        out[0] = 1;
        // The first pixel has no left neighbour and is copied unchanged.
        for (qsizetype i = 0; i < qMin<qsizetype>(bpp, stride); ++i)
            out[i + 1] = line[i];
        // Differences wrap modulo 256, as PNG's Sub filter expects.
        for (qsizetype i = bpp; i < stride; ++i)
            out[i + 1] = uchar(line[i] - line[i - bpp]);
        z.next_in = reinterpret_cast<Bytef *>(row.data());
        z.avail_in = uInt(row.size());
        if (deflate(&z, y + 1 == height ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR) {
            deflateEnd(&z);
            return {};
        }
    }
    // With no rows deflate never finished, and leftover input means the output ran out; both give
    // an empty result.
    if (height == 0 || z.avail_in != 0) {
        deflateEnd(&z);
        return {};
    }
    compressed.resize(qsizetype(z.total_out));
    deflateEnd(&z);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    // The last three header bytes stay zero: deflate compression, adaptive filtering, no
    // interlace.
    header[8] = 8; // bits a sample
    header[9] = alpha ? 6 : 2; // RGBA or RGB
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

QByteArray losslessWithPreview(const QImage &picture)
{
    return withPreview(losslessPng(picture), picture, picture.size());
}

} // namespace orv::picture
