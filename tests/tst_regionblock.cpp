/*
 * Tests the conversion between images and a little-endian binary region block: makeRegionBlock
 * turns an image into a block, and regionFromBlock parses a block back into a QRegion or returns
 * no value when the block is malformed. The round-trip cases build masks from text rows and check
 * each header field and the band order of the stored rectangles. They then compare the parsed
 * region pixel by pixel with a region built separately from isRegionPixel. RawBlock writes blocks
 * field by field, so the damaged-block table can break one field at a time. A last test loads a
 * shipped shape file and its picture from ORV_SPLASH_DIR.
 */
#include "platform/system/regionblock.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include <array>
#include <limits>
#include <vector>

using orv::sys::makeRegionBlock;
using orv::sys::regionFromBlock;

namespace {

using Rect = std::array<qint32, 4>; // left, top, right, bottom

// A block written field by field, so that each field can be damaged alone.
struct RawBlock
{
    quint32 headerSize = 32;
    quint32 type = 1;
    // byteCount, count and listSize default to values derived from rects; setting one overrides
    // only that field, so it can disagree with the list that is actually written.
    std::optional<quint32> byteCount; // computed when absent
    std::optional<quint32> count;
    std::optional<quint32> listSize;
    Rect bounds{0, 0, 10, 10};
    std::vector<Rect> rects{{0, 0, 4, 2}, {2, 2, 10, 10}};

    QByteArray bytes() const
    {
        const quint32 n = quint32(rects.size());
        QByteArray out;
        auto u32 = [&out](quint32 v) {
            char b[4];
            qToLittleEndian(v, b);
            out.append(b, 4);
        };
        // The byte count covers the 32-byte header and the list but not itself: with the two
        // default rectangles it is 32 + 2 * 16 = 64, and the whole array is 68 bytes.
        u32(byteCount.value_or(32 + n * 16));
        u32(headerSize);
        u32(type);
        u32(count.value_or(n));
        u32(listSize.value_or(n * 16));
        for (qint32 v : bounds)
            u32(quint32(v));
        for (const Rect &r : rects)
            for (qint32 v : r)
                u32(quint32(v));
        return out;
    }
};

// Reads four bytes at offset with no bounds check; callers first make sure the block is long
// enough.
quint32 u32At(const QByteArray &block, int offset)
{
    return qFromLittleEndian<quint32>(block.constData() + offset);
}

qint32 i32At(const QByteArray &block, int offset)
{
    return qFromLittleEndian<qint32>(block.constData() + offset);
}

QImage maskFromRows(const QStringList &rows)
{
    // Width comes from the first row; '#' marks an opaque pixel and anything else stays
    // transparent.
    QImage image(rows.isEmpty() ? 0 : int(rows.first().size()), int(rows.size()), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows.at(y).size(); ++x)
            if (rows.at(y).at(x) == u'#')
                image.setPixel(x, y, qRgba(200, 150, 20, 255));
    return image;
}

QRegion pixelRegion(const QImage &image)
{
    // Builds the expected shape one pixel at a time, independently of how makeRegionBlock groups
    // pixels into rectangles.
    QRegion region;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (orv::sys::isRegionPixel(image, x, y))
                region += QRect(x, y, 1, 1);
    return region;
}

// QRegion's == compares how the region is stored; this compares the pixels.
bool samePixels(const QRegion &a, const QRegion &b)
{
    // The symmetric difference is empty only when both regions cover exactly the same pixels.
    return a.xored(b).isEmpty();
}

} // namespace

class TestRegionBlock : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void alphaThreshold();
    void handMadeBlock();
    void damagedBlock_data();
    void damagedBlock();
    void shippedSplashShape();
};

