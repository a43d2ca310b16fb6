#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPaintDevice;
class QPagedPaintDevice;
class QPainter;
class QWidget;

namespace orv::report {

class PreviewWindow;
class ReportSource;

// A banded report: bands of fixed elements, laid out once into pages from a
// source of records (or from none) and painted on any paged device: the
// preview, a printer, a PDF file.
//
// Every length is in millimetres: the page and its margins, band heights,
// element boxes (from the left and top edges of their band). A device is
// painted in its own resolution, so a millimetre is a millimetre on paper,
// on screen at 100 % and in a PDF file.

// The paper: its size, orientation and margins.
struct PageSetup
{
    double width = 210.0; // portrait width
    double height = 297.0; // portrait length
    bool landscape = false;
    double topMargin = 10.0;
    double bottomMargin = 10.0;
    double leftMargin = 10.0;
    double rightMargin = 10.0;
    double columnSpacing = 0.0;

    // A template's page as it stores it, in tenths of a millimetre.
    static PageSetup fromTenths(int length, int width, int top, int bottom, int left, int right, int spacing = 0);

    double pageWidth() const { return landscape ? height : width; }
    double pageHeight() const { return landscape ? width : height; }
    // The width of every band: the page less its side margins.
    double bandWidth() const { return pageWidth() - leftMargin - rightMargin; }
};

// Lines drawn along some edges of a band or an element.
struct Frame
{
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    QColor color = Qt::black;
    double width = 0.26; // mm: one pixel of a 96 dpi screen

    bool any() const { return left || top || right || bottom; }
    static Frame all(const QColor &color = Qt::black, double width = 0.26)
    {
        return Frame{true, true, true, true, color, width};
    }
};

// What a system-data element prints after its text.
enum class SystemData { ReportTitle, PageNumber };

enum class ElementKind {
    Label, // its text
    DataField, // the text of a field of the current record
    SystemData, // its text, then the datum
};

struct Element
{
    QString name;
    ElementKind kind = ElementKind::Label;
    QRectF box; // mm from the band's left and top edges
    QString text; // the caption; before the datum of system data
    QString field; // the field of a data field
    SystemData data = SystemData::ReportTitle;
    QFont font; // point sizes; see Report::font
    QColor color = Qt::black;
    QColor background; // invalid: transparent
    Qt::Alignment alignment = Qt::AlignLeft; // Left, Right or HCenter
    bool alignToBand = false; // placed by the alignment across the band's width
    bool autoSize = false; // the box's width follows the text
    bool autoStretch = false; // the box (and its band) grows down to hold every line
    bool wordWrap = false;
    Frame frame;
};

enum class BandType { Title, ColumnHeader, Detail, PageFooter };

struct Band
{
    QString name;
    BandType type = BandType::Detail;
    double height = 0.0; // mm
    QColor color = Qt::white; // invalid: transparent
    Frame frame;
    QList<Element> elements;
    double width = 0.0; // mm; 0: the page's width less its side margins
};

// One thing placed on a page, as it is painted: a band's background and
// frame, or an element with its lines. All in millimetres from the paper's
// top left corner.
struct PlacedLine
{
    QString text;
    QPointF origin; // left end of the baseline
    double width = 0.0; // the line's advance
};

struct PlacedElement
{
    enum class Kind { Band, Element };
    Kind kind = Kind::Element;
    QString name; // the band's or the element's name
    QString band; // the band it stands on
    QRectF rect; // the band, or the element's box
    QString text; // the whole text of an element
    QList<PlacedLine> lines; // the lines shown inside the box
    QFont font; // the element's font, smaller when a word did not fit its box
    QColor color;
    QColor background; // invalid: none
    Qt::Alignment alignment;
    Frame frame;
};

class Report : public QObject
{
    Q_OBJECT

public:
    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    // --- The template -------------------------------------------------------

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    PageSetup &page() { return m_page; }
    const PageSetup &page() const { return m_page; }

    // The report's font and text colour: what elements start from.
    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor &color) { m_fontColor = color; }

    // The page footer also on the last page.
    bool lastPageFooter() const { return m_lastPageFooter; }
    void setLastPageFooter(bool on) { m_lastPageFooter = on; }
    // With a source that has no record: pages with the other bands (true),
    // or no page at all (false).
    bool printIfEmpty() const { return m_printIfEmpty; }
    void setPrintIfEmpty(bool on) { m_printIfEmpty = on; }

    // The bands, each type at most once.
    QList<Band> &bands() { return m_bands; }
    const QList<Band> &bands() const { return m_bands; }
    Band *band(const QString &name);
    Element *element(const QString &name);

    // An element that starts from the report's font and colour.
    Element label(const QString &name, const QRectF &box, const QString &text) const;
    Element dataField(const QString &name, const QRectF &box, const QString &field) const;
    Element systemData(const QString &name, const QRectF &box, SystemData data, const QString &text = {}) const;

