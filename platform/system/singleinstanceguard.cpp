#include "platform/system/singleinstanceguard.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace orv::sys {

namespace {

// What a later copy says to the first one.
constexpr char ActivateMessage[] = "activate\n";
constexpr qsizetype MaxMessageLength = 64;

// How long a later copy tries to reach the first one: the first copy may hold
// the lock and not listen yet when both start at the same moment.
constexpr int ConnectTimeoutMs = 3000;
constexpr int ConnectRetryMs = 50;
constexpr int WriteTimeoutMs = 1000;

// Unix socket addresses are short; leave room for the directory.
constexpr qsizetype MaxSocketPathLength = 100;

QString fileNameForKey(const QString &key)
{
    QString name;
    name.reserve(key.size());
    for (const QChar c : key) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
                           || c == u'_' || c == u'.';
        name += plain ? c : QChar(u'_');
    }
    return name;
}

QString hashedName(const QString &key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(24));
}

QString runtimeDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(QObject *parent)
    : SingleInstanceGuard(defaultKey(), parent)
{
}

SingleInstanceGuard::SingleInstanceGuard(const QString &key, QObject *parent)
    : QObject(parent)
    , m_key(key)
{
    const QDir dir(runtimeDirectory());
    QString name = fileNameForKey(key);
    QString socketPath = dir.filePath(name + QStringLiteral(".socket"));
    if (socketPath.size() > MaxSocketPathLength) {
        name = hashedName(key);
        socketPath = dir.filePath(name + QStringLiteral(".socket"));
    }
    m_lockFileName = dir.filePath(name + QStringLiteral(".lock"));
    // A socket path that is still too long goes to the system's default place.
    m_serverName = socketPath.size() > MaxSocketPathLength ? name : socketPath;
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (m_server)
        m_server->close();
    // The lock file's destructor unlocks and removes it.
}

QString SingleInstanceGuard::defaultKey()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return QStringLiteral("Orvinta-") + user;
}

bool SingleInstanceGuard::claim()
{
    if (m_lock)
        return m_first;

    m_lock = std::make_unique<QLockFile>(m_lockFileName);
    // The first copy holds the lock for as long as it runs, so age says
    // nothing; a lock is stale only when the process that took it is gone.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        m_first = true;
        listen();
        return true;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // The lock cannot be taken at all (no such folder, no rights): rather
        // than refuse to run, run without the guard.
        qWarning("Single-instance lock %s cannot be used", qPrintable(m_lockFileName));
        m_first = true;
        return true;
    }
    m_first = false;
    if (!notifyFirstCopy())
        qWarning("The running copy of the program did not answer");
    return false;
}

void SingleInstanceGuard::listen()
{
    // Holding the lock, no other copy listens: a socket that is left over was
    // left by a copy that ended without closing it.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::acceptConnections);
    if (!m_server->listen(m_serverName))
        qWarning("Single-instance socket %s: %s", qPrintable(m_serverName), qPrintable(m_server->errorString()));
}

void SingleInstanceGuard::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        auto read = [this, socket] {
            if (socket->canReadLine()) {
                const QByteArray line = socket->readLine(MaxMessageLength);
                socket->disconnectFromServer();
                if (line == ActivateMessage)
                    emit activationRequested();
            } else if (socket->bytesAvailable() > MaxMessageLength) {
                socket->abort();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        read();
    }
}

bool SingleInstanceGuard::notifyFirstCopy()
{
    QLocalSocket socket;
    const QDeadlineTimer deadline(ConnectTimeoutMs);
    for (;;) {
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(ConnectRetryMs * 4))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(ConnectRetryMs);
    }
    socket.write(ActivateMessage);
    const bool written = socket.waitForBytesWritten(WriteTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(WriteTimeoutMs);
    return written;
}

} // namespace orv::sys