void TestRegionBlock::roundTrip_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("rectCount"); // -1: not checked

    QTest::newRow("null image") << QImage() << 0;
    QTest::newRow("all transparent") << maskFromRows({"....", "....", "...."}) << 0;
    QTest::newRow("all opaque") << maskFromRows({"#####", "#####", "#####"}) << 1;
    QTest::newRow("one pixel") << maskFromRows({"...", ".#.", "..."}) << 1;
    // Each corner pixel is its own rectangle, two in the top row's band and two in the bottom
    // row's.
    QTest::newRow("edges") << maskFromRows({"#..#", "....", "#..#"}) << 4;
    // Rows 1 to 3 share the same two spans and merge into one band, so 1 + 2 + 1 = 4 rectangles.
    QTest::newRow("ring: the middle rows form one band")
        << maskFromRows({"#####", "#...#", "#...#", "#...#", "#####"}) << 4;
    QTest::newRow("checkerboard: no rows merge")
        << maskFromRows({"#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#"}) << 18;
    // Rows 2 and 3 merge, but row 0 is cut off by an empty row, so 2 rectangles.
    QTest::newRow("equal bands apart stay apart") << maskFromRows({"##..", "....", "##..", "##.."}) << 2;
    QTest::newRow("staircase") << maskFromRows({"#.....", "##....", "###...", "####..", "#####.", "######"}) << 6;

    // An RGB32 image has no alpha, and the test expects every pixel to count as inside.
    QImage opaque(7, 3, QImage::Format_RGB32);
    opaque.fill(Qt::black);
    QTest::newRow("image without alpha is all inside") << opaque << 1;

    QImage noise(61, 23, QImage::Format_ARGB32);
    // A fixed seed keeps the random case the same on every run.
    QRandomGenerator random(20240611);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgba(10, 20, 30, int(random.bounded(256))));
    QTest::newRow("random alpha") << noise << -1;
}

void TestRegionBlock::roundTrip()
{
    QFETCH(QImage, image);
    QFETCH(int, rectCount);

    const QByteArray block = makeRegionBlock(image);
    QVERIFY(block.size() >= 36);
    // Layout read here: byte count at 0, header size at 4, type at 8, rectangle count at 12, list
    // size at 16, bounding box from 20 to 35, then 16 bytes per rectangle from 36.
    const quint32 count = u32At(block, 12);
    QCOMPARE(u32At(block, 0), 32 + count * 16);
    // Checking the exact size before the loop keeps every rectangle read inside the array.
    QCOMPARE(block.size(), qsizetype(4 + 32 + count * 16));
    QCOMPARE(u32At(block, 4), 32u);
    QCOMPARE(u32At(block, 8), 1u);
    QCOMPARE(u32At(block, 16), count * 16);
    if (rectCount >= 0)
        QCOMPARE(count, quint32(rectCount));

    const QRegion expected = pixelRegion(image);
    // Right and bottom are stored exclusive, hence the minus one; an empty block stores 0, 0, 0,
    // 0, which gives the null QRect compared below.
    const QRect bounds(QPoint(i32At(block, 20), i32At(block, 24)), QPoint(i32At(block, 28) - 1, i32At(block, 32) - 1));
    if (expected.isEmpty())
        QCOMPARE(bounds, QRect(QPoint(0, 0), QPoint(-1, -1)));
    else
        QCOMPARE(bounds, expected.boundingRect());

    // Bands: sorted by top, then left; the rectangles of a band share top and
    // bottom, do not touch, and two touching bands never have the same spans.
    QList<QList<QPair<int, int>>> bandSpans;
    QList<QPair<int, int>> bandRows;
    for (quint32 i = 0; i < count; ++i) {
        const int offset = 36 + int(i) * 16;
        const int left = i32At(block, offset), top = i32At(block, offset + 4);
        const int right = i32At(block, offset + 8), bottom = i32At(block, offset + 12);
        QVERIFY(left < right && top < bottom);
        QVERIFY(bounds.contains(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))));
        // A different top starts a new band; the previous band must end at or above it, which also
        // keeps bands sorted by top.
        if (bandRows.isEmpty() || bandRows.last().first != top) {
            if (!bandRows.isEmpty())
                QVERIFY(bandRows.last().second <= top);
            bandRows.append({top, bottom});
            bandSpans.append(QList<QPair<int, int>>());
        } else {
            QCOMPARE(bandRows.last().second, bottom);
            // Strictly less: a span whose left equals the previous right would touch it and should
            // have been merged into it.
            QVERIFY(bandSpans.last().last().second < left);
        }
        bandSpans.last().append({left, right});
    }
    // Two bands that touch vertically with identical spans should have been stored as one band.
    for (int i = 1; i < bandRows.size(); ++i)
        if (bandRows.at(i - 1).second == bandRows.at(i).first)
            QVERIFY(bandSpans.at(i - 1) != bandSpans.at(i));

    const std::optional<QRegion> region = regionFromBlock(block);
    QVERIFY(region.has_value());
    // On failure, the parsed rectangle count is printed.
    QVERIFY2(samePixels(*region, expected), qPrintable(QString::number(region->rectCount())));
}

