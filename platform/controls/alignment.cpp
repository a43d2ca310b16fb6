/*
 * Lays out child widgets along the edges of their parent. setAlign and setBottomAnchor record
 * their choice as dynamic properties on the control and attach one Aligner to the parent, found
 * again by scanning the parent's children. The Aligner filters events on the parent and on the
 * watched children, and on each relevant one calls place. place carves top, bottom, left and right
 * strips out of the client rectangle, in that order, then fills the client controls, then
 * stretches anchored controls down to their strip.
 */
#include "platform/controls/alignment.h"

#include <QEvent>
#include <QGroupBox>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QWidget>

namespace orv::ctl {

namespace {

// These property names are read and written by setAlign, alignOf and setBottomAnchor, and read
// again by place.
constexpr const char *AlignProperty = "orvAlign";
constexpr const char *AnchorProperty = "orvBottomAnchor";

// Watches a parent with aligned children, and those children, and places the
// children again when anything that decides their places changes.
class Aligner : public QObject
{
public:
    explicit Aligner(QWidget *parent)
        : QObject(parent)
        , m_parent(parent)
    {
        setObjectName(QStringLiteral("orvAligner"));
        // The filter on the parent catches its resizes and layout requests.
        parent->installEventFilter(this);
    }

    void watch(QWidget *child)
    {
        // A second call for the same child installs no second filter.
        if (!m_watched.contains(child)) {
            m_watched.append(child);
            child->installEventFilter(this);
        }
    }

    void place()
    {
        // setGeometry on a child sends Resize events that reach eventFilter; m_busy stops place
        // from running again inside itself.
        if (m_busy || !m_parent)
            return;
        m_busy = true;
        QRect free = clientRect(m_parent);
        QList<QWidget *> tops, bottoms, lefts, rights, clients;
        // The strips are taken in the order of the parent's children list, which decides their
        // stacking.
        for (QObject *o : m_parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            // Windows and hidden widgets are left out, so they take no room.
            if (!w || w->isWindow() || w->isHidden())
                continue;
            switch (alignOf(w)) {
            case Align::Top:
                tops << w;
                break;
            case Align::Bottom:
                bottoms << w;
                break;
            case Align::Left:
                lefts << w;
                break;
            case Align::Right:
                rights << w;
                break;
            case Align::Client:
                clients << w;
                break;
            case Align::None:
                break;
            }
        }
        for (QWidget *w : tops) {
            const int h = w->height();
            // With a free area of height 100 and a top strip 20 high, the strip goes to y 0 and
            // the free area then starts at y 20.
            w->setGeometry(free.left(), free.top(), free.width(), h);
            free.setTop(free.top() + h);
        }
        for (QWidget *w : bottoms) {
            const int h = w->height();
            // QRect::bottom is top + height - 1, hence the +1. With a free bottom of 99 and h 10,
            // the strip goes to y 90 and the free bottom becomes 89.
            w->setGeometry(free.left(), free.bottom() + 1 - h, free.width(), h);
            free.setBottom(free.bottom() - h);
        }
        for (QWidget *w : lefts) {
            const int wd = w->width();
            // Strips can be larger than the space left, so the height is held at 0 or more.
            w->setGeometry(free.left(), free.top(), wd, std::max(0, free.height()));
            free.setLeft(free.left() + wd);
        }
        for (QWidget *w : rights) {
            const int wd = w->width();
            w->setGeometry(free.right() + 1 - wd, free.top(), wd, std::max(0, free.height()));
            free.setRight(free.right() - wd);
        }
        for (QWidget *w : clients)
            w->setGeometry(free.left(), free.top(), std::max(0, free.width()), std::max(0, free.height()));
        for (QObject *o : m_parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w)
                continue;
            // Any child can carry an anchor, aligned or not. This runs after the strips are
            // placed, so strip->y() is already current: a control at y 30 above a strip at y 200
            // gets a height of 170.
            auto *strip = qobject_cast<QWidget *>(w->property(AnchorProperty).value<QObject *>());
            if (strip && !strip->isHidden())
                w->setGeometry(w->x(), w->y(), w->width(), std::max(0, strip->y() - w->y()));
        }
        m_busy = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ContentsRectChange:
        case QEvent::LayoutRequest:
            if (watched == m_parent || m_watched.contains(watched))
                place();
            break;
        default:
            break;
        }
        // Returning false lets the widget handle the event as usual.
        return false;
    }

private:
    QPointer<QWidget> m_parent;
    QList<QObject *> m_watched;
    bool m_busy = false;
};

Aligner *alignerOf(QWidget *parent, bool create)
{
    for (QObject *o : parent->children()) {
        // Aligner declares no Q_OBJECT, so it is found with dynamic_cast.
        if (auto *a = dynamic_cast<Aligner *>(o))
            return a;
    }
    // The new Aligner is a child of the parent and is deleted with it.
    return create ? new Aligner(parent) : nullptr;
}

} // namespace

void setAlign(QWidget *control, Align align)
{
    // The property is always set, so None replaces an earlier alignment.
    control->setProperty(AlignProperty, int(align));
    // A control without a parent only records its alignment; no Aligner is created for it.
    if (align == Align::None || !control->parentWidget())
        return;
    // The pages of a tab control are placed by the tab control itself.
    if (qobject_cast<QTabWidget *>(control->parentWidget()))
        return;
    alignerOf(control->parentWidget(), true)->watch(control);
}

void setBottomAnchor(QWidget *control, QWidget *strip)
{
    control->setProperty(AnchorProperty, QVariant::fromValue<QObject *>(strip));
    if (control->parentWidget())
        alignerOf(control->parentWidget(), true)->watch(control);
}

Align alignOf(const QWidget *control)
{
    const QVariant v = control->property(AlignProperty);
    // A control that never got an alignment reads as None.
    return v.isValid() ? static_cast<Align>(v.toInt()) : Align::None;
}

QRect clientRect(const QWidget *parent)
{
    if (const auto *box = qobject_cast<const QGroupBox *>(parent)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.midLineWidth = 0;
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame;
        if (!box->title().isEmpty())
            option.subControls |= QStyle::SC_GroupBoxLabel;
        // For a group box, the free area is its style's frame rectangle inset by 2 on each side,
        // then pushed below the title.
        const QRect frame = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
        const int inset = 2;
        QRect r = frame.adjusted(inset, inset, -inset, -inset);
        if (!box->title().isEmpty()) {
            const QRect label
                = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
            // With a frame top of 0, the inset gives 2; a label bottom of 14 then moves the top to
            // 15.
            r.setTop(std::max(r.top(), label.bottom() + 1));
        }
        return r;
    }
    // Other parents share their contentsRect, which leaves out their contents margins.
    return parent->contentsRect();
}

void realign(QWidget *parent)
{
    // Passing false means that a parent with no aligned children gets no Aligner.
    if (Aligner *a = alignerOf(parent, false))
        a->place();
}

void realignTree(QWidget *root)
{
    realign(root);
    // findChildren searches the whole tree, so every descendant is realigned after root.
    for (QWidget *w : root->findChildren<QWidget *>())
        realign(w);
}

} // namespace orv::ctl
