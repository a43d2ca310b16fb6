// The picture box and the form in which a picture field holds its picture:
// compressed files kept byte for byte and bitmaps stored without loss, the
// preview that large pictures carry (and the one of earlier collections),
// large pictures without one shown when decoded, camera-size pictures, and
// files that cannot or must not be read: damaged, too large, not a file.

#include "platform/base/error.h"
#include "platform/controls/dbimage.h"
#include "platform/controls/fieldlink.h"
#include "platform/picture/storedpicture.h"
#include "tests/controlsfixture.h"
#include "tests/recordinganswerer.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

using orv::Error;
using orv::ctl::DBImage;
using State = orv::db::TableCursor::State;
namespace pictures = orv::picture;

namespace {

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);

// A picture with detail everywhere, so that a lossy step would show.
QImage patterned(const QSize &size, int seed)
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
    return image;
}

QImage solid(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray plainPng(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "PNG").write(image);
    return data;
}

// CRC-32 as the PNG standard gives it, bit by bit.
quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    out += type + data;
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian<quint32>(pngCrc(type + data), crc.data());
    return out + crc;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray encodedAs(const QImage &image, const char *format, int quality = -1)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return data;
}

// Every chunk's stored CRC is right.
bool crcsHold(const QByteArray &png)
{
    qsizetype pos = kSignature.size();
    while (pos + 12 <= png.size()) {
        const quint32 size = qFromBigEndian<quint32>(png.constData() + pos);
        const quint32 stored = qFromBigEndian<quint32>(png.constData() + pos + 8 + size);
        if (pngCrc(png.mid(pos + 4, 4 + size)) != stored)
            return false;
        pos += 12 + size;
    }
    return pos == png.size();
}

// A GIF of 5 x 4 pixels in four colours (Qt reads GIF but does not write it).
const unsigned char kGif[]
    = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x05, 0x00, 0x04, 0x00, 0xf1, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff,
       0x00, 0xff, 0xff, 0x00, 0x00, 0x00, 0xff, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
       0x00, 0x00, 0x05, 0x00, 0x04, 0x00, 0x00, 0x02, 0x07, 0x84, 0x3f, 0x77, 0x01, 0xe2, 0x5e, 0x00, 0x00, 0x3b};

// Colours alike within what a JPEG preview changes.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 16 && qAbs(a.green() - b.green()) < 16 && qAbs(a.blue() - b.blue()) < 16;
}

