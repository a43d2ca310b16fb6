#include "platform/charts/groupchartview.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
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

// Slices smaller than this carry no label of their own (the legend has it).
constexpr double kLabelledSliceShare = 2.0;

QValueAxis *valueAxis(const QString &title, qint64 maximum)
{
    auto *axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setRange(0, double(std::max<qint64>(maximum, 1)));
    axis->applyNiceNumbers();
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
}

void GroupChartView::clearChart()
{
    QChart *c = chart();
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
            slice->setLabel(QStringLiteral("%1: %2 %").arg(g.label, locale.toString(share, 'f', 1)));
            slice->setLabelVisible(share >= kLabelledSliceShare);
        }
        connect(series, &QPieSeries::doubleClicked, this,
                [this, series](QPieSlice *slice) { emit groupActivated(int(series->slices().indexOf(slice))); });
        c->addSeries(series);
        c->legend()->setAlignment(Qt::AlignRight);
        c->legend()->show();
        return;
    }

    // Horizontal bars read from the top, where the axis starts at the bottom.
    // Stacked bars lie down too, so that long names stay readable beside them.
    const bool horizontal = kind == ChartKind::HorizontalBar || kind == ChartKind::StackedBar;
    auto groupAt = [horizontal, n](int index) { return horizontal ? n - 1 - index : index; };
    QStringList categories;
    for (int i = 0; i < n; ++i)
        categories << figures.groups.at(groupAt(i)).label;

    QAbstractBarSeries *series = nullptr;
    qint64 maximum = 0;
    if (kind == ChartKind::StackedBar && !figures.stackLabels.isEmpty()) {
        series = new QHorizontalStackedBarSeries;
        for (int s = 0; s < figures.stackLabels.size(); ++s) {
            auto *set = new QBarSet(figures.stackLabels.at(s));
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
        for (int i = 0; i < n; ++i)
            set->append(double(figures.groups.at(groupAt(i)).value));
        series->append(set);
        series->setLabelsVisible(n <= 40);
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
    // Room beyond the longest bar for its figure.
    QValueAxis *values = valueAxis(valueTitle, qint64(double(maximum) * 1.12) + 1);
    if (horizontal) {
        c->addAxis(categoryAxis, Qt::AlignLeft);
        c->addAxis(values, Qt::AlignBottom);
    } else {
        if (n > 8)
            categoryAxis->setLabelsAngle(-60);
        c->addAxis(categoryAxis, Qt::AlignBottom);
        c->addAxis(values, Qt::AlignLeft);
    }
    series->attachAxis(categoryAxis);
    series->attachAxis(values);
}

QSize GroupChartView::pictureSize() const
{
    return viewport()->size();
}

void GroupChartView::paintChart(QPainter &painter, const QRectF &target)
{
    // A chart shown a moment ago may not have been laid out yet: its axes
    // are placed when the layout request that showing it posted is handled.
    QCoreApplication::sendPostedEvents(chart(), QEvent::LayoutRequest);
    if (QGraphicsLayout *layout = chart()->layout())
        layout->activate();
    const QRect source = viewport()->rect();
    painter.save();
    painter.fillRect(target, Qt::white);
    render(&painter, target, source, Qt::KeepAspectRatio);
    painter.restore();
}

bool GroupChartView::write(const QString &path, ChartFile format, QString *error)
{
    const QSize size = pictureSize();
    QSaveFile file(path);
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
