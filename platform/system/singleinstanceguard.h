#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace orv::sys {

// Lets one copy of the program run per user. The first copy holds a lock file
// for its whole life and listens on a local socket; a later copy finds the lock
// taken, asks the first copy through the socket to come to the front, and is
// told to end. Apart from the lock file and the socket nothing is written.
class SingleInstanceGuard final : public QObject
{
    Q_OBJECT

public:
    // The default key is made of the program's name and the user's name, so
    // that each user may run one copy.
    explicit SingleInstanceGuard(QObject *parent = nullptr);
    explicit SingleInstanceGuard(const QString &key, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    static QString defaultKey();

    // True when this process is the first copy; it then emits
    // activationRequested() whenever a later copy asks for it. False when
    // another copy runs; that copy has then been asked to come to the front.
    bool claim();

    bool isFirst() const { return m_first; }
    QString key() const { return m_key; }
    QString lockFileName() const { return m_lockFileName; }
    QString serverName() const { return m_serverName; }

signals:
    void activationRequested();

private:
    void listen();
    void acceptConnections();
    bool notifyFirstCopy();

    QString m_key;
    QString m_lockFileName;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_first = false;
};

} // namespace orv::sys
