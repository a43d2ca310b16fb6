// Paints the program's icons and button pictures:
//
//   orvinta-iconart OUTPUT_FOLDER
//
// writes, for every motif, NAME-16.png and NAME-32.png (the same drawing at
// twice the size for high-density screens), the greyed twins of the button
// glyphs as NAME-disabled-16.png and NAME-disabled-32.png, and the program
// icon, a stack of gold coins, as coins-16/32/48/256.png.
//
// For the installation notice program it writes the notice's icon, a sheet
// with a green tick, as notice-16/24/32/48.png, and the maker's logo as
// morvane-logo.jpg (120 x 45).
//
// Every motif is drawn on a 16 x 16 grid. Straight edges lie on whole or half
// units so that they fall on pixel boundaries at 16 and at 32 pixels; the
// small lettering of the calendar leaf is set pixel by pixel at 16 pixels and
// with a real face at 32.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

QPen pen(const QColor &colour, double width = 1.0)
{
    QPen p(colour, width);
    p.setJoinStyle(Qt::MiterJoin);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

// Sets pixels of a small bitmap pattern, one unit each, from (x, y).
void pixels(QPainter &p, double x, double y, const QStringList &rows, const QColor &colour)
{
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            if (rows.at(r).at(c) == QLatin1Char('#'))
                p.fillRect(QRectF(x + c, y + r, 1, 1), colour);
        }
    }
}

void globe(QPainter &p, int)
{
    QRadialGradient sea(QPointF(6, 5.5), 8);
    sea.setColorAt(0, QColor(120, 190, 255));
    sea.setColorAt(1, QColor(20, 80, 180));
    p.setPen(Qt::NoPen);
    p.setBrush(sea);
    p.drawEllipse(QRectF(1, 1, 14, 14));

    // Land: the Americas on the left, Europe and Africa on the right.
    p.setBrush(QColor(40, 150, 50));
    QPainterPath land;
    land.moveTo(3.0, 4.0);
    land.cubicTo(4.5, 2.5, 7.0, 3.0, 6.5, 5.0);
    land.cubicTo(6.0, 6.5, 5.0, 6.0, 5.5, 8.0);
    land.cubicTo(6.5, 9.5, 6.5, 11.5, 5.5, 13.0);
    land.cubicTo(4.5, 12.0, 4.0, 10.0, 3.5, 9.0);
    land.cubicTo(2.2, 7.5, 1.8, 5.5, 3.0, 4.0);
    land.moveTo(9.0, 2.5);
    land.cubicTo(11.0, 2.0, 13.0, 3.5, 12.0, 5.0);
    land.cubicTo(13.5, 6.0, 13.5, 8.5, 12.5, 10.0);
    land.cubicTo(11.5, 12.0, 10.5, 13.0, 10.0, 12.0);
    land.cubicTo(10.0, 10.5, 9.0, 9.5, 9.5, 8.0);
    land.cubicTo(8.5, 7.0, 8.5, 5.5, 9.5, 5.0);
    land.cubicTo(8.5, 4.5, 8.3, 3.2, 9.0, 2.5);
    p.drawPath(land);

    // A meridian and the equator, faintly.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 90), 0.5));
    p.drawEllipse(QRectF(4.5, 1.0, 7, 14));
    p.drawLine(QPointF(1.0, 8.0), QPointF(15.0, 8.0));

    p.setPen(pen(QColor(10, 40, 110)));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    // Highlight.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(QRectF(3.5, 3.0, 3, 2));
}

void regent(QPainter &p, int)
{
    // Coat: a long yellow coat widening towards the hem.
    QPainterPath coat;
    coat.moveTo(5.5, 7.5);
    coat.lineTo(10.5, 7.5);
    coat.lineTo(13.5, 15.5);
    coat.lineTo(2.5, 15.5);
    coat.closeSubpath();
    QLinearGradient cloth(2, 0, 14, 0);
    cloth.setColorAt(0, QColor(255, 225, 60));
    cloth.setColorAt(1, QColor(220, 160, 0));
    p.setBrush(cloth);
    p.setPen(pen(QColor(120, 80, 0)));
    p.drawPath(coat);
    // Front edge and buttons.
    p.setPen(pen(QColor(150, 100, 0)));
    p.drawLine(QPointF(8.0, 8.0), QPointF(8.0, 15.0));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 70, 0));
    p.drawRect(QRectF(8.5, 10, 1, 1));
    p.drawRect(QRectF(8.5, 13, 1, 1));
    // Collar.
    p.setBrush(QColor(180, 30, 30));
    p.drawRect(QRectF(6, 7, 4, 1));

    // Head with hair.
    p.setBrush(QColor(250, 205, 165));
    p.setPen(pen(QColor(140, 90, 60)));
    p.drawEllipse(QRectF(5.5, 1.5, 5, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 70, 30));
    QPainterPath hair;
    hair.moveTo(5.5, 4.0);
    hair.cubicTo(5.5, 1.0, 10.5, 1.0, 10.5, 4.0);
    hair.lineTo(9.5, 3.0);
    hair.lineTo(6.5, 3.0);
    hair.closeSubpath();
    p.drawPath(hair);
}

