#pragma once

// Helpers shared by the files that build the main window's design.

#include "app/resizer.h"
#include "platform/controls/alignment.h"
#include "platform/controls/basicwidgets.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QWidget>

namespace orv::app::design {

using orv::ctl::Align;
using orv::ctl::setAlign;

// The design's colours.
inline const QColor Navy(0, 0, 128);
inline const QColor Black(0, 0, 0);
inline const QColor White(255, 255, 255);
inline const QColor Silver(192, 192, 192);

// A font of the design by its face, size in points (at 96 dots per inch a
// 13-pixel font is 10 points) and weight. The faces are mapped to the
// installed ones at start-up (startup.cpp).
inline QFont designFont(const QString &face, int points, bool bold = false)
{
    QFont f(face);
    f.setPointSize(points);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

// "MS Sans Serif", 13 pixels: the font of every strip and control unless the
// design says otherwise.
inline QFont standardFont()
{
    return designFont(QStringLiteral("MS Sans Serif"), 10);
}

inline void setTextColour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    w->setPalette(p);
}

inline void setBaseColour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
}

// Gives a new control its design name, its bounds and the standard font, and
// makes it one of the window's components for the resizer.
template<class T>
T *place(T *control, const char *name, const QRect &bounds = {})
{
    control->setObjectName(QString::fromLatin1(name));
    control->setFont(standardFont());
    if (bounds.isValid())
        control->setGeometry(bounds);
    TFormResizer::markControl(control);
    return control;
}

// A strip aligned to an edge of its parent, `extent` pixels high (top,
// bottom) or wide (left, right).
inline orv::ctl::BevelPanel *strip(QWidget *parent, const char *name, Align align, int extent,
                                   orv::ctl::BevelPanel::Bevel bevel = orv::ctl::BevelPanel::Bevel::None)
{
    auto *panel = place(new orv::ctl::BevelPanel(parent), name);
    panel->setBevelOuter(bevel);
    if (align == Align::Top || align == Align::Bottom)
        panel->setGeometry(0, 0, parent->width(), extent);
    else
        panel->setGeometry(0, 0, extent, parent->height());
    setAlign(panel, align);
    return panel;
}

// A label at its design place, sized to its text. When the design gives its
// size too, a right-aligned label keeps the design's right edge.
inline orv::ctl::AutoSizeLabel *label(QWidget *parent, const char *name, const QString &caption, const QPoint &at,
                                      const QSize &size = {}, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *l = place(new orv::ctl::AutoSizeLabel(QString(), parent), name);
    l->setAutoSize(false);
    l->setAlignment(alignment | Qt::AlignVCenter);
    l->setText(caption);
    l->setGeometry(QRect(at, size.isValid() ? size : l->sizeHint()));
    l->setAutoSize(true);
    return l;
}

} // namespace orv::app::design
