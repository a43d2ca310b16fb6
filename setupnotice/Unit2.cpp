#include "setupnotice/Unit2.h"

using orv::report::Band;
using orv::report::BandType;
using orv::report::Element;

TQuickReport2 *QuickReport2 = nullptr;

namespace {

// Design pixels at 96 dots per inch, in millimetres.
constexpr double px(double pixels)
{
    return pixels * 25.4 / 96.0;
}

} // namespace

TQuickReport2::TQuickReport2(QObject *owner)
    : orv::report::Report(owner)
{
    setObjectName(QStringLiteral("QuickReport2"));
    // A4 portrait, 10 mm margins, as the template stores them in tenths of a
    // millimetre.
    page() = orv::report::PageSetup::fromTenths(2970, 2100, 100, 100, 100, 100, 0);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10.0);
    setFont(font);
    setFontColor(Qt::black);
    setPrintIfEmpty(true);
    setLastPageFooter(true);

    // 718 x 43 design pixels: 190.0 x 11.38 mm, stored as 1899.71 and 113.77 tenths.
    Band band{QStringLiteral("QRBand1"), BandType::Detail, 11.377, Qt::white, {}, {}};
    Element caption
        = label(QStringLiteral("QRLabel1"), QRectF(px(10), px(10), px(58), px(17)), QStringLiteral("QRLabel1"));
    caption.alignment = Qt::AlignLeft;
    caption.autoSize = true;
    caption.autoStretch = true;
    caption.wordWrap = true;
    caption.background = Qt::white;
    band.elements << caption;
    bands() = {band};
}

TQuickReport2::~TQuickReport2() = default;

void TQuickReport2::setLabelText(const QString &text)
{
    element(QStringLiteral("QRLabel1"))->text = text;
}

QString TQuickReport2::labelText() const
{
    for (const Band &b : bands()) {
        for (const Element &e : b.elements) {
            if (e.name == QLatin1String("QRLabel1"))
                return e.text;
        }
    }
    return {};
}
