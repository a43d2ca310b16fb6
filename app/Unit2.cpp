#include "app/Unit2.h"

#include "platform/db/tablecursor.h"

using orv::report::Band;
using orv::report::BandType;
using orv::report::Element;
using orv::report::Frame;
using orv::report::SystemData;

TQRListForm *QRListForm = nullptr;

namespace {

QFont arial(double points, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

const QColor Navy(0x00, 0x00, 0x80);
const QColor Silver(0xC0, 0xC0, 0xC0);

} // namespace

TQRListForm::TQRListForm(orv::db::TableCursor &dataSet, QObject *owner)
    : orv::report::Report(owner)
    , m_dataSet(dataSet)
{
    setObjectName(QStringLiteral("QRListForm"));
    setTitle(QStringLiteral("Orvinta"));
    // A4 portrait, as the template stores it: tenths of a millimetre.
    page() = orv::report::PageSetup::fromTenths(2970, 2100, 100, 100, 100, 100, 0);
    setFont(arial(10));
    setFontColor(Qt::black);
    setLastPageFooter(true);
    setPrintIfEmpty(false);
    setSource(&m_dataSet);

    // The title, once, at the top of the first page.
    Band title{QStringLiteral("TitleBand1"), BandType::Title, 11.64, Qt::white, {}, {}};
    Element sys1 = systemData(QStringLiteral("QRSysData1"), QRectF(0.0, 1.06, 0.0, 0.0), SystemData::ReportTitle);
    sys1.font = arial(20, true);
    sys1.color = Navy;
    sys1.alignment = Qt::AlignHCenter;
    sys1.alignToBand = true;
    sys1.autoSize = true;
    title.elements << sys1;

    // The columns: left edge, caption, field and width of the field's box.
    struct Column
    {
        const char *label; // empty: no caption of its own
        const char *caption;
        const char *text;
        const char *field;
        double left;
        double width;
    };
    const Column columns[] = {
        {"QRLabel1", "Land", "QRDBText1", "Land", 2.12, 42.60},
        {"QRLabel2", "Årstal", "QRDBText2", "Aarstal", 46.57, 12.96},
        {"QRLabel3", "Regent", "QRDBText3", "Regent", 61.38, 38.36},
        {"QRLabel4", "Legering", "QRDBText4", "Legering", 101.60, 27.78},
        // "Pålydende" stands over both face values.
        {"QRLabel5", "Pålydende", "QRDBText5", "Paalydende1", 131.23, 12.96},
        {"", "", "QRDBText6", "Paalydende2", 146.05, 12.96},
        {"QRLabel6", "Antal", "QRDBText7", "Antal", 160.87, 10.32},
        {"QRLabel7", "Kons.grad", "QRDBText8", "Vaerdi1", 173.57, 12.96},
    };

    Band header{QStringLiteral("ColumnHeaderBand1"), BandType::ColumnHeader, 6.61, Silver, Frame::all(), {}};
    Band detail{QStringLiteral("DetailBand1"), BandType::Detail, 6.35, Qt::white, {}, {}};
    for (const Column &c : columns) {
        if (*c.label) {
            Element caption
                = label(QString::fromLatin1(c.label), QRectF(c.left, 0.79, 0.0, 0.0), QString::fromUtf8(c.caption));
            caption.autoSize = true; // transparent over the silver
            header.elements << caption;
        }
        Element text
            = dataField(QString::fromLatin1(c.text), QRectF(c.left, 0.79, c.width, 4.50), QString::fromLatin1(c.field));
        text.background = Qt::white;
        text.wordWrap = true; // inside its box, which neither grows nor shrinks
        detail.elements << text;
    }

    // "Side " and the page number, right-aligned, at the foot of every page.
    Band footer{QStringLiteral("PageFooterBand1"), BandType::PageFooter, 6.35, Qt::white, {}, {}};
    Element sys2 = systemData(QStringLiteral("QRSysData2"), QRectF(170.92, 1.06, 19.05, 4.50), SystemData::PageNumber,
                              QStringLiteral("Side "));
    sys2.alignment = Qt::AlignRight; // its box ends at the band's right edge
    footer.elements << sys2;

    // Every band is as wide as the template's printable width.
    bands() = {title, header, detail, footer};
    for (Band &b : bands())
        b.width = 189.97;
}

TQRListForm::~TQRListForm() = default;
