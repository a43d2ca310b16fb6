/*
 * Lays a report's bands out on pages from a record source and paints those pages on any paint
 * device. layOut() walks the source once. When the record count is known and every band has a
 * fixed height, each page's records are found by arithmetic and readPage() reads a page's texts
 * only when it is needed. Otherwise every record's field texts are kept in one string and the
 * bands are placed page by page. All text is measured in millimetres on a fixed high-resolution
 * reference device, so pageLayout() gives the same layout for screen and paper, and paintPage()
 * scales it to the device. render() reads every chosen page before painting, so a read error stops
 * a job before any page is printed.
 */
#include "platform/report/report.h"

#include "platform/base/error.h"
#include "platform/report/reportsource.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace orv::report {

namespace {

constexpr double kMmPerInch = 25.4;
// Tolerance for comparing millimetre positions, so that rounding does not push a band that fits
// exactly onto the next page.
constexpr double kEpsilon = 1e-6;

// Ends a walk of the source however the layout ends: finish() after a
// complete walk, the destructor (which swallows errors) after an error.
class WalkGuard
{
public:
    // A null source makes the guard do nothing.
    explicit WalkGuard(ReportSource *source)
        : m_source(source)
    {
        if (m_source)
            m_source->beginWalk();
    }
    ~WalkGuard()
    {
        if (!m_source)
            return;
        try {
            m_source->endWalk(false);
        } catch (...) {
            // The error that ended the walk is the one reported.
        }
    }
    void finish()
    {
        // The source pointer is cleared first, so the destructor does not end the walk a second
        // time.
        ReportSource *source = std::exchange(m_source, nullptr);
        if (source)
            source->endWalk(true);
    }
    Q_DISABLE_COPY_MOVE(WalkGuard)

private:
    ReportSource *m_source;
};

// Index of the first band of `type`, or -1 when the report has none. The layout code uses only the
// first band of each type.
int bandOf(const QList<Band> &bands, BandType type)
{
    for (int i = 0; i < bands.size(); ++i) {
        if (bands.at(i).type == type)
            return i;
    }
    return -1;
}

// The paragraphs of a text: its lines, whatever ends them.
QStringList paragraphs(const QString &text)
{
    // Text without a line break is one paragraph. "\r\n" is replaced before a lone "\r" so that it
    // counts as one break. A trailing break gives an empty last paragraph, which still takes a
    // line.
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return {text};
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return plain.split(QLatin1Char('\n'));
}

struct Line
{
    QString text;
    double width = 0.0; // device pixels
};

// Breaks a paragraph into lines no wider than `width` device pixels, between
// words only: a word wider than the line stands on a line of its own, wider
// than `width`.
void breakParagraph(QList<Line> &out, const QString &paragraph, const QFont &font, const QFontMetricsF &metrics,
                    const QPaintDevice *device, double width, bool wrap)
{
    // A paragraph that fits (within 0.01 px) or must not wrap becomes one line at its natural
    // width, which saves building a text layout.
    const double natural = paragraph.isEmpty() ? 0.0 : metrics.horizontalAdvance(paragraph);
    if (!wrap || natural <= width + 0.01) {
        out.append({paragraph, natural});
        return;
    }
    QTextLayout layout(paragraph, font, const_cast<QPaintDevice *>(device));
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString text = paragraph.mid(line.textStart(), line.textLength());
        // Trailing spaces at a break are dropped, so the line's width, used for alignment and
        // fitting, is the width of its visible text.
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        out.append({text, text.isEmpty() ? 0.0 : metrics.horizontalAdvance(text)});
    }
    layout.endLayout();
}

// An element's box, lines and font for a text, in millimetres from its
// band's corner.
struct Measured
{
    QRectF box;
    QList<PlacedLine> lines;
    QFont font;
};

// A font made for a device's resolution, with its metrics: made once per
// font and resolution, as every element of a page asks for one of a few.
struct DeviceFont
{
    QFont source;
    int dpiX = 0;
    int dpiY = 0;
    QFont font;
    QFontMetricsF metrics;
};

