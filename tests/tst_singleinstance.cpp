/*
 * Exercises SingleInstanceGuard, which lets one process claim a key while later claimants on the
 * same key notify the owner instead of running. Each test builds guards on a fresh key, calls
 * claim() and watches the owner's activationRequested signal with a QSignalSpy. A losing claim()
 * returns false, and the owner is expected to emit once for each hand-over. Where cleanup or
 * separation matters, the guard's lock file and local server name are checked directly. Two tests
 * start a helper program with the key and a number; its first stdout line says "first" or
 * "second", which covers killed copies and copies started at the same time.
 */
#include "platform/system/singleinstanceguard.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <memory>
#include <vector>

using orv::sys::SingleInstanceGuard;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void secondCopyHandsOverToFirst();
    void claimIsRemembered();
    void defaultKeyIsPerUser();
    void keysAreIndependent();
    void releasedOnDestruction();
    void longRunningFirstCopyKeepsItsClaim();
    void foreignMessageIsIgnored();
    void crashedFirstCopyDoesNotBlock();
    void simultaneousStart();

private:
    // The key set by init() for each test; its random part gives each test its own lock file and
    // server name.
    QString m_key;
};

void TestSingleInstance::init()
{
    // A key of its own for each test, so that no test sees another's lock.
    m_key = QStringLiteral("orvinta-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(13);
}

void TestSingleInstance::secondCopyHandsOverToFirst()
{
    SingleInstanceGuard first(m_key);
    QVERIFY(first.claim());
    QVERIFY(first.isFirst());
    QVERIFY(QFile::exists(first.lockFileName()));
    // The spy is connected before the second guard exists, so the hand-over signal, which arrives
    // through the event loop, cannot be missed.
    QSignalSpy spy(&first, &SingleInstanceGuard::activationRequested);

    SingleInstanceGuard second(m_key);
    QVERIFY(!second.claim());
    QVERIFY(!second.isFirst());
    // wait() runs the event loop until the signal comes or five seconds pass; the owner can only
    // receive the second guard's message while events are processed.
    QVERIFY(spy.wait());
    QCOMPARE(spy.count(), 1);

    SingleInstanceGuard third(m_key);
    QVERIFY(!third.claim());
    // A third claimant hands over as well, so each losing claim yields its own activation;
    // QTRY_COMPARE keeps processing events until the count reaches two.
    QTRY_COMPARE(spy.count(), 2);
}

void TestSingleInstance::claimIsRemembered()
{
    SingleInstanceGuard first(m_key);
    QVERIFY(first.claim());
    // A repeated claim by the owner still reports true.
    QVERIFY(first.claim());

    SingleInstanceGuard second(m_key);
    QSignalSpy spy(&first, &SingleInstanceGuard::activationRequested);
    QVERIFY(!second.claim());
    QVERIFY(spy.wait());
    // Asking again does not hand over a second time.
    QVERIFY(!second.claim());
    // Two failed claims by the same guard still produce exactly one activation.
    QCOMPARE(spy.count(), 1);
}

void TestSingleInstance::defaultKeyIsPerUser()
{
    // USER is read first, and LOGNAME only when USER is unset, because the second argument of
    // qEnvironmentVariable is the value used when the first variable is missing.
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    QVERIFY(SingleInstanceGuard::defaultKey().startsWith(QLatin1String("Orvinta")));
    // With neither variable set, the per-user suffix cannot be checked, so only the prefix is
    // required.
    if (!user.isEmpty())
        QVERIFY(SingleInstanceGuard::defaultKey().endsWith(user));
    SingleInstanceGuard guard;
    // A guard built without a key uses defaultKey().
    QCOMPARE(guard.key(), SingleInstanceGuard::defaultKey());
}

void TestSingleInstance::keysAreIndependent()
{
    SingleInstanceGuard first(m_key);
    SingleInstanceGuard other(m_key + QStringLiteral("-other"));
    QVERIFY(first.claim());
    // Both claims win, because a different key gives a different lock file and server name.
    QVERIFY(other.claim());
    QVERIFY(first.lockFileName() != other.lockFileName());
    QVERIFY(first.serverName() != other.serverName());
}

void TestSingleInstance::releasedOnDestruction()
{
    auto first = std::make_unique<SingleInstanceGuard>(m_key);
    QVERIFY(first->claim());
    const QString lockFile = first->lockFileName();
    // reset() runs the destructor, which must remove the lock file so that a new guard on the same
    // key can claim it and receive hand-overs.
    first.reset();
    QVERIFY(!QFile::exists(lockFile));

    SingleInstanceGuard next(m_key);
    QVERIFY(next.claim());
    QSignalSpy spy(&next, &SingleInstanceGuard::activationRequested);
    SingleInstanceGuard later(m_key);
    QVERIFY(!later.claim());
    // The new owner receives hand-overs just as the first owner did.
    QVERIFY(spy.wait());
}

void TestSingleInstance::longRunningFirstCopyKeepsItsClaim()
{
    SingleInstanceGuard first(m_key);
    QVERIFY(first.claim());
    // The lock of a copy that has run for a day is as good as a new one.
    QFile lock(first.lockFileName());
    QVERIFY(lock.open(QIODevice::ReadWrite));
    // Backdating the lock by a day shows that the claim is not judged by the file's age: the
    // second guard still loses and hands over.
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    lock.close();

    QSignalSpy spy(&first, &SingleInstanceGuard::activationRequested);
    SingleInstanceGuard second(m_key);
    QVERIFY(!second.claim());
    QVERIFY(spy.wait());
}

void TestSingleInstance::foreignMessageIsIgnored()
{
    SingleInstanceGuard first(m_key);
    QVERIFY(first.claim());
    QSignalSpy spy(&first, &SingleInstanceGuard::activationRequested);

    QLocalSocket socket;
    socket.connectToServer(first.serverName());
    QVERIFY(socket.waitForConnected());
    // A line that is not the hand-over message.
    socket.write("hello\n");
    QVERIFY(socket.waitForBytesWritten());
    // The first copy reads the line and hangs up without acting on it.
    QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    // The unrecognised line raises no activation.
    QCOMPARE(spy.count(), 0);
}

void TestSingleInstance::crashedFirstCopyDoesNotBlock()
{
    // A first copy that is killed leaves its lock file and socket behind.
    QProcess crashed;
    // The helper claims the key and reports on stdout; the test kills it, so its second argument
    // plays no part here.
    crashed.start(QStringLiteral(ORV_SINGLEINSTANCE_HELPER), {m_key, QStringLiteral("1000")});
    QVERIFY(crashed.waitForStarted());
    // Reading its first line proves that the helper has claimed the key before it is killed.
    QVERIFY(crashed.waitForReadyRead());
    QCOMPARE(crashed.readLine(), QByteArray("first\n"));
    // kill() ends the process without letting it clean up, which leaves the lock file and socket
    // behind as a crash would.
    crashed.kill();
    QVERIFY(crashed.waitForFinished());

    SingleInstanceGuard next(m_key);
    // The stale lock file really exists before the new claim.
    QVERIFY(QFile::exists(next.lockFileName()));
    // Where the server name is a filesystem path, the leftover socket file is checked too; where
    // it is not, there is no file to check.
    if (QDir::isAbsolutePath(next.serverName()))
        QVERIFY(QFile::exists(next.serverName()));
    // The new guard must take over the stale lock instead of handing over to a process that is
    // gone.
    QVERIFY(next.claim());

    QSignalSpy spy(&next, &SingleInstanceGuard::activationRequested);
    SingleInstanceGuard later(m_key);
    QVERIFY(!later.claim());
    QVERIFY(spy.wait());
}

void TestSingleInstance::simultaneousStart()
{
    // Copies started together: exactly one becomes the first, and every other
    // one hands over to it.
    constexpr int Copies = 4;
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int i = 0; i < Copies; ++i) {
        copies.push_back(std::make_unique<QProcess>());
        // Each helper is given Copies - 1, here 3, which is the number of "activated" lines the
        // winner is expected to print.
        copies.back()->start(QStringLiteral(ORV_SINGLEINSTANCE_HELPER), {m_key, QString::number(Copies - 1)});
    }
    int firsts = 0, seconds = 0;
    for (auto &copy : copies) {
        // waitForFinished uses its default timeout of 30 seconds.
        QVERIFY(copy->waitForFinished());
        QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy->exitCode(), 0);
        const QByteArray output = copy->readAllStandardOutput();
        // The winner prints "first" and then one "activated" line for each loser; a loser prints
        // exactly "second".
        if (output.startsWith("first\n")) {
            ++firsts;
            QCOMPARE(output.count("activated\n"), Copies - 1);
        } else {
            QCOMPARE(output, QByteArray("second\n"));
            ++seconds;
        }
    }
    // With Copies = 4 this means one winner with three activations and three losers.
    QCOMPARE(firsts, 1);
    QCOMPARE(seconds, Copies - 1);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