QImage decoded(const QByteArray &data)
{
    return QImage::fromData(data).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestDBImage : public QObject, orv::test::ControlBench
{
    Q_OBJECT

private:
    DBImage *box = nullptr;

    // A box of the design's size on the obverse of the coin cursor.
    void bind(const QString &field = "Billede")
    {
        box = new DBImage;
        box->setFixedSize(81, 81);
        window->layout()->addWidget(box);
        window->show();
        box->setDataSource(&f->montSource);
        box->setDataField(field);
    }
    // Stores obverse pictures in the coin records of Danmark, in their order
    // (running numbers 1, 3 and 4).
    void storePictures(const QList<QByteArray> &pictures)
    {
        auto conn = orv::db::Connection::open(QDir(f->folder).filePath("MontReg.DB"));
        const int danish[] = {1, 3, 4};
        for (int i = 0; i < pictures.size(); ++i) {
            orv::db::Statement stmt(*conn, "UPDATE MontReg SET Billede = ? WHERE Regnr = ?");
            stmt.bind(1, pictures.at(i));
            stmt.bind(2, danish[i]);
            stmt.step();
        }
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = f->dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qWarning("cannot write %s", qPrintable(path));
        file.write(bytes);
        return path;
    }

private slots:
    void init()
    {
        // A chunk that a PNG reader had to complain about would show here.
        QTest::failOnWarning(QRegularExpression("thMB|CRC"));
        setUp();
    }
    void cleanup() { tearDown(); }

    // The box on the cursor: stretched, from the clipboard and from files, and
    // a picture into an empty detail.

    void pictureFollowsTheCursorStretched()
    {
        f->openAll();
        f->mont.edit();
        f->mont.setFieldBlob("Billede", plainPng(solid(QSize(3, 5), Qt::red)));
        f->mont.post();
        auto *image = place(new DBImage);
        image->setFixedSize(81, 81);
        image->setDataSource(&f->montSource);
        image->setDataField("Billede");
        QCOMPARE(image->picture().size(), QSize(3, 5));
        QCoreApplication::processEvents();
        const QImage shot = image->grab().toImage();
        const QRect area = image->contentsRect();
        // Stretched: the picture's colour reaches every corner of the box.
        for (const QPoint &p : {area.topLeft() + QPoint(3, 3), area.bottomRight() - QPoint(3, 3),
                                QPoint(area.left() + 3, area.bottom() - 3), QPoint(area.right() - 3, area.top() + 3)})
            QCOMPARE(QColor(shot.pixel(p)), QColor(Qt::red));
        f->mont.next();
        QVERIFY(image->picture().isNull());
        f->mont.first();
        QCOMPARE(image->picture().size(), QSize(3, 5));
    }

    void pictureClipboard_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("pictureAfter");
        QTest::newRow("copy") << "copy" << false << true;
        QTest::newRow("cut") << "cut" << true << false;
        QTest::newRow("paste a picture") << "paste" << true << true;
        QTest::newRow("paste text") << "pastetext" << false << true;
    }
    void pictureClipboard()
    {
        QFETCH(QString, action);
        QFETCH(bool, editing);
        QFETCH(bool, pictureAfter);
        f->openAll();
        f->mont.edit();
        f->mont.setFieldBlob("Billede", plainPng(solid(QSize(4, 4), Qt::blue)));
        f->mont.post();
        auto *image = place(new DBImage);
        image->setDataSource(&f->montSource);
        image->setDataField("Billede");
        focusTo(image);
        QClipboard *clipboard = QApplication::clipboard();
        if (action == "copy") {
            QTest::keyClick(image, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(clipboard->image().pixelColor(0, 0), QColor(Qt::blue));
        } else if (action == "cut") {
            QTest::keyClick(image, Qt::Key_X, Qt::ControlModifier);
            QCOMPARE(clipboard->image().pixelColor(0, 0), QColor(Qt::blue));
        } else if (action == "paste") {
            clipboard->setImage(solid(QSize(6, 6), Qt::green));
            QTest::keyClick(image, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(image->picture().pixelColor(0, 0), QColor(Qt::green));
        } else {
            clipboard->setText("ikke et billede");
            QTest::keyClick(image, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(image->picture().pixelColor(0, 0), QColor(Qt::blue));
        }
        QCOMPARE(f->mont.isEditing(), editing);
        QCOMPARE(image->isModified(), editing);
        QCOMPARE(!image->picture().isNull(), pictureAfter);
        if (!editing)
            return;
        // Esc puts the stored picture back; doing it again and saving stores it.
        QTest::keyClick(image, Qt::Key_Escape);
        QCOMPARE(image->picture().pixelColor(0, 0), QColor(Qt::blue));
        QVERIFY(!image->isModified());
        QTest::keyClick(image, Qt::Key_V, Qt::ControlModifier);
        if (action == "cut")
            QTest::keyClick(image, Qt::Key_X, Qt::ControlModifier);
        f->mont.post();
        const QByteArray stored = f->mont.fieldBlob("Billede");
        if (pictureAfter) {
            QVERIFY(stored.startsWith("\x89PNG"));
            QCOMPARE(QImage::fromData(stored).pixelColor(0, 0), QColor(Qt::green));
        } else {
            QVERIFY(stored.isEmpty());
            QVERIFY(f->mont.fieldIsNull("Billede"));
        }
    }

    void pictureFromFile()
    {
        f->openAll();
        auto *image = place(new DBImage);
        image->setDataSource(&f->montSource);
        image->setDataField("Billede2");
        const QString bmp = f->dir.filePath("side.bmp");
        QVERIFY(solid(QSize(10, 8), Qt::yellow).save(bmp, "BMP"));
        const QString bad = f->dir.filePath("bad.bmp");
        {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("BM this is no bitmap");
        }
        for (const QString &path : {bad, f->dir.filePath("missing.bmp")}) {
            try {
                image->loadFromFile(path);
                QFAIL("a file that is no picture was taken");
            } catch (const Error &e) {
                QCOMPARE(e.displayText(), QString("Bitmap image is not valid."));
            }
            QVERIFY(image->picture().isNull());
            QCOMPARE(f->mont.state(), State::Browse);
        }
        image->loadFromFile(bmp);
        QCOMPARE(f->mont.state(), State::Edit);
        QCOMPARE(image->picture().size(), QSize(10, 8));
        QVERIFY(f->mont.fieldIsNull("Billede2")); // pending until saved
        f->mont.post();
        QCOMPARE(QImage::fromData(f->mont.fieldBlob("Billede2")).pixelColor(5, 5), QColor(Qt::yellow));
    }

    void pictureIntoAnEmptyDetailStartsANewRow()
    {
        f->openAll();
        f->land.next(); // Norge
        auto *image = place(new DBImage);
        image->setDataSource(&f->montSource);
        image->setDataField("Billede");
        image->setPicture(solid(QSize(4, 4), Qt::cyan));
        QCOMPARE(f->mont.state(), State::Insert);
        QCOMPARE(image->picture().pixelColor(0, 0), QColor(Qt::cyan));
        focusTo(image);
        focusTo(elsewhere); // handed over on leaving
        QVERIFY(f->mont.isAssigned("Billede"));
    }

    // A compressed file (PNG, JPEG, GIF, WebP) is kept byte for byte; a
    // bitmap is stored as PNG without loss; a picture larger than the preview
    // carries one after its own bytes.
    void filesAreStoredWithoutLoss_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("withPreview");
        QTest::newRow("small PNG") << "png" << QSize(40, 30) << false;
        QTest::newRow("large PNG") << "png" << QSize(700, 500) << true;
        QTest::newRow("tall PNG") << "png" << QSize(200, 900) << true;
        QTest::newRow("small bitmap") << "bmp" << QSize(33, 17) << false;
        QTest::newRow("large bitmap") << "bmp" << QSize(800, 800) << true;
        QTest::newRow("small JPEG") << "jpg" << QSize(64, 48) << false;
        QTest::newRow("JPEG") << "jpg" << QSize(640, 480) << true;
        QTest::newRow("GIF") << "gif" << QSize(5, 4) << false;
        if (QImageWriter::supportedImageFormats().contains("webp"))
            QTest::newRow("WebP") << "webp" << QSize(500, 400) << true;
    }
    void filesAreStoredWithoutLoss()
    {
        QFETCH(QString, format);
        QFETCH(QSize, size);
        QFETCH(bool, withPreview);
        const QString path = f->dir.filePath("side." + format);
        if (format == "gif")
            writeFile("side.gif", QByteArray(reinterpret_cast<const char *>(kGif), sizeof kGif));
        else
            QVERIFY(patterned(size, 3).save(path, nullptr, 90));
        const QByteArray bytes = fileBytes(path);
        QImageReader reader(path);
        const QImage expected = reader.read().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!expected.isNull());
        f->openAll();
        bind();
        box->loadFromFile(path);
        QCOMPARE(f->mont.state(), State::Edit);
        QVERIFY(box->isModified());
        QCOMPARE(box->pictureSize(), size);
        QVERIFY(box->isPictureReady());
        f->mont.post();

        const QByteArray stored = f->mont.fieldBlob("Billede");
        if (format == "bmp") {
            QVERIFY(stored.startsWith(kSignature));
            QVERIFY(crcsHold(pictures::pictureBytes(stored)));
        } else {
            QCOMPARE(pictures::pictureBytes(stored), bytes); // byte for byte
            QVERIFY(stored.startsWith(bytes));
            if (!withPreview)
                QCOMPARE(stored, bytes);
        }
        QCOMPARE(decoded(stored), expected); // pixel for pixel
        QCOMPARE(decoded(pictures::pictureBytes(stored)), expected);
        QCOMPARE(pictures::size(stored), size);
        const QImage preview = pictures::preview(stored);
        QCOMPARE(!preview.isNull(), withPreview);
        if (withPreview) { // each side on its own: the box stretches it anyway
            QCOMPARE(preview.size(), size.boundedTo(QSize(pictures::kPreviewSide, pictures::kPreviewSide)));
            QVERIFY(stored.size() - pictures::pictureBytes(stored).size() < 100 * 1024);
        }
        // Shown again from the field: the preview, or the small picture itself.
        f->mont.next();
        f->mont.prior();
        QVERIFY(box->isPictureReady());
        QCOMPARE(box->pictureSize(), size);
        QCOMPARE(box->shownImage().size(), withPreview ? preview.size() : size);
        QCOMPARE(box->picture().convertToFormat(QImage::Format_ARGB32), expected);
    }

    // A picture stored by an earlier version: PNG with its preview in the
    // private chunk "thMB" after the header. It reads and shows as before.
    void earlierPreviewChunkStillShown()
    {
        const QImage picture = patterned(QSize(900, 600), 4);
        const QByteArray png = plainPng(picture);
        const QByteArray previewJpeg = encodedAs(solid(QSize(320, 213), Qt::red), "JPEG", 85);
        const qsizetype afterHeader = kSignature.size() + 12 + 13;
        const QByteArray earlier = png.left(afterHeader) + pngChunk("thMB", previewJpeg) + png.mid(afterHeader);
        QVERIFY(crcsHold(earlier));
        QCOMPARE(pictures::size(earlier), QSize(900, 600));
        QCOMPARE(pictures::preview(earlier).size(), QSize(320, 213));
        QCOMPARE(pictures::pictureBytes(earlier), earlier);
        QCOMPARE(decoded(earlier), picture.convertToFormat(QImage::Format_ARGB32));
        storePictures({earlier});
        f->openAll();
        bind();
        QVERIFY(box->isPictureReady());
        QVERIFY(near(box->shownImage().pixelColor(5, 5), Qt::red)); // the preview, not a decode
        QCOMPARE(box->pictureSize(), QSize(900, 600));
        QCOMPARE(box->picture().convertToFormat(QImage::Format_ARGB32), picture.convertToFormat(QImage::Format_ARGB32));
    }

    // Storing a picture again replaces its preview instead of adding one; the
    // preview is a JPEG unless the picture shows transparency, also for a
    // picture of 16 bits a channel with an alpha channel that is opaque.
    void previewForm()
    {
        const QImage first = patterned(QSize(500, 400), 1);
        const QByteArray once = pictures::fromImage(first);
        const QByteArray twice = pictures::withPreview(once, first, first.size());
        QCOMPARE(twice, once);
        QVERIFY(once.endsWith(QByteArray(pictures::kPreviewTrailer)));
        QCOMPARE(decoded(twice), first.convertToFormat(QImage::Format_ARGB32));
        auto previewBytes = [](const QByteArray &data) {
            const qsizetype pictureSize = pictures::pictureBytes(data).size();
            return data.mid(pictureSize, data.size() - pictureSize - 20);
        };
        // A picture with transparency keeps it in its preview.
        QImage clear(600, 300, QImage::Format_ARGB32);
        clear.fill(QColor(0, 0, 255, 0));
        const QImage preview = pictures::preview(pictures::fromImage(clear));
        QVERIFY(preview.hasAlphaChannel());
        QCOMPARE(qAlpha(preview.pixel(10, 10)), 0);
        QVERIFY(previewBytes(pictures::fromImage(clear)).startsWith(kSignature));
        const QImage deep = patterned(QSize(700, 500), 2).convertToFormat(QImage::Format_RGBA64);
        const QByteArray deepPng = plainPng(deep);
        const QByteArray stored = pictures::withPreview(deepPng, QImage::fromData(deepPng), deep.size());
        QVERIFY(previewBytes(stored).startsWith("\xFF\xD8")); // JPEG
        QVERIFY(previewBytes(stored).size() < 100 * 1024);
        QCOMPARE(pictures::pictureBytes(stored), deepPng);
        QCOMPARE(QImage::fromData(stored), QImage::fromData(deepPng)); // 16 bits a channel, kept
        // A preview too short to be one, or a count past the start: no preview.
        QByteArray forged = deepPng + QByteArray("\xff\xff\xff\xff", 4) + pictures::kPreviewTrailer;
        QVERIFY(pictures::preview(forged).isNull());
        QCOMPARE(pictures::pictureBytes(forged), forged);
    }

    // Camera pictures far above Qt's default limit of 128 MB are taken and
    // shown; a picture no memory can hold has its own message.
    void cameraPictures_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("size");
        QTest::newRow("6000 x 6000 PNG") << "png" << QSize(6000, 6000);
        QTest::newRow("45 MP JPEG") << "jpg" << QSize(8256, 5504);
    }
    void cameraPictures()
    {
        QFETCH(QString, format);
        QFETCH(QSize, size);
        QString path;
        {
            QImage image(size, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, size.width(), size.height());
            gradient.setColorAt(0, QColor(40, 60, 120));
            gradient.setColorAt(1, QColor(230, 190, 90));
            painter.fillRect(image.rect(), gradient);
            painter.end();
            path = writeFile("camera." + format, encodedAs(image, format == "png" ? "PNG" : "JPEG", 90));
        }
        f->openAll();
        bind();
        box->loadFromFile(path);
        QCOMPARE(box->pictureSize(), size);
        QVERIFY(near(box->shownImage().pixelColor(0, 0), QColor(40, 60, 120)));
        f->mont.post();
        const QByteArray stored = f->mont.fieldBlob("Billede");
        QCOMPARE(pictures::pictureBytes(stored), fileBytes(path));
        QCOMPARE(pictures::size(stored), size);
        QVERIFY(!pictures::preview(stored).isNull());
        QCOMPARE(box->picture().size(), size);
    }

    // Moving to a record with a large picture shows its preview at once, and
    // the box draws it over its whole area.
    void previewShownAtOnce()
    {
        storePictures({pictures::fromImage(solid(QSize(1200, 900), Qt::red)),
                       pictures::fromImage(solid(QSize(900, 1200), Qt::blue))});
        f->openAll();
        bind();
        QVERIFY(box->isPictureReady());
        QVERIFY(near(box->shownImage().pixelColor(5, 5), Qt::red));
        f->mont.next();
        QVERIFY(box->isPictureReady());
        QCOMPARE(box->pictureSize(), QSize(900, 1200));
        QCOMPARE(box->shownImage().size(), QSize(pictures::kPreviewSide, pictures::kPreviewSide));
        QVERIFY(near(box->shownImage().pixelColor(5, 5), Qt::blue));
        QCoreApplication::processEvents();
        const QImage shot = box->grab().toImage();
        const QRect area = box->contentsRect();
        for (const QPoint &p : {area.topLeft() + QPoint(2, 2), area.bottomRight() - QPoint(2, 2)})
            QVERIFY(near(shot.pixel(p), Qt::blue));
        f->mont.next(); // no picture
        QVERIFY(box->shownImage().isNull());
        QVERIFY(!box->pictureSize().isValid());
    }

    // A large picture without a preview is decoded away from the window and
    // drawn when ready; a result for a record no longer shown is dropped.
    void largePictureWithoutPreviewShownWhenDecoded()
    {
        storePictures({plainPng(solid(QSize(1500, 1000), Qt::red)), plainPng(solid(QSize(1500, 1000), Qt::green))});
        f->openAll();
        bind();
        QVERIFY(!box->isPictureReady()); // its result comes through the event loop
        QVERIFY(box->shownImage().isNull());
        QCOMPARE(box->pictureSize(), QSize(1500, 1000));
        f->mont.next(); // before the red one was drawn
        QTRY_VERIFY(box->isPictureReady());
        QCOMPARE(box->shownImage().pixelColor(3, 3), QColor(Qt::green));
        QVERIFY(box->shownImage().width() <= pictures::kPreviewSide);
        QCoreApplication::processEvents();
        QCOMPARE(box->shownImage().pixelColor(3, 3), QColor(Qt::green)); // no late red
        // Moving on while decoding: the record without a picture stays empty.
        f->mont.prior();
        QVERIFY(!box->isPictureReady());
        f->mont.last();
        QVERIFY(box->isPictureReady());
        QCoreApplication::processEvents();
        QVERIFY(box->shownImage().isNull());
    }

    // A box grown past its preview shows the picture itself, at its new size.
    void grownBoxShowsMoreThanThePreview()
    {
        storePictures({pictures::fromImage(patterned(QSize(1600, 1200), 5))});
        f->openAll();
        bind();
        QCOMPARE(box->shownImage().width(), pictures::kPreviewSide);
        box->setFixedSize(700, 600);
        QTRY_VERIFY(box->isPictureReady());
        QVERIFY(box->shownImage().width() > pictures::kPreviewSide);
        QVERIFY(box->shownImage().width() <= 1600);
    }

    // A large picture taken by the box is encoded in the background; the
    // record's save waits for it.
    void takenPictureEncodedAside()
    {
        const QImage picture = patterned(QSize(900, 700), 8);
        f->openAll();
        bind();
        box->setPicture(picture);
        QCOMPARE(f->mont.state(), State::Edit);
        QCOMPARE(box->shownImage().width(), pictures::kPreviewSide);
        QCOMPARE(box->picture(), picture);
        f->mont.post();
        const QByteArray stored = f->mont.fieldBlob("Billede");
        QCOMPARE(decoded(stored), picture.convertToFormat(QImage::Format_ARGB32));
        QVERIFY(!pictures::preview(stored).isNull());
        // Esc while it is being encoded: the stored picture again, nothing assigned.
        box->setPicture(patterned(QSize(900, 700), 9));
        QVERIFY(box->isModified());
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!box->isModified());
        QCOMPARE(box->picture().convertToFormat(QImage::Format_ARGB32), picture.convertToFormat(QImage::Format_ARGB32));
        f->mont.updateRecord();
        QVERIFY(!f->mont.isAssigned("Billede"));
        f->mont.post();
        QCOMPARE(f->mont.fieldBlob("Billede"), stored);
        // Leaving the box while a large picture is being encoded: the change
        // stays pending and the row's save takes it.
        box->setPicture(patterned(QSize(1200, 900), 10));
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        box->setFocus(Qt::TabFocusReason);
        elsewhere->setFocus(Qt::TabFocusReason);
        QVERIFY(box->isModified() || f->mont.isAssigned("Billede"));
        f->mont.post();
        QCOMPARE(decoded(f->mont.fieldBlob("Billede")),
                 patterned(QSize(1200, 900), 10).convertToFormat(QImage::Format_ARGB32));
    }

    // A file that cannot be read as a picture, or must not be read: the
    // error without a cursor name, and nothing changes, neither the record
    // nor the picture shown. A damaged file is refused whatever its type; a
    // pipe, a folder or a file larger than a picture can be is refused before
    // it is read.
    void unreadableFilesChangeNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString notValid = "Bitmap image is not valid.";
        const QString notAFile = "This is not an ordinary file and cannot be read as a picture.";
        QTest::newRow("missing") << "missing" << notValid;
        QTest::newRow("not a picture") << "text" << notValid;
        QTest::newRow("empty") << "empty" << notValid;
        QTest::newRow("truncated PNG") << "truncated" << notValid;
        QTest::newRow("bitmap cut in its header") << "bitmap" << notValid;
        QTest::newRow("bitmap cut short") << "cut bitmap" << notValid;
        QTest::newRow("bitmap cut short, named .png") << "cut bitmap as png" << notValid;
        QTest::newRow("JPEG cut short") << "cut jpeg" << notValid;
        QTest::newRow("named pipe") << "fifo" << notAFile;
        QTest::newRow("folder") << "folder" << notAFile;
        QTest::newRow("device") << "device" << notAFile;
        QTest::newRow("sparse 600 MB file") << "huge"
                                            << "The file is too large to be a picture.";
        QTest::newRow("PNG of 40000 x 40000") << "giant"
                                              << "The picture is too large: 40000 \u00d7 40000 pixels.";
    }
    void unreadableFilesChangeNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QString path = f->dir.filePath("missing.png");
        if (kind == "text") {
            path = writeFile("notes.bmp", "Mønter fra Danmark\n");
        } else if (kind == "empty") {
            path = writeFile("empty.bmp", QByteArray());
        } else if (kind == "truncated") {
            const QByteArray png = plainPng(patterned(QSize(300, 300), 2));
            path = writeFile("half.png", png.left(png.size() / 2));
        } else if (kind == "bitmap") {
            path = writeFile("cut.bmp", encodedAs(patterned(QSize(64, 64), 2), "BMP").left(20));
        } else if (kind == "cut bitmap" || kind == "cut bitmap as png") {
            const QByteArray bmp = encodedAs(patterned(QSize(200, 100), 2), "BMP"); // 60,054 bytes
            path = writeFile(kind == "cut bitmap" ? "cut.bmp" : "cut.png", bmp.left(15000));
        } else if (kind == "cut jpeg") {
            const QByteArray jpeg = encodedAs(patterned(QSize(300, 300), 2), "JPEG", 90);
            path = writeFile("cut.jpg", jpeg.left(jpeg.size() / 2));
        } else if (kind == "fifo") {
            path = f->dir.filePath("pipe.bmp");
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "folder") {
            path = f->dir.filePath("folder.bmp");
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "device") {
            path = "/dev/zero";
        } else if (kind == "huge") {
            path = f->dir.filePath("huge.bmp");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(600) * 1024 * 1024)); // sparse: takes no disk
        } else if (kind == "giant") {
            // A PNG header that announces 40000 x 40000 pixels, 6.4 GB decoded.
            QByteArray header(13, '\0');
            qToBigEndian<quint32>(40000, header.data());
            qToBigEndian<quint32>(40000, header.data() + 4);
            header[8] = 8; // bits a channel
            header[9] = 6; // RGBA
            path = writeFile("giant.png", kSignature + pngChunk("IHDR", header) + pngChunk("IDAT", QByteArray(64, 'x'))
                                              + pngChunk("IEND", {}));
        }
        storePictures({pictures::fromImage(solid(QSize(20, 20), Qt::blue))});
        f->openAll();
        bind();
        // Loading the same file again gives the same answer each time.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                box->loadFromFile(path);
                QFAIL("the file was taken");
            } catch (const Error &e) {
                QCOMPARE(e.source(), QString());
                QCOMPARE(e.displayText(), message);
            }
        }
        QCOMPARE(f->mont.state(), State::Browse);
        QVERIFY(!box->isModified());
        QVERIFY(near(box->shownImage().pixelColor(1, 1), Qt::blue));
        // The same while editing: the edit goes on, with its changes.
        f->mont.edit();
        f->mont.setFieldText("Motiv", "Løve");
        QVERIFY_THROWS_EXCEPTION(Error, box->loadFromFile(path));
        QCOMPARE(f->mont.state(), State::Edit);
        QCOMPARE(f->mont.fieldText("Motiv"), QString("Løve"));
        QVERIFY(near(box->shownImage().pixelColor(1, 1), Qt::blue));
    }

    // The reader on its own, as another part of the program or a fuzzer
    // calls it: damaged data never gives a picture, and nothing escapes.
    void readerRefusesDamagedData()
    {
        const QByteArray jpeg = encodedAs(patterned(QSize(200, 150), 6), "JPEG", 90);
        const QByteArray bmp = encodedAs(patterned(QSize(200, 150), 6), "BMP");
        const QByteArray png = plainPng(patterned(QSize(200, 150), 6));
        // A PNG cut within its closing chunk still holds every pixel; the
        // other types lose pixels with their last bytes.
        for (const QByteArray &whole : {jpeg, bmp, png}) {
            QVERIFY(pictures::readBytes(whole, QSize(81, 81)).error.isEmpty());
            const qsizetype last = whole == png ? whole.size() - 20 : whole.size() - 3;
            for (const qsizetype cut : {qsizetype(30), whole.size() / 3, whole.size() * 9 / 10, last}) {
                const pictures::LoadedFile read = pictures::readBytes(whole.left(cut), QSize(81, 81));
                QVERIFY2(!read.error.isEmpty(), qPrintable(QString::number(cut)));
                QVERIFY(read.stored.isEmpty());
            }
        }
    }

    // A long read can be cancelled: Esc, or closing the window, ends the
    // wait; nothing changes, and a window asked to close closes afterwards.
    void longReadCanBeCancelled_data()
    {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("Esc") << false;
        QTest::newRow("close box") << true;
    }
    void longReadCanBeCancelled()
    {
        QFETCH(bool, byClosing);
        const QString path = f->dir.filePath("slow.bmp");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(500) * 1024 * 1024)); // sparse, under the limit
        }
        storePictures({pictures::fromImage(solid(QSize(20, 20), Qt::blue))});
        f->openAll();
        bind();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTimer::singleShot(0, [&] {
            if (byClosing)
                window->close();
            else
                QTest::keyClick(window.get(), Qt::Key_Escape);
        });
        box->loadFromFile(path); // returns without an error
        QCOMPARE(f->mont.state(), State::Browse);
        QVERIFY(!box->isModified());
        QVERIFY(near(box->shownImage().pixelColor(1, 1), Qt::blue));
        if (byClosing) {
            QVERIFY(window->isVisible()); // not while the handler ran
            QTRY_VERIFY(!window->isVisible());
        } else {
            QCoreApplication::processEvents();
            QVERIFY(window->isVisible());
        }
    }
};

QTEST_MAIN(TestDBImage)
#include "tst_dbimage.moc"
