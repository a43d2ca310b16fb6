/*
 * Tests that WindowShaper turns shape data, given directly or loaded from a file, into a mask on
 * its window when activate() is called. The table rows cover no data, a truncated block, an empty
 * image and a ring, and each row checks the active flag and the mask. Further tests check that a
 * second activation keeps the first mask and that a failed load leaves the data empty.
 */
#include "platform/system/regionblock.h"
#include "platform/system/windowshaper.h"

#include <QImage>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>

using orv::sys::WindowShaper;

class TestWindowShaper : public QObject
{
    Q_OBJECT

private slots:
    void activate_data();
    void activate();
    void activatesOnce();
    void loadShapeData();
};

namespace {

// A 20 x 10 image whose opaque pixels form a one-pixel outline, with everything else transparent.
QByteArray ringBlock()
{
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 2; y < 8; ++y)
        for (int x = 3; x < 17; ++x)
            if (y == 2 || y == 7 || x == 3 || x == 16)
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
    return orv::sys::makeRegionBlock(image);
}

} // namespace

void TestWindowShaper::activate_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QRegion>("mask");

    QTest::newRow("no shape data: rectangular") << QByteArray() << false << QRegion();
    QTest::newRow("damaged block: rectangular") << ringBlock().left(50) << true << QRegion();
    QTest::newRow("empty shape: rectangular") << orv::sys::makeRegionBlock(QImage()) << true << QRegion();
    // The outline spans x 3..16 and y 2..7, a 14 x 6 rectangle; its transparent inside, x 4..15
    // and y 3..6, is 12 x 4.
    QTest::newRow("ring") << ringBlock() << true << QRegion(3, 2, 14, 6).subtracted(QRegion(4, 3, 12, 4));
}

void TestWindowShaper::activate()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, active);
    QFETCH(QRegion, mask);

    QWidget window;
    window.resize(20, 10);
    auto *shaper = new WindowShaper(&window);
    shaper->setShapeData(data);
    // Setting data alone does not activate the shaper.
    QVERIFY(!shaper->isActive());
    shaper->activate();
    QCOMPARE(shaper->isActive(), active);
    // An empty xor means both regions cover the same pixels, however their rectangles are split.
    QVERIFY(window.mask().xored(mask).isEmpty());
}

void TestWindowShaper::activatesOnce()
{
    QWidget window;
    auto *shaper = new WindowShaper(&window);
    shaper->setShapeData(ringBlock());
    shaper->activate();
    const QRegion first = window.mask();
    QVERIFY(!first.isEmpty());

    // Once active, new data is not applied again.
    QImage other(4, 4, QImage::Format_RGB32);
    shaper->setShapeData(orv::sys::makeRegionBlock(other));
    shaper->activate();
    QCOMPARE(window.mask(), first);
}

void TestWindowShaper::loadShapeData()
{
    QWidget window;
    WindowShaper shaper(&window);
    // A missing file fails and leaves the shape data empty.
    QVERIFY(!shaper.loadShapeData(QStringLiteral(":/no/such/block.rgn")));
    QVERIFY(shaper.shapeData().isEmpty());

    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(ringBlock());
    file.close();
    QVERIFY(shaper.loadShapeData(file.fileName()));
    // The data loaded must equal the bytes written, so ringBlock() must give the same block on
    // every call.
    QCOMPARE(shaper.shapeData(), ringBlock());
}

QTEST_MAIN(TestWindowShaper)
#include "tst_windowshaper.moc"
