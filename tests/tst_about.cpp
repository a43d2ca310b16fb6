// The about box of the main window and the about window: the settings, the
// window's elements and their places, the title, the version line, the
// picture rule, the address and the system information button.

#include "app/Unit1.h"
#include "app/about.h"
#include "app/startup.h"
#include "platform/controls/basicwidgets.h"
#include "platform/language/localization.h"
#include "tests/desktoprecorders.h"
#include "tests/recordinganswerer.h"
#include "tests/shellopenrecorder.h"
#include "tests/testsupport.h"
#include "tests/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using orv::ctl::DialogRequest;
using orv::ctl::RecordingAnswerer;
using orv::sys::FileVersion;

namespace {

QString programFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QRect bounds(const QWidget *w)
{
    return w->geometry();
}

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    return image;
}

// Opens nothing; notes the address and the screen cursor at the moment.
class CursorWatchingOpener final : public orv::sys::ShellOpener
{
public:
    CursorWatchingOpener() { orv::sys::setShellOpener(this); }
    ~CursorWatchingOpener() override { orv::sys::setShellOpener(nullptr); }
    Q_DISABLE_COPY_MOVE(CursorWatchingOpener)

    void open(const QUrl &url) override
    {
        urls << url;
        const QCursor *c = QApplication::overrideCursor();
        cursors << (c ? int(c->shape()) : -1);
    }
    QList<QUrl> urls;
    QList<int> cursors;
};

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<orv::test::WindowFixture> m_fx;

    // Shows the about window by the menu item and runs `look` on it once it
    // is on the screen; `look` closes it.
    bool whileShown(QAction *item, const std::function<void(TAboutWnd *)> &look)
    {
        bool ran = false;
        bool modal = false;
        TForm1 *form = m_fx->form();
        auto connection = connect(form->AboutBox1, &TAboutBox::aboutWindowReady, this, [&](QDialog *d) {
            QTimer::singleShot(0, d, [&, d] {
                ran = true;
                modal = QApplication::activeModalWidget() == d;
                look(qobject_cast<TAboutWnd *>(d)); // a failed check ends `look` only
                if (d->isVisible())
                    d->reject();
            });
        });
        item->trigger();
        disconnect(connection);
        return ran && modal;
    }

