#pragma once

#include "platform/base/error.h"

#include <QtGlobal>

#include <functional>

namespace orv::transfer {

// Told how far a long piece of work has come: `done` of `total` rows (total
// 0 when not known). Returning false asks the work to stop; it then undoes
// what it did and throws Cancelled.
using Progress = std::function<bool(qint64 done, qint64 total)>;

class Cancelled : public Error
{
public:
    explicit Cancelled(const QString &message)
        : Error(message)
    {
    }
};

// Calls the progress function at most every `step` rows and at the end.
class ProgressTicker
{
public:
    ProgressTicker(const Progress &progress, qint64 total, const QString &cancelMessage, qint64 step = 256)
        : m_progress(progress)
        , m_total(total)
        , m_cancelMessage(cancelMessage)
        , m_step(step)
    {
    }
    void tick(qint64 rows = 1)
    {
        m_done += rows;
        if (m_progress && m_done >= m_next) {
            m_next = m_done + m_step;
            report();
        }
    }
    void finish()
    {
        if (m_progress)
            report();
    }
    qint64 done() const { return m_done; }
    void setTotal(qint64 total) { m_total = total; }

private:
    void report()
    {
        if (!m_progress(m_done, m_total))
            throw Cancelled(m_cancelMessage);
    }
    const Progress &m_progress;
    qint64 m_total;
    QString m_cancelMessage;
    qint64 m_step;
    qint64 m_done = 0;
    qint64 m_next = 0;
};

} // namespace orv::transfer