// Entries are matched by source font and both resolutions. The whole cache is emptied once it
// holds 64 fonts.
const DeviceFont &deviceFont(const QFont &source, const QPaintDevice *device)
{
    // The painting thread only. Never destroyed: fonts must not outlive the
    // application object, which ends before static objects do.
    static auto &cache = *new std::vector<std::unique_ptr<DeviceFont>>;
    const int dpiX = device->logicalDpiX();
    const int dpiY = device->logicalDpiY();
    for (const auto &f : cache) {
        if (f->dpiX == dpiX && f->dpiY == dpiY && f->source == source)
            return *f;
    }
    if (cache.size() >= 64)
        cache.clear();
    const QFont font(source, device);
    cache.push_back(std::make_unique<DeviceFont>(DeviceFont{source, dpiX, dpiY, font, QFontMetricsF(font, device)}));
    return *cache.back();
}

Measured measure(const Element &element, const QString &text, double bandWidth)
{
    const QPaintDevice *device = Report::referenceDevice();
    const double pxPerMmX = device->logicalDpiX() / kMmPerInch;
    const double pxPerMmY = device->logicalDpiY() / kMmPerInch;
    const QStringList pars = text.isEmpty() ? QStringList() : paragraphs(text);

    Measured m;
    m.font = element.font;
    QRectF box = element.box;
    // An auto-sized box takes the width of the widest paragraph. With word wrap it is no wider
    // than the room from its left edge (or the band's left, when aligned to the band) to the
    // band's right. A right-aligned box keeps its right edge, and a centred box keeps its centre.
    if (element.autoSize) {
        const QFontMetricsF &metrics = deviceFont(element.font, device).metrics;
        double natural = 0.0;
        for (const QString &p : pars)
            natural = std::max(natural, p.isEmpty() ? 0.0 : metrics.horizontalAdvance(p) / pxPerMmX);
        double width = natural;
        if (element.wordWrap)
            width = std::min(natural, std::max(0.0, bandWidth - (element.alignToBand ? 0.0 : box.left())));
        const double right = box.right();
        const double centre = box.center().x();
        box.setWidth(width);
        if (element.alignment & Qt::AlignRight)
            box.moveRight(right);
        else if (element.alignment & Qt::AlignHCenter)
            box.moveLeft(centre - width / 2.0);
    }
    // A box aligned to the band is placed against the band's edges, whatever its designed
    // position.
    if (element.alignToBand) {
        if (element.alignment & Qt::AlignRight)
            box.moveRight(bandWidth);
        else if (element.alignment & Qt::AlignHCenter)
            box.moveLeft((bandWidth - box.width()) / 2.0);
        else
            box.moveLeft(0.0);
    }

    // The lines in the element's font. A line wider than the box is a word
    // that does not fit: the font shrinks until the lines shown fit, down
    // to the smallest size. Text widths follow the size, so a step or two
    // finds it.
    const double boxWidth = box.width() * pxPerMmX;
    const QFontMetricsF &ownMetrics = deviceFont(element.font, device).metrics;
    QList<Line> lines;
    int shown = 0;
    const DeviceFont *df = nullptr;
    // At most nine passes. Each pass breaks the lines again at the current size and stops when the
    // shown lines fit, when the smallest size is reached, or when the passes run out.
    for (int attempt = 0;; ++attempt) {
        df = &deviceFont(m.font, device);
        lines.clear();
        for (const QString &p : pars)
            breakParagraph(lines, p, df->font, df->metrics, device, boxWidth, element.wordWrap);
        const double spacing = df->metrics.lineSpacing() / pxPerMmY;
        const double height = df->metrics.height() / pxPerMmY;
        // A stretching box grows to fit its lines but never shrinks below its designed height. An
        // auto-sized box that does not wrap fits its lines exactly, and keeps its designed height
        // when there is no text.
        if (element.autoStretch)
            box.setHeight(
                std::max(element.box.height(), lines.isEmpty() ? 0.0 : (lines.size() - 1) * spacing + height));
        else if (element.autoSize && !element.wordWrap)
            box.setHeight(lines.isEmpty() ? element.box.height() : (lines.size() - 1) * spacing + height);
        // Lines that do not fit the box are not printed; the first always is.
        shown = 0;
        double widest = 0.0;
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0 && i * spacing + height > box.height() + kEpsilon)
                break;
            widest = std::max(widest, lines.at(i).width);
            ++shown;
        }
        const double points = m.font.pointSizeF();
        if (widest <= boxWidth + 0.01 || points <= Report::kSmallestPointSize + 1e-9 || attempt >= 8)
            break;
        // Slightly under the proportional size, in hundredths of a point.
        const double fitting = std::floor(points * boxWidth / widest * 100.0 - 0.5) / 100.0;
        m.font.setPointSizeF(std::clamp(fitting, Report::kSmallestPointSize, points - 0.01));
    }

    const QFontMetricsF &metrics = df->metrics;
    const double spacing = metrics.lineSpacing() / pxPerMmY;
    const double height = metrics.height() / pxPerMmY;
    const double ascent = metrics.ascent() / pxPerMmY;
    // A smaller font keeps the baseline of the element's own font, beside
    // its neighbours, while its lines stay inside the box.
    double top = box.top() + ascent;
    // lower is how far the smaller font's baseline must drop to meet the baseline of the element's
    // own font; room is the space left under the last shown line. The drop is the smaller of the
    // two, and never negative.
    if (shown > 0 && !(m.font == element.font)) {
        const double lower = ownMetrics.ascent() / pxPerMmY - ascent;
        const double room = box.bottom() - (box.top() + (shown - 1) * spacing + height);
        top += std::clamp(std::min(lower, room), 0.0, std::max(0.0, lower));
    }
    for (int i = 0; i < shown; ++i) {
        Line line = lines.at(i);
        // Still wider at the smallest size: cut, with a mark where it is cut.
        if (line.width > boxWidth + 0.01) {
            line.text = metrics.elidedText(line.text, Qt::ElideRight, boxWidth);
            // When not even the first character fits, the line shows the ellipsis alone.
            if (line.text.isEmpty())
                line.text = QString(QChar(0x2026));
            line.width = metrics.horizontalAdvance(line.text);
        }
        const double width = line.width / pxPerMmX;
        double x = box.left();
        if (element.alignment & Qt::AlignRight)
            x = box.right() - width;
        else if (element.alignment & Qt::AlignHCenter)
            x = box.center().x() - width / 2.0;
        // Origins are baselines in millimetres from the band's corner; placeBand() moves them onto
        // the page.
        m.lines.append({line.text, QPointF(x, top + i * spacing), width});
    }
    m.box = box;
    return m;
}

