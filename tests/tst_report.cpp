// The report engine and the overview's list report: the template's measures,
// the breaking into pages, word wrap inside fixed boxes, the PDF output read
// back with poppler, the preview run from the main window, and printing
// through the print dialog.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/startup.h"
#include "platform/base/error.h"
#include "platform/controls/dbgrid.h"
#include "platform/controls/dbgridmodel.h"
#include "platform/db/danishcollation.h"
#include "platform/db/tablecursor.h"
#include "platform/report/printing.h"
#include "platform/report/report.h"
#include "platform/report/reportpreview.h"
#include "platform/report/reportsource.h"
#include "tests/pdfprinttarget.h"
#include "tests/pdftext.h"
#include "tests/recordinganswerer.h"
#include "tests/testsupport.h"
#include "tests/windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <memory>

using orv::report::BandType;
using orv::report::PlacedElement;
using orv::report::PreviewWindow;
using orv::report::Report;

namespace {

// The template's measures, in millimetres.
constexpr double kTop = 10.0, kLeft = 10.0, kPageHeight = 297.0, kBottom = 10.0;
// Band heights of the title, column header, detail and page footer, in the order the template
// lists its bands; templateAsDesigned checks the report against these same values, so a change to
// the template must be made in both places.
constexpr double kTitle = 11.64, kHeader = 6.61, kDetail = 6.35, kFooter = 6.35;
// Positions are compared in millimetres within 0.1 mm, which allows for rounding in the layout and
// for the PDF's coordinates as read back.
constexpr double kTolerance = 0.1;

// Coins that fit between the column header and the page footer.
int rowsOnPage(bool first)
{
    // The first page loses the title band as well as the header. For example, 10 + 11.64 + 6.61 =
    // 28.25 mm on the first page, and 10 + 6.61 = 16.61 mm on the others.
    const double top = kTop + (first ? kTitle : 0.0) + kHeader;
    // Whole detail rows only. First page: (297 − 10 − 6.35 − 28.25) / 6.35 = 39.75, which gives
    // 39. Other pages: 264.04 / 6.35 = 41.58, which gives 41. The 1e-9 keeps a quotient that
    // should be whole, but lands just under it in floating point, from losing a row.
    return int(std::floor((kPageHeight - kBottom - kFooter - top) / kDetail + 1e-9));
}

// Field names in the order of the columns that coinRow returns and of QRDBText1 to QRDBText8.
// ListSource::fieldText and overviewRows both map names to columns through this order.
const char *const kFields[]
    = {"Land", "Aarstal", "Regent", "Legering", "Paalydende1", "Paalydende2", "Antal", "Vaerdi1"};

// Records held in memory; can fail while being walked.
class ListSource final : public orv::report::ReportSource
{
public:
    // Each row holds its texts at the kFields indices. Tests overwrite single cells
    // (rows[1][field]) to place odd values in the second detail line.
    QList<QStringList> rows; // the eight fields of the list report, in kFields order
    // Compared with the row index after every move, including first() and seek(). The default of
    // -1 never matches, because rows start at 0.
    int failAt = -1; // moving to this row throws
    // When false, count() answers -1. The tests treat that as a source that can only be walked
    // from first to last.
    bool seekable = false; // tells its count and goes to any row
    // begun and ended count walk brackets, so tests can check that every walk that started also
    // ended, even when a move threw in between.
    int begun = 0;
    int ended = 0;
    // Counts every call to first(), a successful next() and seek(). It is raised before the failAt
    // check, so a move that throws is counted too.
    int moves = 0;

    void beginWalk() override { ++begun; }
    void endWalk(bool) override { ++ended; }
    // Sets row 0 and checks it before testing for emptiness. With failAt 0 this throws even on an
    // empty list; with no rows and no failure it answers false.
    bool first() override
    {
        m_row = 0;
        check();
        return !rows.isEmpty();
    }
    // At the last row it answers false and stays there. The failed attempt is not counted as a
    // move.
    bool next() override
    {
        if (m_row + 1 >= rows.size())
            return false;
        ++m_row;
        check();
        return true;
    }
    int count() override { return seekable ? int(rows.size()) : -1; }
    // Jumps straight to a record, as a page-by-page reader would. The move is counted and can
    // throw like any other.
    void seek(int record) override
    {
        m_row = record;
        check();
    }
    // The report hands over the names its elements bind to. fieldText later gets an index into
    // this list, not into kFields.
    void setFields(const QStringList &fields) override { m_fields = fields; }
    // Two steps: the report's field index gives a name, and a linear search of kFields turns that
    // name into a column of the current row. A name not in kFields gives an empty view. The view
    // points into rows, so it stays valid only while that row is unchanged.
    QStringView fieldText(int field) const override
    {
        for (int i = 0; i < 8; ++i) {
            if (m_fields.at(field) == QLatin1String(kFields[i]))
                return rows.at(m_row).at(i);
        }
        return {};
    }

private:
    QStringList m_fields;
    // Shared by every kind of move, so failAt triggers the same way whether the report walks or
    // seeks.
    void check()
    {
        ++moves;
        if (m_row == failAt)
            throw orv::Error(QStringLiteral("Could not read the row"), QStringLiteral("ListSource"));
    }
    int m_row = 0;
};

// Builds a deterministic coin for index i. coinRow(0) is Danmark, 1850, Regent 0, Sølv, 1, an
// empty second face value (0 % 3 == 0), 1, 1+. Lands repeat every four indices, so Østrig falls on
// i % 4 == 2: among i = 1..100 that is 25 coins. Every third row leaves Paalydende2 empty.
QStringList coinRow(int i)
{
    static const char *const lands[] = {"Danmark", "Sverige", "Østrig", "Norge"};
    return {QString::fromUtf8(lands[i % 4]),
            QString::number(1850 + i % 150),
            QStringLiteral("Regent %1").arg(i % 7),
            QStringLiteral("Sølv"),
            QString::number(1 + i % 5),
            (i % 3) ? QStringLiteral("%1").arg(i % 50) : QString(),
            QString::number(i % 9 + 1),
            QStringLiteral("1+")};
}

// Keeps layout order, so at(0) is the element's first occurrence on the page (the first detail
// row) and at(1) the second.
QList<PlacedElement> byName(const QList<PlacedElement> &placed, const QString &name)
{
    QList<PlacedElement> out;
    for (const PlacedElement &p : placed) {
        if (p.name == name)
            out.append(p);
    }
    return out;
}

// Inclusive on both ends, so a difference of exactly the tolerance still counts as near.
bool near(double a, double b, double tolerance = kTolerance)
{
    return std::abs(a - b) <= tolerance;
}

// Used both in failure messages and to compare two layouts' rectangles as formatted text, element
// by element.
QString rectText(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

// The texts of the detail lines of a laid-out report, page by page.
QList<QStringList> detailLines(const Report &report)
{
    QList<QStringList> lines;
    for (int page = 1; page <= report.pageCount(); ++page) {
        const QList<PlacedElement> placed = report.pageLayout(page);
        for (int i = 0; i < placed.size(); ++i) {
            // This relies on each DetailBand1 entry being followed directly by its eight field
            // elements in the placed list. The loop reads entries i + 1 to i + 8 as the row's
            // texts.
            if (placed.at(i).kind == PlacedElement::Kind::Band && placed.at(i).name == QLatin1String("DetailBand1")) {
                QStringList row;
                for (int f = 1; f <= 8; ++f)
                    row << placed.at(i + f).text;
                lines << row;
            }
        }
    }
    return lines;
}

// The writer is destroyed when the function returns, and that finishes the file. An exception from
// render leaves the function at once, which the failing-print tests rely on.
void writePdf(const Report &report, const QString &path)
{
    QPdfWriter writer(path);
    report.render(writer);
}

// A paint device that keeps the runs of text painted on it: what a page shows
// at a resolution, read without looking at pixels.
class TextRecorder final : public QPaintDevice
{
public:
    // dpi sets both the logical and the physical resolution, so the report converts millimetres to
    // device units at a single scale.
    explicit TextRecorder(int dpi)
        : m_dpi(dpi)
    {
    }
    ~TextRecorder() override = default;
    // Copying is disabled because the device hands out the address of its own engine.
    Q_DISABLE_COPY_MOVE(TextRecorder)

    QPaintEngine *paintEngine() const override { return &m_engine; }
    // Runs as painted. One run may hold several words, which is why sortedWords splits them.
    const QStringList &texts() const { return m_engine.texts; }
    // Every word painted, in no particular order.
    QStringList sortedWords() const
    {
        QStringList words;
        for (const QString &t : m_engine.texts)
            words += t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        words.sort();
        return words;
    }

protected:
    // A4 in pixels at the given resolution. At 96 dpi the width is 210 / 25.4 × 96 = 793.7, which
    // rounds to 794, and the height is 1122.5, which rounds to 1123. The millimetre sizes are
    // fixed at 210 × 297.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return qRound(210.0 / 25.4 * m_dpi);
        case PdmHeight:
            return qRound(297.0 / 25.4 * m_dpi);
        case PdmWidthMM:
            return 210;
        case PdmHeightMM:
            return 297;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            // Answers the largest int, as a true-colour device would.
            return std::numeric_limits<int>::max();
        case PdmDevicePixelRatio:
            return 1;
        // With a device pixel ratio of 1, the scaled ratio is just the scale factor itself.
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        // Any metric not listed answers 0.
        default:
            return 0;
        }
    }

private:
    // Every drawing call except text is a no-op, so bands, frames, backgrounds and lines leave
    // nothing behind and only words are compared.
    class Engine final : public QPaintEngine
    {
    public:
        QStringList texts;
        // QPainter::begin fails when the engine's begin answers false, so this must answer true
        // for painting to happen at all.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { }
        void drawRects(const QRectF *, int) override { }
        void drawLines(const QLineF *, int) override { }
        void drawPath(const QPainterPath &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        // Called once per run of text. The run's text is kept as QPainter hands it on.
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
        // User marks this engine as none of Qt's built-in ones.
        Type type() const override { return User; }
    };
    int m_dpi;
    // Mutable because paintEngine() is const but returns a non-const engine.
    mutable Engine m_engine;
};

// The texts of a page painted at a resolution, as the painter hands them on.
QStringList paintedWords(const Report &report, int page, int dpi)
{
    // The device is declared before the painter, so the painter is destroyed first and never
    // outlives its device.
    TextRecorder device(dpi);
    QPainter painter(&device);
    // Paints the laid-out page without laying it out again, at the device's resolution.
    report.paintPage(painter, page);
    // The painter is ended before the words are read, so painting on the device is finished.
    painter.end();
    return device.sortedWords();
}

// Opens the report's preview and runs `look` once it is on the screen, then
// closes it.
void duringPreview(Report &report, const std::function<void(PreviewWindow *)> &look)
{
    // The timer lives on this stack frame. It can only fire while preview() keeps the event loop
    // turning, until the window closes and preview() returns.
    QTimer timer;
    // A zero interval polls on every pass of the event loop until the preview window exists and is
    // visible.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        PreviewWindow *w = report.previewWindow();
        if (!w || !w->isVisible())
            return;
        // The timer stops before look runs, so look is called once even if it turns the event loop
        // itself, for example through simulated key presses.
        timer.stop();
        look(w);
        w->close();
    });
    timer.start();
    // Opens the preview. The timer above fires during this call.
    report.preview();
}

} // namespace

