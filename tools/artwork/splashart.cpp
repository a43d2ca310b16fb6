// Paints the splash picture, the word "Orvinta" above a thin colour bar, and
// writes it with the shape block that cuts the background away:
//
//   orvinta-splashart OUTPUT_FOLDER
//
// writes OUTPUT_FOLDER/splash.png (578 x 85, 24 bits per pixel) and
// OUTPUT_FOLDER/splash.rgn (the region block of the lettering and the bar).

#include "platform/system/regionblock.h"

#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <cstdio>

namespace {

constexpr int PictureWidth = 578;
constexpr int PictureHeight = 85;

// The lettering fills rows 13 to 60; the bar columns 12 to 562, rows 70 to 74.
constexpr double LetteringTop = 13.0;
constexpr double LetteringBottom = 61.0;
const QRect BarRect(12, 70, 551, 5);

// Background behind the shape; only the anti-aliased rim of the lettering
// that the shape keeps shows a trace of it.
const QColor Background(236, 233, 216);

QPainterPath lettering()
{
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(100);
    font.setBold(true);
    font.setItalic(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 16);
    if (QFontInfo(font).family() != QLatin1String("Liberation Serif"))
        return {};

    QPainterPath path;
    path.addText(0, 0, font, QStringLiteral("Orvinta"));
    // Scale the word so that its outline fills the lettering rows, and centre it.
    const QRectF box = path.boundingRect();
    const double scale = (LetteringBottom - LetteringTop - 1.0) / box.height();
    QTransform transform;
    transform.translate(PictureWidth / 2.0, LetteringTop + 0.5);
    transform.scale(scale, scale);
    transform.translate(-box.center().x(), -box.top());
    return transform.map(path);
}

QLinearGradient goldFill()
{
    QLinearGradient gradient(0, LetteringTop, 0, LetteringBottom);
    gradient.setColorAt(0.00, QColor(255, 244, 196));
    gradient.setColorAt(0.30, QColor(240, 200, 90));
    gradient.setColorAt(0.55, QColor(196, 146, 30));
    gradient.setColorAt(0.75, QColor(150, 104, 14));
    gradient.setColorAt(1.00, QColor(214, 168, 60));
    return gradient;
}

QLinearGradient barFill()
{
    QLinearGradient gradient(BarRect.left(), 0, BarRect.right() + 1, 0);
    gradient.setColorAt(0.00, QColor(20, 40, 110));
    gradient.setColorAt(0.30, QColor(30, 130, 150));
    gradient.setColorAt(0.55, QColor(220, 180, 50));
    gradient.setColorAt(0.80, QColor(190, 60, 30));
    gradient.setColorAt(1.00, QColor(110, 20, 50));
    return gradient;
}

// The lettering and the bar on a transparent layer; its alpha is the shape.
QImage paintArtwork(const QPainterPath &word)
{
    QImage art(PictureWidth, PictureHeight, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::transparent);
    QPainter painter(&art);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(QPen(QColor(58, 38, 6), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(goldFill());
    painter.drawPath(word);

    painter.setPen(Qt::NoPen);
    painter.setBrush(barFill());
    painter.drawRect(BarRect);
    // A light line along the top of the bar gives it some depth.
    painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
    painter.drawLine(BarRect.left(), BarRect.top(), BarRect.right(), BarRect.top());
    return art;
}

bool writeFile(const QString &fileName, const QByteArray &data)
{
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: orvinta-splashart OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(args.at(1));

    const QPainterPath word = lettering();
    if (word.isEmpty()) {
        std::fprintf(stderr, "orvinta-splashart: the font Liberation Serif is not installed\n");
        return 1;
    }
    const QImage art = paintArtwork(word);

    QImage picture(PictureWidth, PictureHeight, QImage::Format_RGB888);
    picture.fill(Background);
    {
        QPainter painter(&picture);
        painter.drawImage(0, 0, art);
    }

    const QString pngName = out.filePath(QStringLiteral("splash.png"));
    const QString rgnName = out.filePath(QStringLiteral("splash.rgn"));
    if (!picture.save(pngName, "PNG")) {
        std::fprintf(stderr, "orvinta-splashart: cannot write %s\n", qPrintable(pngName));
        return 1;
    }
    const QByteArray block = orv::sys::makeRegionBlock(art);
    if (!writeFile(rgnName, block)) {
        std::fprintf(stderr, "orvinta-splashart: cannot write %s\n", qPrintable(rgnName));
        return 1;
    }
    const QRect bounds = orv::sys::regionFromBlock(block).value_or(QRegion()).boundingRect();
    std::printf("%s\n%s: %lld bytes, %u rectangles, bounds %d,%d - %d,%d\n", qPrintable(pngName), qPrintable(rgnName),
                static_cast<long long>(block.size()), static_cast<unsigned>((block.size() - 36) / 16), bounds.left(),
                bounds.top(), bounds.right() + 1, bounds.bottom() + 1);
    return 0;
}
