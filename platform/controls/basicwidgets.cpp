/*
 * Small widgets that fill in for classic desktop controls. BevelPanel draws its own single line,
 * bevels and border, and keeps its contents margins equal to the width they use. AutoSizeLabel
 * resizes itself to its text whenever the text, font or parent changes. The tool bar buttons are
 * painted with glyph and caption centred together, and the picture button is given a screen reader
 * interface. The file is completed by a separator, a stretched picture, a spin box for whole
 * numbers, a wrapper around the open-file dialog that converts the filter, and a list of icons.
 */
#include "platform/controls/basicwidgets.h"

#include "platform/controls/dialogs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QStyleOption>
#include <QStylePainter>

namespace orv::ctl {

// ---------------------------------------------------------------------------
// BevelPanel

BevelPanel::BevelPanel(QWidget *parent)
    : QFrame(parent)
{
    // No frame is set because paintEvent draws every edge itself.
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    updateMargins();
}

void BevelPanel::setBevelOuter(Bevel bevel)
{
    m_outer = bevel;
    updateMargins();
}

void BevelPanel::setBevelInner(Bevel bevel)
{
    m_inner = bevel;
    updateMargins();
}

void BevelPanel::setBevelWidth(int width)
{
    m_bevelWidth = width;
    updateMargins();
}

void BevelPanel::setBorderWidth(int width)
{
    m_borderWidth = width;
    updateMargins();
}

void BevelPanel::setSingleBorder(bool on)
{
    m_single = on;
    updateMargins();
}

void BevelPanel::updateMargins()
{
    // With a single line, a raised outer bevel of width 1, a border of 2 and no inner bevel, the
    // margin is 1 + 1 + 2 = 4 on every side.
    int m = m_single ? 1 : 0;
    if (m_outer != Bevel::None)
        m += m_bevelWidth;
    m += m_borderWidth;
    if (m_inner != Bevel::None)
        m += m_bevelWidth;
    setContentsMargins(m, m, m, m);
    update();
}

void BevelPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    const QPalette &pal = palette();
    auto bevel = [&](Bevel kind) {
        if (kind == Bevel::None)
            return;
        // A raised bevel has a light top-left and a dark bottom-right; a lowered one swaps them.
        const QColor topLeft = kind == Bevel::Raised ? pal.color(QPalette::Light) : pal.color(QPalette::Dark);
        const QColor bottomRight = kind == Bevel::Raised ? pal.color(QPalette::Dark) : pal.color(QPalette::Light);
        // Each pass draws a ring one pixel wide and shrinks r by 1, so m_bevelWidth rings are
        // drawn.
        for (int i = 0; i < m_bevelWidth; ++i) {
            p.setPen(topLeft);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            r.adjust(1, 1, -1, -1);
        }
    };
    if (m_single) {
        p.setPen(pal.color(QPalette::Shadow));
        // The rectangle is shrunk by one because drawRect with a one-pixel pen covers width + 1
        // pixels.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    // The parts are painted from the outside in, in the same order that updateMargins adds them
    // up.
    bevel(m_outer);
    // The border is not painted; the auto-filled background shows through it.
    r.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    bevel(m_inner);
}

ToolBarStrip::ToolBarStrip(QWidget *parent)
    : BevelPanel(parent)
{
    setBevelOuter(Bevel::None);
}

// ---------------------------------------------------------------------------
// AutoSizeLabel

AutoSizeLabel::AutoSizeLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    // The parent's layout requests are watched so the label can refit itself; the filter follows
    // the label when its parent changes.
    if (parent)
        parent->installEventFilter(this);
    fitToText();
}

void AutoSizeLabel::setText(const QString &text)
{
    QLabel::setText(text);
    if (m_autoSize)
        fitToText();
}

void AutoSizeLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on)
        fitToText();
}

void AutoSizeLabel::fitToText()
{
    const QSize fit = sizeHint();
    QRect r = geometry();
    // A right-aligned label keeps its right edge: with a right edge of 99 and a width of 40, the
    // left edge becomes 60.
    if (alignment() & Qt::AlignRight)
        r.setLeft(r.right() + 1 - fit.width());
    r.setSize(fit);
    setGeometry(r);
}

