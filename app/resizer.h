#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

// The proportional resizer of a window: it records the window's size and the
// bounds and font sizes of its controls once, and on every later size change
// moves, sizes and re-fonts each control in proportion to the window.
//
// The window size it works with is the size the window itself reports
// (QWidget::size(), the area inside the frame); the reference is whatever
// that size is when recordLayout() runs.
//
// The controls are the window's design components: the descendants marked
// with markControl(), in the order they were created. Controls that fill
// their parent (aligned to the client area) are left to their alignment.
class TFormResizer : public QObject
{
    Q_OBJECT

public:
    explicit TFormResizer(QWidget *form);

    bool ResizeFonts = true;
    int MinFontSize = 8;
    int MaxFontSize = 48;

    // Records the reference layout; only the first call does anything.
    void recordLayout();
    bool isRecorded() const { return !m_reference.isEmpty(); }
    QSize referenceSize() const { return m_reference; }

    // Rescales every recorded control to the window's present size. Does
    // nothing before the reference layout is recorded.
    void rescale();

    // Marks a widget as a component of the window design.
    static void markControl(QWidget *control);
    static bool isControl(const QWidget *control);

    // Half-way values go to the even neighbour: 12.5 -> 12, 13.5 -> 14.
    static int roundHalfEven(double value);

    struct Record
    {
        QPointer<QWidget> control;
        QRect bounds;
        bool hasFont = false;
        QFont font;
        int fontSize = 0; // points
        bool scalesWidth = true;
        QSize windowSize;
    };
    const QList<Record> &records() const { return m_records; }

private:
    void place(const Record &record, const QRect &bounds, bool fitLabel);

    QWidget *m_form;
    QSize m_reference;
    QList<Record> m_records;
};