void TestRegionBlock::alphaThreshold()
{
    QImage image(3, 1, QImage::Format_ARGB32);
    // Alpha 127 is expected outside and 128 inside, so the cut falls between the two.
    image.setPixel(0, 0, qRgba(0, 0, 0, 127));
    image.setPixel(1, 0, qRgba(0, 0, 0, 128));
    image.setPixel(2, 0, qRgba(0, 0, 0, 0));
    const std::optional<QRegion> region = regionFromBlock(makeRegionBlock(image));
    QVERIFY(region.has_value());
    QVERIFY(samePixels(*region, QRegion(1, 0, 1, 1)));
}

void TestRegionBlock::handMadeBlock()
{
    // Overlapping rectangles out of band order are still a valid shape.
    RawBlock raw;
    // The rectangles overlap on [2,4) x [2,4), and the first one has the larger top.
    raw.rects = {{2, 2, 10, 10}, {0, 0, 4, 4}};
    const std::optional<QRegion> region = regionFromBlock(raw.bytes());
    QVERIFY(region.has_value());
    QVERIFY(samePixels(*region, QRegion(2, 2, 8, 8).united(QRegion(0, 0, 4, 4))));

    RawBlock empty;
    empty.rects.clear();
    // No rectangles, with a zero bounding box, must parse to an empty region rather than fail.
    empty.bounds = {0, 0, 0, 0};
    const std::optional<QRegion> none = regionFromBlock(empty.bytes());
    QVERIFY(none.has_value());
    QVERIFY(none->isEmpty());
}

void TestRegionBlock::damagedBlock_data()
{
    QTest::addColumn<QByteArray>("block");

    const QByteArray good = RawBlock().bytes();
    QVERIFY(regionFromBlock(good).has_value());

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("byte count only") << good.left(4);
    QTest::newRow("header cut short") << good.left(20);
    QTest::newRow("last rectangle cut short") << good.left(good.size() - 1);
    QTest::newRow("trailing byte") << good + QByteArray(1, '\0');

    RawBlock raw;
    // Claims three rectangles (80 bytes) while only two are written (64).
    raw.byteCount = 32 + 3 * 16;
    QTest::newRow("byte count too large") << raw.bytes();
    raw = {};
    raw.byteCount = 32 + 1 * 16;
    QTest::newRow("byte count too small") << raw.bytes();
    raw = {};
    raw.byteCount = 0xFFFFFFFFu;
    QTest::newRow("byte count huge") << raw.bytes();

    raw = {};
    raw.headerSize = 24;
    QTest::newRow("header size 24") << raw.bytes();
    raw.headerSize = 40;
    QTest::newRow("header size 40") << raw.bytes();
    raw = {};
    raw.type = 2;
    QTest::newRow("region type 2") << raw.bytes();

    raw = {};
    raw.count = 3;
    QTest::newRow("count above the list") << raw.bytes();
    raw.count = 1;
    QTest::newRow("count below the list") << raw.bytes();
    // 0xFFFFFFFF * 16 wraps to 0xFFFFFFF0 in 32 bits, so a 32-bit product would match this list
    // size; the block must still be rejected.
    raw.count = 0xFFFFFFFFu;
    raw.listSize = 0xFFFFFFF0u; // the count times 16, cut to 32 bits
    QTest::newRow("count whose list size overflows") << raw.bytes();
    raw = {};
    raw.listSize = 16;
    QTest::newRow("list size disagrees") << raw.bytes();
    raw.listSize = 0;
    QTest::newRow("list size zero") << raw.bytes();

    raw = {};
    // Left is greater than right.
    raw.rects[1] = {10, 2, 2, 10};
    QTest::newRow("negative width") << raw.bytes();
    raw = {};
    raw.rects[1] = {2, 10, 10, 2};
    QTest::newRow("negative height") << raw.bytes();
    raw = {};
    raw.rects[1] = {2, 2, 2, 10};
    QTest::newRow("zero width") << raw.bytes();
    raw = {};
    // The right edge 11 passes the bounding box's exclusive right of 10.
    raw.rects[1] = {2, 2, 11, 10};
    QTest::newRow("rectangle outside the bounding box") << raw.bytes();
    raw = {};
    raw.bounds = {10, 10, 0, 0};
    QTest::newRow("bounding box inverted") << raw.bytes();
    raw = {};
    // The span from the minimum to the maximum qint32 is 2^32 - 1, which no qint32 width can hold.
    raw.bounds = {std::numeric_limits<qint32>::min(), 0, std::numeric_limits<qint32>::max(), 10};
    raw.rects = {{std::numeric_limits<qint32>::min(), 0, std::numeric_limits<qint32>::max(), 10}};
    QTest::newRow("width beyond any int") << raw.bytes();
}

