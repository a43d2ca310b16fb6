#pragma once

#include <QColor>
#include <QWidget>

namespace orv::ctl {

// A title label with a shadow: the text drawn a few pixels up and to the
// left in the shadow colour, and the text itself over it. It never sizes
// itself and lets its parent show through.
class ShadowLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString caption READ text WRITE setText)

public:
    explicit ShadowLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }

    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }

    // Shadow offset in pixels, drawn up and to the left.
    void setShadowSize(int size);
    int shadowSize() const { return m_shadowSize; }
    // Invalid: the palette's button shadow colour.
    void setShadowColor(const QColor &colour);
    QColor shadowColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    int m_shadowSize = 2;
    QColor m_shadowColor;
};

} // namespace orv::ctl