// The first group of slots drives the report engine directly through Listed reports fed from
// memory. The second group, from init on, runs against the main window built by WindowFixture,
// with print jobs written as PDF files and dialogs recorded rather than answered by a person.
class TestReport : public QObject
{
    Q_OBJECT

private:
    // Shared by every test for the whole run. Tests reuse fixed file names, so each PDF replaces
    // the previous one of the same name.
    QTemporaryDir m_tmp;

    // A list report over records held in memory.
    struct Listed
    {
        // TQRListForm is built with a cursor, and setSource then gives it the in-memory
        // ListSource. The cursor and the source are declared before the report, so both are built
        // before it and destroyed after it.
        orv::db::TableCursor cursor{QStringLiteral("Unused")};
        ListSource source;
        TQRListForm report{cursor};
        // count rows are filled from coinRow(0) onward, so row i of the source equals coinRow(i).
        explicit Listed(int count)
        {
            for (int i = 0; i < count; ++i)
                source.rows << coinRow(i);
            report.setSource(&source);
        }
    };

private slots:
    void initTestCase()
    {
        // Done once, before any test, so the report and window code find the application set up.
        orv::app::setUpApplication();
        QVERIFY(m_tmp.isValid());
    }

    // --- The engine with the list report's template ---------------------------

    void templateAsDesigned()
    {
        // One record is enough here: only the template's settings are read, not its output.
        Listed l(1);
        TQRListForm &r = l.report;
        QCOMPARE(r.title(), QString("Orvinta"));
        QCOMPARE(r.objectName(), QString("QRListForm"));
        QCOMPARE(r.page().pageWidth(), 210.0);
        QCOMPARE(r.page().pageHeight(), 297.0);
        QCOMPARE(r.page().topMargin, 10.0);
        QCOMPARE(r.page().bottomMargin, 10.0);
        QCOMPARE(r.page().leftMargin, 10.0);
        QCOMPARE(r.page().rightMargin, 10.0);
        QCOMPARE(r.page().columnSpacing, 0.0);
        QVERIFY(r.lastPageFooter());
        QVERIFY(!r.printIfEmpty());
        QCOMPARE(r.font().family(), QString("Arial"));
        QCOMPARE(r.font().pointSizeF(), 10.0);

        // The bands' names, types and heights are checked in the template's order. Every band
        // spans 189.97 mm.
        const QStringList names = {"TitleBand1", "ColumnHeaderBand1", "DetailBand1", "PageFooterBand1"};
        const QList<BandType> types = {BandType::Title, BandType::ColumnHeader, BandType::Detail, BandType::PageFooter};
        const QList<double> heights = {kTitle, kHeader, kDetail, kFooter};
        QCOMPARE(int(r.bands().size()), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(r.bands().at(i).name, names.at(i));
            QCOMPARE(r.bands().at(i).type, types.at(i));
            QCOMPARE(r.bands().at(i).height, heights.at(i));
            QCOMPARE(r.bands().at(i).width, 189.97);
        }
        // The column header is the band drawn in silver and framed on all four sides.
        // previewPagesAndZooms samples this silver in a page image.
        const auto &header = r.bands().at(1);
        QCOMPARE(header.color, QColor(192, 192, 192));
        QVERIFY(header.frame.left && header.frame.top && header.frame.right && header.frame.bottom);
        QCOMPARE(header.frame.color, QColor(Qt::black));

        const orv::report::Element *title = r.element("QRSysData1");
        QVERIFY(title);
        QCOMPARE(title->font.pointSizeF(), 20.0);
        QVERIFY(title->font.bold());
        QCOMPARE(title->color, QColor(0, 0, 128));
        // The field boxes are bound to kFields in order. wordWrap is on while autoSize and
        // autoStretch are off, so a long text wraps or shrinks inside a box that keeps its 4.50 mm
        // height.
        for (int i = 1; i <= 8; ++i) {
            const orv::report::Element *e = r.element(QStringLiteral("QRDBText%1").arg(i));
            QVERIFY(e);
            QCOMPARE(e->field, QString(kFields[i - 1]));
            QVERIFY(e->wordWrap);
            QVERIFY(!e->autoSize);
            QVERIFY(!e->autoStretch);
            QCOMPARE(e->background, QColor(Qt::white));
        }
        // There are seven captions for eight fields, because one caption covers both face-value
        // columns.
        for (int i = 1; i <= 7; ++i) {
            const orv::report::Element *e = r.element(QStringLiteral("QRLabel%1").arg(i));
            QVERIFY(e);
            QVERIFY(!e->background.isValid()); // transparent over the silver
        }
    }

