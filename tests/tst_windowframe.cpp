// The main window's outer size under a window manager that draws a frame
// (openbox on a virtual X screen): the stored height and width are the outer
// size, frame and title included; the window opens at that size once framed,
// within the screen's available area, and closing writes back what it opened
// with, so it never grows from start to start. Skipped where Xvfb or openbox
// is not installed.

#include "collection/schema.h"
#include "platform/db/sqlite.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A virtual X screen with openbox on it, for as long as it lives.
class FramedScreen
{
public:
    FramedScreen(const QSize &size)
    {
        for (int n = 91; n < 140 && m_display.isEmpty(); ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            m_x.start(QStringLiteral("Xvfb"),
                      {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                       QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
            if (!m_x.waitForStarted(5000))
                return;
            for (int i = 0; i < 100 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); ++i)
                QTest::qWait(50);
            if (m_x.state() != QProcess::Running)
                continue; // the display was taken after all
            m_display = QStringLiteral(":%1").arg(n);
        }
        if (m_display.isEmpty())
            return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        m_wm.setProcessEnvironment(env);
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        m_wm.waitForStarted(5000);
        QTest::qWait(1500); // openbox takes over the screen
    }
    ~FramedScreen()
    {
        for (QProcess *p : {&m_wm, &m_x}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000))
                    p->kill();
                p->waitForFinished(3000);
            }
        }
    }
    FramedScreen(const FramedScreen &) = delete;
    FramedScreen &operator=(const FramedScreen &) = delete;

    bool isUp() const { return !m_display.isEmpty() && m_wm.state() == QProcess::Running; }
    QString display() const { return m_display; }

private:
    QProcess m_x;
    QProcess m_wm;
    QString m_display;
};

struct Shown
{
    QSize outer;
    QRect frame;
    QSize inner;
    QRect available;
};

} // namespace

class TestWindowFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            QSKIP("Xvfb and openbox are needed (the Debian packages xvfb and openbox)");
    }

    void outerSizeRestoredWithinTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("expected"); // outer, as opened and as written back
        QTest::newRow("design size on a screen of that size")
            << QSize(1024, 768) << QSize(1024, 768) << QSize(1024, 768);
        QTest::newRow("800 x 600 on 1024 x 768") << QSize(1024, 768) << QSize(800, 600) << QSize(800, 600);
        QTest::newRow("design size on a smaller screen") << QSize(800, 600) << QSize(1024, 768) << QSize(800, 600);
    }
    void outerSizeRestoredWithinTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, stored);
        QFETCH(QSize, expected);
        FramedScreen x(screen);
        QVERIFY2(x.isUp(), "no virtual screen with openbox could be started");
        QTemporaryDir dir;
        const QString folder = orv::test::makeCollection(dir);
        orv::test::sql(
            folder, "Config.DB",
            QStringLiteral("UPDATE Config SET H_Main = %1, W_Main = %2").arg(stored.height()).arg(stored.width()));
        // Started twice: the second start opens as the first closed.
        for (int start = 0; start < 2; ++start) {
            QProcess helper;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), x.display());
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
            helper.setProcessEnvironment(env);
            helper.start(QStringLiteral(ORV_WINDOWFRAME_HELPER), {folder});
            QVERIFY(helper.waitForFinished(30000));
            QCOMPARE(helper.exitCode(), 0);
            const QStringList words = QString::fromLatin1(helper.readAllStandardOutput()).simplified().split(' ');
            QCOMPARE(words.size(), 16);
            Shown shown;
            shown.outer = QSize(words[1].toInt(), words[2].toInt());
            shown.frame = QRect(words[4].toInt(), words[5].toInt(), words[6].toInt(), words[7].toInt());
            shown.inner = QSize(words[9].toInt(), words[10].toInt());
            shown.available = QRect(words[12].toInt(), words[13].toInt(), words[14].toInt(), words[15].toInt());
            // openbox draws a frame and a title: the inside is smaller.
            QVERIFY2(shown.inner.height() < shown.outer.height(), qPrintable(words.join(' ')));
            QCOMPARE(shown.outer, expected);
            QVERIFY2(shown.available.contains(shown.frame), qPrintable(words.join(' ')));
            QCOMPARE(orv::test::sqlText(folder, "Config.DB", "SELECT H_Main || '/' || W_Main FROM Config"),
                     QStringLiteral("%1/%2").arg(expected.height()).arg(expected.width()));
        }
    }
};

QTEST_MAIN(TestWindowFrame)
#include "tst_windowframe.moc"