void calendar(QPainter &p, int size)
{
    // The leaf: white with a red band at the top and two rings.
    p.setPen(pen(QColor(90, 90, 100)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawRect(QRectF(2, 2, 12, 5));

    if (size <= 16) {
        const QColor paper(255, 255, 255);
        // "JAN" in a 5-pixel face.
        pixels(p, 2, 2, {"..#", "..#", "..#", "#.#", ".#."}, paper);
        pixels(p, 6, 2, {".#.", "#.#", "###", "#.#", "#.#"}, paper);
        pixels(p, 10, 2, {"#..#", "##.#", "#.##", "#..#", "#..#"}, paper);
        // A bold "1".
        pixels(p, 6, 8, {".##.", "###.", ".##.", ".##.", ".##.", "####"}, QColor(20, 20, 20));
        return;
    }
    QFont face(QStringLiteral("Liberation Sans"));
    face.setBold(true);
    face.setPixelSize(9);
    face.setHintingPreference(QFont::PreferFullHinting);
    p.save();
    p.resetTransform();
    const double k = size / 16.0;
    p.setFont(face);
    p.setPen(Qt::white);
    p.drawText(QRectF(2 * k, 2 * k, 12 * k, 5 * k), Qt::AlignCenter, QStringLiteral("JAN"));
    face.setPixelSize(int(7 * k));
    p.setFont(face);
    p.setPen(QColor(20, 20, 20));
    p.drawText(QRectF(2 * k, 7 * k, 12 * k, 7.5 * k), Qt::AlignCenter, QStringLiteral("1"));
    p.restore();
}

void flask(QPainter &p, int)
{
    // An Erlenmeyer flask: a narrow neck on a wide cone, half full.
    QPainterPath glass;
    glass.moveTo(6.5, 1.5);
    glass.lineTo(9.5, 1.5);
    glass.lineTo(9.5, 6.0);
    glass.lineTo(14.0, 14.0);
    glass.lineTo(13.5, 14.5);
    glass.lineTo(2.5, 14.5);
    glass.lineTo(2.0, 14.0);
    glass.lineTo(6.5, 6.0);
    glass.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 240, 250));
    p.drawPath(glass);

    QPainterPath liquid;
    liquid.moveTo(4.3, 10.0);
    liquid.lineTo(11.7, 10.0);
    liquid.lineTo(14.0, 14.0);
    liquid.lineTo(13.5, 14.5);
    liquid.lineTo(2.5, 14.5);
    liquid.lineTo(2.0, 14.0);
    liquid.closeSubpath();
    QLinearGradient fluid(0, 10, 0, 15);
    fluid.setColorAt(0, QColor(90, 220, 90));
    fluid.setColorAt(1, QColor(20, 140, 40));
    p.setBrush(fluid);
    p.drawPath(liquid);
    // Bubbles.
    p.setBrush(QColor(220, 255, 220));
    p.drawRect(QRectF(6, 12, 1, 1));
    p.drawRect(QRectF(9, 11, 1, 1));

    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(60, 80, 100)));
    p.drawPath(glass);
    // The rim of the neck.
    p.drawLine(QPointF(5.5, 1.5), QPointF(10.5, 1.5));
    // Glint.
    p.setPen(pen(QColor(255, 255, 255, 200)));
    p.drawLine(QPointF(7.5, 3.0), QPointF(7.5, 6.0));
}

void sheets(QPainter &p, int)
{
    auto sheet = [&p](double x, double y) {
        p.setPen(pen(QColor(90, 90, 110)));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x + 0.5, y + 0.5, 9, 11));
        p.setPen(pen(QColor(90, 130, 200)));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(x + 2, y + 3.5 + 2 * i), QPointF(x + 8, y + 3.5 + 2 * i));
        p.setPen(pen(QColor(210, 60, 60)));
        p.drawLine(QPointF(x + 2.5, y + 1.5), QPointF(x + 2.5, y + 10.5));
    };
    sheet(5, 1);
    sheet(1, 4);
}

