/*
 * Paints its text twice with a transparent background: first offset in the shadow colour, then in
 * the palette's window text colour on top. Each setter stores its value and calls update() to
 * schedule a repaint.
 */
#include "platform/controls/shadowlabel.h"

#include <QAccessible>
#include <QPainter>

namespace orv::ctl {

ShadowLabel::ShadowLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setAccessibleName(text);
}

void ShadowLabel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(text);
    update();
}

void ShadowLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ShadowLabel::setShadowSize(int size)
{
    m_shadowSize = size;
    update();
}

void ShadowLabel::setShadowColor(const QColor &colour)
{
    m_shadowColor = colour;
    update();
}

QColor ShadowLabel::shadowColor() const
{
    // An invalid colour, which is the default, falls back to the palette's Dark role.
    return m_shadowColor.isValid() ? m_shadowColor : palette().color(QPalette::Dark);
}

QSize ShadowLabel::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextSingleLine, m_text);
    // Adds the shadow offset in both directions to the single-line text size.
    return text + QSize(m_shadowSize, m_shadowSize);
}

void ShadowLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    // The text block is centred in the room left beside the shadow, so that
    // text and shadow together sit in the middle.
    const QRect textRect = rect().adjusted(m_shadowSize, m_shadowSize, 0, 0);
    // The shadow is drawn first so the text lies over it; for a 100 x 20 label with shadow size 2,
    // the text fills (2,2)–(100,20) and the shadow (0,0)–(98,18).
    p.setPen(shadowColor());
    p.drawText(textRect.translated(-m_shadowSize, -m_shadowSize), int(m_alignment) | Qt::TextSingleLine, m_text);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(textRect, int(m_alignment) | Qt::TextSingleLine, m_text);
}

} // namespace orv::ctl
