// The desktop stand-ins: the program folder and version, starting a program
// by its file name (the system information tool), the help browser, and the
// shell's "open" of a page in a folder with awkward letters.

#include "platform/system/helpviewer.h"
#include "platform/system/programfile.h"
#include "platform/system/shellexecute.h"
#include "platform/system/shellopen.h"
#include "tests/desktoprecorders.h"
#include "tests/shellopenrecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Puts a stand-in program of that name into the folder: a shell script that
// writes the number of its arguments and then each, one a line, to NAME.ran beside it (with nothing but
// shell built-ins: the search path holds only the stand-ins).
QString fakeProgram(const QString &folder, const QString &name, bool executable = true)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.ran\"\n");
    f.close();
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        perms |= QFile::ExeOwner;
    f.setPermissions(perms);
    return path;
}

QString readRan(const QString &program)
{
    QFile f(program + ".ran");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<not run>");
}

// Sets PATH to the folder for as long as it lives.
class SearchPath
{
public:
    explicit SearchPath(const QString &folder)
        : m_saved(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(folder));
    }
    ~SearchPath() { qputenv("PATH", m_saved); }
    Q_DISABLE_COPY_MOVE(SearchPath)

private:
    QByteArray m_saved;
};

} // namespace

class TestDesktopSeams : public QObject
{
    Q_OBJECT

private slots:
    void programFolderIsTheProgramFilesFolder()
    {
        const QString expected = QCoreApplication::applicationDirPath() + "/";
        QCOMPARE(orv::sys::programFolder(), expected);
        const QString before = QDir::currentPath();
        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        const QString seen = orv::sys::programFolder();
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(seen, expected);
    }

