#pragma once

#include "platform/charts/groupfigures.h"

#include <QObject>

#include <atomic>
#include <memory>

class QThread;

namespace orv::charts {

// Runs group queries in a thread of its own, one after the other, so the
// window that asks never waits for SQLite. Only the newest request counts:
// one that a newer request overtook before it started is skipped, and the
// answer to one that a newer request overtook while it ran is dropped.
// Errors never leave the thread: they come back as `failed`.
class GroupRunner : public QObject
{
    Q_OBJECT

public:
    explicit GroupRunner(QObject *parent = nullptr);
    // Waits for a query in progress to end.
    ~GroupRunner() override;

    // Asks for the rows of `query`; returns the request's number.
    quint64 request(const GroupQuery &query);
    // The number of the newest request.
    quint64 latest() const { return m_latest.load(); }
    bool busy() const { return m_running.load() > 0; }

signals:
    void finished(quint64 request, const QList<orv::charts::GroupRow> &rows);
    // The error's message and its source (see orv::Error).
    void failed(quint64 request, const QString &message, const QString &source);

private:
    std::unique_ptr<QThread> m_thread;
    QObject *m_worker = nullptr; // lives in m_thread
    std::atomic<quint64> m_latest{0};
    std::atomic<int> m_running{0};
};

} // namespace orv::charts
