// Every way a picture reaches a field ends in the same stored form: a picture
// file chosen or imported, a picture with no file of its own (drawn, pasted),
// a generated coin and a converted collection's bitmap. Each is stored, read
// back pixel for pixel, and carries the same preview, made by the same
// encoder.

#include "collection/generator.h"
#include "collection/paradoxconversion.h"
#include "platform/db/sqlite.h"
#include "platform/picture/storedpicture.h"
#include "tests/paradoxwriter.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace pictures = orv::picture;
namespace pw = orv::test::paradox;

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// A picture with detail everywhere, so that a lossy step would show.
QImage patterned(const QSize &size, int seed, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(20 * seed % 255, 90, 160));
    gradient.setColorAt(1, QColor(230, 200 - 10 * seed % 150, 40));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QRandomGenerator noise{quint32(seed)};
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(noise.bounded(9)) - 4;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image.convertToFormat(format);
}

// Transparent round the edge, half transparent in a band: as a drawn coin.
QImage seeThrough(const QSize &size)
{
    QImage image = patterned(size, 7, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = x < 20 ? 0 : y % 50 < 10 ? 128 + x % 100 : 255;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
        }
    }
    return image;
}

// 16 bits a channel whose low bytes matter: 8 bits would lose them.
QImage deep(const QSize &size)
{
    QImage image(size, QImage::Format_RGBA64);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgba64 *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = QRgba64::fromRgba64(quint16(x * 97 + y), quint16(y * 131 + 7), quint16((x ^ y) * 61),
                                          quint16(65535 - (x + y) % 300));
    }
    return image;
}

QByteArray fileOf(const QImage &image, const char *format, int quality = -1)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return data;
}

// A collection kept in Paradox tables whose one coin has `front` as its
// obverse, converted; the stored obverse.
QByteArray convertedFromParadox(const QByteArray &front)
{
    QTemporaryDir dir;
    const QDir old(dir.filePath("Old"));
    QDir().mkpath(old.path());
    pw::writeTable(old.filePath("MontLand.DB"), pw::montLand(1252), {{"Danmark", "Krone", "Øre", {}}});
    pw::writeTable(old.filePath("MontRege.DB"), pw::montRege(1252), {{"Danmark", "Christian IX"}});
    pw::writeTable(old.filePath("MontLege.DB"), pw::montLege(1252), {{"Sølv"}});
    pw::writeTable(old.filePath("Config.DB"), pw::config(), {{768, 1024, -1}});
    pw::writeTable(old.filePath("MontReg.DB"), pw::montReg(1252),
                   {{1, "Danmark", 1900.0, "Christian IX", "Sølv", "Nej", 1, "1", {}, {}, {}, {}, "Løve", front, {}}});
    const QString folder = dir.filePath("New");
    const auto result = orv::collection::convertParadoxCollection(old.path(), folder);
    if (!result.complete() || result.pictures != 1)
        return {};
    auto conn = orv::db::Connection::open(QDir(folder).filePath("MontReg.DB"));
    orv::db::Statement st(*conn, "SELECT Billede FROM MontReg WHERE Regnr = 1");
    return st.step() ? st.columnBlob(0) : QByteArray();
}

QImage paradoxPicture(const QSize &size, int bits)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, pw::pixelOf(x, y, bits));
    return image;
}

bool opaque(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) != 255)
                return false;
    return true;
}

} // namespace

class TestStoredPicture : public QObject
{
    Q_OBJECT

private slots:
    void everySourceStoredAlike_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("keptAsIs"); // the file's own bytes, or PNG
        QTest::newRow("JPEG file") << "jpeg" << QSize(640, 480) << true;
        QTest::newRow("PNG file") << "png" << QSize(700, 500) << true;
        QTest::newRow("bitmap file") << "bmp" << QSize(800, 600) << false;
        QTest::newRow("drawn picture with transparency") << "drawn" << QSize(600, 400) << false;
        QTest::newRow("drawn picture, 16 bits a channel") << "deep" << QSize(420, 330) << false;
        QTest::newRow("generated coin") << "coin" << QSize(200, 200) << false;
        QTest::newRow("Paradox bitmap, 8 bits") << "paradox8" << QSize(400, 330) << false;
        QTest::newRow("Paradox bitmap, 24 bits") << "paradox24" << QSize(330, 500) << false;
    }
    void everySourceStoredAlike()
    {
        QFETCH(QString, source);
        QFETCH(QSize, size);
        QFETCH(bool, keptAsIs);

        QByteArray file; // a picture file's bytes, where the source is one
        QImage expected; // every pixel the field must give back
        QByteArray stored;
        if (source == "jpeg" || source == "png" || source == "bmp") {
            file = fileOf(patterned(size, 3), source.toLatin1(), 90);
            expected = QImage::fromData(file);
            const pictures::LoadedFile loaded = pictures::readBytes(file, QSize(81, 81));
            QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
            QCOMPARE(loaded.size, size);
            QCOMPARE(loaded.shown.size(), QSize(81, 81));
            stored = loaded.stored;
        } else if (source == "drawn" || source == "deep") {
            expected = source == "drawn" ? seeThrough(size) : deep(size);
            stored = pictures::fromImage(expected);
        } else if (source == "coin") {
            const orv::collection::CoinArt art{"Danmark", "Christian IX", "Sølv", 1875, "1/2", "Krone"};
            stored = orv::collection::drawCoinPng(art, true);
            expected = QImage::fromData(stored);
        } else {
            const int bits = source == "paradox8" ? 8 : 24;
            file = pw::bmp(size.width(), size.height(), bits);
            expected = paradoxPicture(size, bits);
            stored = convertedFromParadox(file);
        }
        QVERIFY(!stored.isEmpty());
        QVERIFY(!expected.isNull());

        const QByteArray own = pictures::pictureBytes(stored);
        if (keptAsIs)
            QCOMPARE(own, file);
        else
            QVERIFY(own.startsWith(kPngSignature));
        const QImage back = pictures::decode(stored);
        QCOMPARE(back.size(), size);
        QCOMPARE(back.convertToFormat(expected.format()), expected); // pixel for pixel
        QCOMPARE(QImage::fromData(own).convertToFormat(expected.format()), expected);
        QCOMPARE(pictures::size(stored), size);

        // The preview every picture larger than one carries.
        const bool large = size.width() > pictures::kPreviewSide || size.height() > pictures::kPreviewSide;
        const QImage preview = pictures::preview(stored);
        QCOMPARE(!preview.isNull(), large);
        QCOMPARE(stored.endsWith(QByteArray(pictures::kPreviewTrailer)), large);
        if (large) {
            QCOMPARE(preview.size(), size.boundedTo(QSize(pictures::kPreviewSide, pictures::kPreviewSide)));
            QCOMPARE(preview.hasAlphaChannel(), !opaque(expected));
        }

        // Made by the one encoder: the picture stored again from its pixels
        // gives the same PNG. (The preview is scaled from whatever form the
        // source decoded to, a palette or not, and may differ in its bytes.)
        if (!keptAsIs)
            QCOMPARE(pictures::pictureBytes(pictures::fromImage(back)), own);
    }
};

QTEST_MAIN(TestStoredPicture)
#include "tst_storedpicture.moc"
