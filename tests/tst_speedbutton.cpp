// The tool-bar speed button's caption.

#include "platform/controls/basicwidgets.h"

#include <QtTest>

class TestSpeedButton : public QObject
{
    Q_OBJECT

private slots:
    // A speed button too narrow for its caption cuts the caption at its edges
    // instead of shortening it to "…": the middle of the caption looks the
    // same as on a button wide enough.
    void speedButtonClipsItsCaption()
    {
        auto render = [](int width) {
            orv::ctl::SpeedButton button(QStringLiteral("Gem"));
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(11);
            button.setFont(font);
            button.resize(width, 25);
            return button.grab().toImage();
        };
        const QImage wide = render(57);
        const QImage narrow = render(16);
        const int textWidth = QFontMetrics([] {
                                  QFont f(QStringLiteral("Liberation Sans"));
                                  f.setPixelSize(11);
                                  return f;
                              }())
                                  .horizontalAdvance(QStringLiteral("Gem"));
        QVERIFY(textWidth > 16 - 4); // it does not fit
        const QRect middleOfWide(57 / 2 - 4, 6, 8, 13);
        const QRect middleOfNarrow(16 / 2 - 4, 6, 8, 13);
        QCOMPARE(narrow.copy(middleOfNarrow), wide.copy(middleOfWide));
        // and something of the caption is drawn there
        const QImage middle = narrow.copy(middleOfNarrow);
        bool inked = false;
        for (int y = 0; y < middle.height() && !inked; ++y) {
            for (int x = 0; x < middle.width() && !inked; ++x)
                inked = qGray(middle.pixel(x, y)) < 100;
        }
        QVERIFY(inked);
    }
};

QTEST_MAIN(TestSpeedButton)
#include "tst_speedbutton.moc"
