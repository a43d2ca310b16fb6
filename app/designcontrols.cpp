/*
 * Widgets that mimic classic form controls on top of Qt widgets. TPanel draws a single border and
 * outer and inner bevels, and keeps its contents margins equal to what it paints; TToolBar is a
 * panel without an outer bevel. TLabel can fit itself to its text, refitting on text, font, show
 * and its parent's layout requests. TSpinEdit is an integer spin box whose value is read from its
 * text on each call, and TOpenDialog turns a pipe-separated filter into Qt's form before asking
 * for a file.
 */
#include "designcontrols.h"

#include "dialogs.h"

#include <QEvent>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QStyleOption>

// ---------------------------------------------------------------------------
// TPanel

TPanel::TPanel(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    // Margins are set here so contents start inside the frame before any setter runs.
    updateMargins();
}

void TPanel::setBevelOuter(Bevel bevel)
{
    m_outer = bevel;
    updateMargins();
}

void TPanel::setBevelInner(Bevel bevel)
{
    m_inner = bevel;
    updateMargins();
}

void TPanel::setBevelWidth(int width)
{
    m_bevelWidth = width;
    updateMargins();
}

void TPanel::setBorderWidth(int width)
{
    m_borderWidth = width;
    updateMargins();
}

void TPanel::setSingleBorder(bool on)
{
    m_single = on;
    updateMargins();
}

void TPanel::updateMargins()
{
    // Single border on, outer bevel, bevel width 1, border width 2 and inner bevel give 1 + 1 + 2
    // + 1 = 5 pixels on every side.
    int m = m_single ? 1 : 0;
    if (m_outer != Bevel::None)
        m += m_bevelWidth;
    m += m_borderWidth;
    if (m_inner != Bevel::None)
        m += m_bevelWidth;
    setContentsMargins(m, m, m, m);
    update();
}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    const QPalette &pal = palette();
    auto bevel = [&](Bevel kind) {
        if (kind == Bevel::None)
            return;
        const QColor topLeft = kind == Bevel::Raised ? pal.color(QPalette::Light) : pal.color(QPalette::Dark);
        const QColor bottomRight = kind == Bevel::Raised ? pal.color(QPalette::Dark) : pal.color(QPalette::Light);
        // One ring per pixel of bevel width, each inset by one; Raised has light top-left edges,
        // any other kind dark.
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
    // Drawn in the same order as updateMargins adds them: single line, outer bevel, border gap,
    // inner bevel.
    if (m_single) {
        p.setPen(pal.color(QPalette::Shadow));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    bevel(m_outer);
    // The border gap is left unpainted and shows the background that autoFillBackground fills.
    r.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    bevel(m_inner);
}

TToolBar::TToolBar(QWidget *parent)
    : TPanel(parent)
{
    setBevelOuter(Bevel::None);
}

// ---------------------------------------------------------------------------
// TLabel

TLabel::TLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    // The parent's layout requests reach eventFilter through this filter.
    setTextFormat(Qt::PlainText);
    if (parent)
        parent->installEventFilter(this);
    fitToText();
}

void TLabel::setText(const QString &text)
{
    QLabel::setText(text);
    if (m_autoSize)
        fitToText();
}

void TLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on)
        fitToText();
}

void TLabel::fitToText()
{
    const QSize fit = sizeHint();
    QRect r = geometry();
    // A right-aligned label keeps its right edge: with the right edge at 99 and a fitted width of
    // 40, the left becomes 60.
    if (alignment() & Qt::AlignRight)
        r.setLeft(r.right() + 1 - fit.width());
    r.setSize(fit);
    setGeometry(r);
}

void TLabel::refit()
{
    // Only when the size differs, so an unchanged label is not moved again on each layout request.
    if (m_autoSize && size() != sizeHint())
        fitToText();
}

bool TLabel::event(QEvent *event)
{
    // The filter follows the label to a new parent: removed from the old one before the change,
    // installed on the new one after it.
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    const bool done = QLabel::event(event);
    if (event->type() == QEvent::ParentChange && parentWidget())
        parentWidget()->installEventFilter(this);
    else if (event->type() == QEvent::Show)
        refit();
    return done;
}

bool TLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::LayoutRequest)
        refit();
    // Returning false lets the parent handle its own layout request as well.
    return false;
}

void TLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_autoSize)
        fitToText();
}

// ---------------------------------------------------------------------------
// TSpeedButton, TToolButton, TToolSeparator

