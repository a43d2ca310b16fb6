/*
 * Attaches database files to one connection, opens a read transaction that covers several schemas
 * at once, and copies a schema into another connection's main file page by page. attachFile and
 * beginSnapshot both turn off the busy timeout while they try, retry on SQLITE_BUSY or
 * SQLITE_LOCKED after a short random sleep, and set the timeout back to kBusyTimeoutMs before
 * returning or throwing their own errors.
 */
#include "platform/db/snapshot.h"

#include "platform/base/error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <memory>

namespace orv::db {

namespace {

// How long a transfer's connection waits for a lock outside the retry loops.
constexpr int kBusyTimeoutMs = 5000;

} // namespace

void attachFile(Connection &db, const QString &path, const QString &schema)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("The file %1 does not exist").arg(shown));
    // Reading the new file's schema takes read locks on the others too: never
    // wait for one while holding another (see beginSnapshot), try again.
    QElapsedTimer clock;
    clock.start();
    db.setBusyTimeout(0);
    // Reading the new schema's sqlite_master makes a busy file or a file that is not a database
    // fail here, inside the retry loop.
    const QByteArray probe
        = QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(quoteIdentifier(schema)).toUtf8();
    // Once the attach has succeeded, a retry repeats only the probe and does not attach the same
    // name again.
    bool attached = false;
    for (;;) {
        int rc = SQLITE_OK;
        if (!attached) {
            rc = db.attach(path, schema);
            attached = rc == SQLITE_OK;
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db.handle(), probe.constData(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            break;
        // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT (517) masks
        // to SQLITE_BUSY (5).
        const int primary = rc & 0xff;
        if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) && clock.elapsed() < 30000) {
            // A random wait of 5 to 24 ms keeps two waiting programs from retrying in step.
            sqlite3_sleep(5 + int(QRandomGenerator::global()->bounded(20)));
            continue;
        }
        db.setBusyTimeout(kBusyTimeoutMs);
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            throw Error(QStringLiteral("%1 stayed busy: another program kept writing it").arg(shown));
        throw Error(QStringLiteral("%1 is not an SQLite database file, or it is damaged").arg(shown));
    }
    db.setBusyTimeout(kBusyTimeoutMs);
    if (!sqlite3_db_readonly(db.handle(), "main") && !db.isQueryOnly())
        db.exec(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(quoteIdentifier(schema)));
}

void beginSnapshot(Connection &db, const QStringList &schemas, int patienceMs)
{
    QElapsedTimer clock;
    clock.start();
    db.setBusyTimeout(0);
    for (;;) {
        // BEGIN takes no lock itself. The page_count reads take each schema's read lock in turn.
        db.exec(QStringLiteral("BEGIN"));
        int rc = SQLITE_OK;
        for (const QString &schema : schemas) {
            const QByteArray sql = QStringLiteral("PRAGMA %1.page_count").arg(quoteIdentifier(schema)).toUtf8();
            rc = sqlite3_exec(db.handle(), sql.constData(), nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK)
                break;
        }
        if (rc == SQLITE_OK)
            break;
        // The message is read before ROLLBACK, which would replace it.
        const QString message = db.lastError();
        // Rolling back releases every lock already taken, so none is held during the sleep.
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        const int primary = rc & 0xff;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || clock.elapsed() > patienceMs) {
            db.setBusyTimeout(kBusyTimeoutMs);
            throw Error(primary == SQLITE_BUSY || primary == SQLITE_LOCKED
                            ? QStringLiteral("The collection stayed busy: another program kept writing it")
                            : message);
        }
        sqlite3_sleep(5 + int(QRandomGenerator::global()->bounded(20)));
    }
    db.setBusyTimeout(kBusyTimeoutMs);
}

void copyDatabase(Connection &source, const QString &schema, Connection &dest,
                  const std::function<void(int copied, int total)> &copied)
{
    const QByteArray name = schema.toUtf8();
    // The deleter finishes the backup on every exit, including when `copied` throws.
    const std::unique_ptr<sqlite3_backup, int (*)(sqlite3_backup *)> copy(
        sqlite3_backup_init(dest.handle(), "main", source.handle(), name.constData()), sqlite3_backup_finish);
    if (!copy)
        throw Error(dest.lastError());
    int rc = SQLITE_OK;
    // Busy and locked steps wait 20 ms and try again with no time limit. Only SQLITE_DONE or
    // another error ends the loop.
    while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        rc = sqlite3_backup_step(copy.get(), 1024);
        // The total is read after each step because the source may grow. For example, 3000 pages
        // report 1024/3000, 2048/3000, then 3000/3000.
        const int total = sqlite3_backup_pagecount(copy.get());
        if (copied)
            copied(total - sqlite3_backup_remaining(copy.get()), total);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
    }
    if (rc != SQLITE_DONE)
        throw Error((rc & 0xff) == SQLITE_FULL ? QStringLiteral("the disk is full")
                                               : QString::fromUtf8(sqlite3_errstr(rc)));
}

} // namespace orv::db