private slots:
    void initTestCase() { orv::app::setUpApplication(); }
    void init()
    {
        m_fx = std::make_unique<orv::test::WindowFixture>();
        // A country with a coin: no first-run hint at the start.
        orv::test::sql(m_fx->folder(), "MontLand.DB", "INSERT INTO MontLand (Land) VALUES ('Danmark')");
        orv::test::sql(m_fx->folder(), "MontReg.DB", "INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Danmark')");
        m_fx->open();
    }
    void cleanup() { m_fx.reset(); }

    void aboutBoxSettings()
    {
        TAboutBox *box = m_fx->form()->AboutBox1;
        QVERIFY(box);
        QCOMPARE(box->objectName(), QString("AboutBox1"));
        QCOMPARE(box->parent(), m_fx->form());
        QCOMPARE(box->AppName, QString("Orvinta"));
        QVERIFY(box->Copyright.contains("Morvane Software"));
        QVERIFY(!box->Copyright.contains('\n'));
        QCOMPARE(box->Picture.size(), QSize(60, 200));
        QCOMPARE(box->Warning, TAboutBox::defaultWarning());
        QVERIFY(box->Warning.contains("Morvane Software"));
        QVERIFY(box->Warning.contains("ophavsret"));
        QVERIFY(box->Warning.contains("ansvar"));
    }

    // The window as "Information" shows it: the 60-pixel picture makes it 12
    // pixels wider than designed, and the text column moves with the right
    // edge.
    void windowAsShown()
    {
        RecordingAnswerer answers;
        QPointer<TAboutWnd> shown;
        const QString index = programFolder() + "Help/Dansk/index.html";
        const bool ran = whileShown(m_fx->form()->Information1, [&](TAboutWnd *w) {
            shown = w;
            QVERIFY(w->isModal());
            QCOMPARE(w->windowTitle(), QString("About Orvinta ®"));
            QCOMPARE(w->size(), QSize(309, 321));
            QCOMPARE(w->font().pixelSize(), 11);
            QCOMPARE(w->font().family(), QString("MS Sans Serif"));

            QCOMPARE(bounds(w->bvlOuter), QRect(8, 8, 62, 201));
            QVERIFY(w->bvlOuter->isVisible());
            QCOMPARE(bounds(w->imgApp), QRect(9, 9, 60, 200));
            QCOMPARE(w->imgApp->pixmap().size(), QSize(60, 200));
            QVERIFY(w->imgApp->alignment() & Qt::AlignHCenter);

            QCOMPARE(w->lblAppName->text(), QString("Orvinta ®"));
            QCOMPARE(w->lblAppName->pos(), QPoint(76, 8));
            QCOMPARE(w->lblVersionInfo->text(), QString("Version:"));
            QCOMPARE(w->lblVersionInfo->pos(), QPoint(76, 24));
            QVERIFY(w->lblVersionInfo->isVisible());
            QCOMPARE(w->lblVersion->pos(), QPoint(116, 24));
            QVERIFY(w->lblVersion->font().bold());
            QCOMPARE(w->lblVersion->text(), TAboutWnd::GetFileVersionText());
            QCOMPARE(bounds(w->lblCopyright), QRect(76, 48, 225, 25));
            QVERIFY(w->lblCopyright->wordWrap());
            QCOMPARE(w->lblCopyright->text(), m_fx->form()->AboutBox1->Copyright);
            QCOMPARE(w->lblUrl->pos(), QPoint(76, 80));
            QCOMPARE(w->lblUrl->text(), index);
            QCOMPARE(w->lblUrl->toolTip(), index);
            QVERIFY(w->lblUrl->width() <= 225);
            QCOMPARE(w->lblUrl->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(w->lblUrl->palette().color(QPalette::WindowText), QColor(Qt::blue));

            QCOMPARE(bounds(w->bvlSep), QRect(8, 216, 281, 9));
            QCOMPARE(bounds(w->lblWarning), QRect(8, 224, 281, 61));
            QCOMPARE(w->lblWarning->font().family(), QString("Arial"));
            QCOMPARE(w->lblWarning->font().pixelSize(), 9);
            QVERIFY(w->lblWarning->wordWrap());
            QCOMPARE(w->lblWarning->text(), TAboutBox::defaultWarning());
            QCOMPARE(bounds(w->btnSysInfo), QRect(136, 288, 73, 23));
            QCOMPARE(w->btnSysInfo->text(), QString("System Info..."));
            QCOMPARE(bounds(w->btnOk), QRect(216, 288, 73, 23));
            QCOMPARE(w->btnOk->text(), QString("OK"));
            QVERIFY(w->btnOk->isDefault());
            QVERIFY(!w->btnSysInfo->isDefault());

            w->btnOk->click();
            QVERIFY(!w->isVisible());
        });
        QVERIFY(ran);
        QVERIFY(shown.isNull()); // freed when it closed
        QVERIFY(answers.requests.isEmpty());
    }

    // The address is the installed help index of the language in use.
    void addressFollowsTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("folder");
        QTest::newRow("Danish") << -1 << "Dansk";
        QTest::newRow("English") << 0 << "Engelsk";
        QTest::newRow("German") << 3 << "Tysk";
    }
    void addressFollowsTheLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, folder);
        m_fx->form()->QLanguageSource1->setActiveIndex(language);
        QString url;
        QVERIFY(whileShown(m_fx->form()->Information1, [&](TAboutWnd *w) { url = w->lblUrl->toolTip(); }));
        QCOMPARE(url, programFolder() + "Help/" + folder + "/index.html");
    }

    // The address shows, holds and opens one and the same page: the help
    // index of the language in use, also after a change of language at run
    // time ("Emner i hjælp" keeps the start-up language's). A path wider than
    // the text column is shortened at its start, so the page's language
    // folder stays in sight.
    void addressNamesThePageItOpens_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("folder");
        QTest::newRow("Danish") << -1 << "Dansk";
        QTest::newRow("English") << 0 << "Engelsk";
        QTest::newRow("Norwegian") << 1 << "Norsk";
        QTest::newRow("Swedish") << 2 << "Svensk";
        QTest::newRow("German") << 3 << "Tysk";
    }
    void addressNamesThePageItOpens()
    {
        QFETCH(int, language);
        QFETCH(QString, folder);
        const QString page = "Help/" + folder + "/index.html";
        // Through the menu, after switching from the start-up language.
        m_fx->form()->QLanguageSource1->setActiveIndex(language);
        CursorWatchingOpener opener;
        QString shown, held;
        QVERIFY(whileShown(m_fx->form()->Information1, [&](TAboutWnd *w) {
            shown = w->shownUrl();
            held = w->lblUrl->toolTip();
            QTest::mouseClick(w->lblUrl, Qt::LeftButton, {}, QPoint(2, 2));
        }));
        QCOMPARE(held, programFolder() + page);
        QVERIFY2(shown.endsWith(page), qPrintable(shown));
        QCOMPARE(opener.urls.size(), 1);
        QCOMPARE(opener.urls.at(0).toLocalFile(), held);

        // A program folder far longer than the text column.
        const QString deep = "/home/samler/Mine programmer/Møntsamlingen med alle mine mønter fra hele verden/"
                             "Orvinta i den nyeste udgave/"
                             + page;
        TAboutBox box;
        box.Url = deep;
        TAboutWnd w;
        w.fill(box);
        w.show();
        QVERIFY(w.lblUrl->fontMetrics().horizontalAdvance(deep) > w.lblUrl->width());
        QVERIFY2(w.shownUrl().endsWith(page), qPrintable(w.shownUrl()));
        QVERIFY(w.shownUrl().size() < deep.size());
        QCOMPARE(w.lblUrl->toolTip(), deep);
        QTest::mouseClick(w.lblUrl, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(opener.urls.size(), 2);
        QCOMPARE(opener.urls.at(1).toLocalFile(), deep);
    }

    // The hidden button of the countries tab shows the same window.
    void hiddenInformationButton()
    {
        bool shown = false;
        connect(m_fx->form()->AboutBox1, &TAboutBox::aboutWindowReady, this,
                [&](QDialog *d) { QTimer::singleShot(0, d, [&, d] { shown = true, d->reject(); }); });
        m_fx->form()->SpeedButton5->click();
        QVERIFY(shown);
    }

    // Enter presses "OK"; Escape closes the window as "OK" does.
    void okIsDefaultAndCancel_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void okIsDefaultAndCancel()
    {
        QFETCH(int, key);
        bool closedByKey = false;
        QVERIFY(whileShown(m_fx->form()->Information1, [&](TAboutWnd *w) {
            QTest::keyClick(w, Qt::Key(key));
            closedByKey = !w->isVisible();
        }));
        QVERIFY(closedByKey);
    }

    // The picture rule: the window grows by what the picture needs beyond
    // the design's 48 x 200; no picture hides the frame.
    void pictureRule_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("image");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<int>("frameWidth");
        QTest::newRow("none") << QSize() << QSize(297, 321) << QRect(9, 9, 0, 0) << false << 50;
        QTest::newRow("design size") << QSize(48, 200) << QSize(297, 321) << QRect(9, 9, 48, 200) << true << 50;
        QTest::newRow("the maker's 60 x 200")
            << QSize(60, 200) << QSize(309, 321) << QRect(9, 9, 60, 200) << true << 62;
        QTest::newRow("narrow and short") << QSize(30, 100) << QSize(279, 321) << QRect(9, 9, 30, 200) << true << 32;
        QTest::newRow("taller") << QSize(48, 260) << QSize(297, 381) << QRect(9, 9, 48, 260) << true << 50;
    }
    void pictureRule()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, window);
        QFETCH(QRect, image);
        QFETCH(bool, frame);
        QFETCH(int, frameWidth);
        TAboutBox box;
        box.AppName = "Orvinta";
        box.Picture = picture.isValid() ? ::picture(picture.width(), picture.height()) : QImage();
        TAboutWnd w;
        w.fill(box);
        w.show();
        QCOMPARE(w.size(), window);
        QCOMPARE(bounds(w.imgApp), image);
        QCOMPARE(w.bvlOuter->isVisible(), frame);
        QCOMPARE(w.bvlOuter->width(), frameWidth);
        QCOMPARE(w.bvlOuter->height(), 201);
        // Right-anchored text column, bottom-anchored separator, notice and
        // buttons.
        const int dx = window.width() - 297;
        const int dy = window.height() - 321;
        QCOMPARE(w.lblAppName->pos(), QPoint(64 + dx, 8));
        QCOMPARE(w.lblVersion->pos(), QPoint(104 + dx, 24));
        QCOMPARE(bounds(w.lblCopyright), QRect(64 + dx, 48, 225, 25));
        QCOMPARE(w.lblUrl->pos(), QPoint(64 + dx, 80));
        QCOMPARE(bounds(w.bvlSep), QRect(8, 216 + dy, 281, 9));
        QCOMPARE(bounds(w.lblWarning), QRect(8, 224 + dy, 281, 61));
        QCOMPARE(bounds(w.btnSysInfo), QRect(136, 288 + dy, 73, 23));
        QCOMPARE(bounds(w.btnOk), QRect(216, 288 + dy, 73, 23));
    }

    // The version line: "major.minor (Build: release.build)" of the program
    // file; hidden with its label when the file carries no version.
    void versionLine_data()
    {
        QTest::addColumn<bool>("hasVersion");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("release");
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("text");
        QTest::newRow("6.7.0.0") << true << 6 << 7 << 0 << 0 << "6.7 (Build: 0.0)";
        QTest::newRow("1.2.3.4") << true << 1 << 2 << 3 << 4 << "1.2 (Build: 3.4)";
        QTest::newRow("10.0.65535.12") << true << 10 << 0 << 65535 << 12 << "10.0 (Build: 65535.12)";
        QTest::newRow("no version") << false << 0 << 0 << 0 << 0 << "";
    }
    void versionLine()
    {
        QFETCH(bool, hasVersion);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, release);
        QFETCH(int, build);
        QFETCH(QString, text);
        FixedVersion version(hasVersion ? std::optional(FileVersion{major, minor, release, build}) : std::nullopt);
        QCOMPARE(TAboutWnd::GetFileVersionText(), text);
        TAboutBox box;
        TAboutWnd w;
        w.fill(box);
        w.show();
        QCOMPARE(w.lblVersion->text(), text);
        QCOMPARE(w.lblVersionInfo->isVisible(), hasVersion);
    }

    // Without a stand-in, the program's own version: the project's, as four
    // numbers.
    void versionOfThisProgram()
    {
        const QStringList parts = QString(ORV_PROJECT_VERSION).split('.');
        const auto part = [&](int i) { return i < parts.size() ? parts.at(i) : QString("0"); };
        QCOMPARE(TAboutWnd::GetFileVersionText(),
                 QString("%1.%2 (Build: %3.%4)").arg(part(0), part(1), part(2), part(3)));
    }

    // Clicking the address opens it as a file with the wait cursor up while
    // the desktop is asked, and the cursor back afterwards.
    void addressClick_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("help index") << programFolder() + "Help/Dansk/index.html";
        QTest::newRow("spaces and Danish letters") << "/tmp/Mine Programmer/Mønter æøå/Help/Dansk/index.html";
        QTest::newRow("missing page") << "/nowhere/Help/Tysk/index.html";
    }
    void addressClick()
    {
        QFETCH(QString, address);
        RecordingAnswerer answers;
        CursorWatchingOpener opener;
        TAboutBox box;
        box.Url = address;
        TAboutWnd w;
        w.fill(box);
        w.show();
        QCOMPARE(w.lblUrl->text(), address);
        QTest::mouseClick(w.lblUrl, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(opener.urls.size(), 1);
        QVERIFY(opener.urls.at(0).isLocalFile());
        QCOMPARE(opener.urls.at(0).toLocalFile(), address);
        QCOMPARE(opener.cursors.at(0), int(Qt::WaitCursor));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(w.isVisible());
        QVERIFY(answers.requests.isEmpty());
    }

    // "System Info...": the Windows system information tool by its file
    // name; when nothing starts, the error box, and the window stays.
    void systemInformation_data()
    {
        QTest::addColumn<bool>("starts");
        QTest::newRow("started") << true;
        QTest::newRow("not startable") << false;
    }
    void systemInformation()
    {
        QFETCH(bool, starts);
        RecordingAnswerer answers;
        ProgramStartRecorder programs;
        programs.starts = starts;
        bool stillOpen = false;
        QVERIFY(whileShown(m_fx->form()->Information1, [&](TAboutWnd *w) {
            w->btnSysInfo->click();
            stillOpen = w->isVisible();
        }));
        QVERIFY(stillOpen);
        QCOMPARE(programs.requests, QStringList({"MSInfo32.EXE"}));
        if (starts) {
            QVERIFY(answers.requests.isEmpty());
            return;
        }
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.at(0).kind, DialogRequest::Kind::Error);
        QCOMPARE(answers.requests.at(0).caption, QString("Fejl"));
        QCOMPARE(answers.requests.at(0).text, QString("Could not execute system information!"));
        QCOMPARE(answers.requests.at(0).buttons, QStringList({"OK"}));
    }

    // With no system information program installed at all.
    void noSystemInformationProgram()
    {
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir empty;
        qputenv("PATH", QFile::encodeName(empty.path()));
        RecordingAnswerer answers;
        TAboutBox box;
        TAboutWnd w;
        w.fill(box);
        w.show();
        w.btnSysInfo->click();
        qputenv("PATH", path);
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.at(0).text, QString("Could not execute system information!"));
        QVERIFY(w.isVisible());
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
