#pragma once

// The words of a PDF file with their places, as poppler's pdftotext reads
// them back: what a PDF viewer or printer would find on the pages.

#include <QList>
#include <QProcess>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

namespace orv::test {

struct PdfWord
{
    int page = 0; // from 1
    QString text;
    QRectF mm; // from the page's top left corner
};

struct PdfText
{
    bool ok = false;
    QString error;
    QList<QSizeF> pages; // each page's size in mm
    QList<PdfWord> words;

    QList<PdfWord> onPage(int page) const
    {
        QList<PdfWord> out;
        for (const PdfWord &w : words) {
            if (w.page == page)
                out.append(w);
        }
        return out;
    }
    // The words of a page as a person reads them, line by line from the top
    // and from the left, joined by single spaces.
    QString pageText(int page) const
    {
        QList<PdfWord> onThePage = onPage(page);
        std::stable_sort(onThePage.begin(), onThePage.end(), [](const PdfWord &a, const PdfWord &b) {
            const int la = qRound(a.mm.bottom() * 2), lb = qRound(b.mm.bottom() * 2);
            return la != lb ? la < lb : a.mm.left() < b.mm.left();
        });
        QStringList texts;
        for (const PdfWord &w : std::as_const(onThePage))
            texts << w.text;
        return texts.join(QLatin1Char(' '));
    }
};

inline PdfText readPdf(const QString &path)
{
    constexpr double mmPerPoint = 25.4 / 72.0;
    PdfText out;
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        out.error = QStringLiteral("pdftotext failed: ") + tool.errorString()
                    + QString::fromLocal8Bit(tool.readAllStandardError());
        return out;
    }
    QXmlStreamReader xml(tool.readAllStandardOutput());
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            ++page;
            out.pages.append(QSizeF(a.value(QLatin1String("width")).toDouble() * mmPerPoint,
                                    a.value(QLatin1String("height")).toDouble() * mmPerPoint));
        } else if (xml.name() == QLatin1String("word")) {
            const double x0 = a.value(QLatin1String("xMin")).toDouble() * mmPerPoint;
            const double y0 = a.value(QLatin1String("yMin")).toDouble() * mmPerPoint;
            const double x1 = a.value(QLatin1String("xMax")).toDouble() * mmPerPoint;
            const double y1 = a.value(QLatin1String("yMax")).toDouble() * mmPerPoint;
            out.words.append({page, xml.readElementText(), QRectF(QPointF(x0, y0), QPointF(x1, y1))});
        }
    }
    if (xml.hasError()) {
        out.error = xml.errorString();
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace orv::test