    // A program file in a folder whose path has spaces and æøå, started from
    // another working folder, finds its own folder.
    void programFolderWithAwkwardLetters_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("spaces") << "Mine Programmer/Orvinta 1.0";
        QTest::newRow("Danish letters") << "Møntsamling/Kære Åse";
        QTest::newRow("both") << "Prøve æøå ÆØÅ/Orvinta";
    }
    void programFolderWithAwkwardLetters()
    {
        QFETCH(QString, folder);
        QTemporaryDir root;
        const QString programDir = QDir(root.path()).filePath(folder);
        QVERIFY(QDir().mkpath(programDir));
        const QString program = QDir(programDir).filePath("orvinta");
        QVERIFY(QFile::copy(ORV_PROGRAMFOLDER_HELPER, program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
        QTemporaryDir elsewhere;
        QProcess p;
        p.setWorkingDirectory(elsewhere.path());
        p.start(program, {});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QDir(programDir).canonicalPath() + "/");
    }

    void compiledVersionIsTheProjects()
    {
        const std::optional<orv::sys::FileVersion> v = orv::sys::programFileVersion();
        QVERIFY(v.has_value());
        QStringList parts = QString(ORV_PROJECT_VERSION).split('.');
        while (parts.size() < 4)
            parts << "0";
        QCOMPARE(QString("%1.%2.%3.%4").arg(v->major).arg(v->minor).arg(v->release).arg(v->build), parts.join('.'));
        {
            FixedVersion none(std::nullopt);
            QVERIFY(!orv::sys::programFileVersion().has_value());
        }
        QVERIFY(orv::sys::programFileVersion().has_value());
    }

    // The system information tool, asked for by its Windows file name, is the
    // first installed of the desktop's system information programs.
    void systemInformationProgram_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("none") << QStringList() << "";
        QTest::newRow("GNOME") << QStringList({"gnome-system-monitor"}) << "gnome-system-monitor";
        QTest::newRow("KDE before GNOME") << QStringList({"gnome-system-monitor", "kinfocenter"}) << "kinfocenter";
        QTest::newRow("hardinfo first") << QStringList({"kinfocenter", "hardinfo"}) << "hardinfo";
        QTest::newRow("not executable") << QStringList({"!hardinfo"}) << "";
        QTest::newRow("not executable, next one") << QStringList({"!hardinfo", "kinfocenter"}) << "kinfocenter";
    }
    void systemInformationProgram()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, chosen);
        QTemporaryDir bin;
        for (const QString &name : installed) {
            const bool executable = !name.startsWith('!');
            QVERIFY(!fakeProgram(bin.path(), executable ? name : name.mid(1), executable).isEmpty());
        }
        SearchPath path(bin.path());
        const QString expected = chosen.isEmpty() ? QString() : QDir(bin.path()).filePath(chosen);
        QCOMPARE(orv::sys::resolveProgram("MSInfo32.EXE"), expected);
        QCOMPARE(orv::sys::resolveProgram("msinfo32.exe"), expected);
        QCOMPARE(orv::sys::shellExecute("MSInfo32.EXE"), !chosen.isEmpty());
        if (!chosen.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(readRan(expected), QString("0\n"), 30000); // started without arguments
    }

    void programsByName()
    {
        QTemporaryDir bin;
        const QString editor = fakeProgram(bin.path(), "mousepad");
        SearchPath path(bin.path());
        QCOMPARE(orv::sys::resolveProgram("mousepad"), editor);
        QCOMPARE(orv::sys::resolveProgram("MOUSEPAD.EXE"), editor);
        QCOMPARE(orv::sys::resolveProgram(editor), editor);
        QCOMPARE(orv::sys::resolveProgram("nothing-like-this"), QString());
        QCOMPARE(orv::sys::resolveProgram(QString()), QString());
        QVERIFY(!orv::sys::shellExecute("nothing-like-this"));
        {
            ProgramStartRecorder programs;
            programs.starts = false;
            QVERIFY(!orv::sys::shellExecute("mousepad"));
            QCOMPARE(programs.requests, QStringList({"mousepad"}));
        }
    }

    // F1's request: the first installed help browser, without an argument for
    // the unnamed help file; nothing at all when there is none.
    void helpBrowser_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("helpFile");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("arguments");
        QTest::newRow("none") << QStringList() << ""
                              << ""
                              << "";
        QTest::newRow("yelp, no file") << QStringList({"yelp"}) << ""
                                       << "yelp"
                                       << "0\n";
        QTest::newRow("yelp before khelpcenter") << QStringList({"khelpcenter", "yelp"}) << ""
                                                 << "yelp"
                                                 << "0\n";
        QTest::newRow("khelpcenter, a file") << QStringList({"khelpcenter"}) << "/tmp/a b/ø.html"
                                             << "khelpcenter"
                                             << "1\n/tmp/a b/ø.html\n";
    }
    void helpBrowser()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, helpFile);
        QFETCH(QString, chosen);
        QFETCH(QString, arguments);
        QTemporaryDir bin;
        for (const QString &name : installed)
            QVERIFY(!fakeProgram(bin.path(), name).isEmpty());
        SearchPath path(bin.path());
        const QString started = orv::sys::startHelpBrowser(helpFile);
        QCOMPARE(started, chosen.isEmpty() ? QString() : QDir(bin.path()).filePath(chosen));
        if (!chosen.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(readRan(started), arguments, 30000);
        for (const QString &name : installed) {
            if (name != chosen)
                QCOMPARE(readRan(QDir(bin.path()).filePath(name)), QString("<not run>"));
        }
    }

    void helpRequestsGoThroughTheSeam()
    {
        QTemporaryDir bin;
        const QString yelp = fakeProgram(bin.path(), "yelp");
        SearchPath path(bin.path());
        orv::sys::setApplicationHelpFile(QString());
        {
            HelpViewerRecorder help;
            orv::sys::requestHelpContents(orv::sys::applicationHelpFile());
            QCOMPARE(help.requests, QStringList({QString()}));
        }
        QTest::qWait(0);
        QCOMPARE(readRan(yelp), QString("<not run>")); // the recorder kept it from the desktop
        orv::sys::requestHelpContents(QString());
        QTRY_COMPARE_WITH_TIMEOUT(readRan(yelp), QString("0\n"), 30000);
    }

    // The shell's "open" of a page below a folder with spaces and æøå is a
    // file address that names exactly that file.
    void openAPageInAnAwkwardFolder()
    {
        ShellOpenRecorder opened;
        const QString page = "/home/anna/Mine Programmer/Orvinta æøå/Help/Norsk/index.html";
        orv::sys::shellOpenFile(page);
        QCOMPARE(opened.requests.size(), 1);
        QVERIFY(opened.requests.at(0).isLocalFile());
        QCOMPARE(opened.requests.at(0).toLocalFile(), page);
    }
};

QTEST_MAIN(TestDesktopSeams)
#include "tst_desktopseams.moc"