class ReferenceDevice
{
public:
    // A 1×1 image set to 1200 dots per inch. Text is measured on it, so the layout does not depend
    // on the screen or the printer. 1200 / 0.0254 rounds to 47244 dots a metre.
    ReferenceDevice()
        : m_image(1, 1, QImage::Format_RGB32)
    {
        const int dotsPerMetre = qRound(1200.0 / 0.0254);
        m_image.setDotsPerMeterX(dotsPerMetre);
        m_image.setDotsPerMeterY(dotsPerMetre);
    }
    const QPaintDevice *device() const { return &m_image; }

private:
    QImage m_image;
};

// A frame in the painter's units, `sx` and `sy` of them to the millimetre,
// its lines never thinner than `thinnest` of them.
void paintFrame(QPainter &painter, const QRectF &rect, const Frame &frame, double sx, double sy, double thinnest)
{
    if (!frame.any())
        return;
    // The frame width in millimetres becomes painter units through the mean of both scales, and is
    // never thinner than `thinnest`. Square caps and mitred joins close the corners where separate
    // sides meet.
    QPen pen(frame.color, std::max(thinnest, frame.width * (sx + sy) / 2.0));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF r(rect.left() * sx, rect.top() * sy, rect.width() * sx, rect.height() * sy);
    // When all four sides are drawn, one rectangle is painted so that its corners join.
    if (frame.left && frame.top && frame.right && frame.bottom) {
        painter.drawRect(r);
        return;
    }
    if (frame.left)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (frame.top)
        painter.drawLine(r.topLeft(), r.topRight());
    if (frame.right)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (frame.bottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

bool paintsSomething(const QColor &colour)
{
    // An invalid or fully transparent colour paints nothing.
    return colour.isValid() && colour.alpha() > 0;
}

} // namespace

// Each value is in tenths of a millimetre: 2970 gives 297.0.
PageSetup PageSetup::fromTenths(int length, int width, int top, int bottom, int left, int right, int spacing)
{
    PageSetup page;
    page.height = length / 10.0;
    page.width = width / 10.0;
    page.topMargin = top / 10.0;
    page.bottomMargin = bottom / 10.0;
    page.leftMargin = left / 10.0;
    page.rightMargin = right / 10.0;
    page.columnSpacing = spacing / 10.0;
    return page;
}

Report::Report(QObject *parent)
    : QObject(parent)
    , m_font(QStringLiteral("Arial"))
{
    m_font.setPointSizeF(10.0);
}

Report::~Report() = default;

const QPaintDevice *Report::referenceDevice()
{
    // Made on the first call and shared by every report.
    static const ReferenceDevice reference;
    return reference.device();
}

Band *Report::band(const QString &name)
{
    for (Band &b : m_bands) {
        if (b.name == name)
            return &b;
    }
    return nullptr;
}

Element *Report::element(const QString &name)
{
    for (Band &b : m_bands) {
        for (Element &e : b.elements) {
            if (e.name == name)
                return &e;
        }
    }
    return nullptr;
}

Element Report::label(const QString &name, const QRectF &box, const QString &text) const
{
    Element e;
    e.name = name;
    e.kind = ElementKind::Label;
    e.box = box;
    e.text = text;
    e.font = m_font;
    e.color = m_fontColor;
    return e;
}

Element Report::dataField(const QString &name, const QRectF &box, const QString &field) const
{
    Element e = label(name, box, QString());
    e.kind = ElementKind::DataField;
    e.field = field;
    return e;
}

Element Report::systemData(const QString &name, const QRectF &box, SystemData data, const QString &text) const
{
    Element e = label(name, box, text);
    e.kind = ElementKind::SystemData;
    e.data = data;
    return e;
}

// When paged, each page keeps the texts of its own records, slot by slot, from firstRecord on,
// plus one more record for the footer. With 3 slots, slot 1 of record 12 on a page starting at
// record 10 is entry (12 − 10) × 3 + 1 = 7. Anything outside the page, including a page not yet
// read, gives empty text. Otherwise entry i of the flat store runs from textStart[i] to
// textStart[i + 1].
QString Report::recordText(int record, int fieldSlot, int page) const
{
    if (record < 0 || fieldSlot < 0)
        return {};
    if (m_layout.paged) {
        if (page < 1 || page > pageCount())
            return {};
        const Page &laid = m_layout.pages[size_t(page - 1)];
        const qsizetype i = qsizetype(record - laid.firstRecord) * m_layout.fieldSlots.size() + fieldSlot;
        return (i >= 0 && i < laid.texts.size()) ? laid.texts.at(i) : QString();
    }
    const qsizetype i = qsizetype(record) * m_layout.fieldSlots.size() + fieldSlot;
    const qsizetype from = m_layout.textStart[size_t(i)];
    return m_layout.text.mid(from, m_layout.textStart[size_t(i) + 1] - from);
}

QString Report::elementText(const Element &element, int record, int page) const
{
    switch (element.kind) {
    case ElementKind::Label:
        return element.text;
    case ElementKind::DataField:
        // A field that is not in fieldSlots gives index -1, and so empty text.
        return recordText(record, int(m_layout.fieldSlots.indexOf(element.field)), page);
    case ElementKind::SystemData:
        // The element's own text comes before the title or the page number. Page 0, used when
        // measuring band heights, shows as 0.
        return element.text + (element.data == SystemData::ReportTitle ? m_title : QString::number(page));
    }
    return {};
}

double Report::bandWidth(const Band &band) const
{
    // A band without its own width (0 or less) spans the page's band width.
    return band.width > 0.0 ? band.width : m_page.bandWidth();
}

double Report::bandHeight(const Band &band, int record) const
{
    // The band grows by the largest amount any stretching element's box grows past its designed
    // bottom, measured with the record's texts.
    double height = band.height;
    for (const Element &e : band.elements) {
        if (!e.autoStretch)
            continue;
        const Measured m = measure(e, elementText(e, record, 0), bandWidth(band));
        height = std::max(height, band.height + (m.box.bottom() - e.box.bottom()));
    }
    return height;
}

void Report::layOut()
{
    // Laid out afresh; the pages before come back if the walk fails.
    Layout before = std::exchange(m_layout, Layout{});
    // m_layout has been emptied and is rebuilt in place; laid refers to it throughout.
    Layout &laid = m_layout;
    laid.paper = m_page;
    for (const Band &b : std::as_const(m_bands)) {
        // Each distinct data field gets one slot, in band order. The source is told the slots, and
        // a slot's number is the field index asked of the source.
        for (const Element &e : b.elements) {
            if (e.kind == ElementKind::DataField && !laid.fieldSlots.contains(e.field))
                laid.fieldSlots.append(e.field);
        }
    }
    // The offsets of the flat store begin with 0, so entry i always has an end at textStart[i +
    // 1].
    laid.textStart.push_back(0);

    const int title = bandOf(m_bands, BandType::Title);
    const int header = bandOf(m_bands, BandType::ColumnHeader);
    const int detail = bandOf(m_bands, BandType::Detail);
    const int footer = bandOf(m_bands, BandType::PageFooter);

    try {
        if (m_source)
            m_source->setFields(laid.fieldSlots);
        WalkGuard walk(m_source);
        const int known = m_source ? m_source->count() : -1;
        // With a known count and fixed heights only the page arithmetic is done. Page 1's texts
        // are read at once, the others when they are shown or printed.
        if (known > 0 && layOutPaged(known)) {
            readPage(1);
            m_source->seek(known - 1); // the walk ends on the last record
            walk.finish();
            laid.laidOut = true;
            return;
        }
        // Without a source the report makes one pass with no record (-1). An empty source gives no
        // page at all unless the report prints when empty.
        const bool any = m_source ? m_source->first() : true;
        if (!any && !m_printIfEmpty) {
            walk.finish();
            laid.laidOut = true;
            return;
        }
        // Keeps the current record's field texts; its number.
        auto capture = [this, &laid]() {
            if (!m_source)
                return -1;
            for (int field = 0; field < laid.fieldSlots.size(); ++field) {
                laid.text += m_source->fieldText(field);
                laid.textStart.push_back(laid.text.size());
            }
            return laid.records++;
        };
        const double pageHeight = m_page.pageHeight();
        const double footerHeight = footer >= 0 ? m_bands.at(footer).height : 0.0;
        // Details stop at the footer's top, which sits on the bottom margin. Each footer is placed
        // there, not directly under the last detail.
        const double limit = pageHeight - m_page.bottomMargin - footerHeight;
        double y = 0.0;
        auto place = [&](int band, int record) {
            const double h = bandHeight(m_bands.at(band), record);
            laid.pages.back().bands.push_back({band, record, y, h});
            y += h;
        };
        auto startPage = [&](int record) {
            laid.pages.emplace_back();
            y = m_page.topMargin;
            // Only the first page has the title; every page has the column header.
            if (title >= 0 && laid.pages.size() == 1)
                place(title, record);
            if (header >= 0)
                place(header, record);
        };
        auto endPage = [&](int record, bool last) {
            // The last page gets a footer only when the report asks for it.
            if (footer < 0 || (last && !m_lastPageFooter))
                return;
            y = limit;
            place(footer, record);
        };

        int current = any ? capture() : -1;
        startPage(current);
        if (any && detail >= 0) {
            bool detailsOnPage = false;
            for (;;) {
                const double h = bandHeight(m_bands.at(detail), current);
                // A detail that does not fit starts a new page, but never on a page that has no
                // detail yet, so each page takes at least one detail however tall it is. The
                // footer of the page being ended shows the record that moved to the next page.
                if (detailsOnPage && y + h > limit + kEpsilon) {
                    endPage(current, false);
                    startPage(current);
                    detailsOnPage = false;
                }
                laid.pages.back().bands.push_back({detail, current, y, h});
                y += h;
                detailsOnPage = true;
                if (!m_source || !m_source->next())
                    break;
                current = capture();
            }
        }
        endPage(current, true);
        walk.finish();
    } catch (...) {
        // The previous layout is restored, and the error goes on to the caller.
        m_layout = std::move(before);
        throw;
    }
    laid.laidOut = true;
}

void Report::placeBand(QList<PlacedElement> &out, const BandInstance &instance, int page) const
{
    const Band &band = m_bands.at(instance.band);
    // Page positions are in millimetres from the paper's corner: the band starts at the left
    // margin and at the instance's top.
    const double left = m_layout.paper.leftMargin;
    const double width = bandWidth(band);

    PlacedElement b;
    b.kind = PlacedElement::Kind::Band;
    b.name = band.name;
    b.band = band.name;
    b.rect = QRectF(left, instance.top, width, instance.height);
    b.background = band.color;
    b.frame = band.frame;
    out.append(b);

    // Elements are measured again with the page's real texts, and each is listed after its band so
    // that the band's background is painted first.
    for (const Element &e : band.elements) {
        PlacedElement p;
        p.kind = PlacedElement::Kind::Element;
        p.name = e.name;
        p.band = band.name;
        p.text = elementText(e, instance.record, page);
        const Measured m = measure(e, p.text, width);
        p.rect = m.box.translated(left, instance.top);
        p.lines = m.lines;
        for (PlacedLine &line : p.lines)
            line.origin += QPointF(left, instance.top);
        p.font = m.font;
        p.color = e.color;
        p.background = e.background;
        p.alignment = e.alignment;
        p.frame = e.frame;
        out.append(p);
    }
}

bool Report::layOutPaged(int records)
{
    const int detail = bandOf(m_bands, BandType::Detail);
    // A detail band with no height would never fill a page. In that case, as with stretching
    // elements, the layout walks the records instead.
    if (detail < 0 || m_bands.at(detail).height <= kEpsilon)
        return false;
    // A band that grows with its text makes the details per page depend on
    // the records: then the pages are laid out one after the other.
    for (const Band &b : std::as_const(m_bands)) {
        for (const Element &e : b.elements) {
            if (e.autoStretch)
                return false;
        }
    }
    const int title = bandOf(m_bands, BandType::Title);
    const int header = bandOf(m_bands, BandType::ColumnHeader);
    // Page 1's room starts below the title and the header; the other pages' room starts below the
    // header alone.
    double top = m_page.topMargin;
    if (title >= 0)
        top += m_bands.at(title).height;
    if (header >= 0)
        top += m_bands.at(header).height;
    m_layout.firstPageRecords = detailsFrom(top);
    top = m_page.topMargin;
    if (header >= 0)
        top += m_bands.at(header).height;
    m_layout.pageRecords = detailsFrom(top);

    // Example: 100 records, 20 on page 1 and 25 on each other page. rest is 80, pages is 1 + (80 +
    // 24) / 25 = 5, and page 3 starts at record 20 + 25 = 45. A source with fewer records than
    // page 1 holds still has one page.
    const qint64 rest = std::max<qint64>(0, qint64(records) - m_layout.firstPageRecords);
    const qint64 pages = 1 + (rest + m_layout.pageRecords - 1) / m_layout.pageRecords;
    m_layout.paged = true;
    m_layout.records = records;
    m_layout.pages.resize(size_t(pages));
    for (qint64 i = 0; i < pages; ++i) {
        Page &page = m_layout.pages[size_t(i)];
        // The bands and texts of each page are left to readPage().
        page.read = false;
        page.firstRecord = i == 0 ? 0 : int(m_layout.firstPageRecords + (i - 1) * m_layout.pageRecords);
    }
    return true;
}

// How many details a page holds below `top`: at least one, as many more as
// fit above the footer. Added up as the pages are laid out one by one.
int Report::detailsFrom(double top) const
{
    const int footer = bandOf(m_bands, BandType::PageFooter);
    const double footerHeight = footer >= 0 ? m_bands.at(footer).height : 0.0;
    const double limit = m_page.pageHeight() - m_page.bottomMargin - footerHeight;
    const double h = m_bands.at(bandOf(m_bands, BandType::Detail)).height;
    int n = 0;
    // Example: top 20 mm, details 10 mm high, limit 60 mm. Details end at 30, 40, 50 and 60; a
    // fifth would end at 70, so the page holds 4.
    double y = top;
    do {
        y += h;
        ++n;
    } while (y + h <= limit + kEpsilon);
    return n;
}

void Report::readPage(int page) const
{
    // Const, but it fills the page cache; a page that has already been read costs nothing.
    if (!m_layout.paged || page < 1 || page > pageCount())
        return;
    Page &laid = m_layout.pages[size_t(page - 1)];
    if (laid.read)
        return;
    const bool last = page == pageCount();
    const int first = laid.firstRecord;
    // The page's share of records: fewer on the last page, but always at least one.
    const int onPage
        = std::max(1, std::min(m_layout.records - first, page == 1 ? m_layout.firstPageRecords : m_layout.pageRecords));
    // Bands are placed only once. If reading the texts failed earlier, read stays false, so a
    // later call retries only the texts.
    if (laid.bands.empty()) {
        const int title = bandOf(m_bands, BandType::Title);
        const int header = bandOf(m_bands, BandType::ColumnHeader);
        const int detail = bandOf(m_bands, BandType::Detail);
        const int footer = bandOf(m_bands, BandType::PageFooter);
        std::vector<BandInstance> bands;
        double y = m_layout.paper.topMargin;
        auto place = [&](int band, int record) {
            const double h = m_bands.at(band).height;
            bands.push_back({band, record, y, h});
            y += h;
        };
        if (title >= 0 && page == 1)
            place(title, first);
        if (header >= 0)
            place(header, first);
        for (int r = first; r < first + onPage; ++r)
            place(detail, r);
        if (footer >= 0 && (!last || m_lastPageFooter)) {
            // The footer of a page that goes on shows the record that did
            // not fit on it, as when the pages are laid out one by one.
            y = m_layout.paper.pageHeight() - m_layout.paper.bottomMargin - m_bands.at(footer).height;
            // The last page's footer shows its own last record.
            place(footer, last ? first + onPage - 1 : first + onPage);
        }
        laid.bands = std::move(bands);
    }
    QStringList texts;
    const int fieldCount = int(m_layout.fieldSlots.size());
    if (m_source && fieldCount > 0) {
        // One record past the page is read for the footer, except on the last page. Each record is
        // reached with seek(), so pages can be read in any order.
        const int toRead = std::min(onPage + (last ? 0 : 1), m_layout.records - first);
        texts.reserve(qsizetype(toRead) * fieldCount);
        for (int r = first; r < first + toRead; ++r) {
            m_source->seek(r);
            for (int field = 0; field < fieldCount; ++field)
                texts.append(m_source->fieldText(field).toString());
        }
    }
    laid.texts = std::move(texts);
    laid.read = true;
}

QList<PlacedElement> Report::pageLayout(int page) const
{
    QList<PlacedElement> out;
    if (page < 1 || page > pageCount())
        return out;
    try {
        // After a read error the page has no texts, and recordText() gives empty text for its
        // fields.
        readPage(page);
    } catch (...) {
        // Shown without its records; whoever turned to it was told why.
    }
    for (const BandInstance &instance : m_layout.pages[size_t(page - 1)].bands)
        placeBand(out, instance, page);
    return out;
}

void Report::paintPage(QPainter &painter, int page, double dotsPerInch) const
{
    const QPaintDevice *device = painter.device();
    // A positive dotsPerInch is used for both axes instead of the device's logical resolution.
    const double dpiX = dotsPerInch > 0.0 ? dotsPerInch : device->logicalDpiX();
    const double dpiY = dotsPerInch > 0.0 ? dotsPerInch : device->logicalDpiY();
    const QList<PlacedElement> placed = pageLayout(page);
    painter.save();
    // The page is painted in the reference device's pixels, where it was
    // measured, scaled down (or up) to the device's.
    painter.scale(dpiX / kReferenceDpi, dpiY / kReferenceDpi);
    const double unit = kReferenceDpi / kMmPerInch;
    // One device pixel expressed in reference pixels, taken on the coarser axis, so frame lines
    // show at least a pixel wide in both directions.
    const double onePixel = kReferenceDpi / std::min(dpiX, dpiY);
    // The painter sizes a font in points for its device's resolution; the
    // points are scaled so that the font has the size it was measured in,
    // in the reference's pixels.
    const double pointScale = kReferenceDpi / device->logicalDpiY();
    // The paper is white: white needs no painting, on a band or on white.
    QColor under = Qt::white;
    QFont font;
    bool fontSet = false;
    for (const PlacedElement &p : placed) {
        if (p.kind == PlacedElement::Kind::Band)
            under = paintsSomething(p.background) ? p.background : QColor(Qt::white);
        const QRectF r(p.rect.left() * unit, p.rect.top() * unit, p.rect.width() * unit, p.rect.height() * unit);
        if (p.kind == PlacedElement::Kind::Band) {
            if (under != Qt::white)
                painter.fillRect(r, under);
        } else if (paintsSomething(p.background) && p.background != under) {
            painter.fillRect(r, p.background);
        }
        paintFrame(painter, p.rect, p.frame, unit, unit, onePixel);
        if (p.lines.isEmpty())
            continue;
        // The painter's font is changed only when it differs from the previous element's font.
        if (!fontSet || !(font == p.font)) {
            font = p.font;
            fontSet = true;
            QFont scaled = p.font;
            scaled.setPointSizeF(p.font.pointSizeF() * pointScale);
            painter.setFont(scaled);
        }
        painter.setPen(p.color);
        for (const PlacedLine &line : p.lines) {
            if (!line.text.isEmpty())
                painter.drawText(QPointF(line.origin.x() * unit, line.origin.y() * unit), line.text);
        }
    }
    painter.restore();
}

void Report::render(QPagedPaintDevice &device, const QList<int> &pages,
                    const std::function<bool(int, int)> &progress) const
{
    QList<int> chosen;
    for (int page : pages) {
        if (page >= 1 && page <= pageCount())
            chosen.append(page);
    }
    // An empty list means every page. A list whose pages all lie outside the report prints
    // nothing.
    if (pages.isEmpty()) {
        for (int page = 1; page <= pageCount(); ++page)
            chosen.append(page);
    }
    if (chosen.isEmpty())
        return;
    // Every page's records first: a record that cannot be read stops the
    // job before anything is printed.
    for (int page : std::as_const(chosen))
        readPage(page);

    // Full-page mode starts coordinates at the paper's corner, because the layout's positions
    // already include the margins.
    if (auto *printer = dynamic_cast<QPrinter *>(&device))
        printer->setFullPage(true);
    const PageSetup &paper = m_layout.paper;
    // A size close to a standard page size is taken as that size, and the margins are zero. A
    // device that refuses the layout is given its size and orientation separately.
    const QPageSize size(QSizeF(paper.width, paper.height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    const QPageLayout layout(size, paper.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (!device.setPageLayout(layout)) {
        device.setPageSize(size);
        device.setPageOrientation(layout.orientation());
    }

    QPainter painter;
    if (!painter.begin(&device))
        throw Error(QStringLiteral("Udskriften kunne ikke startes"));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (int i = 0; i < chosen.size(); ++i) {
        // Each page after the first needs a new sheet; if the device refuses one, the job ends
        // with an error.
        if (i > 0 && !device.newPage()) {
            painter.end();
            throw Error(QStringLiteral("Udskriften blev afbrudt"));
        }
        paintPage(painter, chosen.at(i));
        // Progress is reported after each page is painted, with the number of pages done and the
        // total.
        if (progress && !progress(i + 1, int(chosen.size()))) {
            painter.end(); // stopped on request: no error of its own
            return;
        }
    }
    if (!painter.end())
        throw Error(QStringLiteral("Udskriften kunne ikke afsluttes"));
}

} // namespace orv::report
