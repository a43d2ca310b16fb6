#pragma once

#include <QAbstractSpinBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>

// The plain controls of the window design that Qt has no exact match for:
// panels with bevels, labels that size themselves to their text, flat speed
// buttons with a glyph, tool bar buttons with a pressed state, a stretched
// picture, the whole-number spin edit, the open-file dialog component and the
// image list.

namespace orv::ctl {

// A panel: an optional single border, an outer and an inner bevel, and a
// border width between them. Its children are placed inside all of these.
class BevelPanel : public QFrame
{
    Q_OBJECT

public:
    enum class Bevel { None, Lowered, Raised };

    explicit BevelPanel(QWidget *parent = nullptr);

    void setBevelOuter(Bevel bevel);
    Bevel bevelOuter() const { return m_outer; }
    void setBevelInner(Bevel bevel);
    Bevel bevelInner() const { return m_inner; }
    void setBevelWidth(int width);
    int bevelWidth() const { return m_bevelWidth; }
    void setBorderWidth(int width);
    int borderWidth() const { return m_borderWidth; }
    void setSingleBorder(bool on);
    bool singleBorder() const { return m_single; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateMargins();

    Bevel m_outer = Bevel::Raised;
    Bevel m_inner = Bevel::None;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    bool m_single = false;
};

// The tool bar: a strip that holds tool buttons and separators at their places.
class ToolBarStrip : public BevelPanel
{
    Q_OBJECT

public:
    explicit ToolBarStrip(QWidget *parent = nullptr);
};

// A label. With autoSize (the default) it takes the size of its text whenever
// the text or the font changes, also when the text is set through QLabel
// itself (the label notices when it is shown and when its parent is asked to
// lay out again); a right-aligned label keeps its right edge.
class AutoSizeLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)

public:
    explicit AutoSizeLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setAutoSize(bool on);
    bool autoSize() const { return m_autoSize; }
    // Fits the label to its text now (whether or not autoSize is on).
    void fitToText();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();

    bool m_autoSize = true;
};

// A speed button: never takes the keyboard focus; flat ones show a frame
// only under the mouse. Its glyph has a greyed twin for the disabled state.
class SpeedButton : public QToolButton
{
    Q_OBJECT

public:
    explicit SpeedButton(const QString &caption = {}, QWidget *parent = nullptr);

    void setFlat(bool on) { setAutoRaise(on); }
    bool isFlat() const { return autoRaise(); }
    void setGlyph(const QIcon &glyph);

protected:
    // The caption is never shortened: a button too narrow for it cuts it at
    // its edges, the glyph and caption centred together.
    void paintEvent(QPaintEvent *event) override;
};

// A tool bar button showing a picture only. Its pressed state is set by the
// program (setChecked); a click runs the button's handler but never changes
// the state. To a screen reader it is a push button, pressed or not pressed
// (never a check box): the user does not toggle it.
class PictureToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit PictureToolButton(QWidget *parent = nullptr);

protected:
    void nextCheckState() override { }
};

// The gap between two groups of tool bar buttons, with an etched line.
class ToolSeparator : public QWidget
{
    Q_OBJECT

public:
    explicit ToolSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A picture stretched to the control's bounds.
class StretchedPicture : public QWidget
{
    Q_OBJECT

public:
    explicit StretchedPicture(QWidget *parent = nullptr);

    void setPicture(const QIcon &picture);
    QIcon picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_picture;
};

// A spin edit for whole numbers. Its value is the number its text spells; a
// text that is not a whole number counts as the minimum. Typing accepts only
// digits, signs and the decimal separator, and a typed value outside the range
// is kept until the control loses the focus, when it is brought into the
// range. The arrows and the Up and Down keys step within the range.
class WholeNumberSpinBox : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit WholeNumberSpinBox(QWidget *parent = nullptr);

    void setMinValue(int value) { m_min = value; }
    int minValue() const { return m_min; }
    void setMaxValue(int value) { m_max = value; }
    int maxValue() const { return m_max; }
    void setIncrement(int value) { m_increment = value; }

    int value() const;
    void setValue(int value);

    QValidator::State validate(QString &input, int &pos) const override;
    void stepBy(int steps) override;

signals:
    // The text changed, by typing, stepping or the program.
    void changed();
    // The control received the focus.
    void entered();

protected:
    StepEnabled stepEnabled() const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int clamped(int value) const { return std::clamp(value, m_min, m_max); }

    int m_min = 0;
    int m_max = 100;
    int m_increment = 1;
};

// The open-file dialog component: a filter in the form
// "Description|pattern", shown through the platform's file dialog.
class OpenFileDialog : public QObject
{
    Q_OBJECT

public:
    explicit OpenFileDialog(QObject *parent = nullptr);

    QString Filter;
    int FilterIndex = 1; // the entry of Filter chosen when the dialog opens, from 1
    QString FileName;

    // Shows the dialog; true when a file was chosen (then in FileName).
    bool execute();
    // The filter in the file dialog's own form: "Billeder (*.bmp)".
    QString dialogFilter() const;
};

// The image list of the tool bar: its pictures by index.
class IconList : public QObject
{
    Q_OBJECT

public:
    explicit IconList(QObject *parent = nullptr);

    int add(const QIcon &icon);
    QIcon icon(int index) const { return m_icons.value(index); }
    int count() const { return int(m_icons.size()); }

private:
    QList<QIcon> m_icons;
};

} // namespace orv::ctl