    // The records: one detail band per record, in the source's order. Not
    // owned. Without a source the detail band prints once.
    void setSource(ReportSource *source) { m_source = source; }
    ReportSource *source() const { return m_source; }

    // --- Laying out and painting ----------------------------------------------

    // Walks the source from its first record to its last and breaks the bands
    // into pages; what the source holds afterwards no longer matters. Throws
    // orv::Error (the source's errors); the pages laid out before then stay
    // as they were.
    void layOut();
    bool isLaidOut() const { return m_layout.laidOut; }
    int pageCount() const { return int(m_layout.pages.size()); }
    int recordCount() const { return m_layout.records; }
    // The paper the pages were laid out on (the template's until then).
    const PageSetup &laidOutPage() const { return m_layout.laidOut ? m_layout.paper : m_page; }

    // The page as it is painted; pages count from 1. Its lines are broken
    // once, with the font measures of a 1200 dpi printer, whatever it is
    // painted on: the preview at any zoom shows the words that print.
    //
    // A word wider than its box is shown whole in a smaller font, down to
    // 5 pt; narrower boxes show as much of it as fits, ending in "…". Other
    // texts break between words, and the lines below the box are left out.
    QList<PlacedElement> pageLayout(int page) const;

    // Reads the records of a page not read yet, for a report laid out page
    // by page (see layOut); throws orv::Error when they cannot be read, and
    // the page stays unread. Painting reads a page it needs by itself, and
    // shows it without its records if that fails.
    void readPage(int page) const;

    // Paints a page with the painter's origin at the paper's top left
    // corner, at `dotsPerInch` pixels of the device to the inch (0: the
    // device's own resolution). The page is scaled, not laid out again.
    void paintPage(QPainter &painter, int page, double dotsPerInch = 0.0) const;

    // Paints the pages (from 1; empty: all) on a paged device, one to a sheet,
    // set up for this report's paper without margins of its own. `progress`
    // hears of every page (pages done, pages in all) and stops the job by
    // returning false. Throws orv::Error when the device cannot be painted.
    void render(QPagedPaintDevice &device, const QList<int> &pages = {},
                const std::function<bool(int, int)> &progress = {}) const;

    // --- Preview and printing (reportpreview.cpp, printing.h) -------------------

    // Lays the report out and shows it in the preview window, maximised and
    // captioned with the title; returns when the user has closed it. The wait
    // is a local event loop, so other windows keep handling input meanwhile.
    // Throws orv::Error when the report cannot be laid out (no window opens).
    void preview(QWidget *owner = nullptr);
    // The preview window while it is open, else nullptr.
    PreviewWindow *previewWindow() const;

    // Lays the report out and prints it straight to the default printer. No
    // printer: nothing happens (false). Throws orv::Error.
    bool print(QWidget *parent = nullptr);

    // The 1200 dpi device that every text is measured on, as a printer would.
    static const QPaintDevice *referenceDevice();
    static constexpr double kReferenceDpi = 1200.0;
    // The smallest font a word is shrunk to, in points.
    static constexpr double kSmallestPointSize = 5.0;

private:
    struct BandInstance
    {
        int band = 0;
        int record = -1; // the record it shows, -1 for none
        double top = 0.0; // mm on the page
        double height = 0.0;
    };
    struct Page
    {
        std::vector<BandInstance> bands;
        // Laid out page by page: whether the page has been read, its first
        // record and the field texts of its records (and of the next page's
        // first, which its footer shows), record by record.
        bool read = true;
        int firstRecord = 0;
        QStringList texts;
    };

    // The pages and the texts they show: replaced whole by a layout that
    // succeeds, kept by one that fails.
    struct Layout
    {
        bool laidOut = false;
        PageSetup paper;
        std::vector<Page> pages;
        // The texts of the data fields, record by record: record r's field
        // slot f runs from textStart[r * fields + f] to the next start.
        QStringList fieldSlots;
        QString text;
        std::vector<qsizetype> textStart;
        int records = 0;
        // Every band of a fixed height: the pages are laid out when they
        // are shown, `firstPageRecords` details on the first, `pageRecords`
        // on each of the others.
        bool paged = false;
        int firstPageRecords = 0;
        int pageRecords = 0;
    };

    bool layOutPaged(int records);
    int detailsFrom(double top) const;

    double bandHeight(const Band &band, int record) const;
    double bandWidth(const Band &band) const;
    QString elementText(const Element &element, int record, int page) const;
    QString recordText(int record, int fieldSlot, int page) const;
    void placeBand(QList<PlacedElement> &out, const BandInstance &instance, int page) const;

    QPointer<PreviewWindow> m_previewWindow;
    QString m_title;
    PageSetup m_page;
    QFont m_font;
    QColor m_fontColor = Qt::black;
    bool m_lastPageFooter = false;
    bool m_printIfEmpty = false;
    QList<Band> m_bands;
    ReportSource *m_source = nullptr;

    mutable Layout m_layout; // pages laid out page by page are read when first asked for
};

} // namespace orv::report
