/*
 * Draws grouped figures as a pie, vertical bars, lying bars or stacked lying bars, and saves what
 * it shows as PNG, SVG or PDF. Each call to showFigures empties the chart through clearChart and
 * builds series and axes anew; showMessage leaves only a title. A double click on a slice or bar
 * emits groupActivated with the group's index in figures.groups, whatever order the chart draws
 * groups in. write paints through paintChart, at the viewport's size, into a QSaveFile that
 * replaces the file only on success.
 */
#include "platform/charts/groupchartview.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QPieSeries>
#include <QPieSlice>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QValueAxis>

namespace orv::charts {

namespace {

// Colours that stay apart from each other; the gathered rest is grey.
const QColor kColours[]
    = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c), QColor(0xd6, 0x27, 0x28),
       QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2), QColor(0xbc, 0xbd, 0x22),
       QColor(0x17, 0xbe, 0xcf), QColor(0x39, 0x3b, 0x79), QColor(0x63, 0x79, 0x39), QColor(0x84, 0x3c, 0x39)};
const QColor kRestColour(0x9a, 0x9a, 0x9a);

// The least a chart needs to be read.
constexpr QSize kMinimumSize(360, 260);

// Cycles the twelve colours, so index 13 gets the second; the rest is grey whatever its index.
QColor colour(int index, bool rest)
{
    return rest ? kRestColour : kColours[index % int(std::size(kColours))];
}

QValueAxis *valueAxis(const QString &title, qint64 maximum)
{
    auto *axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    // At least 1, so an all-zero chart still has a range.
    axis->setRange(0, double(std::max<qint64>(maximum, 1)));
    axis->applyNiceNumbers();
    // Below 10, one tick per whole number: a maximum of 4 gives 5 ticks, 0 to 4, so no tick falls
    // between integers under "%.0f" labels.
    if (axis->max() < 10) // whole numbers only
        axis->setTickCount(int(axis->max()) + 1);
    return axis;
}

} // namespace

GroupChartView::GroupChartView(QWidget *parent)
    : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    chart()->setAnimationOptions(QChart::NoAnimation);
    chart()->legend()->hide();
    setMinimumSize(kMinimumSize);
}

