// The proportional resizer on the real main window: the reference size gives
// the design back, other sizes scale bounds and fonts (halves to the even
// neighbour, fonts between 8 and 48 points), labels keep their width and fit
// their text, controls that fill their parent are left to their alignment.

#include "app/Unit1.h"
#include "app/resizer.h"
#include "app/startup.h"
#include "platform/controls/alignment.h"
#include "platform/controls/basicwidgets.h"
#include "platform/controls/dbedit.h"
#include "platform/controls/dbgrid.h"
#include "platform/controls/dbtext.h"
#include "platform/controls/shadowlabel.h"

#include <QGroupBox>
#include <QTabWidget>
#include <QtTest>

class TestResizer : public QObject
{
    Q_OBJECT

private:
    TForm1 *m_form = nullptr;

    void resizeTo(const QSize &size)
    {
        m_form->resize(size);
        QCoreApplication::processEvents();
        QCOMPARE(m_form->size(), size);
    }
    TFormResizer::Record recordOf(const QWidget *w)
    {
        for (const TFormResizer::Record &r : m_form->FormResizer1->records()) {
            if (r.control == w)
                return r;
        }
        return {};
    }

private slots:
    void initTestCase() { orv::app::setUpFonts(); }
    void init()
    {
        m_form = new TForm1;
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
    }
    void cleanup()
    {
        delete m_form;
        m_form = nullptr;
    }