    // Every element where the template puts it, on the first page, in mm
    // from the paper's corner.
    void positionsOnTheFirstPage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("width"); // < 0: sized to its text
        QTest::addColumn<double>("height");
        // The top of the caption line: 10 + 11.64 + 0.79 = 22.43 mm.
        const double header = kTop + kTitle + 0.79;
        // The top of the first detail row's boxes: 10 + 11.64 + 6.61 + 0.79 = 29.04 mm.
        const double detail = kTop + kTitle + kHeader + 0.79;
        struct Column
        {
            const char *label;
            const char *caption;
            const char *field;
            double left;
            double width;
        };
        // Each entry gives the left edge relative to the band, which itself starts at the 10 mm
        // left margin, and the field box's width. A null label means the column has no caption of
        // its own.
        const Column columns[] = {
            {"QRLabel1", "Land", "QRDBText1", 2.12, 42.60},
            {"QRLabel2", "Årstal", "QRDBText2", 46.57, 12.96},
            {"QRLabel3", "Regent", "QRDBText3", 61.38, 38.36},
            {"QRLabel4", "Legering", "QRDBText4", 101.60, 27.78},
            {"QRLabel5", "Pålydende", "QRDBText5", 131.23, 12.96},
            {nullptr, nullptr, "QRDBText6", 146.05, 12.96},
            {"QRLabel6", "Antal", "QRDBText7", 160.87, 10.32},
            {"QRLabel7", "Kons.grad", "QRDBText8", 173.57, 12.96},
        };
        // The expected field texts are those of coinRow(0), which is the first detail row. Its
        // sixth field is empty.
        const QStringList first = coinRow(0);
        int f = 0;
        for (const Column &c : columns) {
            // Captions get a width of −1 because they are sized to their text, so only their
            // corner is checked.
            if (c.label)
                QTest::newRow(c.label) << c.label << QString::fromUtf8(c.caption) << kLeft + c.left << header << -1.0
                                       << -1.0;
            QTest::newRow(c.field) << c.field << first.at(f++) << kLeft + c.left << detail << c.width << 4.50;
        }
        // The page number sits 1.06 mm into the page footer band: 297 − 10 − 6.35 + 1.06 = 281.71
        // mm from the top, and 180.92 mm from the left.
        QTest::newRow("QRSysData2") << "QRSysData2"
                                    << "Side 1" << kLeft + 170.92 << kPageHeight - kBottom - kFooter + 1.06 << 19.05
                                    << 4.50;
    }
    void positionsOnTheFirstPage()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(double, left);
        QFETCH(double, top);
        QFETCH(double, width);
        QFETCH(double, height);
        // Three records fit on one page. byName(...).first() then picks the first detail row,
        // which matches the data rows built from coinRow(0).
        Listed l(3);
        l.report.layOut();
        const QList<PlacedElement> found = byName(l.report.pageLayout(1), name);
        QVERIFY(!found.isEmpty());
        const PlacedElement &e = found.first();
        QCOMPARE(e.text, text);
        QVERIFY2(near(e.rect.left(), left) && near(e.rect.top(), top), qPrintable(rectText(e.rect)));
        // Size is checked only for fixed boxes. Captions sized to their text have no fixed size to
        // compare.
        if (width >= 0)
            QVERIFY2(near(e.rect.width(), width) && near(e.rect.height(), height), qPrintable(rectText(e.rect)));
        // An empty text (the first row's second face value) has no line to check.
        if (!text.isEmpty()) {
            QCOMPARE(int(e.lines.size()), 1);
            QCOMPARE(e.lines.first().text, text);
            // The line's origin is its baseline, which must fall strictly inside the box
            // vertically.
            QVERIFY(e.lines.first().origin.y() > e.rect.top() && e.lines.first().origin.y() < e.rect.bottom());
        }
        // For a right-aligned text, the origin plus the measured width reaches the band's right
        // edge: 10 + 189.97 = 199.97 mm.
        if (name == QLatin1String("QRSysData2")) // right-aligned against the band's right edge
            QVERIFY(near(e.lines.first().origin.x() + e.lines.first().width, kLeft + 189.97));
    }

    void titleCentredAndFaceValueCaptionOverBothColumns()
    {
        // A single record gives a single page, which is all this test reads.
        Listed l(1);
        l.report.layOut();
        const QList<PlacedElement> page = l.report.pageLayout(1);
        const PlacedElement title = byName(page, "QRSysData1").first();
        QCOMPARE(title.text, QString("Orvinta"));
        // Centred over the band: 10 + 189.97 / 2 = 104.985 mm.
        QVERIFY(near(title.rect.center().x(), kLeft + 189.97 / 2));
        QVERIFY(near(title.rect.top(), kTop + 1.06));
        QCOMPARE(title.font.pointSizeF(), 20.0);
        QCOMPARE(title.color, QColor(0, 0, 128));
        // "Pålydende" starts over the first face value and runs on over the second.
        const PlacedElement caption = byName(page, "QRLabel5").first();
        const PlacedElement value1 = byName(page, "QRDBText5").first();
        const PlacedElement value2 = byName(page, "QRDBText6").first();
        QVERIFY(near(caption.rect.left(), value1.rect.left()));
        // The caption's text runs past the left edge of the second face-value box at 156.05 mm,
        // yet the caption's box still ends before the next caption's box (Antal, at 170.87 mm).
        QVERIFY(caption.lines.first().origin.x() + caption.lines.first().width > value2.rect.left());
        QVERIFY(caption.rect.right() < byName(page, "QRLabel6").first().rect.left());
    }

    // Pages: the title on the first only, the column header at the top of
    // every page, "Side N" at the foot of every page, the last included, and
    // the coins in the source's order.
    void pages_data()
    {
        QTest::addColumn<int>("coins");
        // With the template's measures, the first page holds 39 rows and every later page 41.
        const int first = rowsOnPage(true);
        const int other = rowsOnPage(false);
        QTest::newRow("one coin") << 1;
        QTest::newRow("a full first page") << first;
        QTest::newRow("one more") << first + 1;
        QTest::newRow("two full pages") << first + other;
        // 39 + 4 × 41 + 3 = 206 coins, which makes six pages, the last holding three rows.
        QTest::newRow("five pages and a bit") << first + 4 * other + 3;
    }
    void pages()
    {
        QFETCH(int, coins);
        // Source rows are coinRow(0) up to coinRow(coins − 1), and the same function gives the
        // expected detail lines at the end.
        Listed l(coins);
        l.report.layOut();
        const int first = rowsOnPage(true);
        const int other = rowsOnPage(false);
        // A ceiling division over the rows left after the first page. For example, 40 coins give 1
        // + (1 + 40) / 41 = 2 pages, and 80 coins give 1 + (41 + 40) / 41 = 2.
        const int expectedPages = coins <= first ? 1 : 1 + (coins - first + other - 1) / other;
        QCOMPARE(l.report.pageCount(), expectedPages);
        QCOMPARE(l.report.recordCount(), coins);

        int record = 0;
        // Band by band, each page must stack its bands with no gap from the top margin. record
        // carries over from page to page, so the rows each page holds add up to all the coins.
        for (int page = 1; page <= l.report.pageCount(); ++page) {
            QList<PlacedElement> bands;
            for (const PlacedElement &p : l.report.pageLayout(page)) {
                if (p.kind == PlacedElement::Kind::Band)
                    bands << p;
            }
            int b = 0;
            double y = kTop;
            if (page == 1) {
                QCOMPARE(bands.at(b).name, QString("TitleBand1"));
                QVERIFY(near(bands.at(b).rect.top(), y));
                y += kTitle;
                ++b;
            }
            QCOMPARE(bands.at(b).name, QString("ColumnHeaderBand1"));
            QVERIFY(near(bands.at(b).rect.top(), y));
            QVERIFY(near(bands.at(b).rect.left(), kLeft) && near(bands.at(b).rect.width(), 189.97));
            y += kHeader;
            ++b;
            // The first page is full or holds every coin. Later pages hold 41 rows, or whatever is
            // left.
            const int rows = page == 1 ? std::min(coins, first) : std::min(other, coins - record);
            for (int i = 0; i < rows; ++i, ++b, ++record) {
                QCOMPARE(bands.at(b).name, QString("DetailBand1"));
                QVERIFY(near(bands.at(b).rect.top(), y));
                y += kDetail;
            }
            // The footer is pinned to 297 − 10 − 6.35 = 280.65 mm however few rows stand above it.
            QCOMPARE(bands.at(b).name, QString("PageFooterBand1"));
            QVERIFY(near(bands.at(b).rect.top(), kPageHeight - kBottom - kFooter));
            // Nothing may follow the footer on a page.
            QCOMPARE(b + 1, int(bands.size()));
            QCOMPARE(byName(l.report.pageLayout(page), "QRSysData2").first().text, QStringLiteral("Side %1").arg(page));
            QCOMPARE(int(byName(l.report.pageLayout(page), "QRSysData1").size()), page == 1 ? 1 : 0);
        }
        QCOMPARE(record, coins);
        // Across all pages the detail lines must equal the source's rows in its own order.
        const QList<QStringList> lines = detailLines(l.report);
        QCOMPARE(int(lines.size()), coins);
        for (int i = 0; i < coins; ++i)
            QCOMPARE(lines.at(i), coinRow(i));
    }

    // A source that tells its count is laid out page by page, each page read
    // when it is first asked for; the pages are those of a walk.
    void pagesReadWhenShownAsWalked_data()
    {
        QTest::addColumn<int>("coins");
        QTest::addColumn<bool>("lastFooter");
        const int first = rowsOnPage(true);
        const int other = rowsOnPage(false);
        QTest::newRow("one") << 1 << true;
        QTest::newRow("a full first page") << first << true;
        QTest::newRow("one more") << first + 1 << true;
        QTest::newRow("one more, no last footer") << first + 1 << false;
        // 39 + 3 × 41 = 162 coins, exactly four full pages.
        QTest::newRow("four full pages") << first + 3 * other << true;
        // 39 + 5 × 41 + 2 = 246 coins: seven pages, the last with two rows and no page number.
        QTest::newRow("six pages and a bit, no last footer") << first + 5 * other + 2 << false;
    }
    void pagesReadWhenShownAsWalked()
    {
        QFETCH(int, coins);
        QFETCH(bool, lastFooter);
        // Two reports over identical rows. Only paged tells its count and can seek, so walked is
        // laid out by a full walk and serves as the reference.
        Listed walked(coins);
        Listed paged(coins);
        paged.source.seekable = true;
        for (Listed *l : {&walked, &paged}) {
            l->report.setLastPageFooter(lastFooter);
            l->report.layOut();
        }
        QCOMPARE(paged.report.pageCount(), walked.report.pageCount());
        QCOMPARE(paged.report.recordCount(), coins);
        // Laying out by pages still opens and closes the source in pairs.
        QCOMPARE(paged.source.ended, paged.source.begun);
        // Only the first page was read (with the record its footer shows),
        // and the walk ended on the last record.
        QVERIFY2(paged.source.moves <= rowsOnPage(true) + 2, qPrintable(QString::number(paged.source.moves)));
        // Read from the last page back, so no page relies on another.
        for (int page = paged.report.pageCount(); page >= 1; --page) {
            const QList<PlacedElement> a = walked.report.pageLayout(page);
            const QList<PlacedElement> b = paged.report.pageLayout(page);
            // The two lists are compared entry by entry in order, so the element order must also
            // match between the two ways of laying out.
            QCOMPARE(b.size(), a.size());
            for (int i = 0; i < a.size(); ++i) {
                QCOMPARE(b.at(i).name, a.at(i).name);
                QCOMPARE(b.at(i).text, a.at(i).text);
                // Rectangles are compared through their formatted text.
                QCOMPARE(rectText(b.at(i).rect), rectText(a.at(i).rect));
            }
        }
        QCOMPARE(detailLines(paged.report), detailLines(walked.report));
    }

    // A page that cannot be read: the error reaches whoever turned to it, the
    // page is shown without its records, and is read once the source is back.
    void pageReadFailsThenSucceeds()
    {
        const int first = rowsOnPage(true);
        const int other = rowsOnPage(false);
        // 162 coins: four pages. Page 3 holds rows 80 to 120 and page 4 rows 121 to 161.
        Listed l(first + 3 * other);
        l.source.seekable = true;
        // A seekable source is read only as pages are asked for, so failAt set after the layout is
        // met only when a page is read.
        l.report.layOut();
        // 39 + 41 + 5 = 85, the sixth row of page 3.
        l.source.failAt = first + other + 5; // on the third page
        QVERIFY_THROWS_EXCEPTION(orv::Error, l.report.readPage(3));
        QCOMPARE(l.report.pageCount(), 4);
        // The page keeps its full number of detail bands, 41, but their field texts are empty.
        const QList<PlacedElement> blank = l.report.pageLayout(3);
        QCOMPARE(int(byName(blank, "DetailBand1").size()), other);
        QVERIFY(byName(blank, "QRDBText1").first().text.isEmpty());
        l.source.failAt = -1;
        l.report.readPage(3);
        // Once the source reads again, the page's first row is coinRow(80), the first record after
        // the 39 + 41 on the first two pages.
        QCOMPARE(byName(l.report.pageLayout(3), "QRDBText1").first().text, coinRow(first + other).first());
        // Printing reads every page first: an error prints nothing.
        l.report.layOut();
        // 39 + 82 = 121, the first row of page 4, which the fresh layout has not read yet. Only
        // the full read done for printing meets it.
        l.source.failAt = first + 2 * other;
        const QString path = m_tmp.filePath("failed.pdf");
        QFile::remove(path);
        QVERIFY_THROWS_EXCEPTION(orv::Error, writePdf(l.report, path));
        // Either no file was made or the writer left an empty one. In both cases no page was
        // printed.
        QVERIFY(!QFile::exists(path) || QFileInfo(path).size() == 0);
    }

    void noRecordsNoPage()
    {
        // Zero rows: the source answers false from first() straight away.
        Listed l(0);
        l.report.layOut();
        QVERIFY(l.report.isLaidOut());
        QCOMPARE(l.report.pageCount(), 0);
        // Asking for a page beyond the count gives an empty list rather than failing.
        QVERIFY(l.report.pageLayout(1).isEmpty());
        QCOMPARE(l.source.begun, 1);
        QCOMPARE(l.source.ended, 1);
        // Printing it gives no page at all.
        const QString path = m_tmp.filePath("empty.pdf");
        QFile::remove(path);
        writePdf(l.report, path);
        QVERIFY(!QFile::exists(path) || QFileInfo(path).size() == 0);
    }

    void printIfEmptyAndLastFooterOptions()
    {
        Listed l(0);
        // Forces one page even without records. That page carries the title, the header and the
        // footer, but no detail band.
        l.report.setPrintIfEmpty(true);
        l.report.layOut();
        QCOMPARE(l.report.pageCount(), 1);
        QStringList names;
        for (const PlacedElement &p : l.report.pageLayout(1)) {
            if (p.kind == PlacedElement::Kind::Band)
                names << p.name;
        }
        QCOMPARE(names, QStringList({"TitleBand1", "ColumnHeaderBand1", "PageFooterBand1"}));

        // 41 coins give two pages: 39 rows on the first and 2 on the second.
        Listed m(rowsOnPage(true) + 2);
        m.report.setLastPageFooter(false);
        m.report.layOut();
        QCOMPARE(m.report.pageCount(), 2);
        QCOMPARE(int(byName(m.report.pageLayout(1), "QRSysData2").size()), 1);
        // With the last page's footer turned off, only the last page loses its page number.
        QCOMPARE(int(byName(m.report.pageLayout(2), "QRSysData2").size()), 0);
    }

    // A report without a source prints its detail band once.
    void noSourceDetailOnce()
    {
        // A bare Report, not the list template, holding one detail band with one label. Its
        // margins are the engine's defaults.
        Report r;
        orv::report::Band band{QStringLiteral("Band"), BandType::Detail, 11.377, Qt::white, {}, {}};
        band.elements << r.label("Text", QRectF(2.6, 2.6, 15, 4.5), "Hello");
        r.bands() << band;
        r.layOut();
        QCOMPARE(r.pageCount(), 1);
        const QList<PlacedElement> placed = r.pageLayout(1);
        // Two placed entries: the band, then its label.
        QCOMPARE(int(placed.size()), 2);
        // 12.6 is the label's 2.6 mm offset added to the 10 mm margin, both across and down.
        QVERIFY(near(placed.at(1).rect.left(), 12.6) && near(placed.at(1).rect.top(), 12.6));
        QCOMPARE(placed.at(1).lines.first().text, QString("Hello"));
    }

    // A text longer than its box wraps inside it: the lines that do not fit
    // the box's height are left out, and nothing runs into the next column.
    void wordWrapInsideTheBox_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        // The first column is the field's index into the row: 0 Land, 2 Regent, 3 Legering, 4 the
        // first face value.
        QTest::newRow("long country") << 0 << "Det Forenede Kongerige Storbritannien og Nordirland";
        QTest::newRow("one long word") << 2 << "Maximilianusfriedrichwilhelmsonogsaavidereibestandighed";
        QTest::newRow("words wider than the box") << 4 << "1000000000 1000000000";
        QTest::newRow("face values") << 4 << "1/2 1/4 1/8";
        // A CR LF pair inside a field must break the line just as wrapping would.
        QTest::newRow("line break") << 3 << "Sølv\r\nog guld";
    }
    void wordWrapInsideTheBox()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        Listed l(3);
        // Row index 1 is the second detail line, which is why byName(...).at(1) picks it below.
        l.source.rows[1][field] = text;
        l.report.layOut();
        const QString name = QStringLiteral("QRDBText%1").arg(field + 1);
        // The second occurrence of the field's box on page 1 belongs to the row that was changed.
        const PlacedElement e = byName(l.report.pageLayout(1), name).at(1);
        QCOMPARE(e.text, text);
        QCOMPARE(int(e.lines.size()), 1); // a 4.50 mm box holds one line of 10 pt
        const orv::report::PlacedLine line = e.lines.first();
        QVERIFY(!line.text.isEmpty());
        // A word cut because it is too wide even at 5 pt ends in a mark.
        const QString shown = line.text.endsWith(QChar(0x2026)) ? line.text.chopped(1) : line.text;
        // The laid-out line must be the start of the source text, with nothing replaced, whether
        // wrapped or cut.
        QVERIFY(text.startsWith(shown));
        // 1e-6 allows for floating point at the box's edges, far finer than kTolerance.
        QVERIFY2(line.origin.x() >= e.rect.left() - 1e-6 && line.origin.x() + line.width <= e.rect.right() + 1e-6,
                 qPrintable(line.text));
        QVERIFY(near(e.rect.height(), 4.50)); // neither grows nor shrinks

        // In the PDF too: the words of the box lie inside it.
        const QString path = m_tmp.filePath("wrap.pdf");
        writePdf(l.report, path);
        const orv::test::PdfText pdf = orv::test::readPdf(path);
        QVERIFY2(pdf.ok, qPrintable(pdf.error));
        // Only the shown line's first word is searched for. Later words may have been wrapped onto
        // lines that do not fit.
        const QString firstWord = line.text.split(' ').first();
        bool found = false;
        for (const orv::test::PdfWord &w : pdf.onPage(1)) {
            // A PDF word belongs to this box only if its vertical centre lies within the box.
            // Words on other rows are skipped.
            if (w.mm.center().y() < e.rect.top() || w.mm.center().y() > e.rect.bottom())
                continue; // another line
            // Any word that starts inside the box's horizontal span must also end within it, give
            // or take the tolerance.
            if (w.mm.left() >= e.rect.left() - kTolerance && w.mm.left() < e.rect.right()) {
                QVERIFY2(w.mm.right() <= e.rect.right() + kTolerance, qPrintable(w.text));
                found = found || w.text == firstWord;
            }
        }
        QVERIFY(found);
    }

    void autoStretchGrowsTheBand()
    {
        Report r;
        orv::report::Band band{QStringLiteral("Band"), BandType::Detail, 11.377, Qt::white, {}, {}};
        // Five lines, the fourth of them empty. autoSize, autoStretch and wordWrap are switched on
        // just below.
        orv::report::Element e = r.label("Text", QRectF(2.6, 2.6, 15, 4.5), "One\r\nTwo\r\nThree\r\n\r\nFive");
        e.autoSize = e.autoStretch = e.wordWrap = true;
        band.elements << e;
        r.bands() << band;
        r.layOut();
        const QList<PlacedElement> placed = r.pageLayout(1);
        // The empty fourth line still counts, so all five lines are placed.
        QCOMPARE(int(placed.at(1).lines.size()), 5);
        const double spacing = placed.at(1).lines.at(1).origin.y() - placed.at(1).lines.at(0).origin.y();
        QVERIFY(spacing > 3.5 && spacing < 4.5); // 10 pt lines
        // The box grows to hold all its lines, so its height exceeds four line spacings.
        QVERIFY(placed.at(1).rect.height() > 4 * spacing);
        // The band grows by exactly what the box gained over its designed 4.5 mm. For example, a
        // box grown to 20 mm makes the band 11.377 + 15.5 = 26.877 mm.
        QVERIFY(near(placed.at(0).rect.height(), 11.377 + placed.at(1).rect.height() - 4.5, 1e-6));
        QCOMPARE(placed.at(1).lines.at(4).text, QString("Five"));
    }

    void sourceErrorEndsTheLayout()
    {
        // 200 records from a source that cannot seek, so the layout walks every record and meets
        // failAt 120 on the fourth page.
        Listed l(200);
        l.source.failAt = 120;
        try {
            l.report.layOut();
            QFAIL("no error");
        } catch (const orv::Error &e) {
            // The error's display text joins the source's name and the message with ": " and ends
            // with a full stop.
            QCOMPARE(e.displayText(), QString("ListSource: Could not read the row."));
        }
        // A first layout that fails leaves the report not laid out, with no pages.
        QVERIFY(!l.report.isLaidOut());
        QCOMPARE(l.report.pageCount(), 0);
        QCOMPARE(l.source.ended, l.source.begun);
        // The next layout starts afresh.
        l.source.failAt = -1;
        l.report.layOut();
        // After failAt is cleared, the full walk counts all 200 records.
        QCOMPARE(l.report.recordCount(), 200);

        // An error in a later layout leaves the pages laid out before as they
        // were: the state reached before the error stays.
        const QList<QStringList> before = detailLines(l.report);
        const int pages = l.report.pageCount();
        // Row 5 is changed before the failing relayout. If any of that relayout's new text reached
        // the pages, the comparison below would show it.
        l.source.rows[5][0] = QStringLiteral("Changed");
        // The relayout fails further on, at record 150.
        l.source.failAt = 150;
        QVERIFY_THROWS_EXCEPTION(orv::Error, l.report.layOut());
        QVERIFY(l.report.isLaidOut());
        QCOMPARE(l.report.pageCount(), pages);
        QCOMPARE(l.report.recordCount(), 200);
        QCOMPARE(detailLines(l.report), before);
        QCOMPARE(l.source.ended, l.source.begun);
    }

    // A word wider than its box is shown whole in a smaller font, down to
    // 5 pt; what is wider still at 5 pt is cut and ends in "…". A number is
    // never shown as another number. Here with the longest values the fields
    // hold (whole numbers are 32-bit, Pålydende 20 characters, Land 60).
    void wordWiderThanItsBox_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        // The first column is the field's index into the row: 6 Antal (box 10.32 mm), 1 Årstal, 4
        // and 5 the face values (12.96 mm each), 3 Legering, 2 Regent, 0 Land. whole says whether
        // the text must appear uncut.
        QTest::newRow("Antal 123456") << 6 << "123456" << true;
        QTest::newRow("Antal 2147483647") << 6 << "2147483647" << true;
        // 10.39 mm at 5 pt in a box of 10.32 mm.
        QTest::newRow("Antal -2147483648") << 6 << "-2147483648" << false;
        QTest::newRow("Årstal -2147483648") << 1 << "-2147483648" << true;
        QTest::newRow("Pålydende 1000000") << 4 << "1000000" << true;
        QTest::newRow("Pålydende 20 digits") << 5 << "12345678901234567890" << false;
        QTest::newRow("Legering that just fits") << 3 << "Aluminiumbronze" << true;
        QTest::newRow("Regent of one word") << 2 << "Maximilianusfriedrichwilhelm" << true;
        // Sixty capital letters, one word far too wide for the 42.60 mm Land box even at 5 pt.
        QTest::newRow("Land of 60 letters") << 0 << QString(60, QLatin1Char('M')) << false;
    }
    void wordWiderThanItsBox()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(bool, whole);
        // Three records, with the second carrying the wide value, so the first row shows the
        // report's normal font in the same column.
        Listed l(3);
        l.source.rows[1][field] = text;
        l.report.layOut();
        const QString name = QStringLiteral("QRDBText%1").arg(field + 1);
        const PlacedElement e = byName(l.report.pageLayout(1), name).at(1);
        QCOMPARE(e.text, text);
        QCOMPARE(int(e.lines.size()), 1);
        const orv::report::PlacedLine line = e.lines.first();
        QVERIFY2(line.origin.x() >= e.rect.left() - 1e-6 && line.origin.x() + line.width <= e.rect.right() + 1e-6,
                 qPrintable(QStringLiteral("%1 is %2 mm wide").arg(line.text).arg(line.width)));
        QVERIFY(line.origin.y() > e.rect.top() && line.origin.y() < e.rect.bottom());
        QVERIFY(near(e.rect.height(), 4.50));
        // The font may only have shrunk, never to less than 5 pt.
        QVERIFY(e.font.pointSizeF() >= 5.0 - 1e-9 && e.font.pointSizeF() <= 10.0);
        if (whole) {
            QCOMPARE(line.text, text);
        } else {
            QVERIFY2(line.text.endsWith(QChar(0x2026)), qPrintable(line.text));
            // The cut line keeps at least three characters of the text before the ellipsis.
            QVERIFY(line.text.size() > 3);
            QVERIFY(text.startsWith(line.text.chopped(1)));
            // Text is cut only once the smallest size has been reached.
            QCOMPARE(e.font.pointSizeF(), 5.0);
        }
        // The other fields of the line keep the report's font.
        QCOMPARE(byName(l.report.pageLayout(1), name).at(0).font.pointSizeF(), 10.0);

        // In the PDF: the word as laid out, inside its box.
        const QString path = m_tmp.filePath("wide.pdf");
        writePdf(l.report, path);
        const orv::test::PdfText pdf = orv::test::readPdf(path);
        QVERIFY2(pdf.ok, qPrintable(pdf.error));
        bool found = false;
        for (const orv::test::PdfWord &w : pdf.onPage(1)) {
            // The shown line is a single word, possibly ending in the ellipsis, so it must appear
            // in the PDF as one word.
            if (w.text != line.text)
                continue;
            found = true;
            QVERIFY2(w.mm.left() >= e.rect.left() - kTolerance && w.mm.right() <= e.rect.right() + kTolerance,
                     qPrintable(rectText(w.mm) + " in " + rectText(e.rect)));
            // The word lies inside its box vertically as well.
            QVERIFY(w.mm.top() >= e.rect.top() - kTolerance && w.mm.bottom() <= e.rect.bottom() + kTolerance);
        }
        QVERIFY2(found, qPrintable(pdf.pageText(1)));
    }

    // The page is laid out once and painted at the resolution of the device,
    // so every zoom of the preview shows the words the printer prints.
    void sameWordsAtEveryResolution_data()
    {
        QTest::addColumn<int>("dpi");
        // The row names are preview zooms, taking 96 dpi as 100 %. The printer row paints at 1200
        // dpi.
        QTest::newRow("25 %") << 24;
        QTest::newRow("50 %") << 48;
        QTest::newRow("fitted, 73 dpi") << 73;
        QTest::newRow("75 %") << 72;
        QTest::newRow("100 %") << 96;
        QTest::newRow("125 %") << 120;
        QTest::newRow("150 %") << 144;
        QTest::newRow("200 %") << 192;
        QTest::newRow("400 %") << 384;
        QTest::newRow("printer") << 1200;
    }
    void sameWordsAtEveryResolution()
    {
        QFETCH(int, dpi);
        // Texts that only just fit their boxes, where the measures of a
        // coarse screen font would break them elsewhere.
        const QStringList alloys = {"Aluminiumbronze", "Kobbernikkelzink", "Messing og kobber", "Sølv 925/1000"};
        const QStringList regents = {"Christian IX af Danmark", "Frederik VIII og Louise", "Wilhelmina der Nederlanden",
                                     "Gustav V Adolf av Sverige"};
        const QStringList lands = {"Forbundsrepublikken Tyskland", "Bosnien-Hercegovina og Serbien"};
        Listed l(40);
        // Columns 3, 2 and 0 (Legering, Regent, Land) cycle through texts that only just fit their
        // boxes.
        for (int i = 0; i < 40; ++i) {
            l.source.rows[i][3] = alloys.at(i % alloys.size());
            l.source.rows[i][2] = regents.at(i % regents.size());
            l.source.rows[i][0] = lands.at(i % lands.size());
        }
        l.report.layOut();

        // Every word of every laid-out line on page 1, sorted, because painting and PDF order need
        // not follow layout order.
        QStringList laidOut;
        for (const PlacedElement &e : l.report.pageLayout(1)) {
            for (const orv::report::PlacedLine &line : e.lines)
                laidOut += line.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
        laidOut.sort();
        // This guards against an empty or cut result, which would make the comparison below pass
        // trivially.
        QVERIFY(laidOut.contains("Aluminiumbronze"));
        // Painting at this resolution must produce exactly the laid-out words. A device that
        // wrapped or cut text by its own font measures would differ.
        QCOMPARE(paintedWords(l.report, 1, dpi), laidOut);

        // And the PDF holds the same words.
        const QString path = m_tmp.filePath("words.pdf");
        writePdf(l.report, path);
        const orv::test::PdfText pdf = orv::test::readPdf(path);
        QVERIFY2(pdf.ok, qPrintable(pdf.error));
        QStringList printed;
        for (const orv::test::PdfWord &w : pdf.onPage(1))
            printed << w.text;
        printed.sort();
        // The PDF's words on page 1 must be the same multiset as the laid-out words.
        QCOMPARE(printed, laidOut);
    }

    // The PDF holds what the recorded layout says, where it says it.
    void pdfMatchesTheLayout()
    {
        // 39 + 41 + 5 = 85 coins, which makes three pages, the last with five rows.
        const int coins = rowsOnPage(true) + rowsOnPage(false) + 5;
        Listed l(coins);
        l.report.layOut();
        const QString path = m_tmp.filePath("list.pdf");
        writePdf(l.report, path);
        const orv::test::PdfText pdf = orv::test::readPdf(path);
        QVERIFY2(pdf.ok, qPrintable(pdf.error));
        QCOMPARE(int(pdf.pages.size()), 3);
        for (const QSizeF &size : pdf.pages)
            QVERIFY(near(size.width(), 210.0) && near(size.height(), 297.0));

        for (int page = 1; page <= 3; ++page) {
            // A copy per page. Each matched word is erased, so one PDF word can serve only one
            // laid-out word, and anything left over fails at the end.
            QList<orv::test::PdfWord> words = pdf.onPage(page);
            for (const PlacedElement &e : l.report.pageLayout(page)) {
                for (const orv::report::PlacedLine &line : e.lines) {
                    // x moves to the right edge of the previous match, so repeated words on one
                    // line are found left to right.
                    double x = line.origin.x();
                    for (const QString &word : line.text.split(' ', Qt::SkipEmptyParts)) {
                        // The first word of the line starts at the line's origin.
                        auto it = std::find_if(words.begin(), words.end(), [&](const orv::test::PdfWord &w) {
                            // A candidate must have the same text, a box that straddles the line's
                            // baseline, and must start at or after x and before the element's
                            // right edge.
                            return w.text == word && w.mm.top() < line.origin.y() && w.mm.bottom() > line.origin.y()
                                   && w.mm.left() >= x - kTolerance && w.mm.left() < e.rect.right();
                        });
                        QVERIFY2(
                            it != words.end(),
                            qPrintable(QStringLiteral("page %1: %2 of %3 at %4").arg(page).arg(word, e.name).arg(x)));
                        if (word == line.text.split(' ', Qt::SkipEmptyParts).first())
                            QVERIFY2(near(it->mm.left(), line.origin.x()),
                                     qPrintable(QStringLiteral("%1 at %2, laid out at %3")
                                                    .arg(word)
                                                    .arg(it->mm.left())
                                                    .arg(line.origin.x())));
                        // The next word of the line is searched for from here rightward.
                        x = it->mm.right();
                        words.erase(it);
                    }
                }
            }
            // A word left over is printed text that the layout does not account for.
            QVERIFY2(words.isEmpty(), qPrintable(words.isEmpty() ? QString() : words.first().text));
        }

        // Read as a person reads it: the captions in their order on every
        // page, "Side N" at the foot of every page, the title on the first.
        for (int page = 1; page <= 3; ++page) {
            const QString text = pdf.pageText(page);
            // The page text lists the captions in this order, with the one face-value caption
            // written only once.
            QVERIFY(text.contains("Land Årstal Regent Legering Pålydende Antal Kons.grad"));
            QVERIFY(text.endsWith(QStringLiteral("Side %1").arg(page)));
            // The title opens the first page's text and appears on no other page.
            QCOMPARE(text.startsWith("Orvinta "), page == 1);
            QCOMPARE(text.count("Orvinta"), page == 1 ? 1 : 0);
        }
        // "Pålydende" runs on over the second face value's column.
        for (const orv::test::PdfWord &w : pdf.onPage(2)) {
            if (w.text == QLatin1String("Pålydende")) {
                QVERIFY(near(w.mm.left(), kLeft + 131.23));
                QVERIFY(w.mm.right() > kLeft + 146.05);
            }
        }
    }

    // --- The report from the main window -----------------------------------------

    void init()
    {
        // Each test gets fresh collaborators: a recorder collecting the dialog requests the tests
        // inspect, a new main window fixture, and a new folder where print jobs land as PDF files
        // listed in m_printer->files.
        m_answers = std::make_unique<orv::ctl::RecordingAnswerer>();
        m_fx = std::make_unique<orv::test::WindowFixture>();
        m_jobs = std::make_unique<QTemporaryDir>();
        m_printer = std::make_unique<PdfPrintTarget>(m_jobs->path());
    }
    void cleanup()
    {
        // The polling timer goes first, so no pending timeout reaches a fixture that is being
        // destroyed. The print target goes before the folder it writes into.
        m_timer.reset();
        m_printer.reset();
        m_fx.reset();
        m_answers.reset();
        m_jobs.reset();
        // Once the window fixture is gone, the global report pointer must be null, so no report
        // outlives its test.
        QVERIFY(!QRListForm);
    }

    void previewListsTheOverviewInItsOrderAndSelection()
    {
        // 200 coins, of which the later filter keeps the Sverige ones (i % 4 == 1), which is 50,
        // more than one page.
        fillCoins(200);
        open();
        TDM *dm = m_fx->dm();
        // The overview is sorted by year before the report is asked for, so the report must follow
        // the grid's order.
        m_fx->form()->AarstalIndexBtnClick(); // year order
        QVERIFY(dm->LandTable.locate("Land", {"Sverige"}));
        // The overview is narrowed to the Sverige coins located just above.
        m_fx->form()->LandBtnClick(); // only Sverige
        const QList<QStringList> expected = overviewRows();
        QVERIFY(expected.size() > rowsOnPage(true)); // more than one page
        for (const QStringList &row : expected)
            QCOMPARE(row.first(), QString("Sverige"));
        // The cursor is moved off its first row, so the report's walk visibly changes where it
        // stands.
        dm->MontAllTable.moveTo(3);

        // The spies count the cursor's scroll notices and the grid's row changes. Their counts are
        // read inside the preview, that is, after the walk.
        QSignalSpy scrolled(&dm->MontAllTable, &orv::db::TableCursor::scrolled);
        QSignalSpy gridRow(m_fx->form()->DBGrid3->gridModel(), &orv::ctl::DBGridModel::currentRowChanged);
        struct Seen
        {
            bool open = false;
            bool maximised = false;
            QString caption;
            int scrolledDuringWalk = -1;
            int gridRowsDuringWalk = -1;
            QList<QStringList> lines;
            int pages = 0;
        } seen;
        whilePreviewOpen([&](PreviewWindow *w) {
            seen.open = w->isVisible();
            seen.maximised = w->windowState() & Qt::WindowMaximized;
            seen.caption = w->windowTitle();
            seen.scrolledDuringWalk = int(scrolled.size());
            seen.gridRowsDuringWalk = int(gridRow.size());
            // The preview's report is read while the window is still open, before closing frees
            // it.
            seen.lines = detailLines(w->report());
            seen.pages = w->report().pageCount();
        });
        m_fx->form()->Orvintaen1Click();
        QVERIFY(seen.open);
        QVERIFY(seen.maximised);
        QCOMPARE(seen.caption, QString("Orvinta"));
        QCOMPARE(seen.lines, expected);
        QVERIFY(seen.pages >= 2);
        // The grid was told once, after the walk, not once per coin.
        QCOMPARE(seen.scrolledDuringWalk, 1);
        // The grid may report a current-row change once at most, not once per coin.
        QVERIFY(seen.gridRowsDuringWalk <= 1);
        // Afterwards the overview stands on its last coin, and so does its grid.
        QCOMPARE(dm->MontAllTable.recNo(), int(expected.size()) - 1);
        QCOMPARE(m_fx->form()->DBGrid3->currentIndex().row(), int(expected.size()) - 1);
        QVERIFY(m_answers->requests.isEmpty());
    }

    void emptyOverviewPreviewsNoPage()
    {
        fillCoins(20);
        // Adds a land that no coin belongs to, so selecting it empties the overview.
        orv::test::sql(m_fx->folder(), "MontLand.DB", "INSERT INTO MontLand (Land) VALUES ('Island')");
        open();
        TDM *dm = m_fx->dm();
        QVERIFY(dm->LandTable.locate("Land", {"Island"}));
        m_fx->form()->LandBtnClick();
        // The cursor holds no records before the report is asked for.
        QCOMPARE(dm->MontAllTable.recordCount(), 0);
        int pages = -1;
        bool printEnabled = true;
        bool sheetShown = true;
        bool scrollBars = true;
        QString pageLabel;
        whilePreviewOpen([&](PreviewWindow *w) {
            pages = w->report().pageCount();
            printEnabled = w->action("Print")->isEnabled();
            // Widgets are found by object name. PageView, PreviewArea and PageLabel are the names
            // the preview window gives them.
            const QWidget *view = w->findChild<QWidget *>("PageView");
            sheetShown = view && view->isVisible();
            const auto *area = w->findChild<QScrollArea *>("PreviewArea");
            scrollBars = area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible();
            pageLabel = w->findChild<QLabel *>("PageLabel")->text();
            w->print(); // nothing to print: no dialog
        });
        m_fx->form()->Orvintaen1Click();
        QCOMPARE(pages, 0);
        QVERIFY(!printEnabled);
        // A desk with no sheet on it and nothing to scroll.
        QVERIFY(!sheetShown);
        QVERIFY(!scrollBars);
        QCOMPARE(pageLabel, QString("Ingen sider"));
        // No print dialog was offered.
        QVERIFY(m_printer->offers.isEmpty());
        QVERIFY(m_answers->requests.isEmpty());
    }

    // While the preview is open the main window handles input, so the request
    // can come again: it is refused, the open preview is brought forward, and
    // the one report is freed once, when its preview closes.
    void secondRequestWhilePreviewIsOpen()
    {
        fillCoins(10);
        open();
        int destroyed = 0;
        QPointer<TQRListForm> first;
        bool sameReport = false;
        int previews = 0;
        whilePreviewOpen([&](PreviewWindow *) {
            // The report is kept in a QPointer, which becomes null once the report is destroyed.
            first = QRListForm;
            connect(QRListForm, &QObject::destroyed, [&] { ++destroyed; });
            // The second request is made while this preview is still open.
            m_fx->form()->Orvintaen1Click();
            sameReport = QRListForm == first.data();
            // Counts visible preview windows among all top-level windows. Exactly one is expected.
            for (QWidget *w : QApplication::topLevelWidgets())
                previews += qobject_cast<PreviewWindow *>(w) && w->isVisible() ? 1 : 0;
        });
        m_fx->form()->Orvintaen1Click();
        QVERIFY(sameReport);
        QCOMPARE(previews, 1);
        // The one report was destroyed exactly once, after its preview closed.
        QCOMPARE(destroyed, 1);
        QVERIFY(first.isNull());
        QVERIFY(m_answers->requests.isEmpty());
        // And a later request gets a report of its own.
        bool again = false;
        // Ten coins fit on one page.
        whilePreviewOpen([&](PreviewWindow *w) { again = w->report().pageCount() == 1; });
        m_fx->form()->Orvintaen1Click();
        QVERIFY(again);
    }

    // A database error while the overview is walked: shown in the error box
    // with the cursor's name, no preview stays open, the report is freed.
    void databaseErrorDuringTheWalk()
    {
        // 120 coins: 39 + 41 + 40, three pages once the table is readable again.
        fillCoins(120);
        open();
        // Another program takes the coin table away under another name: the
        // rows cannot be read. (Saves go through the write-ahead log, so a
        // lock held by another program would not keep a reader out.)
        sqlite3 *other = nullptr;
        // A second connection to the same database file, independent of the application's own.
        QCOMPARE(sqlite3_open(QDir(m_fx->folder()).filePath("MontReg.DB").toUtf8().constData(), &other), SQLITE_OK);
        // This connection is given the same collation the application registers on its own
        // connection.
        orv::db::registerDanishCollation(other);
        QCOMPARE(sqlite3_exec(other, "ALTER TABLE MontReg RENAME TO Elsewhere", nullptr, nullptr, nullptr), SQLITE_OK);
        bool opened = false;
        whilePreviewOpen([&](PreviewWindow *) { opened = true; });
        m_fx->form()->Orvintaen1Click();
        // The table gets its name back right after the click returns, so the later preview and
        // cleanup find it.
        QCOMPARE(sqlite3_exec(other, "ALTER TABLE Elsewhere RENAME TO MontReg", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        QVERIFY(!opened);
        // Exactly one request, an error box. Nothing else asked the user.
        QCOMPARE(int(m_answers->requests.size()), 1);
        QCOMPARE(m_answers->requests.first().kind, orv::ctl::DialogRequest::Kind::ErrorBox);
        // The message names the cursor that failed, followed by ": ".
        QVERIFY2(m_answers->requests.first().text.startsWith("MontAllTable: "),
                 qPrintable(m_answers->requests.first().text));
        QVERIFY(!QRListForm);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<PreviewWindow *>(w));
        // The grid is live again and the report works once the table is free.
        QVERIFY(!m_fx->dm()->MontAllTable.controlsDisabled());
        int pages = 0;
        whilePreviewOpen([&](PreviewWindow *w) { pages = w->report().pageCount(); });
        m_fx->form()->Orvintaen1Click();
        // 120 coins give 39 + 41 + 40 rows, three pages.
        QCOMPARE(pages, 3);
    }

    // A database error while printing from the preview: the error box, and
    // the preview keeps the pages it showed, with "Udskriv" ready to try
    // again once the table is back.
    void previewKeepsItsPagesWhenPrintingFails()
    {
        fillCoins(120);
        open();
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QDir(m_fx->folder()).filePath("MontReg.DB").toUtf8().constData(), &other), SQLITE_OK);
        orv::db::registerDanishCollation(other);
        struct Seen
        {
            int pages = 0;
            int errors = 0;
            int pagesAfterError = 0;
            QString label;
            bool printEnabled = false;
            bool sheetShown = false;
            int pagesAfterRetry = 0;
            int errorsAfterRetry = 0;
        } seen;
        whilePreviewOpen([&](PreviewWindow *w) {
            seen.pages = w->report().pageCount();
            // Page 2 is shown before the failure, so the label below must still name it.
            w->setCurrentPage(2);
            // The table is renamed only after the preview has its pages, so only the new read made
            // for printing fails.
            QCOMPARE(sqlite3_exec(other, "ALTER TABLE MontReg RENAME TO Elsewhere", nullptr, nullptr, nullptr),
                     SQLITE_OK);
            // Printing reads the overview again and meets the missing table.
            w->action("Print")->trigger();
            seen.errors = int(m_answers->requests.size());
            seen.pagesAfterError = w->report().pageCount();
            seen.label = w->findChild<QLabel *>("PageLabel")->text();
            seen.printEnabled = w->action("Print")->isEnabled();
            seen.sheetShown = w->findChild<QWidget *>("PageView")->isVisible();
            QCOMPARE(sqlite3_exec(other, "ALTER TABLE Elsewhere RENAME TO MontReg", nullptr, nullptr, nullptr),
                     SQLITE_OK);
            // With the table back, printing again succeeds without another error box.
            w->action("Print")->trigger();
            seen.pagesAfterRetry = w->report().pageCount();
            seen.errorsAfterRetry = int(m_answers->requests.size());
        });
        m_fx->form()->Orvintaen1Click();
        sqlite3_close(other);
        QCOMPARE(seen.pages, 3);
        QCOMPARE(seen.errors, 1);
        QCOMPARE(m_answers->requests.first().kind, orv::ctl::DialogRequest::Kind::ErrorBox);
        QVERIFY2(m_answers->requests.first().text.startsWith("MontAllTable: "),
                 qPrintable(m_answers->requests.first().text));
        QCOMPARE(seen.pagesAfterError, 3);
        QCOMPARE(seen.label, QString("Side 2 af 3"));
        QVERIFY(seen.printEnabled);
        QVERIFY(seen.sheetShown);
        QCOMPARE(seen.pagesAfterRetry, 3);
        QCOMPARE(seen.errorsAfterRetry, 1);
        // The last job written is the successful retry, all three pages.
        const orv::test::PdfText pdf = orv::test::readPdf(m_printer->files.last());
        QVERIFY2(pdf.ok, qPrintable(pdf.error));
        QCOMPARE(int(pdf.pages.size()), 3);
    }

    // Printing from the preview produces the report again from the overview
    // as it is then: here after the user chose another selection in the main
    // window while the preview was open. The dialog starts from the print
    // defaults.
    void printFromThePreviewUsesTheOverviewAsItIsThen()
    {
        // 100 coins: 39 + 41 + 20, three pages, and 25 Østrig coins by coinRow's cycle.
        fillCoins(100);
        open();
        TDM *dm = m_fx->dm();
        int pagesBefore = 0, pagesAfter = 0;
        whilePreviewOpen([&](PreviewWindow *w) {
            pagesBefore = w->report().pageCount();
            // The selection is changed in the main window while the preview is open, just before
            // printing.
            QVERIFY(dm->LandTable.locate("Land", {"Østrig"}));
            m_fx->form()->LandBtnClick();
            w->action("Print")->trigger();
            pagesAfter = w->report().pageCount();
        });
        m_fx->form()->Orvintaen1Click();
        QCOMPARE(pagesBefore, 3);
        QCOMPARE(pagesAfter, 1);
        QCOMPARE(int(m_printer->offers.size()), 1);
        const PdfPrintTarget::Offer offer = m_printer->offers.first();
        QCOMPARE(offer.copies, 1);
        QCOMPARE(offer.range, QPrinter::AllPages);
        QCOMPARE(offer.duplex, QPrinter::DuplexNone);
        QCOMPARE(offer.orientation, QPageLayout::Portrait);
        // The dialog was offered with the three pages the preview showed, while the printed file
        // holds the single page of the new selection.
        QCOMPARE(offer.pageCount, 3);
        const orv::test::PdfText pdf = orv::test::readPdf(m_printer->files.first());
        QVERIFY2(pdf.ok, qPrintable(pdf.error));
        QCOMPARE(int(pdf.pages.size()), 1);
        const QString text = pdf.pageText(1);
        // All 25 Østrig coins fit on one page.
        QCOMPARE(int(text.count("Østrig")), 25);
        QVERIFY(!text.contains("Danmark") && !text.contains("Sverige"));
        // The print's walk leaves the overview on its last record.
        QCOMPARE(dm->MontAllTable.recNo(), dm->MontAllTable.recordCount() - 1);
        QVERIFY(m_answers->requests.isEmpty());
    }

    // The dialog's choices: pages, copies, paper turned; a cancelled dialog
    // prints nothing; a printer that cannot start shows the error box.
    void printChoices_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QStringList>("footers");
        // The report has 162 coins, which is four pages. from and to are page numbers, and 0 means
        // no range, that is, all pages.
        QTest::newRow("pages 2 to 3") << 2 << 3 << 1 << true << QStringList({"Side 2", "Side 3"});
        QTest::newRow("two copies collated")
            << 2 << 3 << 2 << true << QStringList({"Side 2", "Side 3", "Side 2", "Side 3"});
        // Uncollated copies repeat each page before moving to the next.
        QTest::newRow("two copies uncollated")
            << 1 << 2 << 2 << false << QStringList({"Side 1", "Side 1", "Side 2", "Side 2"});
        QTest::newRow("all pages") << 0 << 0 << 1 << true << QStringList({"Side 1", "Side 2", "Side 3", "Side 4"});
    }
    void printChoices()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QStringList, footers);
        Listed l(rowsOnPage(true) + 3 * rowsOnPage(false));
        // Called on the printer in place of a person's choices in the dialog.
        m_printer->choose = [&](QPrinter &printer) {
            if (from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(from, to);
            }
            printer.setCopyCount(copies);
            printer.setCollateCopies(collate);
        };
        // Answers true when the dialog was accepted and the job printed.
        QVERIFY(orv::report::printWithDialog(l.report));
        const orv::test::PdfText pdf = orv::test::readPdf(m_printer->files.last());
        QVERIFY2(pdf.ok, qPrintable(pdf.error));
        QStringList seen;
        for (int page = 1; page <= pdf.pages.size(); ++page)
            seen << pdf.pageText(page).section(' ', -2);
        QCOMPARE(seen, footers);
    }

    void printLandscapeAndCancel()
    {
        // 40 coins: two pages, the second holding one row.
        Listed l(rowsOnPage(true) + 1);
        // A refused dialog counts as an offer but writes no file, and printWithDialog answers
        // false.
        m_printer->acceptDialog = false;
        QVERIFY(!orv::report::printWithDialog(l.report));
        QCOMPARE(int(m_printer->offers.size()), 1);
        QVERIFY(m_printer->files.isEmpty());

        m_printer->acceptDialog = true;
        m_printer->choose = [](QPrinter &printer) { printer.setPageOrientation(QPageLayout::Landscape); };
        QVERIFY(orv::report::printWithDialog(l.report));
        const orv::test::PdfText pdf = orv::test::readPdf(m_printer->files.last());
        QVERIFY2(pdf.ok, qPrintable(pdf.error));
        // The landscape job's pages are 297 × 210 mm.
        QVERIFY(near(pdf.pages.first().width(), 297.0) && near(pdf.pages.first().height(), 210.0));
        // The last printed page still ends with its own page number.
        QVERIFY(pdf.pageText(pdf.pages.size()).endsWith(QStringLiteral("Side %1").arg(pdf.pages.size())));
        // The report itself stays on its own paper.
        QVERIFY(!l.report.page().landscape);
        QCOMPARE(l.report.pageCount(), 2);
    }

    void printerThatCannotStart()
    {
        Listed l(5);
        // The output goes to a folder that does not exist, so the printer cannot start.
        m_printer->choose = [](QPrinter &printer) { printer.setOutputFileName("/nonexistent-folder/x/job.pdf"); };
        // A preview window built directly on the report, without the main window.
        PreviewWindow window(l.report);
        l.report.layOut();
        // The window takes in the new layout only after the report has been laid out.
        window.refresh();
        window.print();
        QCOMPARE(int(m_answers->requests.size()), 1);
        QCOMPARE(m_answers->requests.first().kind, orv::ctl::DialogRequest::Kind::ErrorBox);
        // The error box carries the report's title as its caption.
        QCOMPARE(m_answers->requests.first().caption, QString("Orvinta"));
    }

    void previewPagesAndZooms()
    {
        // 39 + 41 + 1 = 81 coins, three pages.
        Listed l(rowsOnPage(true) + rowsOnPage(false) + 1);
        l.report.layOut();
        PreviewWindow w(l.report);
        w.resize(900, 700);
        w.show();
        QCOMPARE(w.currentPage(), 1);
        // On the first page there is nothing before it, so the action is disabled.
        QVERIFY(!w.action("PriorPage")->isEnabled());
        w.action("NextPage")->trigger();
        QCOMPARE(w.currentPage(), 2);
        w.action("LastPage")->trigger();
        QCOMPARE(w.currentPage(), 3);
        QVERIFY(!w.action("NextPage")->isEnabled());
        // Keys sent to the window page as well as the toolbar actions do.
        QTest::keyClick(&w, Qt::Key_PageUp);
        QCOMPARE(w.currentPage(), 2);
        w.action("FirstPage")->trigger();
        QCOMPARE(w.currentPage(), 1);
        // Zoom is set to 100 % first, so the steps below can be judged against 1.0.
        w.setZoom(1.0);
        w.action("ZoomIn")->trigger();
        QVERIFY(w.zoom() > 1.0);
        w.action("ZoomOut")->trigger();
        // Two steps out after one step in end below 100 %.
        w.action("ZoomOut")->trigger();
        QVERIFY(w.zoom() < 1.0);
        // A whole A4 page fits in a 900 × 700 window only below 100 %.
        w.fitPage();
        QVERIFY(w.zoom() > 0.0 && w.zoom() < 1.0);
        // A page image at 100 %: A4 at the screen's resolution, with ink on it.
        const QImage page = w.pageImage(1, 1.0);
        const double dpi = w.logicalDpiX();
        // The image's pixel size divided by its pixel ratio gives the logical size. At 96 dpi that
        // is 793.7 × 1122.5.
        QVERIFY(std::abs(page.width() / page.devicePixelRatio() - 210.0 * dpi / 25.4) < 1.0);
        QVERIFY(std::abs(page.height() / page.devicePixelRatio() - 297.0 * dpi / 25.4) < 1.0);
        // The column header's silver at its place, white above it.
        const double px = dpi / 25.4 * page.devicePixelRatio();
        // 100 mm across and 10 + 11.64 + 5.5 = 27.14 mm down lies inside the column header band,
        // which runs from 21.64 to 28.25 mm.
        QCOMPARE(QColor(page.pixel(int(100 * px), int((kTop + kTitle + 5.5) * px))), QColor(192, 192, 192));
        // 5 mm down is in the top margin.
        QCOMPARE(QColor(page.pixel(int(100 * px), int(5 * px))), QColor(Qt::white));
    }

    // The preview opens with the keyboard on the page, as a document viewer
    // does: Page Up and Page Down, Home and End (with or without Ctrl) page,
    // + and - zoom; after a zoom is chosen in the box the keys page again.
    void previewKeys_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("page");
        // Zoom compares the final zoom with the zoom the preview opened at.
        QTest::addColumn<int>("zoom"); // -1 smaller, 0 as it opened, 1 larger
        QTest::newRow("Page Down") << QStringList{"PgDown"} << 2 << 0;
        QTest::newRow("Page Down twice, Page Up") << QStringList{"PgDown", "PgDown", "PgUp"} << 2 << 0;
        QTest::newRow("End") << QStringList{"End"} << 3 << 0;
        QTest::newRow("End, Home") << QStringList{"End", "Home"} << 1 << 0;
        QTest::newRow("Ctrl+End") << QStringList{"Ctrl+End"} << 3 << 0;
        QTest::newRow("Ctrl+End, Ctrl+Home") << QStringList{"Ctrl+End", "Ctrl+Home"} << 1 << 0;
        // Paging past the last page stays on page 3.
        QTest::newRow("Page Down past the last page") << QStringList{"PgDown", "PgDown", "PgDown", "PgDown"} << 3 << 0;
        QTest::newRow("plus") << QStringList{"+"} << 1 << 1;
        QTest::newRow("minus") << QStringList{"-"} << 1 << -1;
        // After a zoom is chosen in the box, the keyboard must come back to the page.
        QTest::newRow("a zoom chosen, then Page Down") << QStringList{"150 %", "PgDown"} << 2 << 1;
        QTest::newRow("a zoom chosen, then End") << QStringList{"50 %", "End"} << 3 << -1;
    }
    void previewKeys()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, page);
        QFETCH(int, zoom);
        // 81 coins: three pages.
        Listed l(rowsOnPage(true) + rowsOnPage(false) + 1);
        struct Seen
        {
            QString focusAtStart;
            double zoomAtStart = 0;
            int page = 0;
            double zoom = 0;
            QString label;
            QString focusAtEnd;
        } seen;
        duringPreview(l.report, [&](PreviewWindow *w) {
            const auto focus = [w] {
                // Falls back to the window's own focus widget when the application reports none,
                // as can happen when the window is not active during a test.
                QWidget *f = QApplication::focusWidget() ? QApplication::focusWidget() : w->focusWidget();
                return f ? f->objectName() : QString();
            };
            seen.focusAtStart = focus();
            seen.zoomAtStart = w->zoom();
            for (const QString &key : keys) {
                // Each key goes to whatever holds focus at that moment, so a zoom box that kept
                // focus would receive the keys that follow.
                QWidget *keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : w->focusWidget();
                if (!keyboard)
                    keyboard = w;
                if (key.endsWith('%')) {
                    // Chosen with the mouse in the zoom box.
                    auto *box = w->findChild<QComboBox *>("ZoomBox");
                    // Focus goes to the box first, as after a click, so the test shows whether the
                    // preview takes it back.
                    box->setFocus();
                    const int index = box->findText(key);
                    box->setCurrentIndex(index);
                    // setCurrentIndex does not emit activated, which stands for a user's choice,
                    // so the signal is emitted here by hand.
                    emit box->activated(index);
                } else if (key == "PgDown") {
                    QTest::keyClick(keyboard, Qt::Key_PageDown);
                } else if (key == "PgUp") {
                    QTest::keyClick(keyboard, Qt::Key_PageUp);
                } else if (key == "Home" || key == "End" || key == "Ctrl+Home" || key == "Ctrl+End") {
                    QTest::keyClick(keyboard, key.endsWith("Home") ? Qt::Key_Home : Qt::Key_End,
                                    key.startsWith("Ctrl") ? Qt::ControlModifier : Qt::NoModifier);
                } else {
                    QTest::keyClick(keyboard, key == "+" ? Qt::Key_Plus : Qt::Key_Minus);
                }
            }
            seen.page = w->currentPage();
            seen.zoom = w->zoom();
            seen.label = w->findChild<QLabel *>("PageLabel")->text();
            seen.focusAtEnd = focus();
        });
        QCOMPARE(seen.focusAtStart, QString("PageView"));
        QCOMPARE(seen.page, page);
        QCOMPARE(seen.label, QStringLiteral("Side %1 af 3").arg(page));
        // Maps the change in zoom to −1, 0 or 1, with 1e-9 ignoring floating-point noise.
        QCOMPARE(seen.zoom > seen.zoomAtStart + 1e-9 ? 1 : seen.zoom < seen.zoomAtStart - 1e-9 ? -1 : 0, zoom);
        QCOMPARE(seen.focusAtEnd, QString("PageView"));
    }