void AutoSizeLabel::refit()
{
    // Nothing moves when the label already has its fitting size.
    if (m_autoSize && size() != sizeHint())
        fitToText();
}

bool AutoSizeLabel::event(QEvent *event)
{
    // The filter is taken off the old parent before QLabel handles the change, and it is put on
    // the new parent after.
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    const bool done = QLabel::event(event);
    if (event->type() == QEvent::ParentChange && parentWidget())
        parentWidget()->installEventFilter(this);
    else if (event->type() == QEvent::Show)
        refit();
    return done;
}

bool AutoSizeLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::LayoutRequest)
        refit();
    return false;
}

void AutoSizeLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A new font changes the sizeHint, so the label is fitted again.
    if (event->type() == QEvent::FontChange && m_autoSize)
        fitToText();
}

// ---------------------------------------------------------------------------
// SpeedButton, PictureToolButton, ToolSeparator

SpeedButton::SpeedButton(const QString &caption, QWidget *parent)
    : QToolButton(parent)
{
    setText(caption);
    // A click on the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void SpeedButton::setGlyph(const QIcon &glyph)
{
    setIcon(glyph);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void SpeedButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    const QIcon glyph = option.icon;
    const QSize glyphSize = glyph.isNull() ? QSize(0, 0) : option.iconSize;
    // Text and icon are cleared so the style draws only the button itself; both are then drawn by
    // hand below.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    if (caption.isEmpty() && glyph.isNull())
        return;
    QRect area = rect().adjusted(2, 2, -2, -2);
    // A pressed or checked button shifts its content by the style's metrics.
    if (option.state & (QStyle::State_Sunken | QStyle::State_On))
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    const int gap = glyph.isNull() || caption.isEmpty() ? 0 : 4;
    const int textWidth = caption.isEmpty() ? 0 : fontMetrics().horizontalAdvance(caption);
    // The glyph, gap and text are centred as one block: in an area 76 wide, 16 + 4 + 36 = 56, so x
    // = left + 10.
    int x = area.left() + (area.width() - (glyphSize.width() + gap + textWidth)) / 2;
    painter.setClipRect(area);
    if (!glyph.isNull()) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        glyph.paint(&painter, QRect(QPoint(x, area.center().y() - glyphSize.height() / 2 + 1), glyphSize),
                    Qt::AlignCenter, mode);
        x += glyphSize.width() + gap;
    }
    if (!caption.isEmpty())
        style()->drawItemText(&painter, QRect(x, area.top(), textWidth, area.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(), isEnabled(), caption,
                              QPalette::ButtonText);
}

namespace {

// How a screen reader sees a tool bar button: a push button, pressed while
// its state is set, with the press action.
class PictureToolButtonAccessible : public QAccessibleWidget
{
public:
    explicit PictureToolButtonAccessible(QWidget *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        // An icon-only button without a name gets its tooltip as the name.
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = widget()->toolTip();
        return text;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The button is reported as a push button that is pressed while checked, not as a
        // checkable one.
        state.checkable = false;
        state.checked = false;
        state.pressed = button()->isChecked();
        return state;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &action) override
    {
        if (action == pressAction()) {
            // A press on a disabled button is ignored.
            if (widget()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QToolButton *button() const { return static_cast<QToolButton *>(widget()); }
};

QAccessibleInterface *pictureToolButtonAccessible(const QString &className, QObject *object)
{
    // Objects are matched by their qualified class name. For anything else the factory returns
    // nullptr, so the other factories and Qt's default are tried.
    if (className == QLatin1String("orv::ctl::PictureToolButton") && object && object->isWidgetType())
        return new PictureToolButtonAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

PictureToolButton::PictureToolButton(QWidget *parent)
    : QToolButton(parent)
{
    // The static runs this only on the first construction, so the factory is installed once per
    // process.
    static const bool installed = [] {
        QAccessible::installFactory(pictureToolButtonAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
}

ToolSeparator::ToolSeparator(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void ToolSeparator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A dark line with a light one a pixel to its right gives an etched line near the middle.
    const int x = width() / 2 - 1;
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(x, 2, x, height() - 3);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(x + 1, 2, x + 1, height() - 3);
}

// ---------------------------------------------------------------------------
// StretchedPicture

StretchedPicture::StretchedPicture(QWidget *parent)
    : QWidget(parent)
{
}

void StretchedPicture::setPicture(const QIcon &picture)
{
    m_picture = picture;
    update();
}

void StretchedPicture::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The largest picture at hand, stretched to the bounds.
    const QPixmap pixmap = m_picture.pixmap(size() * devicePixelRatioF() * 2);
    // QIcon::pixmap may return a smaller pixmap than asked for, and drawPixmap stretches it to the
    // whole widget.
    p.drawPixmap(rect(), pixmap);
}

// ---------------------------------------------------------------------------
// WholeNumberSpinBox

WholeNumberSpinBox::WholeNumberSpinBox(QWidget *parent)
    : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    // changed fires on every change to the text, whether typed or set by setValue.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit changed(); });
}

int WholeNumberSpinBox::value() const
{
    bool ok = false;
    // Text that does not read as an integer gives m_min; the value is not clamped here.
    const int v = text().trimmed().toInt(&ok);
    return ok ? v : m_min;
}

void WholeNumberSpinBox::setValue(int value)
{
    const QString text = QString::number(value);
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

QValidator::State WholeNumberSpinBox::validate(QString &input, int &) const
{
    // The decimal point comes from the default locale, using its first character, with '.' when it
    // is empty.
    const QChar decimal = QLocale().decimalPoint().isEmpty() ? QLatin1Char('.') : QLocale().decimalPoint().at(0);
    for (const QChar c : std::as_const(input)) {
        if (!c.isDigit() && c != QLatin1Char('+') && c != QLatin1Char('-') && c != decimal)
            return QValidator::Invalid;
    }
    // Only the characters are checked, not their order; value() does the reading.
    return QValidator::Acceptable;
}

void WholeNumberSpinBox::stepBy(int steps)
{
    // With a value of 7, an increment of 5 and two steps down, clamped is given -3.
    setValue(clamped(value() + steps * m_increment));
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled WholeNumberSpinBox::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    // The arrows are enabled by comparing the value with m_max and m_min.
    if (value() < m_max)
        enabled |= StepUpEnabled;
    if (value() > m_min)
        enabled |= StepDownEnabled;
    return enabled;
}

void WholeNumberSpinBox::focusInEvent(QFocusEvent *event)
{
    QAbstractSpinBox::focusInEvent(event);
    emit entered();
}

void WholeNumberSpinBox::focusOutEvent(QFocusEvent *event)
{
    const int v = value();
    // A value out of range is corrected when the focus leaves, before the base class handles the
    // event.
    if (v != clamped(v))
        setValue(clamped(v));
    QAbstractSpinBox::focusOutEvent(event);
}

// ---------------------------------------------------------------------------
// OpenFileDialog, IconList

OpenFileDialog::OpenFileDialog(QObject *parent)
    : QObject(parent)
{
}

QString OpenFileDialog::dialogFilter() const
{
    // "Billeder (*.bmp)|*.bmp|Alle (*.*)|*.*" -> "Billeder (*.bmp);;Alle (*.*)"
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList entries;
    // Entries are read in pairs of description and patterns; a description left over without its
    // patterns is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i);
        // Patterns separated by ';' become separated by spaces, as a Qt filter expects.
        const QString patterns = QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already contains '(' is taken to list its patterns and is kept as it
        // is.
        entries << (description.contains(QLatin1Char('(')) ? description
                                                           : QStringLiteral("%1 (%2)").arg(description, patterns));
    }
    return entries.join(QStringLiteral(";;"));
}

bool OpenFileDialog::execute()
{
    const QStringList entries = dialogFilter().split(QStringLiteral(";;"));
    const QString chosen = openFile(QString(), entries.join(QStringLiteral(";;")), QString(),
                                    entries.value(FilterIndex - 1, entries.value(0)));
    // An empty choice means the dialog was cancelled, and FileName keeps its old value.
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    return true;
}

IconList::IconList(QObject *parent)
    : QObject(parent)
{
}

int IconList::add(const QIcon &icon)
{
    m_icons.append(icon);
    // The return value is the new icon's 0-based index.
    return int(m_icons.size()) - 1;
}

} // namespace orv::ctl