    void roundsHalfToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        QTest::newRow("12.5") << 12.5 << 12;
        QTest::newRow("13.5") << 13.5 << 14;
        QTest::newRow("36.5") << 36.5 << 36;
        QTest::newRow("0.5") << 0.5 << 0;
        QTest::newRow("1.5") << 1.5 << 2;
        QTest::newRow("below half") << 7.49 << 7;
        QTest::newRow("above half") << 7.51 << 8;
        QTest::newRow("whole") << 20.0 << 20;
    }
    void roundsHalfToEven()
    {
        QFETCH(double, value);
        QFETCH(int, rounded);
        QCOMPARE(TFormResizer::roundHalfEven(value), rounded);
    }

    void recordsTheDesignOnce()
    {
        const TFormResizer *resizer = m_form->FormResizer1;
        QVERIFY(resizer->isRecorded());
        QCOMPARE(resizer->referenceSize(), QSize(1024, 768));
        QVERIFY(resizer->records().size() > 100);
        // A second recording at another size changes nothing.
        const QRect title = resizer->records().at(0).bounds;
        resizeTo(QSize(800, 600));
        m_form->FormResizer1->recordLayout();
        QCOMPARE(resizer->referenceSize(), QSize(1024, 768));
        QCOMPARE(resizer->records().at(0).bounds, title);
        // Labels and data texts keep their width; everything else scales it.
        for (const TFormResizer::Record &r : resizer->records()) {
            const bool label
                = qobject_cast<orv::ctl::AutoSizeLabel *>(r.control) || qobject_cast<orv::ctl::DBText *>(r.control);
            QVERIFY2(r.scalesWidth == !label, qPrintable(r.control->objectName()));
            QCOMPARE(r.windowSize, QSize(1024, 768));
        }
    }

    // Twice the size: bounds and fonts double, the title's 48 points stay 48.
    void doubleSize()
    {
        resizeTo(QSize(2048, 1536));
        QCOMPARE(m_form->RxLabel1->geometry(), QRect(200, 456, 1122, 146));
        QCOMPARE(m_form->RxLabel1->font().pointSize(), 48);
        QCOMPARE(m_form->DBEdit4->geometry(), QRect(42, 106, 80, 48));
        QCOMPARE(m_form->DBEdit4->font().pointSize(), 20);
        QCOMPARE(m_form->GroupBox2->geometry(), QRect(10, 116, 1972, 1106));
        QCOMPARE(m_form->SpeedButton15->font().pointSize(), 16); // Arial 8 points
        // A label moves, keeps its width and fits its text in the new font.
        QCOMPARE(m_form->Label15->pos(), QPoint(42, 380));
        QCOMPARE(m_form->Label15->size(), m_form->Label15->sizeHint());
        QVERIFY(m_form->Label15->width() > 1.5 * recordOf(m_form->Label15).bounds.width());
        // Strips keep their alignment with a scaled height.
        QCOMPARE(m_form->Panel6->height(), 78);
        QCOMPARE(m_form->Panel6->width(), m_form->TabSheet2->width());
        QCOMPARE(m_form->Panel1->height(), 66);
    }

    // Half the height, the width unchanged: 10 points become 5, raised to 8;
    // the 48-point title becomes 24; 36.5 pixels round to 36.
    void halfHeight()
    {
        resizeTo(QSize(1024, 384));
        QCOMPARE(m_form->DBEdit4->font().pointSize(), 8);
        QCOMPARE(m_form->RxLabel1->font().pointSize(), 24);
        QCOMPARE(m_form->RxLabel1->geometry(), QRect(100, 114, 561, 36));
        QCOMPARE(m_form->DBEdit4->geometry(), QRect(21, 26, 40, 12));
    }

    // 10 points x 1.25 = 12.5 lies half-way and gives 12.
    void halfWayFont()
    {
        resizeTo(QSize(1024, 960));
        QCOMPARE(m_form->DBEdit4->font().pointSize(), 12);
        QCOMPARE(m_form->Label5->font().pointSize(), 15); // 12 x 1.25
        QCOMPARE(m_form->RxLabel1->font().pointSize(), 48); // 60, lowered to 48
        QCOMPARE(m_form->DBEdit4->geometry(), QRect(21, 66, 40, 30));
    }

    // Back at the reference size every control has its design bounds and font.
    void referenceRestoresTheDesign()
    {
        QList<QRect> bounds;
        QList<int> fonts;
        for (const TFormResizer::Record &r : m_form->FormResizer1->records()) {
            bounds << r.bounds;
            fonts << r.fontSize;
        }
        resizeTo(QSize(1500, 500));
        QCOMPARE(m_form->DBEdit4->font().pointSize(), 8); // 10 x 0.65 rounds to 7, raised to 8
        resizeTo(QSize(1024, 768));
        const auto &records = m_form->FormResizer1->records();
        for (qsizetype i = 0; i < records.size(); ++i) {
            QWidget *w = records.at(i).control;
            const QString name = w->objectName();
            if (orv::ctl::alignOf(w) != orv::ctl::Align::None)
                continue; // placed by their alignment
            if (!records.at(i).scalesWidth) {
                QCOMPARE(w->pos(), bounds.at(i).topLeft());
                QCOMPARE(w->height(), bounds.at(i).height());
            } else if (name != "DBGrid4" && name != "DBGrid5") { // they reach down to their navigators
                QVERIFY2(w->geometry() == bounds.at(i), qPrintable(name));
            }
            QVERIFY2(w->font().pointSize() == fonts.at(i), qPrintable(name));
        }
        QCOMPARE(m_form->RxLabel1->geometry(), QRect(100, 228, 561, 73));
        QCOMPARE(m_form->DBEdit4->font().pointSize(), 10);
    }

    // Controls that fill their parent are left to their alignment, fonts too.
    void fillingControlsAreSkipped()
    {
        resizeTo(QSize(2048, 1536));
        m_form->PageControl1->setCurrentWidget(m_form->TabSheet4); // a page is placed when it is shown
        QCoreApplication::processEvents();
        QCOMPARE(m_form->DBGrid1->font().pointSize(), 9);
        QCOMPARE(m_form->DBGrid1->geometry(), orv::ctl::clientRect(m_form->Panel2));
        QCOMPARE(m_form->DBGrid3->font().pointSize(), 10);
        QCOMPARE(m_form->DBGrid3->y(), m_form->Panel14->geometry().bottom() + 1);
        QCOMPARE(m_form->DBGrid3->geometry().bottom(), m_form->Panel13->y() - 1);
        QCOMPARE(m_form->DBGrid3->width(), m_form->TabSheet4->width());
        QCOMPARE(m_form->PageControl1->font().pointSize(), 10);
    }

    // A data text that does not size itself still fits its text once, and
    // keeps its own setting.
    void dataTextKeepsItsSetting()
    {
        resizeTo(QSize(2048, 1536));
        QVERIFY(!m_form->DBText2->autoSize());
        QCOMPARE(m_form->DBText2->pos(), QPoint(170, 596));
        QCOMPARE(m_form->DBText2->size(), m_form->DBText2->sizeHint());
        QVERIFY(m_form->Label1->autoSize());
    }

    // Before the reference is recorded a rescale changes nothing.
    void nothingBeforeTheReference()
    {
        QWidget window;
        window.resize(400, 300);
        auto *child = new QWidget(&window);
        child->setGeometry(10, 20, 30, 40);
        TFormResizer::markControl(child);
        TFormResizer resizer(&window);
        window.resize(800, 600);
        resizer.rescale();
        QCOMPARE(child->geometry(), QRect(10, 20, 30, 40));
        QVERIFY(!resizer.isRecorded());
        resizer.recordLayout();
        window.resize(800, 600 * 2);
        resizer.rescale(); // the reference is now 800 x 600
        QCOMPARE(child->geometry(), QRect(10, 40, 30, 80));
    }
};

QTEST_MAIN(TestResizer)
#include "tst_resizer.moc"