void GroupChartView::clearChart()
{
    QChart *c = chart();
    // removeAllSeries deletes the series; removeAxis only detaches an axis, so each is deleted
    // here.
    c->removeAllSeries();
    for (QAbstractAxis *axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    m_hasFigures = false;
    m_groupCount = 0;
}

void GroupChartView::showMessage(const QString &message)
{
    clearChart();
    // A bar chart may have grown the minimum size with its groups.
    setMinimumSize(kMinimumSize);
    chart()->legend()->hide();
    chart()->setTitle(message);
}

void GroupChartView::showFigures(const GroupedFigures &figures, ChartKind kind, const QString &title,
                                 const QString &valueTitle, const QLocale &locale)
{
    clearChart();
    QChart *c = chart();
    c->setTitle(title);
    m_kind = kind;
    m_groupCount = int(figures.groups.size());
    m_hasFigures = true;
    const int n = m_groupCount;

    if (kind == ChartKind::Pie) {
        auto *series = new QPieSeries;
        for (int i = 0; i < n; ++i) {
            const Group &g = figures.groups.at(i);
            QPieSlice *slice = series->append(g.label, double(g.value));
            const double share = figures.share(i);
            // The legend carries the names and shares.
            slice->setLabel(QStringLiteral("%1: %2 %").arg(g.label, locale.toString(share, 'f', 1)));
            slice->setColor(colour(i, g.rest));
            slice->setBorderColor(Qt::white);
            slice->setLabelVisible(false);
        }
        connect(series, &QPieSeries::doubleClicked, this,
                [this, series](QPieSlice *slice) { emit groupActivated(int(series->slices().indexOf(slice))); });
        c->addSeries(series);
        c->legend()->setAlignment(Qt::AlignRight);
        c->legend()->show();
        setMinimumSize(kMinimumSize);
        return;
    }

    // Horizontal bars read from the top, where the axis starts at the bottom.
    // Stacked bars lie down too, so that long names stay readable beside them.
    const bool horizontal = kind == ChartKind::HorizontalBar || kind == ChartKind::StackedBar;
    // Maps both ways between bar place and group index: with n = 3 lying bars, place 0 (bottom)
    // shows group 2, so group 0 stands on top.
    auto groupAt = [horizontal, n](int index) { return horizontal ? n - 1 - index : index; };
    QStringList categories;
    for (int i = 0; i < n; ++i)
        categories << figures.groups.at(groupAt(i)).label;

    QAbstractBarSeries *series = nullptr;
    qint64 maximum = 0;
    // Without stack labels a StackedBar kind falls to a single lying set.
    if (kind == ChartKind::StackedBar && !figures.stackLabels.isEmpty()) {
        series = new QHorizontalStackedBarSeries;
        for (int s = 0; s < figures.stackLabels.size(); ++s) {
            auto *set = new QBarSet(figures.stackLabels.at(s));
            // Only the last stack can be the rest, and only when figures.restStack is set.
            const bool restStack = s == figures.stackLabels.size() - 1 && figures.restStack;
            set->setColor(colour(s, restStack));
            set->setBorderColor(Qt::white);
            for (int i = 0; i < n; ++i)
                set->append(double(figures.groups.at(groupAt(i)).stacks.value(s)));
            series->append(set);
        }
        c->legend()->setAlignment(Qt::AlignBottom);
        c->legend()->show();
    } else {
        series = horizontal ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                            : static_cast<QAbstractBarSeries *>(new QBarSeries);
        auto *set = new QBarSet(valueTitle);
        set->setColor(colour(0, false));
        set->setBorderColor(colour(0, false));
        set->setLabelColor(Qt::black); // beside the bar, on the chart's white
        for (int i = 0; i < n; ++i)
            set->append(double(figures.groups.at(groupAt(i)).value));
        // The gathered rest stands apart in grey.
        set->setSelectedColor(kRestColour);
        for (int i = 0; i < n; ++i) {
            if (figures.groups.at(groupAt(i)).rest)
                set->selectBar(i);
        }
        series->append(set);
        series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        c->legend()->hide();
    }
    for (const Group &g : figures.groups)
        maximum = std::max(maximum, g.value);
    series->setBarWidth(0.8);
    connect(series, &QAbstractBarSeries::doubleClicked, this,
            [this, groupAt](int index, QBarSet *) { emit groupActivated(groupAt(index)); });
    c->addSeries(series);

    auto *categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    // Next the minimum size grows with the groups: 10 lying bars need 10 * 24 + 170 = 410 px of
    // height, 10 standing bars 10 * 28 + 160 = 440 px of width.
    series->setLabelsVisible(kind != ChartKind::StackedBar);
    // Qt Charts cuts a name short when it is taller (or, standing, wider)
    // than its bar's place: with many groups the chart grows instead, and the
    // window scrolls it.
    if (horizontal)
        setMinimumSize(kMinimumSize.width(), std::max(kMinimumSize.height(), n * 24 + 170));
    else
        setMinimumSize(std::max(kMinimumSize.width(), n * 28 + 160), kMinimumSize.height());

    // Room beyond the longest bar for its figure.
    QValueAxis *values = valueAxis(valueTitle, qint64(double(maximum) * 1.12) + 1);
    // The value axis ends beyond the largest figure: 50 gives 56 + 1 = 57 before nice numbers.
    if (horizontal) {
        c->addAxis(categoryAxis, Qt::AlignLeft);
        c->addAxis(values, Qt::AlignBottom);
    } else {
        // Names wider than their bar's place stand upright.
        const QFontMetrics metrics(categoryAxis->labelsFont());
        int widest = 0;
        for (const QString &name : categories)
            widest = std::max(widest, metrics.horizontalAdvance(name));
        // A width of 440 with n = 10 leaves 440 / 12 = 36 px per name; a 40 px name needs 48 with
        // its margin, so all names stand upright.
        if (widest + 8 > std::max(width(), minimumWidth()) / std::max(n + 2, 1))
            categoryAxis->setLabelsAngle(-90);
        c->addAxis(categoryAxis, Qt::AlignBottom);
        c->addAxis(values, Qt::AlignLeft);
    }
    series->attachAxis(categoryAxis);
    series->attachAxis(values);
}

QSize GroupChartView::pictureSize() const
{
    // Files take the size of the view as shown.
    return viewport()->size();
}

void GroupChartView::paintChart(QPainter &painter, const QRectF &target)
{
    // A chart shown a moment ago may not have been laid out yet: its axes
    // are placed when the layout request that showing it posted is handled.
    QCoreApplication::sendPostedEvents(chart(), QEvent::LayoutRequest);
    // Activating the layout places axes and series before painting.
    if (QGraphicsLayout *layout = chart()->layout())
        layout->activate();
    const QRect source = viewport()->rect();
    painter.save();
    // KeepAspectRatio keeps the chart undistorted when target and view differ in shape; save and
    // restore return the caller's painter as it was.
    painter.fillRect(target, Qt::white);
    render(&painter, target, source, Qt::KeepAspectRatio);
    painter.restore();
}

bool GroupChartView::write(const QString &path, ChartFile format, QString *error)
{
    const QSize size = pictureSize();
    QSaveFile file(path);
    // Cancelling leaves any file at path untouched, so a failed export never replaces it.
    auto failed = [&](const QString &why) {
        file.cancelWriting();
        if (error)
            *error = why;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    const QRectF target(QPointF(0, 0), QSizeF(size));
    switch (format) {
    case ChartFile::Png: {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintChart(painter, target);
        }
        QImageWriter writer(&file, "png");
        if (!writer.write(image))
            return failed(writer.errorString());
        break;
    }
    case ChartFile::Svg: {
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(chart()->title());
        QPainter painter;
        if (!painter.begin(&generator))
            return failed(file.errorString());
        paintChart(painter, target);
        painter.end();
        break;
    }
    case ChartFile::Pdf: {
        QPdfWriter writer(&file);
        writer.setTitle(chart()->title());
        writer.setCreator(QStringLiteral("Orvinta"));
        // At 72 dots per inch a pixel is a point, so the page sized in points matches the picture,
        // with no margin.
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(QSizeF(size), QPageSize::Point));
        QPainter painter;
        if (!painter.begin(&writer))
            return failed(file.errorString());
        paintChart(painter, target);
        painter.end();
        break;
    }
    }
    // A write that failed during painting shows in the file's error state, checked before anything
    // is committed.
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace orv::charts
