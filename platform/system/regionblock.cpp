/*
 * Converts a mask image into a byte block of rectangles, and a block back into a QRegion.
 * makeRegionBlock scans the mask row by row into spans, merges rows with identical spans into
 * bands, and writes each band's spans as rectangles after the header and bounding box.
 * regionFromBlock accepts a block only when its sizes agree with its length and every rectangle
 * lies in range.
 */
#include "platform/system/regionblock.h"

#include <QImage>
#include <QRect>
#include <QtEndian>

#include <limits>
#include <vector>

namespace orv::sys {

namespace {

// Coordinates far beyond any screen are treated as damage; keeping them within
// this range also keeps every width and height inside an int.
constexpr qint64 CoordinateLimit = qint64(1) << 27;

// A horizontal run of region pixels within one row.
struct Span
{
    int left;
    int right; // exclusive
    bool operator==(const Span &) const = default;
};

// Scans the row left to right, alternately skipping pixels outside the region and collecting a run
// of pixels inside it; an empty row gives no spans.
std::vector<Span> rowSpans(const QImage &image, int y)
{
    std::vector<Span> spans;
    const int width = image.width();
    int x = 0;
    while (x < width) {
        while (x < width && !isRegionPixel(image, x, y))
            ++x;
        if (x == width)
            break;
        const int left = x;
        while (x < width && isRegionPixel(image, x, y))
            ++x;
        spans.push_back({left, x});
    }
    return spans;
}

void appendU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendI32(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

quint32 readU32(const QByteArray &block, qsizetype offset)
{
    return qFromLittleEndian<quint32>(block.constData() + offset);
}

qint32 readI32(const QByteArray &block, qsizetype offset)
{
    return qFromLittleEndian<qint32>(block.constData() + offset);
}

bool inRange(qint32 value)
{
    return value >= -CoordinateLimit && value <= CoordinateLimit;
}

} // namespace

bool isRegionPixel(const QImage &mask, int x, int y)
{
    return !mask.hasAlphaChannel() || qAlpha(mask.pixel(x, y)) >= 128;
}

QByteArray makeRegionBlock(const QImage &mask)
{
    std::vector<QRect> rects; // as left, top, right, bottom with exclusive right/bottom
    QRect bounds;
    std::vector<Span> bandSpans;
    int bandTop = 0;

    // Emits one rectangle per span, from bandTop down to the row before `bottom`, since QRect's
    // bottom-right corner is inclusive.
    auto closeBand = [&](int bottom) {
        for (const Span &span : bandSpans)
            rects.push_back(QRect(QPoint(span.left, bandTop), QPoint(span.right - 1, bottom - 1)));
        bandSpans.clear();
    };

    for (int y = 0; y < mask.height(); ++y) {
        std::vector<Span> spans = rowSpans(mask, y);
        // Rows are compared span for span, so a band only grows while every run keeps its exact
        // left and right.
        if (!bandSpans.empty() && spans == bandSpans)
            continue; // the band grows by this row
        closeBand(y);
        bandSpans = std::move(spans);
        bandTop = y;
    }
    // Closes the last band at the image's height; an image with no region pixels leaves no
    // rectangles.
    closeBand(mask.height());

    for (const QRect &rect : rects)
        bounds = bounds.united(rect);

    const auto count = quint32(rects.size());
    QByteArray block;
    // A 4x2 image without alpha gives one band {0,4} over both rows, so one rectangle: the count
    // word reads 32 + 16 = 48 and the block is 52 bytes long.
    block.reserve(4 + RegionHeaderSize + count * 16);
    appendU32(block, RegionHeaderSize + count * 16);
    appendU32(block, RegionHeaderSize);
    appendU32(block, RegionTypeRectangles);
    appendU32(block, count);
    appendU32(block, count * 16);
    // With no rectangles the bounding box is written as four zeros, which the reader accepts as an
    // empty region.
    if (bounds.isEmpty()) {
        for (int i = 0; i < 4; ++i)
            appendI32(block, 0);
    } else {
        appendI32(block, bounds.left());
        appendI32(block, bounds.top());
        appendI32(block, bounds.right() + 1);
        appendI32(block, bounds.bottom() + 1);
    }
    for (const QRect &rect : rects) {
        appendI32(block, rect.left());
        appendI32(block, rect.top());
        appendI32(block, rect.right() + 1);
        appendI32(block, rect.bottom() + 1);
    }
    return block;
}

std::optional<QRegion> regionFromBlock(const QByteArray &block)
{
    // Guarantees the leading count and the whole header can be read before anything else is looked
    // at.
    if (block.size() < 4 + qsizetype(RegionHeaderSize))
        return std::nullopt;

    // The counts are widened to 64 bits, so count * 16 cannot wrap around when it is compared.
    const quint64 byteCount = readU32(block, 0);
    const quint32 headerSize = readU32(block, 4);
    const quint32 type = readU32(block, 8);
    const quint64 count = readU32(block, 12);
    const quint64 listSize = readU32(block, 16);
    // Requiring byteCount to equal both the remaining length and the header plus the list keeps
    // every rectangle read below inside the block.
    if (byteCount != quint64(block.size()) - 4 || headerSize != RegionHeaderSize || type != RegionTypeRectangles
        || listSize != count * 16 || byteCount != RegionHeaderSize + count * 16)
        return std::nullopt;

    const qint32 boundLeft = readI32(block, 20);
    const qint32 boundTop = readI32(block, 24);
    const qint32 boundRight = readI32(block, 28);
    const qint32 boundBottom = readI32(block, 32);
    if (!inRange(boundLeft) || !inRange(boundTop) || !inRange(boundRight) || !inRange(boundBottom)
        || boundRight < boundLeft || boundBottom < boundTop)
        return std::nullopt;

    QRegion region;
    qsizetype offset = 4 + RegionHeaderSize;
    for (quint64 i = 0; i < count; ++i, offset += 16) {
        const qint32 left = readI32(block, offset);
        const qint32 top = readI32(block, offset + 4);
        const qint32 right = readI32(block, offset + 8);
        const qint32 bottom = readI32(block, offset + 12);
        // An empty or inverted rectangle, or one outside the bounding box, rejects the whole block
        // rather than being skipped.
        if (left < boundLeft || top < boundTop || right > boundRight || bottom > boundBottom || right <= left
            || bottom <= top)
            return std::nullopt;
        region += QRect(left, top, right - left, bottom - top);
    }
    return region;
}

} // namespace orv::sys