void TestRegionBlock::damagedBlock()
{
    QFETCH(QByteArray, block);
    QVERIFY(!regionFromBlock(block).has_value());
}

void TestRegionBlock::shippedSplashShape()
{
    // ORV_SPLASH_DIR must expand to a string literal, since it is joined with the file name at
    // compile time.
    QFile file(QStringLiteral(ORV_SPLASH_DIR "/splash.rgn"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray block = file.readAll();
    const std::optional<QRegion> region = regionFromBlock(block);
    QVERIFY(region.has_value());

    const QRect bounds = region->boundingRect();
    QVERIFY(QRect(0, 0, 580, 85).contains(bounds));
    QCOMPARE(bounds.left(), i32At(block, 20));
    // bottom() is inclusive, while the stored bottom is exclusive.
    QCOMPARE(bounds.bottom() + 1, i32At(block, 32));
    const int count = region->rectCount();
    // Loose limits, so the test accepts a different grouping of rectangles as long as the shape
    // holds.
    QVERIFY2(count >= 50 && count <= 5000, qPrintable(QString::number(count)));

    const QRect bar(QPoint(12, 70), QPoint(562, 74));
    // Every pixel of the bar must lie inside the shape.
    QVERIFY(QRegion(bar).subtracted(*region).isEmpty());
    // The lettering: something in every one of its rows, nothing at the
    // picture's top and bottom edges or between lettering and bar.
    for (int y = 13; y <= 60; ++y)
        QVERIFY2(region->intersects(QRect(0, y, 580, 1)), qPrintable(QString::number(y)));
    // Bands above the lettering, between lettering and bar, and below the bar must be empty.
    QVERIFY(!region->intersects(QRect(0, 0, 580, 10)));
    QVERIFY(!region->intersects(QRect(0, 64, 580, 4)));
    QVERIFY(!region->intersects(QRect(0, 76, 580, 9)));

    // The picture it belongs to.
    const QImage picture(QStringLiteral(ORV_SPLASH_DIR "/splash.png"));
    QCOMPARE(picture.size(), QSize(578, 85));
    // Without an alpha channel, makeRegionBlock would turn this picture into a single rectangle,
    // as the roundTrip row for such images expects, so the outline comes only from the stored
    // block.
    QVERIFY(!picture.hasAlphaChannel());
}

// Runs the slots under a non-GUI application object; the test uses only QImage, QRegion and file
// access.
QTEST_GUILESS_MAIN(TestRegionBlock)
#include "tst_regionblock.moc"