void printer(QPainter &p, int)
{
    // Paper going in at the top.
    p.setPen(pen(QColor(110, 110, 120)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 6));
    p.setPen(pen(QColor(150, 150, 170)));
    p.drawLine(QPointF(6, 3.5), QPointF(10, 3.5));
    p.drawLine(QPointF(6, 5.5), QPointF(10, 5.5));

    // The body.
    QLinearGradient body(0, 6, 0, 13);
    body.setColorAt(0, QColor(215, 215, 222));
    body.setColorAt(1, QColor(140, 140, 150));
    p.setBrush(body);
    p.setPen(pen(QColor(60, 60, 70)));
    p.drawRect(QRectF(1.5, 6.5, 13, 6));
    // Paper coming out at the front.
    p.setBrush(Qt::white);
    p.setPen(pen(QColor(110, 110, 120)));
    p.drawRect(QRectF(3.5, 10.5, 9, 4));
    p.setPen(pen(QColor(60, 60, 70)));
    p.drawLine(QPointF(2.0, 10.5), QPointF(14.0, 10.5));
    // The lamp.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 200, 40));
    p.drawRect(QRectF(12, 8, 1, 1));
}

void door(QPainter &p, int)
{
    // The frame.
    p.setPen(pen(QColor(70, 50, 30)));
    p.setBrush(QColor(90, 90, 100));
    p.drawRect(QRectF(2.5, 0.5, 11, 15));
    // The door leaf with two panels.
    QLinearGradient wood(3, 0, 13, 0);
    wood.setColorAt(0, QColor(200, 130, 60));
    wood.setColorAt(1, QColor(140, 80, 30));
    p.setBrush(wood);
    p.setPen(pen(QColor(90, 50, 20)));
    p.drawRect(QRectF(3.5, 1.5, 9, 14));
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(110, 60, 20)));
    p.drawRect(QRectF(5.5, 3.5, 5, 4));
    p.drawRect(QRectF(5.5, 9.5, 5, 4));
    // The knob.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 60));
    p.drawRect(QRectF(10, 8, 2, 2));
}

void sun(QPainter &p, int)
{
    // Eight rays on whole units, so that they stay sharp at 16 pixels.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 120, 0));
    for (const QRectF &ray : {QRectF(7, 0, 2, 3), QRectF(7, 13, 2, 3), QRectF(0, 7, 3, 2), QRectF(13, 7, 3, 2),
                              QRectF(2, 2, 2, 2), QRectF(12, 2, 2, 2), QRectF(2, 12, 2, 2), QRectF(12, 12, 2, 2)})
        p.drawRect(ray);
    QRadialGradient disc(QPointF(7, 7), 5);
    disc.setColorAt(0, QColor(255, 250, 160));
    disc.setColorAt(1, QColor(255, 200, 0));
    p.setBrush(disc);
    p.setPen(pen(QColor(220, 130, 0)));
    p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
}

void handPencil(QPainter &p, int)
{
    // The pencil, from the upper right down to its point at the lower left.
    p.save();
    p.translate(8, 8);
    p.rotate(-45);
    // Shaft along x from -6 (point) to +7 (eraser), 3 units thick.
    QPainterPath point;
    point.moveTo(-7.5, 0);
    point.lineTo(-4.5, -1.5);
    point.lineTo(-4.5, 1.5);
    point.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 200, 150));
    p.drawPath(point);
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(QRectF(-7.5, -0.5, 1.2, 1));
    p.setBrush(QColor(250, 200, 30));
    p.drawRect(QRectF(-4.5, -1.5, 9.5, 3));
    p.setBrush(QColor(200, 150, 20));
    p.drawRect(QRectF(-4.5, 0.5, 9.5, 1));
    p.setBrush(QColor(170, 170, 180));
    p.drawRect(QRectF(5, -1.5, 1, 3));
    p.setBrush(QColor(240, 120, 140));
    p.drawRect(QRectF(6, -1.5, 1.5, 3));
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(90, 60, 20), 0.5));
    p.drawRect(QRectF(-4.5, -1.5, 12, 3));
    p.restore();

    // The hand holding it: the back of the hand with the fingers curled round the shaft.
    QPainterPath hand;
    hand.moveTo(8.5, 12.5);
    hand.cubicTo(7.0, 11.0, 6.5, 9.0, 8.0, 7.5);
    hand.cubicTo(9.0, 6.5, 10.5, 6.5, 11.5, 7.5);
    hand.lineTo(14.5, 9.5);
    hand.lineTo(14.5, 14.5);
    hand.lineTo(11.5, 14.5);
    hand.closeSubpath();
    p.setBrush(QColor(250, 205, 165));
    p.setPen(pen(QColor(150, 95, 60)));
    p.drawPath(hand);
    // Finger creases.
    p.setPen(pen(QColor(190, 130, 90), 0.5));
    p.drawLine(QPointF(8.5, 9.5), QPointF(10.5, 9.5));
    p.drawLine(QPointF(9.0, 11.0), QPointF(11.0, 11.0));
    // The cuff.
    p.setPen(pen(QColor(40, 70, 140)));
    p.setBrush(QColor(70, 110, 200));
    p.drawRect(QRectF(13.5, 10.5, 2, 5));
}

