/*
 * Scales a window's marked controls in proportion to the window. recordLayout() stores, once, the
 * window size and each marked control's geometry, font and point size. rescale() multiplies left
 * and width by the width ratio to that reference, and top, height and font size by the height
 * ratio within the set limits. It hands labels to place() so they refit their text. At the
 * reference size the recorded layout is put back exactly, so repeated resizing leaves no rounding
 * drift.
 */
#include "app/resizer.h"

#include "platform/controls/alignment.h"
#include "platform/controls/basicwidgets.h"
#include "platform/controls/dbtext.h"

#include <QWidget>

#include <cmath>

namespace {

// Dynamic property that markControl() sets and isControl() reads; a widget without it reads as
// unmarked.
constexpr const char *ControlProperty = "orvDesignControl";

// Labels keep their width and fit their text.
bool isLabel(const QWidget *w)
{
    return qobject_cast<const orv::ctl::AutoSizeLabel *>(w) || qobject_cast<const orv::ctl::DBText *>(w);
}

int pointSizeOf(const QFont &font)
{
    if (font.pointSize() > 0)
        return font.pointSize();
    // A pixel-sized font is converted at 96 pixels per inch, so 16 px gives 12 pt; a font with
    // neither size gives 0, and its record then never changes the font.
    if (font.pixelSize() > 0)
        return TFormResizer::roundHalfEven(font.pixelSize() * 72.0 / 96.0);
    return 0;
}

} // namespace

TFormResizer::TFormResizer(QWidget *form)
    : QObject(form)
    , m_form(form)
{
    setObjectName(QStringLiteral("FormResizer1"));
}

void TFormResizer::markControl(QWidget *control)
{
    control->setProperty(ControlProperty, true);
}

bool TFormResizer::isControl(const QWidget *control)
{
    return control->property(ControlProperty).toBool();
}

int TFormResizer::roundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5)
        return int(floor) + 1;
    if (fraction < 0.5)
        return int(floor);
    // Exactly half way, an even floor is kept and an odd one rounds up: 12.5 gives 12, 13.5 gives
    // 14, and -2.5 (floor -3) gives -2.
    return (std::fmod(floor, 2.0) == 0.0) ? int(floor) : int(floor) + 1;
}

void TFormResizer::recordLayout()
{
    if (isRecorded())
        return;
    const QSize window = m_form->size();
    // An empty window is not recorded, so a later call can still record once the window has a
    // size; this also keeps the ratios in rescale() from dividing by zero.
    if (window.isEmpty())
        return;
    m_reference = window;
    // findChildren() walks the whole tree, so marked controls at any depth are recorded.
    for (QWidget *w : m_form->findChildren<QWidget *>()) {
        if (!isControl(w))
            continue;
        Record r;
        r.control = w;
        r.bounds = w->geometry();
        r.font = w->font();
        r.fontSize = pointSizeOf(r.font);
        r.hasFont = r.fontSize > 0;
        r.scalesWidth = !isLabel(w);
        r.windowSize = window;
        m_records.append(r);
    }
}

void TFormResizer::rescale()
{
    if (!isRecorded())
        return;
    const QSize window = m_form->size();
    // A 400x300 reference shown at 500x300 gives hr 1.25 and vr 1.0.
    const double hr = double(window.width()) / m_reference.width();
    const double vr = double(window.height()) / m_reference.height();

    for (const Record &r : std::as_const(m_records)) {
        QWidget *w = r.control;
        // Deleted controls are skipped, and so are client-aligned ones, which realignTree() places
        // at the end.
        if (!w || orv::ctl::alignOf(w) == orv::ctl::Align::Client)
            continue;

        if (window == r.windowSize) {
            // The reference size: the design layout and fonts come back.
            QRect bounds = r.bounds;
            // Labels keep their present width even here.
            if (!r.scalesWidth)
                bounds.setWidth(w->width());
            if (r.hasFont && ResizeFonts)
                w->setFont(r.font);
            w->setGeometry(bounds);
            continue;
        }

        const int width = r.scalesWidth ? roundHalfEven(r.bounds.width() * hr) : w->width();
        const QRect bounds(roundHalfEven(r.bounds.left() * hr), roundHalfEven(r.bounds.top() * vr), width,
                           roundHalfEven(r.bounds.height() * vr));
        if (r.hasFont && ResizeFonts) {
            // A 10 pt font at vr 1.25 gives 12.5, which rounds to 12 and is then kept within
            // MinFontSize..MaxFontSize.
            const int size = std::clamp(roundHalfEven(r.fontSize * vr), MinFontSize, MaxFontSize);
            QFont font = r.font;
            font.setPointSize(size);
            w->setFont(font);
        }
        place(r, bounds, isLabel(w));
    }
    // Alignment runs only after every control has its new bounds.
    orv::ctl::realignTree(m_form);
}

void TFormResizer::place(const Record &record, const QRect &bounds, bool fitLabel)
{
    QWidget *w = record.control;
    if (!fitLabel) {
        w->setGeometry(bounds);
        return;
    }
    // A label: set the bounds with its own sizing off, let it fit its text in
    // the new font once, and leave its sizing as it was.
    if (auto *label = qobject_cast<orv::ctl::AutoSizeLabel *>(w)) {
        const bool autoSize = label->autoSize();
        label->setAutoSize(false);
        label->setGeometry(bounds);
        label->fitToText();
        label->update();
        label->setAutoSize(autoSize);
    } else if (auto *text = qobject_cast<orv::ctl::DBText *>(w)) {
        const bool autoSize = text->autoSize();
        text->setAutoSize(false);
        text->setGeometry(bounds);
        // Unlike the label's fitToText(), a data text is fitted by switching its own sizing on
        // once.
        text->setAutoSize(true);
        text->update();
        text->setAutoSize(autoSize);
    }
}
