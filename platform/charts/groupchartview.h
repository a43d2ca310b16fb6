#pragma once

#include "platform/charts/groupfigures.h"

#include <QChartView>

class QPainter;

namespace orv::charts {

enum class ChartKind { Bar, HorizontalBar, Pie, StackedBar };
enum class ChartFile { Png, Svg, Pdf };

// Groups as a chart: vertical or horizontal bars, a pie, or horizontal bars
// split into stacks. A double click on a bar, a part of a bar or a slice reports the
// group. Without figures it shows a message in place of the chart.
class GroupChartView : public QChartView
{
    Q_OBJECT

public:
    explicit GroupChartView(QWidget *parent = nullptr);

    // Shows the groups: `title` above the chart, `valueTitle` along the value
    // axis of the bars. A pie shows each group's share beside its label.
    void showFigures(const GroupedFigures &figures, ChartKind kind, const QString &title, const QString &valueTitle,
                     const QLocale &locale);
    // No chart: only the message.
    void showMessage(const QString &message);
    bool hasFigures() const { return m_hasFigures; }
    ChartKind kind() const { return m_kind; }
    int groupCount() const { return m_groupCount; }

    // The size of the picture a file gets: the chart's size on the screen.
    QSize pictureSize() const;
    // Paints the chart, scaled into `target`, on any paint device.
    void paintChart(QPainter &painter, const QRectF &target);
    // Writes the chart at its size as PNG, SVG or PDF into `path`, whole or
    // not at all (a file there before stays as it was when writing fails).
    // False with the reason in `error` when it could not be written.
    bool write(const QString &path, ChartFile format, QString *error);

    // A double click on the bar, the part of a bar or the slice of a group,
    // as if the user had done it (for tests and for the keyboard).
    void activateGroup(int group) { emit groupActivated(group); }

signals:
    // The index of the group (in the figures shown) the user double-clicked.
    void groupActivated(int group);

private:
    void clearChart();

    bool m_hasFigures = false;
    ChartKind m_kind = ChartKind::Bar;
    int m_groupCount = 0;
};

} // namespace orv::charts
