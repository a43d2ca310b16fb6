// Where the collection lives: the choice between the program folder, the
// working folder and the user's data folder, the first start that makes an
// empty collection in the user's folder (and never touches one that is
// there), "Dataplacering" naming the folder chosen, and the real program
// started from a program folder that is not the user's own. Also the
// command line's --version and --help, which answer without a display.

#include "app/Unit1.h"
#include "app/startup.h"
#include "platform/system/datahome.h"
#include "platform/system/programfile.h"
#include "tests/recordinganswerer.h"
#include "tests/testsupport.h"
#include "tests/windowfixture.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using orv::sys::DataHome;
using orv::sys::DataHomeFacts;
using orv::sys::DataHomeKind;

Q_DECLARE_METATYPE(DataHomeKind)

namespace {

bool runAsSuperuser()
{
    return ::geteuid() == 0;
}

QByteArray digest(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Whether the process holds the file open (Linux: a link in /proc/PID/fd).
bool holdsOpen(qint64 pid, const QString &file)
{
    const QString wanted = QFileInfo(file).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (!wanted.isEmpty() && fd.symLinkTarget() == wanted)
            return true;
    return false;
}

// The folder names below `folder` (hidden ones too), sorted.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestDataHome : public QObject
{
    Q_OBJECT

private:
    QString m_startFolder;

private slots:
    void initTestCase()
    {
        orv::app::setUpApplication();
        m_startFolder = QDir::currentPath();
    }
    void cleanup()
    {
        // prepareDataHome moves the working folder and names the folder of
        // the collection; every case starts from the test's own.
        QDir::setCurrent(m_startFolder);
        orv::sys::setCollectionFolder(QString());
    }

    // A collection in the program folder stays there whoever may write it;
    // otherwise the user's own program folder keeps the working folder's
    // Data/ and one installed for all users sends it to the user's folder.
    void choice_data()
    {
        QTest::addColumn<bool>("holdsData");
        QTest::addColumn<bool>("own");
        QTest::addColumn<DataHomeKind>("kind");
        QTest::addColumn<QString>("folder");
        QTest::newRow("own, with Data") << true << true << DataHomeKind::ProgramFolder << "/p/Orvinta/";
        QTest::newRow("installed for all, with Data (never moved)")
            << true << false << DataHomeKind::ProgramFolder << "/p/Orvinta/";
        QTest::newRow("own, no Data") << false << true << DataHomeKind::WorkingFolder << "";
        QTest::newRow("installed for all, no Data") << false << false << DataHomeKind::UserDataFolder << "/u/Orvinta/";
    }
    void choice()
    {
        QFETCH(bool, holdsData);
        QFETCH(bool, own);
        QFETCH(DataHomeKind, kind);
        QFETCH(QString, folder);
        DataHomeFacts facts;
        facts.programFolder = "/p/Orvinta/";
        facts.programFolderHoldsData = holdsData;
        facts.programFolderIsOwn = own;
        facts.userDataFolder = "/u/Orvinta/";
        const DataHome home = orv::sys::chooseDataHome(facts);
        QCOMPARE(home.kind, kind);
        QCOMPARE(home.folder, folder);
    }

    void userFolder_data()
    {
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << "/data/alice"
                             << "/data/alice/Orvinta/";
        QTest::newRow("set, trailing slash") << "/data/alice/"
                                             << "/data/alice/Orvinta/";
        QTest::newRow("unset") << ""
                               << "/home/alice/.local/share/Orvinta/";
        QTest::newRow("relative is ignored") << "share"
                                             << "/home/alice/.local/share/Orvinta/";
    }
    void userFolder()
    {
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, expected);
        QCOMPARE(orv::sys::userDataFolder(xdgDataHome, "/home/alice"), expected);
    }

    // The user's own program folder: one they may write; for the superuser,
    // who may write anywhere, only one inside their home.
    void ownFolder_data()
    {
        QTest::addColumn<QString>("folder"); // below the scratch folder
        QTest::addColumn<bool>("superuser");
        QTest::addColumn<bool>("own");
        QTest::newRow("writable") << "home/Orvinta" << false << true;
        QTest::newRow("missing") << "home/Nowhere" << false << false;
        QTest::newRow("a file") << "home/file" << false << false;
        QTest::newRow("read-only") << "home/readonly" << false << false;
        QTest::newRow("superuser, in the home") << "home/Orvinta" << true << true;
        QTest::newRow("superuser, outside the home") << "usr/lib/orvinta" << true << false;
        QTest::newRow("superuser, a link out of the home") << "home/link" << true << false;
    }
    void ownFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, superuser);
        QFETCH(bool, own);
        if (QTest::currentDataTag() == QByteArray("read-only") && runAsSuperuser())
            QSKIP("the superuser writes into a read-only folder");
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath("home/Orvinta") && root.mkpath("home/readonly") && root.mkpath("usr/lib/orvinta"));
        QFile file(root.filePath("home/file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(root.filePath("usr/lib/orvinta"), root.filePath("home/link")));
        QVERIFY(QFile::setPermissions(root.filePath("home/readonly"), QFile::ReadOwner | QFile::ExeOwner));
        QCOMPARE(orv::sys::isOwnFolder(root.filePath(folder), root.filePath("home"), superuser), own);
        QFile::setPermissions(root.filePath("home/readonly"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The first start in the user's folder makes it (parents too) with an
    // empty collection, whole, nothing else beside it, and names it.
    void firstStartMakesAnEmptyCollection()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/share/deeper/Orvinta/";
        QString problem;
        const QString data
            = orv::app::prepareDataHome({DataHomeKind::UserDataFolder, folder}, dir.path() + "/", &problem);
        QCOMPARE(problem, QString());
        QCOMPARE(data, folder + "Data");
        QCOMPARE(entries(folder), QStringList({"Data"}));
        for (const QString &file : orv::collection::tableFiles())
            QVERIFY2(QFile::exists(QDir(data).filePath(file)), qPrintable(file));
        QCOMPARE(orv::test::sqlInt(data, "MontReg.DB", "SELECT count(*) FROM MontReg"), 0);
        QCOMPARE(orv::test::sqlInt(data, "Config.DB", "SELECT count(*) FROM Config"), 1);
        QCOMPARE(orv::sys::collectionFolder(), folder);
        // The language files are read from the program folder.
        QCOMPARE(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    }

    // Whatever the user's folder holds under the name Data is left as it is:
    // a collection with a coin, an empty folder, a file, a dangling link.
    void anExistingDataIsNeverTouched_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a collection") << "collection";
        QTest::newRow("a file") << "file";
        QTest::newRow("a dangling link") << "link";
    }
    void anExistingDataIsNeverTouched()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        const QString folder = dir.path() + "/Orvinta/";
        const QString data = folder + "Data";
        QVERIFY(QDir().mkpath(folder));
        if (what == "collection") {
            orv::collection::createCollection(data);
            orv::test::sql(data, "MontLand.DB", "INSERT INTO MontLand (Land) VALUES ('Danmark')");
            orv::test::sql(data, "MontReg.DB", "INSERT INTO MontReg (Regnr, Land) VALUES (7, 'Danmark')");
        } else if (what == "file") {
            QFile file(data);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("mine") == 4);
        } else {
            QVERIFY(QFile::link(dir.path() + "/gone", data));
        }
        const QStringList before = entries(folder);
        const QStringList inside = entries(data);
        const QByteArray coins = digest(QDir(data).filePath("MontReg.DB"));

        QString problem;
        QCOMPARE(orv::app::prepareDataHome({DataHomeKind::UserDataFolder, folder}, dir.path(), &problem), data);
        QCOMPARE(problem, QString());
        QCOMPARE(entries(folder), before);
        QCOMPARE(entries(data), inside);
        QCOMPARE(digest(QDir(data).filePath("MontReg.DB")), coins);
        if (what == "file") {
            QFile file(data);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("mine"));
        }
    }

    // An empty Data folder (made by hand, or left by a copy that failed)
    // holds nothing to keep: the first start makes the collection in it.
    void anEmptyDataFolderGetsTheCollection()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/Orvinta/";
        const QString data = folder + "Data";
        QVERIFY(QDir().mkpath(data));
        QString problem;
        QCOMPARE(orv::app::prepareDataHome({DataHomeKind::UserDataFolder, folder}, dir.path(), &problem), data);
        QCOMPARE(problem, QString());
        for (const char *file : {"MontLand.DB", "MontRege.DB", "MontLege.DB", "MontReg.DB", "Config.DB"})
            QVERIFY2(QFileInfo(QDir(data).filePath(QString::fromLatin1(file))).isFile(), file);
    }

    // A user's folder that cannot be made is said, naming it, and the data
    // folder is given all the same for the open to report.
    void aFolderThatCannotBeMadeIsReported()
    {
        QTemporaryDir dir;
        QFile blocker(dir.path() + "/share");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString folder = dir.path() + "/share/Orvinta/";
        QString problem;
        QCOMPARE(orv::app::prepareDataHome({DataHomeKind::UserDataFolder, folder}, dir.path(), &problem),
                 folder + "Data");
        QVERIFY2(problem.contains(QDir::toNativeSeparators(folder + "Data")), qPrintable(problem));
        QCOMPARE(entries(dir.path()), QStringList({"share"}));
    }

    // The program folder's collection is used where it is, from any working
    // folder; the working folder's is used as it always was, and then
    // "Dataplacering" still names the program folder.
    void programAndWorkingFolder()
    {
        QTemporaryDir dir;
        const QString program = dir.path() + "/Orvinta/";
        QVERIFY(QDir().mkpath(program + "Data"));
        QString problem;
        QCOMPARE(orv::app::prepareDataHome({DataHomeKind::ProgramFolder, program}, program, &problem),
                 program + "Data");
        QCOMPARE(problem, QString());
        QCOMPARE(QDir::currentPath(), QDir(program).canonicalPath());
        QCOMPARE(orv::sys::collectionFolder(), program);
        QCOMPARE(entries(program + "Data"), QStringList());

        orv::sys::setCollectionFolder(QString());
        QVERIFY(QDir::setCurrent(dir.path()));
        QCOMPARE(orv::app::prepareDataHome({DataHomeKind::WorkingFolder, QString()}, program, &problem),
                 QString("Data"));
        QCOMPARE(QDir::currentPath(), QDir(dir.path()).canonicalPath());
        QCOMPARE(orv::sys::collectionFolder(), orv::sys::programFolder());
    }

    // "Dataplacering" names the folder start-up chose.
    void dataLocationNamesTheChosenFolder()
    {
        orv::ctl::RecordingAnswerer answers; // also for the first-run hint
        orv::test::WindowFixture fx;
        fx.open();
        answers.requests.clear();
        orv::sys::setCollectionFolder("/home/alice/.local/share/Orvinta");
        fx.form()->Dataplacering1->trigger();
        QCOMPARE(answers.requests.size(), 1);
        QVERIFY2(answers.requests.at(0).text.contains("\n\r\n\r/home/alice/.local/share/Orvinta/Data\n\r\n\r"),
                 qPrintable(answers.requests.at(0).text));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("answerStart"); // empty: no answer
        const QString version = QStringLiteral("Orvinta " ORV_PROJECT_VERSION "\n");
        QTest::newRow("none") << QStringList() << "";
        QTest::newRow("--version") << QStringList({"--version"}) << version;
        QTest::newRow("--version after another") << QStringList({"-platform", "offscreen", "--version"}) << version;
        QTest::newRow("--help") << QStringList({"--help"}) << "Usage: orvinta [--version | --help]\n";
        QTest::newRow("Qt's own option") << QStringList({"-platform", "offscreen"}) << "";
        QTest::newRow("unknown") << QStringList({"--versions"}) << "";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, answerStart);
        QList<QByteArray> bytes{"orvinta"};
        for (const QString &a : std::as_const(arguments))
            bytes << a.toLocal8Bit();
        std::vector<const char *> argv;
        for (const QByteArray &b : std::as_const(bytes))
            argv.push_back(b.constData());
        const std::optional<QString> answer = orv::app::commandLineAnswer(int(argv.size()), argv.data());
        QCOMPARE(answer.has_value(), !answerStart.isEmpty());
        if (answer)
            QVERIFY2(answer->startsWith(answerStart), qPrintable(*answer));
    }

    // Both programs answer --version before they need a display.
    void versionWithoutDisplay_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        QTest::newRow("orvinta") << ORV_ORVINTA_EXE << "Orvinta " ORV_PROJECT_VERSION "\n";
        QTest::newRow("orvinta-mkdata") << ORV_MKDATA_EXE << "orvinta-mkdata " ORV_PROJECT_VERSION "\n";
    }
    void versionWithoutDisplay()
    {
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        p.setProcessEnvironment(env);
        p.start(program, {"--version"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardOutput()), expected);
    }

    // The real program in a program folder that is not the user's own (a
    // read-only one, or for the superuser one outside their home) opens its
    // collection in the user's data folder, made on this first start; one
    // whose program folder holds Data/ opens that and makes nothing else.
    void theProgramChoosesItsCollection_data()
    {
        QTest::addColumn<bool>("programFolderHoldsData");
        QTest::newRow("installed for all users") << false;
        QTest::newRow("program folder with Data") << true;
    }
    void theProgramChoosesItsCollection()
    {
        QFETCH(bool, programFolderHoldsData);
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath("program") && root.mkpath("home") && root.mkpath("run"));
        QVERIFY(QFile::setPermissions(root.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString program = root.filePath("program/orvinta");
        QVERIFY(QFile::copy(ORV_ORVINTA_EXE, program));
        if (programFolderHoldsData)
            orv::collection::createCollection(root.filePath("program/Data"));
        if (!runAsSuperuser())
            QVERIFY(QFile::setPermissions(root.filePath("program"), QFile::ReadOwner | QFile::ExeOwner));

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", root.filePath("home"));
        env.insert("XDG_DATA_HOME", root.filePath("home/data"));
        env.insert("XDG_RUNTIME_DIR", root.filePath("run"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(root.filePath("home"));
        p.start(program, {});
        QVERIFY(p.waitForStarted());
        // The window holds the table files of its collection open.
        const QString opened = programFolderHoldsData ? root.filePath("program/Data/MontReg.DB")
                                                      : root.filePath("home/data/Orvinta/Data/MontReg.DB");
        bool holds = false;
        for (QDeadlineTimer deadline(60000); !holds && !deadline.hasExpired() && p.state() == QProcess::Running;) {
            holds = holdsOpen(p.processId(), opened);
            if (!holds)
                QTest::qWait(50);
        }
        p.kill();
        p.waitForFinished();
        QFile::setPermissions(root.filePath("program"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(holds, p.readAllStandardError().constData());
        QCOMPARE(QFile::exists(root.filePath("home/data/Orvinta")), !programFolderHoldsData);
        QVERIFY(!QFile::exists(root.filePath("home/Data")));
    }
};

QTEST_MAIN(TestDataHome)
#include "tst_datahome.moc"
