/*
 * Draws the navigator's button pictures and the grid's row markers as vector shapes on a 16 x 16
 * design grid. paintGlyph centres a square in the target rectangle and scales it, then drawDesign
 * fills or strokes the chosen shape, turning every colour grey when the glyph is disabled.
 * GlyphEngine wraps one glyph for QIcon, so each size an icon is asked for is painted fresh
 * through paintGlyph rather than scaled from a stored image.
 */
#include "platform/controls/glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orv::ctl {

namespace {

// Colours of the enabled glyphs; the disabled ones are all grey.
const QColor kMove(0x1f, 0x3f, 0x8f);
const QColor kGreen(0x1e, 0x8a, 0x2e);
const QColor kRed(0xc0, 0x22, 0x22);
const QColor kPencil(0xb8, 0x86, 0x0b);
const QColor kDark(0x20, 0x20, 0x20);
const QColor kGrey(0x9a, 0x9a, 0x9a);

// An isosceles triangle with its tip at (tipX, midY) and an upright base at baseX, reaching half
// above and half below midY; a tip left of the base points left, so triangle(5.5, 12.5, 8, 4.5)
// points left with its base running from y 3.5 to 12.5.
QPolygonF triangle(qreal tipX, qreal baseX, qreal midY, qreal half)
{
    return QPolygonF({QPointF(tipX, midY), QPointF(baseX, midY - half), QPointF(baseX, midY + half)});
}

// Draws in a 16 x 16 design grid; the painter is already scaled.
void drawDesign(QPainter &p, Glyph glyph, bool enabled)
{
    // Every branch takes its colours through this lambda, so a disabled glyph keeps its shape and
    // is drawn in the one grey.
    auto colour = [enabled](const QColor &c) { return enabled ? c : kGrey; };
    // Filled shapes get no outline; the stroked glyphs below set their own pen.
    p.setPen(Qt::NoPen);
    switch (glyph) {
    case Glyph::First:
        p.setBrush(colour(kMove));
        p.drawRect(QRectF(3, 3.5, 2, 9));
        p.drawPolygon(triangle(5.5, 12.5, 8, 4.5));
        break;
    case Glyph::Prior:
        p.setBrush(colour(kMove));
        p.drawPolygon(triangle(4.5, 11, 8, 4.5));
        break;
    case Glyph::Next:
        p.setBrush(colour(kMove));
        p.drawPolygon(triangle(11.5, 5, 8, 4.5));
        break;
    case Glyph::Last:
        p.setBrush(colour(kMove));
        p.drawPolygon(triangle(10.5, 3.5, 8, 4.5));
        p.drawRect(QRectF(11, 3.5, 2, 9));
        break;
    case Glyph::Insert:
        p.setBrush(colour(kGreen));
        p.drawRect(QRectF(7, 3, 2, 10));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case Glyph::Delete:
        p.setBrush(colour(kRed));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case Glyph::Edit: {
        // A pencil lying from the lower left to the upper right.
        p.save();
        p.translate(8, 8);
        p.rotate(-45);
        p.setBrush(colour(kPencil));
        p.drawRect(QRectF(-3.5, -1.6, 7.5, 3.2));
        p.setBrush(colour(kRed));
        p.drawRect(QRectF(4, -1.6, 1.8, 3.2));
        p.setBrush(colour(QColor(0xe8, 0xc8, 0x90)));
        p.drawPolygon(QPolygonF({QPointF(-3.5, -1.6), QPointF(-6.5, 0), QPointF(-3.5, 1.6)}));
        p.setBrush(colour(kDark));
        p.drawPolygon(QPolygonF({QPointF(-5.3, -0.65), QPointF(-6.5, 0), QPointF(-5.3, 0.65)}));
        p.restore();
        break;
    }
    case Glyph::Post: {
        QPen pen(colour(kGreen), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(6.5, 11.5), QPointF(12.5, 4.5)}));
        break;
    }
    case Glyph::Cancel: {
        QPen pen(colour(kRed), 2.2, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
        break;
    }
    case Glyph::Refresh: {
        QPen pen(colour(kMove), 1.8, Qt::SolidLine, Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF circle(3.5, 3.5, 9, 9);
        // Qt measures arc angles in sixteenths of a degree: the arc starts at 60° and runs 270°
        // counter-clockwise, which leaves a 90° gap where the arrow head is drawn.
        p.drawArc(circle, 60 * 16, 270 * 16);
        // The arrow head at the open end of the circle.
        p.setPen(Qt::NoPen);
        p.setBrush(colour(kMove));
        p.drawPolygon(QPolygonF({QPointF(9.2, 1.6), QPointF(12.6, 4.6), QPointF(8.4, 6.3)}));
        break;
    }
    case Glyph::RowCurrent:
        p.setBrush(colour(kDark));
        p.drawPolygon(triangle(11, 5, 8, 4));
        break;
    case Glyph::RowEditing: {
        // A text cursor: an I-beam.
        QPen pen(colour(kDark), 1.4);
        p.setPen(pen);
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(5.5, 3), QPointF(10.5, 3));
        p.drawLine(QPointF(5.5, 13), QPointF(10.5, 13));
        break;
    }
    case Glyph::RowInserting: {
        QPen pen(colour(kDark), 1.6, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
        // The slanted strokes run 7.8 across and 4.5 down, about 30° from the horizontal and 9
        // units long like the upright stroke, so all six arms of the star are equal.
        p.drawLine(QPointF(4.1, 5.75), QPointF(11.9, 10.25));
        p.drawLine(QPointF(4.1, 10.25), QPointF(11.9, 5.75));
        break;
    }
    }
}

class GlyphEngine : public QIconEngine
{
public:
    explicit GlyphEngine(Glyph glyph)
        : m_glyph(glyph)
    {
    }

    // Only Disabled mode turns the glyph grey; Active and Selected are drawn like Normal, and the
    // state is ignored.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        paintGlyph(*painter, rect, m_glyph, mode != QIcon::Disabled);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // `size` is in device pixels already.
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            paint(&p, QRect(QPoint(0, 0), size), mode, state);
        }
        // The ratio gives the pixmap a logical size of size / scale: a 32 x 32 request at scale 2
        // shows as 16 x 16 while using every device pixel.
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    // A shape can be drawn at any size, so the requested size is granted unchanged.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new GlyphEngine(m_glyph); }
    QString key() const override { return QStringLiteral("orv-glyph"); }

private:
    Glyph m_glyph;
};

} // namespace

void paintGlyph(QPainter &painter, const QRectF &rect, Glyph glyph, bool enabled)
{
    // Saving and restoring keeps the translation, scale, render hint, pen and brush set here out
    // of the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The design is square, so it takes the smaller side and is centred along the other: a 32 x 20
    // rect gives side 20, an origin moved to (6, 0) and a scale of 1.25.
    const qreal side = std::min(rect.width(), rect.height());
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 16.0, side / 16.0);
    drawDesign(painter, glyph, enabled);
    painter.restore();
}

QIcon glyphIcon(Glyph glyph)
{
    return QIcon(new GlyphEngine(glyph));
}

} // namespace orv::ctl