TSpeedButton::TSpeedButton(const QString &caption, QWidget *parent)
    : QToolButton(parent)
{
    setText(caption);
    // Without focus, a click on the button leaves focus on the control that had it.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void TSpeedButton::setGlyph(const QIcon &glyph)
{
    setIcon(glyph);
    // A glyph switches the button from text only to text beside a 16-pixel icon.
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

TToolButton::TToolButton(QWidget *parent)
    : QToolButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
}

TToolSeparator::TToolSeparator(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TToolSeparator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The groove sits at the centre: in a widget 8 wide, dark at x 3 and light at x 4, 2 pixels
    // short of each end.
    const int x = width() / 2 - 1;
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(x, 2, x, height() - 3);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(x + 1, 2, x + 1, height() - 3);
}

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
}

void TImage::setPicture(const QIcon &picture)
{
    m_picture = picture;
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The largest picture at hand, stretched to the bounds.
    const QPixmap pixmap = m_picture.pixmap(size() * devicePixelRatioF() * 2);
    p.drawPixmap(rect(), pixmap);
}

// ---------------------------------------------------------------------------
// TSpinEdit

TSpinEdit::TSpinEdit(QWidget *parent)
    : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    // Every change of the edit's text, typed or set, emits changed.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit changed(); });
}

int TSpinEdit::value() const
{
    bool ok = false;
    const int v = text().trimmed().toInt(&ok);
    // Text that does not parse as an integer, such as an empty edit, reads as m_min.
    return ok ? v : m_min;
}

void TSpinEdit::setValue(int value)
{
    const QString text = QString::number(value);
    // The text is rewritten only when it differs, so setting the shown value again leaves the edit
    // as it is.
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

QValidator::State TSpinEdit::validate(QString &input, int &) const
{
    // The locale's decimal point is used, with '.' when it gives none.
    const QChar decimal = QLocale().decimalPoint().isEmpty() ? QLatin1Char('.') : QLocale().decimalPoint().at(0);
    for (const QChar c : std::as_const(input)) {
        if (!c.isDigit() && c != QLatin1Char('+') && c != QLatin1Char('-') && c != decimal)
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

void TSpinEdit::stepBy(int steps)
{
    // After stepping, the whole text is selected so the next key replaces it.
    setValue(clamped(value() + steps * m_increment));
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    // Up is offered only below m_max, down only above m_min.
    if (value() < m_max)
        enabled |= StepUpEnabled;
    if (value() > m_min)
        enabled |= StepDownEnabled;
    return enabled;
}

void TSpinEdit::focusInEvent(QFocusEvent *event)
{
    QAbstractSpinBox::focusInEvent(event);
    emit entered();
}

void TSpinEdit::focusOutEvent(QFocusEvent *event)
{
    const int v = value();
    // A typed value that clamped would change is replaced by the clamped one before the focus
    // leaves.
    if (v != clamped(v))
        setValue(clamped(v));
    QAbstractSpinBox::focusOutEvent(event);
}

// ---------------------------------------------------------------------------
// TOpenDialog, TImageList

TOpenDialog::TOpenDialog(QObject *parent)
    : QObject(parent)
{
}

QString TOpenDialog::dialogFilter() const
{
    // "Billeder (*.bmp)|*.bmp|Alle (*.*)|*.*" -> "Billeder (*.bmp);;Alle (*.*)"
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList entries;
    // Entries come in description and pattern pairs; a trailing description without patterns is
    // dropped. "Billeder|*.bmp;*.jpg" becomes "Billeder (*.bmp *.jpg)", and a description that
    // already has "(" is kept as it is.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i);
        const QString patterns = QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << (description.contains(QLatin1Char('(')) ? description
                                                           : QStringLiteral("%1 (%2)").arg(description, patterns));
    }
    return entries.join(QStringLiteral(";;"));
}

bool TOpenDialog::execute()
{
    const QString chosen = orv::ctl::openFile(QString(), dialogFilter());
    // An empty choice is taken as cancel, and FileName keeps its earlier value.
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    return true;
}

TImageList::TImageList(QObject *parent)
    : QObject(parent)
{
}

int TImageList::add(const QIcon &icon)
{
    m_icons.append(icon);
    // The index of the icon just added: the first add returns 0.
    return int(m_icons.size()) - 1;
}

namespace orv::app {

// Loads the named picture from resources at 16 and 32 pixels, adding the greyed file for the
// disabled state only where it exists.
QIcon artwork(const QString &name)
{
    QIcon icon;
    for (int size : {16, 32}) {
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size), QSize(size, size), QIcon::Normal);
        const QString greyed = QStringLiteral(":/icons/%1-disabled-%2.png").arg(name).arg(size);
        if (QFile::exists(greyed))
            icon.addFile(greyed, QSize(size, size), QIcon::Disabled);
    }
    return icon;
}

QIcon programIcon()
{
    QIcon icon;
    // The coins picture at four sizes, all for the normal state.
    for (int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/coins-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace orv::app