private:
    std::unique_ptr<orv::ctl::RecordingAnswerer> m_answers;
    std::unique_ptr<orv::test::WindowFixture> m_fx;
    std::unique_ptr<QTemporaryDir> m_jobs;
    std::unique_ptr<PdfPrintTarget> m_printer;

    // Coins over four countries, 25 of Østrig for every 100.
    void fillCoins(int count)
    {
        // Writes straight into the fixture's database files before the main window opens them.
        const QString folder = m_fx->folder();
        orv::test::sql(folder, "MontLand.DB",
                       "INSERT INTO MontLand (Land) VALUES ('Danmark'), ('Norge'), ('Sverige'), ('Østrig')");
        QString values;
        // Coins use coinRow(1) to coinRow(count) with Regnr 1 to count. Jubilaeum is always Nej,
        // and Aarstal and Antal are written unquoted as numbers.
        for (int i = 1; i <= count; ++i) {
            const QStringList r = coinRow(i);
            // For i = 1 the tuple is (1,'Sverige',1851,'Regent 1','Sølv','Nej','2','1',2,'1+').
            // For later tuples %1 adds a leading comma, and the eight-argument arg fills %3 to %10
            // in order.
            values += QStringLiteral("%1(%2,'%3',%4,'%5','%6','Nej','%7','%8',%9,'%10')")
                          .arg(i == 1 ? "" : ",")
                          .arg(i)
                          .arg(r.at(0), r.at(1), r.at(2), r.at(3), r.at(4), r.at(5), r.at(6), r.at(7));
        }
        orv::test::sql(folder, "MontReg.DB",
                       "INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum, Paalydende1, "
                       "Paalydende2, Antal, Vaerdi1) VALUES "
                           + values);
    }
    void open()
    {
        m_fx->open();
        // Waits until the main window is on the screen before any test clicks in it.
        QVERIFY(QTest::qWaitForWindowExposed(m_fx->form()));
    }
    // The overview's rows as the grid shows them, in the report's columns.
    QList<QStringList> overviewRows() const
    {
        // Rows are read from the cursor behind the overview grid, as text, in kFields order, so
        // they compare directly with the report's detail lines.
        const orv::db::TableCursor &c = m_fx->dm()->MontAllTable;
        QList<QStringList> rows;
        for (int row = 0; row < c.rowCount(); ++row) {
            QStringList r;
            for (const char *f : kFields)
                r << c.textAt(row, c.fieldIndex(f));
            rows << r;
        }
        return rows;
    }
    // Runs `look` once the next preview is open, then closes it.
    void whilePreviewOpen(std::function<void(PreviewWindow *)> look)
    {
        auto *timer = new QTimer(this);
        // Held in m_timer, so cleanup can stop it before the fixture goes away, and a new call
        // replaces any earlier timer.
        m_timer.reset(timer);
        timer->setInterval(0);
        connect(timer, &QTimer::timeout, this, [timer, look] {
            // QRListForm is the global report pointer. It stays null until a request has created
            // the report.
            PreviewWindow *w = QRListForm ? QRListForm->previewWindow() : nullptr;
            if (!w || !w->isVisible())
                return; // not yet
            timer->stop();
            look(w);
            w->close();
        });
        timer->start();
    }
    std::unique_ptr<QTimer> m_timer;
};

// QTEST_MAIN creates the application object and runs the slots in the order they are declared.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
