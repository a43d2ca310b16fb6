// Paints the picture of the about window, the maker's name "Morvane" set in
// vertical lettering on a dark blue ground with a thin gold rule on each side:
//
//   orvinta-aboutart OUTPUT_FOLDER
//
// writes OUTPUT_FOLDER/morvane.jpg (60 x 200, JPEG).

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

constexpr int PictureWidth = 60;
constexpr int PictureHeight = 200;

const QColor Gold(226, 186, 84);
const QColor GoldDeep(160, 118, 30);

QImage paint()
{
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The ground: dark blue, lighter towards the middle column.
    QLinearGradient ground(0, 0, PictureWidth, 0);
    ground.setColorAt(0.0, QColor(10, 22, 60));
    ground.setColorAt(0.5, QColor(28, 52, 118));
    ground.setColorAt(1.0, QColor(10, 22, 60));
    p.fillRect(image.rect(), ground);

    // A gold rule down each side.
    p.setPen(QPen(Gold, 1.0));
    p.drawLine(QPointF(4.5, 6), QPointF(4.5, PictureHeight - 6));
    p.drawLine(QPointF(PictureWidth - 4.5, 6), QPointF(PictureWidth - 4.5, PictureHeight - 6));

    // "Morvane", reading upwards, centred in the picture.
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(38);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    const QString name = QStringLiteral("Morvane");
    QPainterPath text;
    text.addText(0, 0, font, name);
    const QRectF box = text.boundingRect();

    p.translate(PictureWidth / 2.0, PictureHeight / 2.0);
    p.rotate(-90);
    p.translate(-box.center());
    QLinearGradient fill(0, box.top(), 0, box.bottom());
    fill.setColorAt(0.0, Gold.lighter(125));
    fill.setColorAt(1.0, GoldDeep);
    p.setPen(QPen(QColor(60, 40, 5), 0.8));
    p.setBrush(fill);
    p.drawPath(text);
    p.end();
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvinta-aboutart OUTPUT_FOLDER\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    QImageWriter writer(dir.filePath(QStringLiteral("morvane.jpg")), "jpeg");
    writer.setQuality(92);
    if (!writer.write(paint())) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(writer.fileName()), qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
