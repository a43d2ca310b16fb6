/*
 * Runs runGroupQuery on a worker object that lives in a thread of its own. Calls queued to the
 * worker run there one at a time, in the order they were requested. Each request gets a number
 * from m_latest, which every stage compares with its own number to drop stale work, while
 * m_running counts requests not yet answered or dropped. Results are posted back to the runner's
 * own thread and emitted there as finished or failed.
 */
#include "platform/charts/grouprunner.h"

#include "platform/base/error.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace orv::charts {

GroupRunner::GroupRunner(QObject *parent)
    : QObject(parent)
    , m_thread(std::make_unique<QThread>())
    , m_worker(new QObject)
{
    m_thread->setObjectName(QStringLiteral("GroupRunner"));
    m_worker->moveToThread(m_thread.get());
    // The worker is deleted once the thread stops, so the runner never deletes it directly.
    connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

GroupRunner::~GroupRunner()
{
    m_latest.store(~quint64(0)); // every request still waiting is skipped
    m_thread->quit();
    m_thread->wait();
}

quint64 GroupRunner::request(const GroupQuery &query)
{
    // Pre-increment makes the first number 1, so a latest() of 0 means nothing was ever requested.
    const quint64 number = ++m_latest;
    ++m_running;
    // The guard lets the delivery step tell that the runner was destroyed while the query ran.
    QPointer<GroupRunner> self(this);
    QMetaObject::invokeMethod(
        m_worker,
        [this, self, query, number] {
            // A request counts as running until its answer is delivered or
            // it is dropped.
            if (m_latest.load() != number) {
                // A request overtaken before it started is dropped without touching SQLite.
                --m_running;
                return;
            }
            QList<GroupRow> rows;
            QString message;
            QString source;
            bool ok = false;
            try {
                rows = runGroupQuery(query);
                ok = true;
            } catch (const Error &e) {
                message = e.message();
                source = e.source();
            } catch (const std::exception &e) {
                message = QString::fromLocal8Bit(e.what());
            } catch (...) {
                message = QStringLiteral("Unknown error while counting the groups");
            }
            // This check drops the answer of a request that was overtaken while its query ran.
            if (m_latest.load() != number) {
                --m_running;
                return;
            }
            // Back in the runner's thread; dropped with the runner.
            QMetaObject::invokeMethod(
                this,
                [self, number, ok, rows = std::move(rows), message, source] {
                    if (!self)
                        return;
                    // m_running is decreased before the number is checked, so an answer dropped
                    // here still counts as ended.
                    --self->m_running;
                    // A newer request may have arrived while this answer waited in the queue.
                    if (self->m_latest.load() != number)
                        return;
                    if (ok)
                        emit self->finished(number, rows);
                    else
                        emit self->failed(number, message, source);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return number;
}

} // namespace orv::charts