// The program icon: a stack of gold coins with a single coin leaning beside it.
void coins(QPainter &p, int)
{
    const QColor rim(130, 85, 10);
    auto coin = [&](double cx, double cy, double rx, double ry, double thick) {
        // The edge.
        QPainterPath edge;
        edge.moveTo(cx - rx, cy);
        edge.lineTo(cx - rx, cy + thick);
        edge.arcTo(QRectF(cx - rx, cy + thick - ry, 2 * rx, 2 * ry), 180, 180);
        edge.lineTo(cx + rx, cy);
        edge.arcTo(QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry), 0, -180);
        QLinearGradient side(cx - rx, 0, cx + rx, 0);
        side.setColorAt(0, QColor(180, 120, 20));
        side.setColorAt(0.4, QColor(240, 190, 60));
        side.setColorAt(1, QColor(150, 95, 10));
        p.setBrush(side);
        p.setPen(pen(rim, 0.5));
        p.drawPath(edge);
        // The face.
        QRadialGradient face(QPointF(cx - rx / 3, cy - ry / 3), rx * 1.2);
        face.setColorAt(0, QColor(255, 240, 150));
        face.setColorAt(0.6, QColor(245, 200, 60));
        face.setColorAt(1, QColor(210, 150, 20));
        p.setBrush(face);
        p.drawEllipse(QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry));
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(QColor(200, 140, 20), 0.35));
        p.drawEllipse(QRectF(cx - rx * 0.72, cy - ry * 0.72, 1.44 * rx, 1.44 * ry));
    };
    // The stack, bottom coin first.
    for (int i = 0; i < 5; ++i)
        coin(6.5, 12.0 - 2.0 * i, 5.5, 2.0, 1.5);
    // A coin standing on its edge beside the stack, seen from the front.
    QRadialGradient face(QPointF(11.5, 8.5), 5);
    face.setColorAt(0, QColor(255, 240, 150));
    face.setColorAt(0.6, QColor(245, 200, 60));
    face.setColorAt(1, QColor(200, 140, 15));
    p.setBrush(face);
    p.setPen(pen(rim, 0.6));
    p.drawEllipse(QRectF(9.0, 6.5, 6.6, 8.8));
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(190, 130, 20), 0.4));
    p.drawEllipse(QRectF(10.2, 7.9, 4.2, 6.0));
    // A star stamped on it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 135, 15));
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2) ? 0.8 : 1.9;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(12.3 + r * qCos(a), 10.9 + r * 1.2 * qSin(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
}

// The notice program's icon: a written sheet with its corner folded and a
// green tick over its lower right corner.
void notice(QPainter &p, int)
{
    // The sheet.
    QPainterPath sheet;
    sheet.moveTo(2.5, 0.5);
    sheet.lineTo(9.5, 0.5);
    sheet.lineTo(12.5, 3.5);
    sheet.lineTo(12.5, 14.5);
    sheet.lineTo(2.5, 14.5);
    sheet.closeSubpath();
    QLinearGradient paper(2.5, 0.5, 12.5, 14.5);
    paper.setColorAt(0, Qt::white);
    paper.setColorAt(1, QColor(225, 230, 240));
    p.setBrush(paper);
    p.setPen(pen(QColor(90, 100, 120)));
    p.drawPath(sheet);
    // The folded corner.
    QPainterPath fold;
    fold.moveTo(9.5, 0.5);
    fold.lineTo(9.5, 3.5);
    fold.lineTo(12.5, 3.5);
    fold.closeSubpath();
    p.setBrush(QColor(200, 208, 222));
    p.drawPath(fold);
    // Lines of writing.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 90, 160));
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(4.0, 4.0 + 2.0 * i, i == 0 ? 4.5 : (i % 2 ? 7.0 : 5.5), 1.0));
    // The tick on its green disc.
    QRadialGradient green(QPointF(11.0, 10.5), 4.5);
    green.setColorAt(0, QColor(120, 210, 100));
    green.setColorAt(1, QColor(30, 140, 40));
    p.setBrush(green);
    p.setPen(pen(QColor(20, 100, 30), 0.6));
    p.drawEllipse(QRectF(8.2, 8.2, 7.3, 7.3));
    QPen tick(Qt::white, 1.3);
    tick.setCapStyle(Qt::RoundCap);
    tick.setJoinStyle(Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    QPainterPath mark;
    mark.moveTo(9.9, 11.9);
    mark.lineTo(11.3, 13.3);
    mark.lineTo(13.8, 10.2);
    p.drawPath(mark);
}

// The maker's logo, 120 x 45 on white: a gold coin and the name.
QImage logo()
{
    QImage image(120, 45, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QRadialGradient gold(QPointF(15, 16), 18);
    gold.setColorAt(0, QColor(255, 240, 150));
    gold.setColorAt(0.6, QColor(240, 190, 50));
    gold.setColorAt(1, QColor(180, 120, 15));
    p.setBrush(gold);
    p.setPen(pen(QColor(130, 85, 10), 1.2));
    p.drawEllipse(QRectF(4, 7.5, 30, 30));
    p.setPen(pen(QColor(170, 115, 15), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(8.5, 12, 21, 21));
    QFont letter(QStringLiteral("Liberation Serif"));
    letter.setPixelSize(17);
    letter.setBold(true);
    p.setFont(letter);
    p.setPen(QColor(120, 75, 5));
    p.drawText(QRectF(4, 7.5, 30, 30), Qt::AlignCenter, QStringLiteral("M"));
    QFont name(QStringLiteral("Liberation Sans"));
    name.setPixelSize(19);
    name.setBold(true);
    name.setItalic(true);
    p.setFont(name);
    p.setPen(QColor(20, 40, 110));
    p.drawText(QRectF(38, 4, 82, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Morvane"));
    QFont small(QStringLiteral("Liberation Sans"));
    small.setPixelSize(10);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(small);
    p.setPen(QColor(90, 100, 120));
    p.drawText(QRectF(39, 26, 81, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SOFTWARE"));
    p.end();
    return image;
}

using Painter = std::function<void(QPainter &, int)>;

QImage paint(const Painter &motif, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size / 16.0, size / 16.0);
    motif(p, size);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The greyed twin of a glyph, as a disabled button shows it: the picture in
// light grey, with a white shadow one unit down and to the right.
QImage greyed(const QImage &source, int size)
{
    const int step = size / 16;
    QImage out(source.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QImage grey(source.size(), QImage::Format_ARGB32);
    QImage light(source.size(), QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb px = source.pixel(x, y);
            const int a = qAlpha(px);
            const int lum = (qRed(px) * 30 + qGreen(px) * 59 + qBlue(px) * 11) / 100;
            const int g = 96 + lum * 80 / 255;
            grey.setPixel(x, y, qRgba(g, g, g, a));
            light.setPixel(x, y, qRgba(255, 255, 255, a * 3 / 4));
        }
    }
    QPainter p(&out);
    p.drawImage(QPoint(step, step), light);
    p.drawImage(QPoint(0, 0), grey);
    return out;
}

bool save(const QImage &image, const QDir &dir, const QString &name)
{
    if (!image.save(dir.filePath(name), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(dir.filePath(name)));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvinta-iconart OUTPUT_FOLDER\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    struct Motif
    {
        const char *name;
        Painter painter;
        bool greyedTwin;
    };
    const Motif motifs[] = {
        {"globe", globe, false}, {"regent", regent, false}, {"calendar", calendar, false},
        {"flask", flask, false}, {"sheets", sheets, false}, {"printer", printer, false},
        {"door", door, false},   {"sun", sun, true},        {"handpencil", handPencil, true},
    };
    bool ok = true;
    for (const Motif &m : motifs) {
        for (int size : {16, 32}) {
            const QImage image = paint(m.painter, size);
            const QString base = QString::fromLatin1(m.name);
            ok = save(image, dir, QStringLiteral("%1-%2.png").arg(base).arg(size)) && ok;
            if (m.greyedTwin)
                ok = save(greyed(image, size), dir, QStringLiteral("%1-disabled-%2.png").arg(base).arg(size)) && ok;
        }
    }
    for (int size : {16, 32, 48, 256})
        ok = save(paint(coins, size), dir, QStringLiteral("coins-%1.png").arg(size)) && ok;
    for (int size : {16, 24, 32, 48})
        ok = save(paint(notice, size), dir, QStringLiteral("notice-%1.png").arg(size)) && ok;
    if (!logo().save(dir.filePath(QStringLiteral("morvane-logo.jpg")), "JPEG", 92)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(dir.filePath(QStringLiteral("morvane-logo.jpg"))));
        ok = false;
    }
    return ok ? 0 : 1;
}
